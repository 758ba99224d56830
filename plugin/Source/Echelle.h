// The drawing scale: the panel's scale popup and the custom scale dialog (modal, ID 17100).
#pragma once

#include "ADMDialog.h"
#include "ADMItem.h"

void EchelleCBP(ADMItemRef item, ADMNotifierRef notifier);
void CocheEchelle(ADMItemRef popup);
// Text of the custom entry: "3/7", or "…/…" (Mac Roman) while a term is 0. buffer of 64 bytes.
void TexteEchellePerso(char* buffer, int size);

ASErr EchellePersoProc(ADMDialogRef dialog);
void EchelleDraw(ADMDialogRef dialog, ADMDrawerRef drawer);
void NumEchellePersoCBP(ADMItemRef item, ADMNotifierRef notifier);
void DenEchellePersoCBP(ADMItemRef item, ADMNotifierRef notifier);
void OKEchellePersoCBP(ADMItemRef item, ADMNotifierRef notifier);
void AnnulerEchellePersoCBP(ADMItemRef item, ADMNotifierRef notifier);
void MotEchelleCBP(ADMItemRef item, ADMNotifierRef notifier);
void MotEchellePlusCBP(ADMItemRef item, int16_t itemID);
