// Definitions of the plug-in's process-wide state (all zero at load).
#include "TetraxGlobals.h"

#include "MacRoman.h"

// Carries one figure from click to click and into the panel: mouse-downs fix vertices, tracking
// moves the next, mouse-up draws the path.
AIPathSegment Sommet[4];
AIReal CoteUn, CoteDeux, CoteTrois, CoteQuatre;
AIReal DiagoUn, DiagoDeux;
AIReal AngleRotation;
AIReal Aire;
AIReal AngleBAC, AngleBCA, AngleABC;
int16_t NbPoints;
ASBoolean EstCarre, EstRectangle, EstLosange, EstParallelogramme;
ASBoolean TraceImmediat;
ASBoolean DiagoUnActive;
ASBoolean TracePossible;
ASBoolean TetraxExiste;
ASBoolean GroupeCree;
ASBoolean AlerteOuverte;
// AHGroupe outlives GroupeCree, so the next construction can find and delete an abandoned empty
// group.
AIArtHandle AHGroupe, AHGuide, AHTetrax;
AIToolHandle Outil;

ASBoolean SonDefaut, MontreAnnotationsDefaut, CalqueSepareDefaut, OutilsGroupe;
AIReal EchelleNumDefaut, EchelleDenDefaut;
AIReal EchelleNumPerso, EchelleDenPerso;
ASBoolean PanneauVisible, PanneauGrand;

// Page distance divided by Echelle gives real length, so it must be nonzero: at 1/50, 10 points
// read as 500.
AIReal EchelleNum, EchelleDen, Echelle;

// Nulled whenever fPanneau is deleted, because menu and tool code test it before use.
ADMDialogRef PaletteFlo;
ASBoolean DialPrefsAffiche, DialEchellePersoAffiche;
ASRect PosDialPrefs, PosDialEchellePerso;
ADMDialogRef DialoguePrefs;
ASBoolean MontreAnnotationsProv, SonProv, CalqueSepareProv, OutilsGroupeProv;
int16_t PageAide, NbrPages;

const char* const kFabricantNomTelephone = MR("Mesures & Repères Visuels — 04 78 62 19 35");
const char* const kFabricantAdresseWeb = "https://www.mrv-outils.fr/tetrax";
