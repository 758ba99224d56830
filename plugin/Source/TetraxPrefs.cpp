// The preferences dialog: four check boxes on provisional copies of the settings, which only OK
// makes the settings in force and stores.
#include "TetraxPrefs.h"

#include "Items.h"
#include "MacRoman.h"
#include "TetraxDialogue.h"
#include "TetraxGlobals.h"
#include "TetraxSuites.h"

namespace {

// These ids must stay distinct within the dialog, because Coche finds a check box again by its id
// alone.
constexpr int32_t kCaseAnnotations = 97, kCaseSon = 89, kCaseCalque = 88, kCaseOutils = 94, kBoutonDefaut = 3;

// Used both when the dialog is filled and at each click on the layer box, so the tip describes the
// state the box shows at that moment.
const char* BulleCalque(bool separe) {
    return separe ? MR("Les tracés seront sur un nouveau calque (MRV•Tetrax).")
                  : MR("Les tracés créés seront sur le calque actif.");
}

// The rectangles are given as top, left, bottom, right: {16, 10, 32, 204} is a box 16 high and 194
// wide, starting 10 from the left edge.
ADMItemRef CreeItem(ADMDialogRef dialog, int32_t id, const char* type, ASRect rect, const char* texte,
                    const char* bulle, ADMItemNotifyProc notification) {
    ADMItemRef item = items::CreeItem(dialog, id, type, rect);
    sADMItem->SetText(item, texte);
    sADMItem->SetTipString(item, bulle);
    sADMItem->SetNotifyProc(item, notification);
    return item;
}

// Sets what the box shows and leaves the provisional copy alone, so the caller has to set both. An
// id with no item in the dialog is passed over.
void Coche(ADMDialogRef dialog, int32_t id, ASBoolean valeur) {
    if (ADMItemRef item = sADMDialog->GetItem(dialog, id)) sADMItem->SetBooleanValue(item, valeur);
}

// A check box keeps its value in its provisional copy.
ADMDialogRef LitCase(ADMItemRef item, ADMNotifierRef notifier, ASBoolean* provisoire) {
    // The host's handling comes first, so that the value read next is the one the click produced
    // and not the one before it.
    sADMItem->DefaultNotify(item, notifier);
    *provisoire = sADMItem->GetBooleanValue(item);
    // Handed back for a caller that must redraw the dialog after the change; the others ignore it.
    return sADMItem->GetDialog(item);
}

// OK and Annuler end the dialog through the host's default handling; the place is kept for the
// next opening.
void Ferme(ADMItemRef item, ADMNotifierRef notifier) {
    // Fetched before the default handling, since that is what ends the dialog.
    const ADMDialogRef dialog = sADMItem->GetDialog(item);
    sADMItem->DefaultNotify(item, notifier);
    // Only the top left corner matters for the next opening: ValeursDefautProcPrefs works out the
    // bottom and right edges anew.
    sADMDialog->GetBoundsRect(dialog, &PosDialPrefs);
}

} // namespace

// Fills the dialog when it opens: it places the window, creates the items and starts every
// provisional copy from the setting in force. An exception on the way becomes the returned error
// code.
ASErr ValeursDefautProcPrefs(ADMDialogRef dialog) {
    return ai::Guarded([&]() -> ASErr {
        DialoguePrefs = dialog;

        // The size is fixed and only the position is remembered: with top 100 and left 200 the
        // rectangle ends at bottom 272 and right 494. The sums are computed as int, hence the
        // casts.
        PosDialPrefs.bottom = static_cast<int16_t>(PosDialPrefs.top + 172);
        PosDialPrefs.right = static_cast<int16_t>(PosDialPrefs.left + 294);
        sADMDialog->SetBoundsRect(dialog, &PosDialPrefs);
        sADMDialog->SetText(dialog, MR("Préférences (MRV•Tetrax)"));
        sADMDialog->SetDrawProc(dialog, PrefsDraw);

        ADMItemRef item =
            CreeItem(dialog, kCaseAnnotations, kADMTextCheckBoxType, {16, 10, 32, 204}, "Affiche les annotations.",
                     MR("Les annotations seront affichées si la case est cochée."), MontreAnnotationsPrefsCBP);
        // Copy and box start from the same value. If they differed, OK would store something other
        // than what the dialog shows, because it reads the copies and not the boxes.
        MontreAnnotationsProv = MontreAnnotationsDefaut;
        sADMItem->SetBooleanValue(item, MontreAnnotationsProv);

        item = CreeItem(dialog, kCaseSon, kADMTextCheckBoxType, {16, 220, 32, 274}, "Son",
                        MR("Active ou supprime le son de MRV•Tetrax."), SonPrefsCBP);
        SonProv = SonDefaut;
        sADMItem->SetBooleanValue(item, SonProv);

        item = CreeItem(dialog, kCaseCalque, kADMTextCheckBoxType, {57, 10, 73, 267},
                        MR("Tracés sur un calque séparé."), BulleCalque(CalqueSepareDefaut), CalqueSeparePrefsCBP);
        // Tip, box and copy are all taken from CalqueSepareDefaut, so the three agree before the
        // first click.
        sADMItem->SetBooleanValue(item, CalqueSepareDefaut);
        CalqueSepareProv = CalqueSepareDefaut;

        item = CreeItem(dialog, kCaseOutils, kADMTextCheckBoxType, {79, 10, 95, 223},
                        MR("Associer l'outil à l'outil Plume."), MR("Outil indépendant ou associé à l'outil Plume."),
                        OutilsGroupePrefsCBP);
        OutilsGroupeProv = OutilsGroupe;
        sADMItem->SetBooleanValue(item, OutilsGroupeProv);

        CreeItem(dialog, kADMCancelItemID, kADMTextPushButtonType, {114, 10, 134, 78}, "Annuler",
                 "Aucune modification.", AnnulerPrefsCBP);
        CreeItem(dialog, kBoutonDefaut, kADMTextPushButtonType, {114, 109, 134, 191}, MR("Défaut"),
                 MR("Retour aux réglages d'origine."), ParDefautPrefsCBP);
        // OK and Annuler carry the host's own item ids, by which its default handling in Ferme
        // recognises them.
        item = CreeItem(dialog, kADMDefaultItemID, kADMTextPushButtonType, {114, 225, 134, 283}, "OK",
                        MR("Validation des nouveaux réglages par défaut."), OKPrefsCBP);
        sADMItem->Enable(item, true);

        // Raised last, so that an exception while the items are being created does not mark the
        // dialog as shown. OK and Annuler lower it again.
        DialPrefsAffiche = true;
        return kNoErr;
    });
}

// The grouping only takes effect at the next start: while it is ticked, a marked note says so.
void PrefsDraw(ADMDialogRef dialog, ADMDrawerRef drawer) {
    ai::Guarded([&] {
        // The host draws first; the note is then painted over its background.
        sADMDialog->DefaultDraw(dialog, drawer);
        static constexpr ASRect kNote{97, 24, 110, 244}, kAsterisque{79, 224, 87, 232};
        // Both places are cleared on every draw, ticked or not, so that the note disappears once
        // the box is unticked.
        sADMDrawer->ClearRect(drawer, &kNote);
        sADMDrawer->ClearRect(drawer, &kAsterisque);
        sADMDrawer->SetFont(drawer, kADMPaletteSmallFont);
        // The provisional copy decides, so the note follows the tick at once, before OK is
        // pressed.
        if (OutilsGroupeProv) {
            sADMDrawer->SetADMColor(drawer, kADMShadowColor);
            // Points are given as vertical, then horizontal: the note's baseline is at 106, inside
            // its cleared band from 97 to 110.
            const ASPoint note{106, 24}, asterisque{88, 226};
            sADMDrawer->DrawText(drawer, "* Au prochain lancement de l'application.", &note);
            sADMDrawer->DrawText(drawer, "*", &asterisque);
        }
    });
}

void MontreAnnotationsPrefsCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { LitCase(item, notifier, &MontreAnnotationsProv); });
}

void SonPrefsCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] { LitCase(item, notifier, &SonProv); });
}

void CalqueSeparePrefsCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        LitCase(item, notifier, &CalqueSepareProv);
        // LitCase has already stored the new value, so the tip matches the box as it now stands.
        sADMItem->SetTipString(item, BulleCalque(CalqueSepareProv));
    });
}

void OutilsGroupePrefsCBP(ADMItemRef item, ADMNotifierRef notifier) {
    // LitCase runs before Invalidate, as its argument, so the redraw that follows finds the new
    // value in PrefsDraw.
    ai::Guarded([&] { sADMDialog->Invalidate(LitCase(item, notifier, &OutilsGroupeProv)); });
}

// Restores the factory values in the dialog only; the tip of the layer box stays as it was.
void ParDefautPrefsCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        sADMItem->DefaultNotify(item, notifier);
        // Only the copies change here. Annuler after this button therefore still leaves the
        // settings in force untouched.
        SonProv = true;
        MontreAnnotationsProv = true;
        CalqueSepareProv = false;
        OutilsGroupeProv = false;
        const ADMDialogRef dialog = sADMItem->GetDialog(item);
        // The copies are set above and the boxes here; neither follows from the other.
        Coche(dialog, kCaseOutils, OutilsGroupeProv);
        Coche(dialog, kCaseCalque, CalqueSepareProv);
        Coche(dialog, kCaseAnnotations, MontreAnnotationsProv);
        Coche(dialog, kCaseSon, SonProv);
        // The grouping is now off, so the dialog must be redrawn for the note to go.
        sADMDialog->Invalidate(dialog);
    });
}

// The copies are globals, so they can still be read after Ferme has ended the dialog. Each setting
// is changed in memory and stored under its key in the same step, which keeps the running session
// and the next start in agreement.
void OKPrefsCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        Ferme(item, notifier);
        OutilsGroupe = OutilsGroupeProv;
        sAIPreference->PutBooleanPreference("MRVTetrax", "OutilsGroupe", OutilsGroupe);
        CalqueSepareDefaut = CalqueSepareProv;
        sAIPreference->PutBooleanPreference("MRVTetrax", "Calque", CalqueSepareDefaut);
        SonDefaut = SonProv;
        sAIPreference->PutBooleanPreference("MRVTetrax", "Son", SonDefaut);
        MontreAnnotationsDefaut = MontreAnnotationsProv;
        sAIPreference->PutBooleanPreference("MRVTetrax", "MontreAnno", MontreAnnotationsDefaut);
        DialPrefsAffiche = false;
    });
}

// The provisional copies stay as they are: the next opening overwrites them.
void AnnulerPrefsCBP(ADMItemRef item, ADMNotifierRef notifier) {
    ai::Guarded([&] {
        // A dialog that was moved and then cancelled also reopens at its new place.
        Ferme(item, notifier);
        DialPrefsAffiche = false;
    });
}
