// The preferences dialog (modal, ID 16900).
#pragma once

#include "ADMDialog.h"
#include "ADMItem.h"

// Fills the dialog and attaches the other procedures to it: the box callbacks change provisional
// copies, Défaut resets them, and only OK carries them into the settings and the stored
// preferences.
ASErr ValeursDefautProcPrefs(ADMDialogRef dialog);
void PrefsDraw(ADMDialogRef dialog, ADMDrawerRef drawer);
void MontreAnnotationsPrefsCBP(ADMItemRef item, ADMNotifierRef notifier);
void SonPrefsCBP(ADMItemRef item, ADMNotifierRef notifier);
void CalqueSeparePrefsCBP(ADMItemRef item, ADMNotifierRef notifier);
void OutilsGroupePrefsCBP(ADMItemRef item, ADMNotifierRef notifier);
void AnnulerPrefsCBP(ADMItemRef item, ADMNotifierRef notifier);
void ParDefautPrefsCBP(ADMItemRef item, ADMNotifierRef notifier);
void OKPrefsCBP(ADMItemRef item, ADMNotifierRef notifier);
