// The floating panel: its construction (TetraxDialogue.cpp) and the procedures of its items
// (TetraxDialogueCBP.cpp).
#pragma once

#include "BaseADMDialog.h"
#include "ADMItem.h"
#include "IAIUnicodeString.h"

class TetraxDialogue : public BaseADMDialog {
public:
    explicit TetraxDialogue(SPPluginRef plugin);
    ~TetraxDialogue() override;

    ASErr Init() override;

    // Panel drawing and zones.
    static void PersoDraw(ADMDialogRef dialog, ADMDrawerRef drawer);
    static void BidonPanneauDraw(ADMItemRef item, ADMDrawerRef drawer);
    static void ReveillePanneauCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void URLCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void MotCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void MotPlusCBP(ADMItemRef item, int16_t itemID);

    // Shape menu.
    static void MenuCBP(ADMItemRef item, ADMNotifierRef notifier);
    static int NumeroEntreeMenu(ADMItemRef item);

    // Help pages.
    static void FlecheDroiteCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void FlecheGaucheCBP(ADMItemRef item, ADMNotifierRef notifier);

    // Sides and diagonals.
    static void CoteUnCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void CoteDeuxCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void CoteTroisCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void CoteQuatreCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void DiagoUnCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void DiagoDeuxCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void ActiveZoneDiagoUnCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void ActiveZoneDiagoDeuxCBP(ADMItemRef item, ADMNotifierRef notifier);

    // Position, rotation, redraw.
    static void RotationGlobaleCBP(ADMItemRef item, ADMNotifierRef notifier);
    static ASBoolean AngleAugmenteTrackProc(ADMItemRef item, ADMTrackerRef tracker);
    static ASBoolean AngleDiminueTrackProc(ADMItemRef item, ADMTrackerRef tracker);
    static void BoutonTracerCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void PositionHorizontaleCBP(ADMItemRef item, ADMNotifierRef notifier);
    static void PositionVerticaleCBP(ADMItemRef item, ADMNotifierRef notifier);

private:
    SPAccessRef fPluginAccess;
};

// Zones of the panel: inactive (tool not selected) or active.
void ActiveZones(ASBoolean active);
// The fields that show and edit the figure (lengths, position, rotation, Tracer): empty and disabled
// while there is no figure to edit; enabled again as the panel and the shape allow once there is one.
void ChampsFigure();
// Draws nothing: an invisible item that still takes clicks and shows its tip.
void BidonDraw(ADMItemRef item, ADMDrawerRef drawer);
// Names the figure's group after the shape.
ASErr AdapteNomGroupe(ASBoolean force);
