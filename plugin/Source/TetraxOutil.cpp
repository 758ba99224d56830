// The tool "Outil Tetrax": its place in the tool palette, selection, the click sequence that builds
// a figure (with its group and layer), and the cursor tracking that moves the next vertex.
//
// [SECTION] helpers  [SECTION] set-up and selection  [SECTION] clicks  [SECTION] tracking
#include "TetraxPlugIn.h"

#include "EcritLitPrefs.h"
#include "IAIUnicodeString.h"
#include "Items.h"
#include "MacRoman.h"
#include "Sommets.h"
#include "TetraxDialogue.h"
#include "TetraxGlobals.h"
#include "TetraxPrefs.h"
#include "TetraxSuites.h"
#include "TetraxTraces.h"
#include "Utilitaires.h"

using namespace sommets;

using namespace items;

namespace {

// --- [SECTION] helpers -----------------------------------------------------------------------------------

constexpr int32_t kCurseurAucun = 1200, kCurseurA = 1201, kCurseurB = 1202, kCurseurC = 1203;
constexpr int32_t kCurseurVerrou = 1204, kCurseurOption = 1205;
constexpr int16_t kSonClic = 9001;
constexpr int32_t kEntreesMenu = 10; // the panel menu's entries, IDs 1 to 10
constexpr int32_t kEntreeTracer = 6;

// A real-world length between two vertices.
AIReal Longueur(const AIPathSegment& a, const AIPathSegment& b) { return Distance(a, b) / Echelle; }

bool OptionEnfoncee(const AIToolMessage* message) {
    return message->event && (message->event->modifiers & kAIEventOptionKey);
}

void Curseur(const AIToolMessage* message, int32_t id) { sADMBasic->SetPlatformCursor(message->d.self, id); }

// The slider shows degrees.
void EcritRotation() {
    AngleRotation = Angle(A(), D());
    EcritChamp(kItemRotation, sAIRealMath->RadianToDegree(AngleRotation));
}

ADMListRef MenuPanneau() {
    ADMItemRef menu = ItemPanneau(kItemMenuPanneau);
    return menu ? sADMItem->GetList(menu) : nullptr;
}

// Entries are addressed by ID (position + 1).
ADMEntryRef Entree(ADMListRef liste, int32_t id) { return liste ? sADMList->IndexEntry(liste, id - 1) : nullptr; }

void ActiveEntrees(ADMListRef liste, bool active) {
    for (int32_t id = 1; id <= kEntreesMenu; ++id)
        if (ADMEntryRef e = Entree(liste, id)) sADMEntry->Enable(e, active);
}

void Coche(ADMListRef liste, int32_t id, ASBoolean coche) {
    if (ADMEntryRef e = Entree(liste, id)) sADMEntry->Check(e, coche);
}

// The figure the panel edited when the construction under way began, with its group: an abandoned
// construction gives it back to the panel, whose next edit then acts on it.
EtatFigure gFigureAvant;
AIArtHandle gGroupeAvant = nullptr;

void RendFigureAvant() {
    const EtatFigure& e = gFigureAvant;
    for (int i = 0; i < 4; ++i) Sommet[i] = e.sommets[i];
    CoteUn = e.cotes[0], CoteDeux = e.cotes[1], CoteTrois = e.cotes[2], CoteQuatre = e.cotes[3];
    DiagoUn = e.diagos[0], DiagoDeux = e.diagos[1];
    AngleRotation = e.angle;
    TracePossible = e.possible;
    AHGroupe = gGroupeAvant;
    if (!FigureCourante()) return;
    AfficheLongueurs();
    EcritChamp(kItemPositionH, A().p.h);
    EcritChamp(kItemPositionV, A().p.v);
    EcritChamp(kItemRotation, sAIRealMath->RadianToDegree(AngleRotation));
}

// Writes vertex i of the figure as segment i of the guide.
ASErr EcritGuide(int16_t i) { return sAIPath->SetPathSegments(AHGuide, i, 1, &Sommet[i]); }

ASErr EcritGuideFerme() {
    ASErr err = sAIPath->SetPathClosed(AHGuide, kASTrue);
    for (int16_t i = 0; i < 4; ++i) err = EcritGuide(i);
    return err;
}

} // namespace

// --- [SECTION] set-up and selection ----------------------------------------------------------------------

ASErr TetraxPlugIn::AddTools(SPInterfaceMessage* message) {
    // The grouping setting decides where the tool goes, so the settings come first.
    LitPrefs();

    ADMIconRef icone = sADMIcon->GetFromResource(message->d.self, 1012, 0);
    if (sADMIcon->GetType(icone) == kADMUnknownIconType) {
        sADMIcon->Destroy(icone);
        return kNoErr;
    }

    AIAddToolData data;
    data.title = "Outil Tetrax";
    data.tooltip = "Outil Tetrax 2.3";
    data.icon = icone;
    data.sameGroupAs = kNoTool;
    data.sameToolsetAs = kNoTool;

    ASErr err = kNoErr;
    if (OutilsGroupe) {
        int32_t pipette = kNoTool;
        err = sAITool->GetToolNumberFromName("Host Eyedropper Tool", &pipette);
        if (err == kNoErr) {
            data.sameGroupAs = pipette;
            data.sameToolsetAs = pipette;
        }
    } else {
        // Sibling tools of the same maker share one palette group, each in a toolset of its own.
        static const char* const kOutilsFreres[] = {"Outil Jalon", "Outil Compas", "Outil Cartouche"};
        for (const char* nom : kOutilsFreres) {
            int32_t numero = kNoTool;
            err = sAITool->GetToolNumberFromName(nom, &numero);
            if (err == kNoErr) {
                data.sameGroupAs = numero;
                break;
            }
        }
    }

    err = sAITool->AddTool(message->d.self, "Outil Tetrax", &data, kToolWantsToTrackCursorOption, &Outil);
    if (err == kNoErr) err = sAITool->SetToolSecondIcon(Outil, sADMIcon->GetFromResource(message->d.self, 1013, 0));
    return err;
}

ASErr TetraxPlugIn::SelectTool(AIToolMessage* /*message*/) {
    ADMListRef menu = MenuPanneau();
    const bool abandon = NbPoints != 0;
    TetraxExiste = false;
    NbPoints = 0;
    // The clicks of an abandoned construction are no figure: the panel edits the last one again,
    // as the document now holds it.
    if (abandon) RendFigureAvant();
    RelitFigure();
    ActiveEntrees(menu, true);

    EstCarre = EstRectangle = EstLosange = EstParallelogramme = false;
    GroupeCree = false;
    TraceImmediat = true;

    Coche(menu, 1, EstCarre);
    Coche(menu, 2, EstRectangle);
    Coche(menu, 3, EstLosange);
    Coche(menu, 4, EstParallelogramme);
    Coche(menu, kEntreeTracer, false);

    // Whatever the host makes of the close hit, a visible panel stays visible (and comes to the front).
    if (PaletteFlo && sADMDialog->IsVisible(PaletteFlo)) {
        sADMDialog->SendNotify(PaletteFlo, kADMCloseHitNotifier);
        sADMDialog->Show(PaletteFlo, kASTrue);
    }

    ASErr err = sAIAnnotator->SetAnnotatorActive(fAnnotator, kASTrue);
    ActiveZones(true);
    return err;
}

ASErr TetraxPlugIn::DeselectTool(AIToolMessage* /*message*/) {
    ASErr err = sAIAnnotator->SetAnnotatorActive(fAnnotator, kASFalse);
    ActiveZones(false);
    ActiveEntrees(MenuPanneau(), false);
    return err;
}

ASErr TetraxPlugIn::EditTool(AIToolMessage* message) {
    sADMDialog->Modal(message->d.self, MR("ModèleBidon"), 16900, kADMModalDialogStyle, ValeursDefautProcPrefs, nullptr,
                      0);
    return kNoErr;
}

// The construction is driven by mouse-down, mouse-up and tracking only.
ASErr TetraxPlugIn::ToolMouseDrag(AIToolMessage* /*message*/) { return kNoErr; }

// --- [SECTION] clicks ------------------------------------------------------------------------------------

ASErr TetraxPlugIn::ToolMouseDown(AIToolMessage* message) {
    TetraxExiste = false;
    TracePossible = true;

    if (OptionEnfoncee(message)) {
        if (PaletteFlo) {
            sADMDialog->Show(PaletteFlo, !sADMDialog->IsVisible(PaletteFlo));
            if (ADMItemRef web = ItemPanneau(kItemWeb)) sADMItem->Invalidate(web);
        }
        return kNoErr;
    }

    if (!sAIArt->ValidArt(AHGuide, kASTrue)) {
        sAIArt->NewArt(kPathArt, kPlaceAboveAll, nullptr, &AHGuide);
        sAIPath->SetPathGuide(AHGuide, kASTrue);
        sAIPath->SetPathSegmentCount(AHGuide, 2);
        sAIPath->SetPathClosed(AHGuide, kASFalse);
    }

    switch (NbPoints) {
    case 0:
        gFigureAvant = FigureSauvee();
        gGroupeAvant = AHGroupe;
        Pose(A(), message->cursor);
        B() = A();
        NbPoints = 1;
        EcritChamp(kItemPositionH, A().p.h);
        EcritChamp(kItemPositionV, A().p.v);
        break;
    case 1:
        Pose(B(), message->cursor);
        C() = B();
        EcritGuide(0);
        EcritGuide(1);
        NbPoints = 2;
        break;
    case 2:
        // A rectangle's C is where the tracking put it (on the chosen side of AB), not the click.
        if (!EstRectangle) {
            Pose(C(), message->cursor);
            sAIPath->SetPathSegmentCount(AHGuide, 3);
            EcritGuide(2);
        }
        NbPoints = 3;
        break;
    case 3:
        Pose(D(), message->cursor);
        sAIPath->SetPathSegmentCount(AHGuide, 4);
        EcritGuide(3);
        NbPoints = 4;
        break;
    default: break;
    }

    if (SonDefaut) Sonorise(kSonClic);
    return CreationGroupe(message);
}

ASErr TetraxPlugIn::ToolMouseUp(AIToolMessage* /*message*/) {
    int16_t clics = EstCarre ? 2 : (EstRectangle || EstLosange || EstParallelogramme) ? 3 : 4;
    if (NbPoints < clics) return kNoErr;

    NbPoints = 0;

    // Without a group of its own (its layer was locked, the user was told so at each click) the
    // figure has no place: it must not land in the previous figure's group.
    // The panel then edits a figure that was never drawn: it must not rewrite the previous one.
    if (!GroupeCree) {
        AHTetrax = nullptr;
        DetruitTrace(&AHGuide);
        ChampsFigure();
        return kNoErr;
    }

    if (EstCarre) {
        Pose(C(), Depuis(B().p, CoteUn * Echelle, Angle(A(), B()) + kDemiPi));
    } else if (EstLosange) {
        Pose(C(), Depuis(B().p, CoteUn * Echelle, Angle(B(), C())));
    }

    // A figure that cannot be built (two clicks on one point, three in a line) is refused before it
    // reaches the document: no path, and its group goes with the guide. The panel then has no figure
    // to edit: the previous one is no longer what its fields show.
    if (!TetraxExiste && !FigureConstructible()) {
        AHTetrax = nullptr;
        GroupeCree = false;
        DetruitTrace(&AHGuide);
        AIArtHandle enfant = nullptr;
        if (sAIArt->ValidArt(AHGroupe, kASTrue) && sAIArt->GetArtFirstChild(AHGroupe, &enfant) == kNoErr && !enfant)
            DetruitTrace(&AHGroupe);
        ChampsFigure();
        sADMBasic->ErrorAlert("Construction impossible !");
        return kNoErr;
    }

    if (!TetraxExiste) {
        // A failed creation must not leave the previous figure's handle for TraceTetrax to rewrite.
        AHTetrax = nullptr;
        sAIArt->NewArt(kPathArt, kPlaceInsideOnTop, AHGroupe, &AHTetrax);
        sAIPath->SetPathSegmentCount(AHTetrax, 4);
        sAIPath->SetPathClosed(AHTetrax, kASTrue);
        TetraxExiste = true;
    }

    ASErr err = TraceTetrax();
    GroupeCree = false;
    DetruitTrace(&AHGuide);
    ChampsFigure(); // the first figure: the panel's fields take it
    return err;
}

ASErr TetraxPlugIn::CreationGroupe(AIToolMessage* message) {
    if (GroupeCree) return kNoErr;

    ASErr err = kNoErr;
    ASBoolean editable = kASFalse;
    AILayerHandle cible = nullptr;

    auto verrouille = [&]() {
        AlerteOuverte = true;
        Curseur(message, kCurseurVerrou);
        sADMBasic->ErrorAlert(MR("Impossible. Calque verrouillé."));
        AlerteOuverte = false;
        return err;
    };

    if (CalqueSepareDefaut) {
        const ai::UnicodeString nomCalque(MR("MRV•Tetrax"));
        ai::UnicodeString titre;
        int32_t nombre = 0;
        err = sAILayer->CountLayers(&nombre);
        for (int32_t i = 0; i < nombre && !cible; ++i) {
            AILayerHandle calque = nullptr;
            err = sAILayer->GetNthLayer(i, &calque);
            if (err != kNoErr) continue;
            err = sAILayer->GetLayerTitle(calque, titre.handle());
            if (err == kNoErr && titre.compare(nomCalque) == 0) cible = calque;
        }
        if (cible) {
            err = sAILayer->GetLayerEditable(cible, &editable);
            if (!editable) return verrouille();
        } else {
            AILayerHandle courant = nullptr;
            err = sAILayer->GetCurrentLayer(&courant);
            err = sAILayer->InsertLayer(courant, kPlaceAboveAll, &cible);
            err = sAILayer->SetLayerTitle(cible, nomCalque.handle());
        }
        AILayerHandle courant = nullptr;
        err = sAILayer->GetCurrentLayer(&courant);
        err = sAILayer->GetLayerEditable(courant, &editable);
        if (!editable) return verrouille();
    } else {
        err = sAILayer->GetCurrentLayer(&cible);
        err = sAILayer->GetLayerEditable(cible, &editable);
        if (!editable) return verrouille();
    }

    AIArtHandle groupeCalque = nullptr;
    sAIArt->GetFirstArtOfLayer(cible, &groupeCalque);

    // An abandoned construction leaves its empty group behind; clear it before making the next one.
    if (sAIArt->ValidArt(AHGroupe, kASTrue)) {
        AIArtHandle enfant = nullptr;
        sAIArt->GetArtFirstChild(AHGroupe, &enfant);
        if (!enfant) DetruitTrace(&AHGroupe);
    }

    err = sAIArt->NewArt(kGroupArt, kPlaceInsideOnTop, groupeCalque, &AHGroupe);
    if (err != kNoErr) return err;
    GroupeCree = true;
    AdapteNomGroupe(false);
    return kNoErr;
}

// --- [SECTION] tracking ----------------------------------------------------------------------------------
// Runs on every mouse move: no allocation, nothing but the guide and a few panel fields.

ASErr TetraxPlugIn::TrackToolCursor(AIToolMessage* message) {
    if (AlerteOuverte) return kNoErr;
    if (OptionEnfoncee(message)) {
        Curseur(message, kCurseurOption);
        return kNoErr;
    }

    ASErr err = kNoErr;
    AIRealPoint curseur = message->cursor;

    switch (NbPoints) {
    case 0: Curseur(message, kCurseurAucun); break;

    case 1: // moving B
        Pose(B(), curseur);
        CoteUn = Longueur(A(), B());
        if (!EstCarre) {
            EcritGuide(0);
            err = EcritGuide(1);
            CoteUn = Longueur(A(), B());
        } else {
            CoteDeux = CoteTrois = CoteQuatre = CoteUn;
            CalculeSommetsRectangleOuCarre(CoteUn, CoteDeux);
            err = EcritGuideFerme();
            EcritRotation();
        }
        EcritChamp(kItemCoteUn, CoteUn);
        Curseur(message, kCurseurA);
        break;

    case 2: // moving C
        Pose(C(), curseur);
        CoteDeux = Longueur(B(), C());
        if (EstRectangle || EstParallelogramme || EstLosange) {
            if (EstRectangle) {
                CoteTrois = CoteUn;
                CoteQuatre = CoteDeux;
                CalculeSommetsRectangleOuCarre(CoteUn, CoteDeux);
                // The rectangle is built on the left of A -> B; a cursor on the right turns it over.
                AIRealPoint pied = Pied(&curseur, &A().p, &B().p);
                if (prodVect(&A().p, &B().p, &pied, &curseur) < 0) {
                    Pose(C(), Depuis(B().p, CoteDeux * Echelle, Angle(C(), B())));
                    Pose(D(), Depuis(C().p, CoteUn * Echelle, Angle(B(), A())));
                }
            } else if (EstParallelogramme) {
                CoteTrois = CoteUn;
                CoteQuatre = CoteDeux;
                CalculeSommetsParallelogrammeOuLosange(CoteUn, CoteDeux);
            } else {
                CoteDeux = CoteTrois = CoteQuatre = CoteUn;
                CalculeSommetsParallelogrammeOuLosange(CoteUn, CoteDeux);
            }
            err = EcritGuideFerme();
            EcritRotation();
        } else {
            err = EcritGuide(2);
            CoteDeux = Longueur(B(), C());
            EcritChamp(kItemCoteDeux, CoteDeux);
            DiagoUn = Longueur(A(), C());
            EcritChamp(kItemDiagoUn, DiagoUn);
        }
        Curseur(message, kCurseurB);
        break;

    case 3: // moving D (general figure)
        Pose(D(), curseur);
        sAIPath->SetPathClosed(AHGuide, kASTrue);
        err = EcritGuide(3);
        CoteTrois = Longueur(C(), D());
        CoteQuatre = Longueur(A(), D());
        EcritChamp(kItemCoteTrois, CoteTrois);
        EcritChamp(kItemCoteQuatre, CoteQuatre);
        DiagoDeux = Longueur(B(), D());
        EcritChamp(kItemDiagoDeux, DiagoDeux);
        EcritRotation();
        Curseur(message, kCurseurC);
        break;

    default: break;
    }

    if (PaletteFlo) sADMDialog->Invalidate(PaletteFlo);
    return err;
}
