// The About box (modal, ID 16600).
#pragma once

#include "ADMDialog.h"
#include "ADMItem.h"

ASErr AboutParDefautProc(ADMDialogRef dialog);
void OKAboutCBP(ADMItemRef item, ADMNotifierRef notifier);
