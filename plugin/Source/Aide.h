// The six help pages of the panel.
#pragma once

#include "ADMDialog.h"

// Shows page PageAide in item 80 and sets the arrows.
void TexteAide(ADMDialogRef dialog);
