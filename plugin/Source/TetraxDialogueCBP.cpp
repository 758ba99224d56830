// The procedures of the panel's items, which the host calls directly: the panel's own drawing and
// its two states, the shape menu, the help arrows, the editing of sides and diagonals, and the
// position, rotation and Tracer controls.
//
// [SECTION] helpers  [SECTION] drawing and zones  [SECTION] shape menu  [SECTION] help arrows
// [SECTION] sides and diagonals  [SECTION] position, rotation, Tracer
#include "TetraxDialogue.h"

#include "Aide.h"
#include "IAIUnicodeString.h"
#include "Items.h"
#include "MacRoman.h"
#include "Sommets.h"
#include "TetraxGlobals.h"
#include "TetraxPrefs.h"
#include "TetraxSuites.h"
#include "TetraxTraces.h"
#include "Utilitaires.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace items;
using namespace sommets;

namespace {

// --- [SECTION] helpers -----------------------------------------------------------------------------------

constexpr int16_t kLargeurEtroite = 206, kLargeurAide = 412;

enum Vertex : int8_t { kA = 0, kB = 1, kC = 2, kD = 3 };

// The rotation in degrees. A whole angle kept in radians as a 32-bit float comes back a hair below
// itself one time in ten (23° reads 22.99998°), and every floor taken on it would then lose a degree:
// the sketch would show 23° beside a slider at 24, and the tens step would miss its multiple.
double DegresRotation() {
    const double d = sAIRealMath->RadianToDegree(AngleRotation);
    const double entier = std::round(d);
    return std::fabs(d - entier) < 1e-3 ? entier : d;
}

// A missing item (22 and 29 do not exist) is skipped.
void Active(ADMDialogRef dialog, int32_t id, bool enable) {
    if (ADMItemRef item = Item(dialog, id)) sADMItem->Enable(item, enable);
}
void Montre(ADMDialogRef dialog, int32_t id, bool show) {
    if (ADMItemRef item = Item(dialog, id)) sADMItem->Show(item, show);
}
void Bulle(ADMDialogRef dialog, int32_t id, const char* tip) {
    if (ADMItemRef item = Item(dialog, id)) sADMItem->SetTipString(item, tip);
}
void InvalidePanneau() {
    if (PaletteFlo != nullptr) sADMDialog->Invalidate(PaletteFlo);
}

// The fields whose values are the figure's, and those that act on it.
constexpr int32_t kChampsValeurs[] = {kItemCoteUn,  kItemCoteDeux,  kItemCoteTrois, kItemCoteQuatre,
                                      kItemDiagoUn, kItemDiagoDeux, kItemPositionH, kItemPositionV};
constexpr int32_t kChampsFigure[] = {kItemCoteUn,   kItemCoteDeux,      kItemCoteTrois,    kItemCoteQuatre,
                                     kItemDiagoUn,  kItemDiagoDeux,     kItemPositionH,    kItemPositionV,
                                     kItemRotation, kItemAngleAugmente, kItemAngleDiminue, kItemTracer};

bool gZonesActives = false; // what ActiveZones last applied
bool gChampsVides = false;  // ChampsFigure emptied and disabled the figure's fields

} // namespace

// --- [SECTION] drawing and zones -------------------------------------------------------------------------

namespace {

struct Trait {
    int16_t x0, y0, x1, y1;
};

// The rectangle B (20, 75), C (184, 75), D (184, 197), A (20, 197) and its diagonals, broken where
// the length fields lie on them.
constexpr Trait kCroquis[12] = {
    {20, 75, 72, 75},    {130, 75, 184, 75},   // side 2, either side of its field
    {20, 197, 72, 197},  {130, 197, 184, 197}, // side 4
    {20, 75, 20, 134},   {20, 152, 20, 197},   // side 1
    {184, 75, 184, 134}, {184, 152, 184, 197}, // side 3
    {20, 75, 57, 102},   {78, 118, 184, 197},  // diagonal 2, above and below the diagonal row
    {184, 75, 147, 102}, {126, 118, 20, 197},  // diagonal 1
};

struct IconePanneau {
    int32_t id;
    int16_t x, y;
};
constexpr IconePanneau kIcones[3] = {
    {1032, 2, 11}, // beside the horizontal position field
    {1033, 61, 8}, // beside the vertical position field
    {1031, 4, 44}, // beside the angle buttons
};

constexpr ASRect kBoiteAngle{47, 170, 57, 206};
constexpr ASRect kPlaceDiagoDeux{101, 35, 120, 95};
constexpr ASRect kPlaceDiagoUn{101, 110, 120, 170};
constexpr float kCmParPoint = 0.035277776f; // 2.54 / 72 in single precision

// The label zones and the fields they focus.
struct ZoneMot {
    int32_t zone, champ;
};
constexpr ZoneMot kZonesMots[] = {
    {kZoneCoteUn, kItemCoteUn},         {kZoneCoteDeux, kItemCoteDeux},   {kZoneCoteTrois, kItemCoteTrois},
    {kZoneCoteQuatre, kItemCoteQuatre}, {kZoneDiagoUn, kItemDiagoUn},     {kZoneDiagoDeux, kItemDiagoDeux},
    {kZonePositionH, kItemPositionH},   {kZonePositionV, kItemPositionV},
};

// The plug-in's reference as the panel acquired it; the dialog's owner when the panel has none.
SPPluginRef PluginDe(ADMDialogRef dialog, SPAccessRef acces) {
    SPPluginRef plugin = nullptr;
    if (acces == nullptr || sSPAccess->GetAccessPluginRef(acces, &plugin) != kNoErr || plugin == nullptr)
        plugin = sADMDialog->GetPluginRef(dialog);
    return plugin;
}

// Which diagonal's field and zone button are shown, and which can take input.
void MontreDiagonales(ADMDialogRef dialog) {
    const bool un = DiagoUnActive != 0;
    Active(dialog, kItemDiagoUn, un);
    Active(dialog, kZoneDiagoUn, un);
    Active(dialog, kItemDiagoDeux, !un);
    Active(dialog, kZoneDiagoDeux, !un);
    Active(dialog, kBoutonDiagoUn, !un);
    Active(dialog, kBoutonDiagoDeux, un);
    Montre(dialog, kItemDiagoDeux, !un);
    Montre(dialog, kZoneDiagoDeux, !un);
    Montre(dialog, kItemDiagoUn, un);
    Montre(dialog, kZoneDiagoUn, un);
}

} // namespace

void TetraxDialogue::PersoDraw(ADMDialogRef dialog, ADMDrawerRef drawer) {
    ai::Guarded([&] {
        sADMDialog->DefaultDraw(dialog, drawer);

        auto* panneau = static_cast<TetraxDialogue*>(static_cast<BaseADMDialog*>(sADMDialog->GetUserData(dialog)));
        const SPPluginRef plugin = PluginDe(dialog, panneau != nullptr ? panneau->fPluginAccess : nullptr);

        char texte[40];

        // The angle in whole degrees, rounded down (-0.5° shows as -1°).
        sADMDrawer->ClearRect(drawer, &kBoiteAngle);
        sADMDrawer->SetFont(drawer, kADMPaletteSmallFont);
        // With no figure to edit there is no angle or length to show.
        const bool sansFigure = PanneauSansFigure();
        const double degres = std::floor(DegresRotation());
        std::snprintf(texte, sizeof texte, "%g%s", degres, MR("°"));
        if (!sansFigure) sADMDrawer->DrawTextInRect(drawer, texte, &kBoiteAngle);

        // In place of the diagonal that is not edited, a framed box with its length.
        ASRect boite = DiagoUnActive ? kPlaceDiagoDeux : kPlaceDiagoUn;
        const AIReal longueur = DiagoUnActive ? DiagoDeux : DiagoUn;
        sADMDrawer->SetADMColor(drawer, kADMBackgroundColor);
        sADMDrawer->FillRect(drawer, &boite);
        boite.top += 1;
        boite.left += 1;
        boite.bottom -= 1;
        boite.right -= 1;
        sADMDrawer->SetADMColor(drawer, kADMShadowColor);
        sADMDrawer->FrameRect(drawer, &boite);
        sADMDrawer->SetADMColor(drawer, kADMBlackColor);
        sADMDrawer->SetFont(drawer, kADMPaletteFont);
        const float produit = longueur * kCmParPoint;
        const float cm = static_cast<float>(std::floor((produit + 0.005) * 100.0) / 100.0);
        std::snprintf(texte, sizeof texte, "%g cm", static_cast<double>(cm));
        if (char* point = std::strchr(texte, '.')) *point = ',';
        if (!sansFigure) sADMDrawer->DrawTextInRect(drawer, texte, &boite);

        for (const IconePanneau& i : kIcones) {
            ADMIconRef icone = sADMIcon->GetFromResource(plugin, i.id, 0);
            const ASPoint ou{i.y, i.x};
            sADMDrawer->DrawIcon(drawer, icone, &ou);
            sADMIcon->Destroy(icone);
        }

        sADMDrawer->SetADMColor(drawer, kADMBlackColor);
        for (const Trait& t : kCroquis) {
            const ASPoint de{t.y0, t.x0}, a{t.y1, t.x1};
            sADMDrawer->DrawLine(drawer, &de, &a);
        }
    });
}

void ActiveZones(ASBoolean active) {
    ai::Guarded([&] {
        const ADMDialogRef dialog = PaletteFlo;
        if (dialog == nullptr) return;
        const bool actif = active != 0;

        sADMDialog->SetText(dialog, "Zavivevevevov 2.3");
        // Tips off: over the inactive panel the cover's own tip is the one shown.
        for (int32_t id = 1; id <= 28; ++id)
            if (ADMItemRef item = Item(dialog, id)) sADMItem->EnableTip(item, actif);
        if (ADMItemRef reveil = Item(dialog, kItemReveil)) sADMItem->Move(reveil, actif ? kLargeurAide : 0, 0);

        for (int32_t id = 1; id <= 10; ++id) Active(dialog, id, actif);

        if (actif) {
            Active(dialog, kItemTracer, !TraceImmediat);
            MontreDiagonales(dialog);
        } else {
            Active(dialog, kItemTracer, false);
            for (int32_t id :
                 {kItemDiagoUn, kZoneDiagoUn, kItemDiagoDeux, kZoneDiagoDeux, kBoutonDiagoUn, kBoutonDiagoDeux})
                Active(dialog, id, false);
            for (int32_t id : {kItemDiagoDeux, kZoneDiagoDeux, kItemDiagoUn, kZoneDiagoUn}) Montre(dialog, id, true);
        }

        for (int32_t id : {15, 16, 17, 18, 21, 22, 23, 25}) Active(dialog, id, actif);
        gZonesActives = actif;
        gChampsVides = false;
        ChampsFigure();
    });
}

void BidonDraw(ADMItemRef, ADMDrawerRef) {}

void TetraxDialogue::BidonPanneauDraw(ADMItemRef, ADMDrawerRef) {}

void TetraxDialogue::ReveillePanneauCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        if (!Modifie(notifier)) return;
        sADMItem->DefaultNotify(item, notifier);
        // The host's selection message then activates the panel.
        sAITool->SetSelectedTool(Outil);
    });
}

void TetraxDialogue::URLCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        if (!Modifie(notifier)) return;
        sADMItem->DefaultNotify(item, notifier);
        if (sAIURL->IsBrowserAvailable()) sAIURL->OpenURL(kFabricantAdresseWeb);
    });
}

void TetraxDialogue::MotCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        if (!Modifie(notifier)) return;
        const int32_t id = sADMItem->GetID(item);
        for (const ZoneMot& z : kZonesMots)
            if (z.zone == id) {
                MotPlusCBP(item, static_cast<int16_t>(z.champ));
                return;
            }
    });
}

// Focus with the whole text selected, so that typing replaces the value.
void TetraxDialogue::MotPlusCBP(ADMItemRef item, int16_t itemID) {
    ai::Guarded([&] {
        ADMItemRef champ = Item(sADMItem->GetDialog(item), itemID);
        if (champ == nullptr) return;
        sADMItem->Activate(champ, true);
        sADMItem->SelectAll(champ);
    });
}

// --- [SECTION] shape menu --------------------------------------------------------------------------------

namespace {

enum PositionMenu : int {
    kMenuCarre = 0,
    kMenuRectangle = 1,
    kMenuLosange = 2,
    kMenuParallelogramme = 3,
    kMenuTracer = 5,
    kMenuPreferences = 7,
    kMenuAide = 9,
};
constexpr int32_t kEntreeTracer = 6, kEntreeAide = 10; // entry IDs: position + 1

using CalculSommets = void (*)(AIReal, AIReal);

// What ticking a shape does to the panel and to the figure.
struct Forme {
    ASBoolean* drapeau;
    int32_t actives[6];    // item IDs enabled, 0 ends the list
    int32_t inactives[12]; // item IDs disabled
    bool tousEgaux;        // every side takes side 1 (else the opposite sides are equal)
    CalculSommets calcul;
    bool diagonalesFigees; // square and rectangle: both diagonals equal, neither editable
};

const Forme kFormes[4] = {
    {&EstCarre, {0}, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 27, 28}, true, SommetsRectangleOuCarre, true},
    {&EstRectangle, {5, 6, 0}, {7, 8, 9, 10, 11, 12, 13, 14, 27, 28}, false, SommetsRectangleOuCarre, true},
    {&EstLosange, {5, 6, 11, 12, 13, 14}, {7, 8, 9, 10}, true, SommetsParallelogrammeOuLosange, false},
    {&EstParallelogramme, {5, 6, 11, 12, 13, 14}, {7, 8, 9, 10}, false, SommetsParallelogrammeOuLosange, false},
};

// The shape ticked in the menu, if any.
const Forme* FormeCochee() {
    for (const Forme& f : kFormes)
        if (*f.drapeau) return &f;
    return nullptr;
}

// Returns false when the figure cannot take the shape: it is left as it was, and the shape stays
// ticked for the next figure.
bool ChoisitForme(ADMDialogRef dialog, ADMListRef liste, int position) {
    const Forme& forme = kFormes[position];
    const bool coche = !*forme.drapeau;

    // The figure in the document takes the shape; with none yet the shape waits for the next one.
    // A shape the figure cannot take (a flat figure, one that would leave the pasteboard) leaves it
    // as it was, and is ticked all the same: the next figure is drawn with it.
    RelitFigure();
    const bool figure = coche && FigureCourante();
    bool refusee = false;
    if (figure) {
        const EtatFigure avant = FigureSauvee();
        if (forme.tousEgaux) {
            CoteDeux = CoteTrois = CoteQuatre = CoteUn;
        } else {
            CoteTrois = CoteUn;
            CoteQuatre = CoteDeux;
        }
        forme.calcul(CoteUn, CoteDeux);
        if (!FigureConstructible()) {
            RefuseConstruction(avant);
            refusee = true;
        }
    }

    *forme.drapeau = coche;
    if (coche) {
        for (int32_t id : forme.actives)
            if (id != 0) Active(dialog, id, true);
        for (int32_t id : forme.inactives)
            if (id != 0) Active(dialog, id, false);
        if (figure && !refusee) {
            AfficheLongueurs();
            TraceTetrax();
        }
    } else {
        // Back to the arbitrary figure: the figure itself stays as it is.
        for (int32_t id = 5; id <= 14; ++id) Active(dialog, id, true);
        if (forme.diagonalesFigees) {
            Active(dialog, kBoutonDiagoUn, !DiagoUnActive);
            Active(dialog, kBoutonDiagoDeux, DiagoUnActive != 0);
        }
    }

    const ASBoolean choisi = *forme.drapeau;
    EstCarre = EstRectangle = EstLosange = EstParallelogramme = false;
    *forme.drapeau = choisi;
    for (int32_t i = 0; i < 4; ++i)
        if (ADMEntryRef e = sADMList->FindEntry(liste, i + 1)) sADMEntry->Check(e, *kFormes[i].drapeau);
    // A figure that did not take the shape keeps the name of what it is.
    if (!refusee) AdapteNomGroupe(true);
    ChampsFigure();
    return !refusee;
}

void ChoisitModeTracer(ADMDialogRef dialog, ADMListRef liste) {
    TraceImmediat = !TraceImmediat;
    // The text names what choosing the entry will do next.
    if (ADMEntryRef e = sADMList->FindEntry(liste, kEntreeTracer)) {
        sADMEntry->SetText(e, TraceImmediat ? "Bouton Tracer actif" : "Bouton Tracer inactif");
        sADMEntry->Check(e, false);
    }
    Active(dialog, kItemTracer, !TraceImmediat);
}

// The help entry's own text records whether the panel is widened ("Masquer l'aide" while it is).
void ChoisitAide(ADMDialogRef dialog, ADMListRef liste) {
    ASRect rect{0, 0, 0, 0};
    sADMDialog->GetLocalRect(dialog, &rect);
    ADMEntryRef entree = sADMList->FindEntry(liste, kEntreeAide);
    char initiale[2] = {0, 0};
    if (entree != nullptr) sADMEntry->GetText(entree, initiale, sizeof initiale);

    if (initiale[0] == 'M') {
        if (entree != nullptr) sADMEntry->SetText(entree, "Afficher l'aide");
        rect.right = static_cast<int16_t>(rect.left + kLargeurEtroite);
    } else {
        if (entree != nullptr) sADMEntry->SetText(entree, "Masquer l'aide");
        rect.right = static_cast<int16_t>(rect.left + kLargeurAide);
        PageAide = 1;
        if (ADMItemRef numero = Item(dialog, kItemNumeroPage)) sADMItem->SetIntegerValue(numero, 1);
        TexteAide(PaletteFlo);
    }
    sADMDialog->SetLocalRect(dialog, &rect);
}

} // namespace

void ChampsFigure() {
    ai::Guarded([&] {
        const ADMDialogRef dialog = PaletteFlo;
        if (dialog == nullptr) return;
        if (PanneauSansFigure()) {
            for (int32_t id : kChampsValeurs)
                if (ADMItemRef item = Item(dialog, id)) sADMItem->SetText(item, "");
            for (int32_t id : kChampsFigure) Active(dialog, id, false);
            if (ADMItemRef aire = Item(dialog, kItemAire)) sADMItem->SetText(aire, "Aire=");
            if (!gChampsVides) InvalidePanneau();
            gChampsVides = true;
            return;
        }
        // A first construction under way shows its lengths in the closed fields until it is done.
        if (!gChampsVides || !FigureCourante()) return;
        gChampsVides = false;
        InvalidePanneau();
        // The inactive panel keeps them disabled; ActiveZones enables them when the tool comes.
        if (!gZonesActives) return;
        for (int32_t id : {kItemCoteUn, kItemCoteDeux, kItemCoteTrois, kItemCoteQuatre}) Active(dialog, id, true);
        for (int32_t id : {kItemRotation, kItemAngleAugmente, kItemAngleDiminue, kItemPositionH, kItemPositionV})
            Active(dialog, id, true);
        Active(dialog, kItemTracer, !TraceImmediat);
        MontreDiagonales(dialog);
        if (const Forme* forme = FormeCochee()) {
            for (int32_t id : forme->actives)
                if (id != 0) Active(dialog, id, true);
            for (int32_t id : forme->inactives)
                if (id != 0) Active(dialog, id, false);
        }
    });
}

void TetraxDialogue::MenuCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        const ADMDialogRef dialog = sADMItem->GetDialog(item);
        // The position field must show where the figure now is before it is written there again.
        RelitFigure();
        bool refusee = false;
        if (Modifie(notifier)) {
            sADMItem->DefaultNotify(item, notifier);
            ADMListRef liste = sADMItem->GetList(item);
            const int position = NumeroEntreeMenu(item);
            switch (position) {
            case kMenuCarre:
            case kMenuRectangle:
            case kMenuLosange:
            case kMenuParallelogramme: refusee = !ChoisitForme(dialog, liste, position); break;
            case kMenuTracer: ChoisitModeTracer(dialog, liste); break;
            case kMenuPreferences:
                if (!DialPrefsAffiche) {
                    auto* panneau =
                        static_cast<TetraxDialogue*>(static_cast<BaseADMDialog*>(sADMDialog->GetUserData(dialog)));
                    sADMDialog->Modal(PluginDe(dialog, panneau != nullptr ? panneau->fPluginAccess : nullptr), "bidon",
                                      16900, kADMModalDialogStyle, ValeursDefautProcPrefs, nullptr, 0);
                }
                break;
            case kMenuAide: ChoisitAide(dialog, liste); break;
            default: break;
            }
        }
        // After any choice the figure is rewritten where the panel says it is; a shape it could not
        // take has left it as it was, and its alert is the only one.
        if (refusee) return;
        if (ADMItemRef positionH = ItemPanneau(kItemPositionH)) PositionHorizontaleCBP(positionH, notifier);
    });
}

int TetraxDialogue::NumeroEntreeMenu(ADMItemRef item) {
    ADMListRef liste = sADMItem->GetList(item);
    ADMEntryRef entree = liste != nullptr ? sADMList->GetActiveEntry(liste) : nullptr;
    return entree != nullptr ? sADMEntry->GetIndex(entree) : -1;
}

ASErr AdapteNomGroupe(ASBoolean force) {
    // A group the user deleted is left alone. Asking the host for the name of art it no longer
    // knows would be a misuse of a stale handle: that case is answered here, as the read would.
    if (force && (AHGroupe == nullptr || !sAIArt->ValidArt(AHGroupe, true))) return kBadHandleErr;

    ai::UnicodeString ancien;
    const ASErr lecture = sAIArt->GetArtName(AHGroupe, ancien.handle(), nullptr);
    if (force && lecture != kNoErr) return lecture;

    const char* nom = EstCarre             ? MR("Carré")
                      : EstRectangle       ? "Rectangle"
                      : EstLosange         ? "Losange"
                      : EstParallelogramme ? MR("Parallélogramme")
                                           : MR("Quadrilatère");
    ai::UnicodeString nouveau(nom);
    return sAIArt->SetArtName(AHGroupe, nouveau.handle());
}

// --- [SECTION] help arrows -------------------------------------------------------------------------------

void TetraxDialogue::FlecheDroiteCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        if (!Modifie(notifier)) return;
        const ADMDialogRef dialog = sADMItem->GetDialog(item);
        ++PageAide;
        Bulle(dialog, kItemPageSuivante, "Page suivante de l'aide.");
        if (PageAide < NbrPages) {
            Active(dialog, kItemPageSuivante, true);
        } else {
            PageAide = NbrPages;
            Active(dialog, kItemPageSuivante, false);
        }
        Active(dialog, kItemPagePrecedente, true);
        Bulle(dialog, kItemPagePrecedente, MR("Page précédente de l'aide."));
        if (ADMItemRef numero = Item(dialog, kItemNumeroPage)) sADMItem->SetIntegerValue(numero, PageAide);
        TexteAide(dialog);
    });
}

void TetraxDialogue::FlecheGaucheCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        if (!Modifie(notifier)) return;
        const ADMDialogRef dialog = sADMItem->GetDialog(item);
        --PageAide;
        if (PageAide > 1) {
            Bulle(dialog, kItemPagePrecedente, MR("Page précédente de l'aide."));
            Active(dialog, kItemPagePrecedente, true);
        } else {
            Bulle(dialog, kItemPagePrecedente, MR("Première page de l'aide."));
            PageAide = 1;
            Active(dialog, kItemPagePrecedente, false);
        }
        Active(dialog, kItemPageSuivante, true);
        Bulle(dialog, kItemPageSuivante, "Page suivante de l'aide.");
        if (ADMItemRef numero = Item(dialog, kItemNumeroPage)) sADMItem->SetIntegerValue(numero, PageAide);
        TexteAide(dialog);
    });
}

// --- [SECTION] sides and diagonals -----------------------------------------------------------------------

namespace {

// How a regular shape follows a new side length.
enum class Copie : int8_t {
    Aucune,       // no case for this shape: the arbitrary construction applies
    TousEgaux,    // CoteDeux, CoteTrois, CoteQuatre := CoteUn
    Opposes,      // CoteTrois := CoteUn, CoteQuatre := CoteDeux
    DeuxPuisTous, // CoteUn := CoteDeux, then every side := CoteUn (the rhombus by its side 2)
};

enum class Diagonale : int8_t { AC, BD };

// Arc placement: vertex `sommet` moves to where the circles about `p` (radius *l1) and `q`
// (radius *l2) meet, on the side of PQ where it was.
struct Arc {
    Vertex sommet, p, q;
    const AIReal* l1;
    const AIReal* l2;
};

// The arbitrary construction of one callback while one diagonal is fixed: optionally slide a vertex
// along a diagonal to its new length, then one or two arc placements, then refresh the other
// diagonal.
struct Construction {
    bool glisse; // a diagonal callback: `mobile` slides along the ray from `fixe`
    Vertex fixe, mobile;
    const AIReal* longueur;
    Arc arcs[2];
    int nbArcs;
    Diagonale rafraichie;
};

struct ChampLongueur {
    AIReal* variable;
    Copie regulier[4];          // square, rectangle, rhombus, parallelogram
    Construction quelconque[2]; // diagonal AC fixed, diagonal BD fixed
};

constexpr Arc kArcBparUn{kB, kA, kC, &CoteUn, &CoteDeux};          // B about A and C
constexpr Arc kArcDparQuatre{kD, kA, kC, &CoteQuatre, &CoteTrois}; // D about A and C
constexpr Arc kArcAparUn{kA, kB, kD, &CoteUn, &CoteQuatre};        // A about B and D
constexpr Arc kArcCparDeux{kC, kB, kD, &CoteDeux, &CoteTrois};     // C about B and D

constexpr Construction Cote(Arc arc, Diagonale rafraichie) {
    return {false, kA, kA, nullptr, {arc, arc}, 1, rafraichie};
}

constexpr Construction kDiagoUnGlisse{true, kA, kC, &DiagoUn, {kArcBparUn, kArcDparQuatre}, 2, Diagonale::BD};
constexpr Construction kDiagoDeuxGlisse{true, kD, kB, &DiagoDeux, {kArcAparUn, kArcCparDeux}, 2, Diagonale::AC};

constexpr Copie N = Copie::Aucune;

const ChampLongueur kCoteUn{&CoteUn,
                            {Copie::TousEgaux, Copie::Opposes, Copie::TousEgaux, Copie::Opposes},
                            {Cote(kArcBparUn, Diagonale::BD), Cote(kArcAparUn, Diagonale::AC)}};
const ChampLongueur kCoteDeux{&CoteDeux,
                              {N, Copie::Opposes, Copie::DeuxPuisTous, Copie::Opposes},
                              {Cote(kArcBparUn, Diagonale::BD), Cote(kArcCparDeux, Diagonale::AC)}};
const ChampLongueur kCoteTrois{
    &CoteTrois, {N, N, N, N}, {Cote(kArcDparQuatre, Diagonale::BD), Cote(kArcCparDeux, Diagonale::AC)}};
const ChampLongueur kCoteQuatre{
    &CoteQuatre, {N, N, N, N}, {Cote(kArcDparQuatre, Diagonale::BD), Cote(kArcAparUn, Diagonale::AC)}};
// The diagonal callbacks look at neither the shape nor the active diagonal: only the active
// diagonal's field is shown, and it is enabled only where editing it keeps the shape.
const ChampLongueur kDiagoUn{&DiagoUn, {N, N, N, N}, {kDiagoUnGlisse, kDiagoUnGlisse}};
const ChampLongueur kDiagoDeux{&DiagoDeux, {N, N, N, N}, {kDiagoDeuxGlisse, kDiagoDeuxGlisse}};

// False when the circles do not meet (the vertex stays where it was).
bool PlaceSurArcs(const Arc& arc) {
    AIPathSegment& x = Sommet[arc.sommet];
    AIRealPoint resultat = x.p;
    PointIntersectionArcs(Sommet[arc.p].p, Sommet[arc.q].p, x.p, *arc.l1 * Echelle, *arc.l2 * Echelle, &resultat);
    Pose(x, resultat);
    return TracePossible != 0;
}

// The field is written once the whole figure is accepted.
void RafraichitDiagonale(Diagonale d) {
    if (d == Diagonale::AC) DiagoUn = sAIRealMath->PointDistance(&Sommet[kA].p, &Sommet[kC].p) / Echelle;
    else DiagoDeux = sAIRealMath->PointDistance(&Sommet[kB].p, &Sommet[kD].p) / Echelle;
}

// False when a vertex could not be placed: every placement counts, not only the last one.
bool Construit(const Construction& c) {
    if (c.glisse) {
        const AIReal angle = sAIRealMath->PointAngle(&Sommet[c.fixe].p, &Sommet[c.mobile].p);
        AIRealPoint vecteur, place;
        sAIRealMath->PolarVector(*c.longueur * Echelle, angle, &vecteur);
        sAIRealMath->PointAdd(&Sommet[c.fixe].p, &vecteur, &place);
        Pose(Sommet[c.mobile], place);
    }
    bool place = true;
    for (int i = 0; i < c.nbArcs; ++i) place = PlaceSurArcs(c.arcs[i]) && place;
    RafraichitDiagonale(c.rafraichie);
    return place;
}

// The shape whose case the callback takes: the first flag set, in menu order.
int FormeCourante() {
    if (EstCarre) return 0;
    if (EstRectangle) return 1;
    if (EstLosange) return 2;
    if (EstParallelogramme) return 3;
    return -1;
}

// The whole new figure is computed and checked before any of it is kept: a length it cannot be built
// with is refused, and the figure, its fields and the document stay as they were.
void ChangeLongueur(const ChampLongueur& champ, ADMItemRef item, ADMNotifierRef notifier) {
    if (!Modifie(notifier)) return;
    sADMItem->DefaultNotify(item, notifier);
    const AIReal valeur = sADMItem->GetFloatValue(item);
    // The length acts on the figure as the document holds it, which another tool may have changed.
    RelitFigure();
    // No figure yet: the value waits in its field for the next one, which the clicks will measure.
    if (!FigureCourante()) {
        *champ.variable = valeur;
        InvalidePanneau();
        return;
    }
    const EtatFigure avant = FigureSauvee();
    *champ.variable = valeur;
    TracePossible = true;

    bool place = true;
    const int forme = FormeCourante();
    const Copie copie = forme >= 0 ? champ.regulier[forme] : Copie::Aucune;
    switch (copie) {
    case Copie::Aucune: place = Construit(champ.quelconque[DiagoUnActive ? 0 : 1]); break;
    case Copie::DeuxPuisTous: CoteUn = CoteDeux; [[fallthrough]];
    case Copie::TousEgaux: CoteDeux = CoteTrois = CoteQuatre = CoteUn; break;
    case Copie::Opposes:
        CoteTrois = CoteUn;
        CoteQuatre = CoteDeux;
        break;
    }
    if (copie != Copie::Aucune) {
        if (forme <= 1) SommetsRectangleOuCarre(CoteUn, CoteDeux);
        else SommetsParallelogrammeOuLosange(CoteUn, CoteDeux);
    }
    if (!place || !FigureConstructible()) {
        // Drawn at once, the change is refused whole. Drawn on demand, it waits like any other edit:
        // the Tracer button then reports it and writes nothing.
        if (TraceImmediat) {
            RefuseConstruction(avant);
            return;
        }
        TracePossible = false;
    }

    AfficheLongueurs();
    InvalidePanneau();
    if (TraceImmediat) TraceTetrax();
}

// Which diagonal is editable: its field and label are shown, the other's zone button takes clicks.
void ActiveDiagonale(ADMItemRef item, ADMNotifierRef notifier, bool diagoUn) {
    if (!Modifie(notifier)) return;
    sADMItem->DefaultNotify(item, notifier);
    if (EstCarre || EstRectangle) return; // both diagonals are equal there
    DiagoUnActive = diagoUn;
    const ADMDialogRef dialog = PaletteFlo;
    Montre(dialog, kItemDiagoDeux, !diagoUn);
    Montre(dialog, kZoneDiagoDeux, !diagoUn);
    Montre(dialog, kItemDiagoUn, diagoUn);
    Montre(dialog, kZoneDiagoUn, diagoUn);
    Active(dialog, kItemDiagoUn, diagoUn);
    Active(dialog, kZoneDiagoUn, diagoUn);
    Active(dialog, kItemDiagoDeux, !diagoUn);
    Active(dialog, kZoneDiagoDeux, !diagoUn);
    Active(dialog, kBoutonDiagoUn, !diagoUn);
    Active(dialog, kBoutonDiagoDeux, diagoUn);
    InvalidePanneau();
    ChampsFigure();
}

} // namespace

void TetraxDialogue::CoteUnCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ChangeLongueur(kCoteUn, item, notifier); });
}
void TetraxDialogue::CoteDeuxCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ChangeLongueur(kCoteDeux, item, notifier); });
}
void TetraxDialogue::CoteTroisCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ChangeLongueur(kCoteTrois, item, notifier); });
}
void TetraxDialogue::CoteQuatreCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ChangeLongueur(kCoteQuatre, item, notifier); });
}
void TetraxDialogue::DiagoUnCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ChangeLongueur(kDiagoUn, item, notifier); });
}
void TetraxDialogue::DiagoDeuxCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ChangeLongueur(kDiagoDeux, item, notifier); });
}
void TetraxDialogue::ActiveZoneDiagoUnCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ActiveDiagonale(item, notifier, true); });
}
void TetraxDialogue::ActiveZoneDiagoDeuxCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ActiveDiagonale(item, notifier, false); });
}

// --- [SECTION] position, rotation, Tracer ----------------------------------------------------------------

namespace {

// Positions are document coordinates: the whole figure is translated, no scale applies.
// With no figure there is nothing to move: the next figure's first click fills the fields. A move that
// would take a vertex off the pasteboard is refused.
void Deplace(ADMItemRef item, ADMNotifierRef notifier, bool horizontal) {
    if (!Modifie(notifier)) return;
    sADMItem->DefaultNotify(item, notifier);
    const AIReal valeur = sADMItem->GetFloatValue(item);
    RelitFigure();
    if (!FigureCourante()) return;
    const EtatFigure avant = FigureSauvee();
    const AIReal decalage = valeur - (horizontal ? Sommet[kA].p.h : Sommet[kA].p.v);
    for (AIPathSegment& s : Sommet) {
        AIRealPoint p = s.p;
        (horizontal ? p.h : p.v) += decalage;
        Pose(s, p);
    }
    if (!FigureConstructible()) {
        RefuseConstruction(avant);
        return;
    }
    TraceTetrax();
}

// A new angle for the figure: kept and drawn when the turned figure stays on the pasteboard, else
// refused with the slider back at the old angle. With no figure the angle waits for the next one.
void Tourne(AIReal radians) {
    // Read again, the figure's own angle went into the slider: it shows the new one.
    if (RelitFigure()) EcritChamp(kItemRotation, sAIRealMath->RadianToDegree(radians));
    const EtatFigure avant = FigureSauvee();
    AngleRotation = radians;
    InvalidePanneau();
    if (!FigureCourante()) return;
    if (!FigureConstructible()) {
        RefuseConstruction(avant);
        EcritChamp(kItemRotation, static_cast<AIReal>(DegresRotation()));
        return;
    }
    TraceTetrax();
}

// On release only: a press and hold changes nothing.
ASBoolean TourneParBouton(ADMItemRef item, ADMTrackerRef tracker, bool augmente) {
    RelitFigure();
    double d = DegresRotation();
    if (sADMTracker->GetAction(tracker) == kADMButtonUpAction) {
        if (sADMTracker->GetModifiers(tracker) & kADMShiftKeyModifier)
            d = std::floor(d / 10.0) * 10.0 + (augmente ? 10.0 : -10.0);
        else d += augmente ? 1.0 : -1.0;
        const AIReal degres = static_cast<AIReal>(d);
        EcritChamp(kItemRotation, degres);
        Tourne(sAIRealMath->DegreeToRadian(degres));
        if (PaletteFlo != nullptr) sADMDialog->Update(PaletteFlo);
    }
    return sADMItem->DefaultTrack(item, tracker);
}

} // namespace

void TetraxDialogue::PositionHorizontaleCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { Deplace(item, notifier, true); });
}

void TetraxDialogue::PositionVerticaleCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { Deplace(item, notifier, false); });
}

// Acts on every notification of the slider, whatever its type.
void TetraxDialogue::RotationGlobaleCBP(ADMItemRef item, ADMNotifierRef) {
    ai::Guarded([&] { Tourne(sAIRealMath->DegreeToRadian(sADMItem->GetFloatValue(item))); });
}

ASBoolean TetraxDialogue::AngleAugmenteTrackProc(ADMItemRef item, ADMTrackerRef tracker) {
    ASBoolean suite = false;
    ai::Guarded([&] { suite = TourneParBouton(item, tracker, true); });
    return suite;
}

ASBoolean TetraxDialogue::AngleDiminueTrackProc(ADMItemRef item, ADMTrackerRef tracker) {
    ASBoolean suite = false;
    ai::Guarded([&] { suite = TourneParBouton(item, tracker, false); });
    return suite;
}

void TetraxDialogue::BoutonTracerCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        if (!Modifie(notifier)) return;
        sADMItem->DefaultNotify(item, notifier);
        // Edits not drawn yet stand while the document holds the figure as it was written.
        RelitFigure();
        TraceTetrax();
    });
}
