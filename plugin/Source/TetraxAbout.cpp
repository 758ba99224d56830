// The About box: a modal dialog built entirely by its initialisation procedure, with the product's
// version line, its picture, the maker's web address and a button that closes it.
#include "TetraxAbout.h"

#include "Items.h"
#include "MacRoman.h"
#include "TetraxGlobals.h"
#include "TetraxSuites.h"

using namespace items;

namespace {

constexpr int16_t kLargeur = 420, kHauteur = 398;
constexpr int32_t kPoliceGras = 5; // host font code of both text lines
constexpr int32_t kCentre = 1;     // centred justification
constexpr int32_t kImageAPropos = 1000;
constexpr int32_t kIdVersion = 1, kIdWeb = 5, kIdBouton = 1; // the button is the default item 1

// Drawn over the host's own drawing, between the version line and the web address.
void AboutDraw(ADMDialogRef dialog, ADMDrawerRef drawer) {
    SPPluginRef plugin = sADMDialog->GetPluginRef(dialog);
    sADMDialog->DefaultDraw(dialog, drawer);
    ADMIconRef image = sADMIcon2->GetFromResource(plugin, kImageAPropos, 0);
    if (image == nullptr) return;
    const ASPoint coin = {50, 16}; // vertical, horizontal
    sADMDrawer->DrawIcon(drawer, image, &coin);
    sADMIcon2->Destroy(image);
}

} // namespace

ASErr AboutParDefautProc(ADMDialogRef dialog) {
    sADMDialog->SetDrawProc(dialog, AboutDraw);

    // Placed anew at each opening: a third of the way down, centred across.
    ASRect ecran = {};
    sADMBasic->GetMainScreenBounds(&ecran);
    const int largeurEcran = ecran.right - ecran.left;
    const int hauteurEcran = ecran.bottom - ecran.top;
    ASRect place;
    place.top = static_cast<int16_t>((hauteurEcran - kHauteur) / 3);
    place.left = static_cast<int16_t>((largeurEcran - kLargeur) >> 1);
    place.bottom = static_cast<int16_t>(place.top + kHauteur);
    place.right = static_cast<int16_t>(place.left + kLargeur);
    sADMDialog->SetBoundsRect(dialog, &place);

    sADMDialog->SetText(dialog, MR("À propos de MRV•Tetrax"));

    ADMItemRef version = CreeItem(dialog, kIdVersion, kADMTextStaticType, {8, 15, 28, 405});
    sADMItem->SetFont(version, kPoliceGras);
    sADMItem->SetJustify(version, kCentre);
    sADMItem->SetText(version, MR("MRV•Tetrax 2.3 (septembre 2011)"));

    ADMItemRef web = CreeItem(dialog, kIdWeb, kADMTextStaticType, {318, 15, 338, 405});
    sADMItem->SetText(web, kFabricantAdresseWeb);
    sADMItem->SetFont(web, kPoliceGras);
    sADMItem->SetJustify(web, kCentre);

    ADMItemRef bouton = CreeItem(dialog, kIdBouton, kADMTextPushButtonType, {344, 25, 364, 395});
    sADMItem->SetText(bouton, kFabricantNomTelephone);
    sADMItem->SetNotifyProc(bouton, OKAboutCBP);
    return kNoErr;
}

// The button is the default item: the host's default handling ends the modal run.
void OKAboutCBP(ADMItemRef item, ADMNotifierRef notifier) { sADMItem->DefaultNotify(item, notifier); }
