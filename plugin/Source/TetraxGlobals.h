// The process-wide state shared by every part of the plug-in: the one figure, the settings in force,
// the drawing scale, the panel and its dialogs. All zero at load; host thread only.
// Defined in TetraxGlobals.cpp.
#pragma once

#include "ASTypes.h"

// --- The figure -----------------------------------------------------------------------------------
extern AIPathSegment Sommet[4];                        // A, B, C, D; in == out == p always
extern AIReal CoteUn, CoteDeux, CoteTrois, CoteQuatre; // AB, BC, CD, DA: real-world lengths, points
extern AIReal DiagoUn, DiagoDeux;                      // AC, BD
extern AIReal AngleRotation;                           // direction of A -> D, radians
extern AIReal Aire;                                    // real-world area, cm²
extern AIReal AngleBAC, AngleBCA, AngleABC;            // angles of the last triangle solved
extern int16_t NbPoints;                               // vertices fixed by clicks in the construction under way
extern ASBoolean EstCarre, EstRectangle, EstLosange, EstParallelogramme;
extern ASBoolean TraceImmediat; // length edits redraw at once (else: the Tracer button)
extern ASBoolean DiagoUnActive; // AC is the editable diagonal (else BD)
extern ASBoolean TracePossible; // the last construction step could be built
extern ASBoolean TetraxExiste;  // the figure path of the current figure exists
extern ASBoolean GroupeCree;    // the group of the construction under way exists
extern ASBoolean AlerteOuverte; // the locked-layer alert is open
extern AIArtHandle AHGroupe, AHGuide, AHTetrax;
extern AIToolHandle Outil;

// --- Settings in force ----------------------------------------------------------------------------
extern ASBoolean SonDefaut, MontreAnnotationsDefaut, CalqueSepareDefaut, OutilsGroupe;
extern AIReal EchelleNumDefaut, EchelleDenDefaut; // the scale the panel starts with
extern AIReal EchelleNumPerso, EchelleDenPerso;   // the custom scale
extern ASBoolean PanneauVisible, PanneauGrand;

// --- The drawing scale ----------------------------------------------------------------------------
extern AIReal EchelleNum, EchelleDen, Echelle; // Echelle == EchelleNum / EchelleDen
// The terms of a custom scale. Bounded on both sides so that every length and area of a figure on the
// pasteboard stays a finite float, whatever scale it is read through.
inline constexpr AIReal kTermeEchelleMin = 0.0001f, kTermeEchelleMax = 10000.0f;

// --- The panel and its dialogs --------------------------------------------------------------------
extern ADMDialogRef PaletteFlo; // the panel's dialog
extern ASBoolean DialPrefsAffiche, DialEchellePersoAffiche;
extern ASRect PosDialPrefs, PosDialEchellePerso;
extern ADMDialogRef DialoguePrefs;
extern ASBoolean MontreAnnotationsProv, SonProv, CalqueSepareProv, OutilsGroupeProv;
extern int16_t PageAide, NbrPages;

// --- Units ----------------------------------------------------------------------------------------
inline constexpr float kPointsParCm = 72.0f / 2.54f;

// --- Panel item IDs -------------------------------------------------------------------------------
enum : int32_t {
    kItemLogo = 1,
    kItemWeb = 2,
    kItemCoteUn = 3,
    kZoneCoteUn = 4,
    kItemCoteDeux = 5,
    kZoneCoteDeux = 6,
    kItemCoteTrois = 7,
    kZoneCoteTrois = 8,
    kItemCoteQuatre = 9,
    kZoneCoteQuatre = 10,
    kItemDiagoUn = 11,
    kZoneDiagoUn = 12,
    kItemDiagoDeux = 13,
    kZoneDiagoDeux = 14,
    kItemRotation = 15,
    kItemAngleAugmente = 16,
    kItemAngleDiminue = 17,
    kItemAire = 18,
    kItemTracer = 19,
    kItemIndicateurEchelle = 20,
    kItemEchelle = 21,
    kItemPositionH = 23,
    kZonePositionH = 24,
    kItemPositionV = 25,
    kZonePositionV = 26,
    kBoutonDiagoUn = 27,
    kBoutonDiagoDeux = 28,
    kItemReveil = 30,
    kItemAide = 80,
    kItemPageSuivante = 81,
    kItemPagePrecedente = 82,
    kItemNumeroPage = 136,
    kItemSeparateurPage = 137,
    kItemNombrePages = 138,
    kItemMenuPanneau = -5,
};

// The maker's product data.
extern const char* const kFabricantNomTelephone; // Mac Roman
extern const char* const kFabricantAdresseWeb;
