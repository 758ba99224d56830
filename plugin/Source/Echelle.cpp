// The drawing scale: the panel's scale popup with its check mark and indicator, what a change of
// scale does to the lengths shown, and the small modal dialog that defines the custom scale.
#include "Echelle.h"

#include "Items.h"
#include "MacRoman.h"
#include "TetraxDialogue.h"
#include "TetraxGlobals.h"
#include "TetraxSuites.h"
#include "TetraxTraces.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace items;

namespace {

// Keeps the drawing scale as the ratio EchelleNum / EchelleDen, cached in Echelle, and converts
// the displayed lengths and area whenever that ratio changes. A choice in the popup enters through
// EchelleCBP, which sets the ratio, has CocheEchelle mark the matching entry, then rewrites the
// panel fields. The entry at position 20 opens the modal dialog built by EchellePersoProc. Its
// fields write straight into EchelleNumPerso and EchelleDenPerso while the user types, so Annuler
// has to restore the values saved at opening, and OK only publishes and stores them.
constexpr int32_t kIdDialEchellePerso = 17100;
// Positions count from 0, so the 22 entries run from 0 to 21: entry 20 opens the dialog and entry
// 21 applies the custom ratio.
constexpr int32_t kPositionPerso = 20, kEntreePerso = 21, kNombreEntrees = 22;

// The fixed ratios by popup position; separators (8, 10, 19) and the two custom entries are not here.
struct Rapport {
    int position;
    AIReal num, den;
};
constexpr Rapport kRapports[] = {
    {0, 1, 100}, {1, 1, 50}, {2, 1, 25}, {3, 1, 10}, {4, 1, 5},   {5, 1, 4},   {6, 1, 3},   {7, 1, 2},    {9, 1, 1},
    {11, 2, 1},  {12, 3, 1}, {13, 4, 1}, {14, 5, 1}, {15, 10, 1}, {16, 25, 1}, {17, 50, 1}, {18, 100, 1},
};

// The six length fields, rewritten after a change of scale, and their variables.
struct Champ {
    int32_t id;
    AIReal* variable;
};
const Champ kLongueurs[6] = {
    {kItemCoteUn, &CoteUn},         {kItemCoteDeux, &CoteDeux}, {kItemCoteTrois, &CoteTrois},
    {kItemCoteQuatre, &CoteQuatre}, {kItemDiagoUn, &DiagoUn},   {kItemDiagoDeux, &DiagoDeux},
};

// "3/7": the decimal point stays a point there.
void TexteRapport(char* buffer, int size, AIReal num, AIReal den) {
    // %g drops trailing zeros and keeps six significant digits: 2.5 and 1 give "2.5/1".
    std::snprintf(buffer, static_cast<size_t>(size), "%g/%g", static_cast<double>(num), static_cast<double>(den));
}

// The values the custom scale had when its dialog opened, for Annuler.
AIReal sNumAvant = 0, sDenAvant = 0;

// Builds one numeric field of the custom scale. Its bounds are the ones LitPrefs applies to the
// stored custom terms, so a value accepted here is also accepted at the next start.
void CreeChampTerme(ADMDialogRef dialog, int32_t id, ASRect rect, AIReal valeur, ADMItemNotifyProc notification) {
    ADMItemRef champ = CreeItem(dialog, id, kADMSpinEditType, rect);
    sADMItem->SetUnits(champ, kADMNoUnits);
    sADMItem->SetMinFloatValue(champ, kTermeEchelleMin); // keeps both terms, and so the scale, above zero
    sADMItem->SetMaxFloatValue(champ, kTermeEchelleMax);
    sADMItem->SetSmallIncrement(champ, 0.1f);
    sADMItem->SetLargeIncrement(champ, 1.0f);
    sADMItem->SetPrecision(champ, 6);
    sADMItem->SetFloatValue(champ, valeur);
    sADMItem->SetNotifyProc(champ, notification);
}

// Makes the area of a term's letter clickable: a click goes through MotEchelleCBP to the field
// beside it. The letter itself is drawn by EchelleDraw.
void CreeZoneTerme(ADMDialogRef dialog, int32_t id, ASRect rect, const char* bulle) {
    ADMItemRef zone = CreeItem(dialog, id, kADMPicturePushButtonType, rect);
    sADMItem->SetDrawProc(zone, BidonDraw);
    sADMItem->SetTipString(zone, bulle);
    sADMItem->SetNotifyProc(zone, MotEchelleCBP);
}

void CreeBouton(ADMDialogRef dialog, int32_t id, ASRect rect, const char* texte, const char* bulle,
                ADMItemNotifyProc notification) {
    ADMItemRef bouton = CreeItem(dialog, id, kADMTextPushButtonType, rect);
    sADMItem->SetText(bouton, texte);
    sADMItem->SetTipString(bouton, bulle);
    sADMItem->SetNotifyProc(bouton, notification);
}

// Shared by both term fields. The new value goes directly into the global behind terme, before the
// user confirms anything.
void ChangeTerme(ADMItemRef item, ADMNotifierRef notifier, AIReal* terme) {
    if (!Modifie(notifier)) return;
    // The default handling comes first, so that the value read next is the one the item has
    // settled on.
    sADMItem->DefaultNotify(item, notifier);
    *terme = sADMItem->GetFloatValue(item);
    // Makes the dialog redraw, so EchelleDraw shows the preview for the new term.
    sADMDialog->Invalidate(sADMItem->GetDialog(item));
}

} // namespace

// --- The scale popup ------------------------------------------------------------------------------

void TexteEchellePerso(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    // A zero term gives no usable ratio; the entry then shows the placeholder instead of a number.
    if (EchelleNumPerso == 0.0f || EchelleDenPerso == 0.0f) {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", MR("…/…"));
        return;
    }
    TexteRapport(buffer, size, EchelleNumPerso, EchelleDenPerso);
}

void EchelleCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        const AIReal e0 = Echelle;
        if (!Modifie(notifier)) return;
        // The lengths read through the new scale are those of the figure as the document holds it.
        RelitFigure();

        ADMListRef liste = sADMItem->GetList(item);
        ADMEntryRef active = liste != nullptr ? sADMList->GetActiveEntry(liste) : nullptr;
        const int position = active != nullptr ? sADMEntry->GetIndex(active) : -1;

        for (const Rapport& r : kRapports)
            if (r.position == position) {
                EchelleNum = r.num;
                EchelleDen = r.den;
            }
        if (position == kEntreePerso && EchelleNumPerso != 0.0f && EchelleDenPerso != 0.0f) {
            EchelleNum = EchelleNumPerso;
            EchelleDen = EchelleDenPerso;
        } else if (position == kPositionPerso && !DialEchellePersoAffiche) {
            // Only redefines entry 21; the scale in force stays until that entry is chosen.
            sADMDialog->Modal(sADMDialog->GetPluginRef(sADMItem->GetDialog(item)), "bidon", kIdDialEchellePerso,
                              kADMModalDialogStyle, EchellePersoProc, nullptr, 0);
        }

        Echelle = EchelleNum / EchelleDen;
        const AIReal e1 = Echelle;
        CocheEchelle(item);

        if (ADMItemRef indicateur = ItemPanneau(kItemIndicateurEchelle)) {
            sADMItem->Show(indicateur, static_cast<double>(e1) != 1.0);
            sADMItem->SetTipString(indicateur, MR("Indique que l'échelle n'est pas 1."));
        }

        // The drawing keeps its size: the real-world lengths and area are read through the new scale.
        for (const Champ& c : kLongueurs) {
            AIReal& longueur = *c.variable;
            longueur = longueur * e0;
            longueur = longueur / e1;
        }
        Aire = Aire * (e0 * e0) / (e1 * e1);
        // With no figure to edit the fields stay empty: there is nothing to read through the scale.
        if (PanneauSansFigure()) return;
        for (const Champ& c : kLongueurs)
            if (ADMItemRef champ = ItemPanneau(c.id)) sADMItem->SetFloatValue(champ, *c.variable);
        ActualiseAire();
    });
}

// Marks the entry matching EchelleNum and EchelleDen, after clearing the marks of all positions so
// that a single one remains. A null popup or one without a list is left alone.
void CocheEchelle(ADMItemRef popup) {
    ADMListRef liste = popup != nullptr ? sADMItem->GetList(popup) : nullptr;
    if (liste == nullptr) return;
    for (int32_t i = 0; i < kNombreEntrees; ++i)
        if (ADMEntryRef e = sADMList->IndexEntry(liste, i)) sADMEntry->Check(e, false);

    // Exact comparisons: a custom 2/1 is marked on "2/1", a custom 4/2 on the custom entry.
    int position = kEntreePerso;
    // Falls through to the custom entry when no fixed ratio has exactly these two terms.
    for (const Rapport& r : kRapports)
        if (EchelleNum == r.num && EchelleDen == r.den) {
            position = r.position;
            break;
        }

    if (ADMEntryRef e = sADMList->IndexEntry(liste, position)) {
        sADMEntry->Check(e, true);
        sADMEntry->Select(e, true);
    }
}

// --- The custom scale dialog ----------------------------------------------------------------------

ASErr EchellePersoProc(ADMDialogRef dialog) {
    return ai::Guarded([&]() -> ASErr {
        sNumAvant = EchelleNumPerso;
        sDenAvant = EchelleDenPerso;

        PosDialEchellePerso.bottom = static_cast<int16_t>(PosDialEchellePerso.top + 120);
        PosDialEchellePerso.right = static_cast<int16_t>(PosDialEchellePerso.left + 200);
        sADMDialog->SetBoundsRect(dialog, &PosDialEchellePerso);
        sADMDialog->SetText(dialog, MR("Échelle personnalisée."));
        sADMDialog->SetDrawProc(dialog, EchelleDraw);

        CreeChampTerme(dialog, 10, {14, 20, 36, 84}, EchelleNumPerso, NumEchellePersoCBP);
        CreeZoneTerme(dialog, 11, {14, 0, 36, 13}, MR("Numérateur de l'échelle personnalisée (entier ou décimal)."));
        CreeChampTerme(dialog, 12, {14, 124, 36, 188}, EchelleDenPerso, DenEchellePersoCBP);
        CreeZoneTerme(dialog, 13, {14, 100, 36, 123},
                      MR("Dénominateur de l'échelle personnalisée (entier ou décimal)."));
        CreeBouton(dialog, kADMCancelItemID, {62, 10, 82, 78}, "Annuler", "Aucune modification.",
                   AnnulerEchellePersoCBP);
        CreeBouton(dialog, kADMDefaultItemID, {62, 131, 82, 189}, "OK", MR("Validation de l'échelle préférée."),
                   OKEchellePersoCBP);
        if (ADMItemRef ok = sADMDialog->GetItem(dialog, kADMDefaultItemID)) sADMItem->Enable(ok, true);

        DialEchellePersoAffiche = true;
        return kNoErr;
    });
}

// The preview: what one millimetre of the drawing stands for.
void EchelleDraw(ADMDialogRef dialog, ADMDrawerRef drawer) {
    ai::Guarded([&] {
        sADMDialog->DefaultDraw(dialog, drawer);

        static constexpr ASRect kLettres[3] = {{18, 5, 32, 17}, {18, 92, 32, 96}, {18, 110, 32, 120}};
        // The areas are cleared before drawing so that the text does not land on what is already
        // there.
        for (const ASRect& r : kLettres) sADMDrawer->ClearRect(drawer, &r);
        const ASPoint n{29, 6}, deuxPoints{29, 92}, d{29, 110};
        sADMDrawer->DrawText(drawer, "N", &n);
        sADMDrawer->DrawText(drawer, ":", &deuxPoints);
        sADMDrawer->DrawText(drawer, "D", &d);

        static constexpr ASRect kApercu{40, 10, 60, 200};
        sADMDrawer->ClearRect(drawer, &kApercu);
        // Denominator over numerator, the inverse of Echelle: 3/7 gives 7 / 3 and the text "1 mm
        // -> 2,33333 mm".
        const AIReal quotient = EchelleDenPerso / EchelleNumPerso;
        char nombre[32];
        if (std::isfinite(quotient)) {
            std::snprintf(nombre, sizeof nombre, "%g", static_cast<double>(quotient));
            if (char* point = std::strchr(nombre, '.')) *point = ',';
        } else {
            std::snprintf(nombre, sizeof nombre, "%s", MR("…")); // only with a zero term, which the fields refuse
        }
        char texte[64];
        std::snprintf(texte, sizeof texte, "1 mm -> %s mm", nombre);
        const ASPoint ou{54, 40};
        sADMDrawer->DrawText(drawer, texte, &ou);
    });
}

void NumEchellePersoCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ChangeTerme(item, notifier, &EchelleNumPerso); });
}

void DenEchellePersoCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { ChangeTerme(item, notifier, &EchelleDenPerso); });
}

// The terms are already in the globals; OK renames the popup's custom entry and stores the terms.
// It does not touch Echelle.
void OKEchellePersoCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        ADMItemRef popup = ItemPanneau(kItemEchelle);
        ADMListRef liste = popup != nullptr ? sADMItem->GetList(popup) : nullptr;
        ADMEntryRef perso = liste != nullptr ? sADMList->IndexEntry(liste, kEntreePerso) : nullptr;

        // Fetched before the modal dialog ends, since the position is read from it afterwards.
        const ADMDialogRef dialog = sADMItem->GetDialog(item);
        sADMItem->DefaultNotify(item, notifier); // ends the modal dialog
        sADMDialog->GetBoundsRect(dialog, &PosDialEchellePerso);

        if (perso != nullptr) {
            char texte[64];
            TexteRapport(texte, sizeof texte, EchelleNumPerso, EchelleDenPerso);
            sADMEntry->SetText(perso, texte);
            // Entry 21 is offered only with two terms that can make a scale.
            sADMEntry->Enable(perso, EchelleNumPerso != 0.0f && EchelleDenPerso != 0.0f);
        }

        // Same keys as LitPrefs reads at start-up; a renamed key would lose the user's custom
        // scale.
        sAIPreference->PutRealPreference("MRVTetrax", "EchelleNumPersoReal", EchelleNumPerso);
        sAIPreference->PutRealPreference("MRVTetrax", "EchelleDenPersoReal", EchelleDenPerso);
        DialEchellePersoAffiche = false;
    });
}

// Undoes the edits that ChangeTerme made directly in the globals. Neither the preferences nor the
// popup entry need undoing, as only OK writes them.
void AnnulerEchellePersoCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        const ADMDialogRef dialog = sADMItem->GetDialog(item);
        sADMItem->DefaultNotify(item, notifier); // ends the modal dialog
        EchelleNumPerso = sNumAvant;
        EchelleDenPerso = sDenAvant;
        DialEchellePersoAffiche = false;
        sADMDialog->GetBoundsRect(dialog, &PosDialEchellePerso);
    });
}

// Sends a click on a letter area to its field: 11 to 10, 13 to 12.
void MotEchelleCBP(ADMItemRef item, ADMNotifierRef) {
    ai::Guarded([&] {
        switch (sADMItem->GetID(item)) {
        case 13: MotEchellePlusCBP(item, 12); break;
        case 11: MotEchellePlusCBP(item, 10); break;
        default: break;
        }
    });
}

void MotEchellePlusCBP(ADMItemRef item, int16_t itemID) {
    ai::Guarded([&] {
        if (ADMItemRef champ = sADMDialog->GetItem(sADMItem->GetDialog(item), itemID)) sADMItem->Activate(champ, true);
    });
}
