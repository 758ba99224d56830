// The floating panel "Tetrax": its construction with every item, in the order the host is to see
// them, and the panel-wide values it starts with.
#include "TetraxDialogue.h"

#include "AppContext.h"
#include "Echelle.h"
#include "Items.h"
#include "MacRoman.h"
#include "TetraxGlobals.h"
#include "TetraxSuites.h"

using namespace items;

namespace {

constexpr int32_t kIdPanneau = 16400;
constexpr int16_t kCotePanneau = 206; // the panel is square until the help widens it
constexpr int32_t kMenuPanneau = 128;
constexpr int32_t kUniteCm = kADMCentimeterUnits;
constexpr int32_t kUniteDegres = kADMPointUnits;
constexpr int32_t kUnitePoints = kADMPointUnits;
constexpr int32_t kPoliceAire = kADMPaletteSmallFont;
constexpr AIReal kPetitPasCm = 2.8346457f; // 0.1 cm
constexpr AIReal kGrandPasCm = 28.346457f; // 1 cm

const char* const kBulleZone = "Cliquer pour activer la zone.";

// --- The length fields, each with its label zone (and, for a diagonal, its zone button) -----------

struct ChampLongueur {
    int32_t id;
    ASRect rect;
    AIReal* variable;
    AIReal initiale; // shown until the first figure: sides 0.3, 0.4, (50 points), 0.4 cm
    ADMItemNotifyProc notification;
    const char* bulle;
    int32_t zone;
    ASRect rectZone;
    int32_t bouton; // 0: no zone button
    ADMItemNotifyProc notificationBouton;
};

const ChampLongueur kChampsLongueur[] = {
    // id            rect                  variable     initial     notification                      tip
    {kItemCoteUn,
     {134, 0, 153, 60},
     &CoteUn,
     8.503937f,
     TetraxDialogue::CoteUnCBP,
     MR("Longueur du côté 1."),
     kZoneCoteUn,
     {134, 61, 153, 81},
     0,
     nullptr},
    {kItemCoteDeux,
     {66, 72, 85, 132},
     &CoteDeux,
     11.338583f,
     TetraxDialogue::CoteDeuxCBP,
     MR("Longueur du côté 2."),
     kZoneCoteDeux,
     {66, 51, 85, 71},
     0,
     nullptr},
    {kItemCoteTrois,
     {134, 142, 153, 202},
     &CoteTrois,
     50.0f,
     TetraxDialogue::CoteTroisCBP,
     MR("Longueur du côté 3."),
     kZoneCoteTrois,
     {134, 121, 153, 141},
     0,
     nullptr},
    {kItemCoteQuatre,
     {188, 72, 207, 132},
     &CoteQuatre,
     11.338583f,
     TetraxDialogue::CoteQuatreCBP,
     MR("Longueur du côté 4."),
     kZoneCoteQuatre,
     {188, 51, 207, 71},
     0,
     nullptr},
    {kItemDiagoUn,
     {101, 110, 120, 170},
     &DiagoUn,
     14.173228f,
     TetraxDialogue::DiagoUnCBP,
     "Longueur de la diagonale 1.",
     kZoneDiagoUn,
     {101, 90, 120, 110},
     kBoutonDiagoUn,
     TetraxDialogue::ActiveZoneDiagoUnCBP},
    {kItemDiagoDeux,
     {101, 35, 120, 95},
     &DiagoDeux,
     14.173228f,
     TetraxDialogue::DiagoDeuxCBP,
     "Longueur de la diagonale 2.",
     kZoneDiagoDeux,
     {101, 15, 120, 35},
     kBoutonDiagoDeux,
     TetraxDialogue::ActiveZoneDiagoDeuxCBP},
};

// An invisible zone that takes clicks: the panel's own drawing or the field below shows through.
void CreeZone(ADMDialogRef dialog, int32_t id, ASRect rect, const char* bulle) {
    ADMItemRef zone = CreeItem(dialog, id, kADMPictureRadioButtonType, rect);
    sADMItem->SetDrawProc(zone, BidonDraw);
    sADMItem->SetNotifyProc(zone, TetraxDialogue::MotCBP);
    sADMItem->SetTipString(zone, bulle);
}

void CreeChampLongueur(ADMDialogRef dialog, const ChampLongueur& c) {
    ADMItemRef champ = CreeItem(dialog, c.id, kADMSpinEditType, c.rect);
    sADMItem->SetUnits(champ, kUniteCm);
    *c.variable = c.initiale;
    sADMItem->SetFloatValue(champ, *c.variable);
    sADMItem->SetMinFloatValue(champ, 0.0f);
    sADMItem->SetSmallIncrement(champ, kPetitPasCm);
    sADMItem->SetLargeIncrement(champ, kGrandPasCm);
    sADMItem->SetPrecision(champ, 2);
    sADMItem->SetNotifyProc(champ, c.notification);
    sADMItem->SetTipString(champ, c.bulle);

    CreeZone(dialog, c.zone, c.rectZone, c.bulle);

    if (c.bouton != 0) {
        // Lies exactly over its field: whichever of the two is shown and enabled takes the click.
        ADMItemRef bouton = CreeItem(dialog, c.bouton, kADMPicturePushButtonType, c.rect);
        sADMItem->SetNotifyProc(bouton, c.notificationBouton);
        sADMItem->SetDrawProc(bouton, BidonDraw);
        sADMItem->SetTipString(bouton, kBulleZone);
    }
}

// --- The scale popup's entries: ID = position; 0 marks a separator ---------------------------------

const char* const kEntreesEchelle[] = {
    "1/100", "1/50", "1/25", "1/10", "1/5",  "1/4",  "1/3",   "1/2",   nullptr,           "1", nullptr, "2/1",
    "3/1",   "4/1",  "5/1",  "10/1", "25/1", "50/1", "100/1", nullptr, MR("Éch. Perso…"),
};
constexpr int32_t kEntreePerso = 21;

void CreeEntreesEchelle(ADMItemRef popup) {
    ADMListRef liste = sADMItem->GetList(popup);
    if (liste == nullptr) return;
    int32_t position = 0;
    for (const char* texte : kEntreesEchelle) {
        ADMEntryRef entree = sADMList->InsertEntry(liste, position);
        if (texte == nullptr) {
            sADMEntry->MakeSeparator(entree, true);
        } else {
            sADMEntry->SetID(entree, position);
            sADMEntry->SetText(entree, texte);
        }
        ++position;
    }

    // The custom entry shows the scale the settings hold; the panel starts at the default scale.
    EchelleNum = EchelleNumDefaut;
    EchelleDen = EchelleDenDefaut;
    ADMEntryRef perso = sADMList->InsertEntry(liste, kEntreePerso);
    sADMEntry->SetID(perso, kEntreePerso);
    char texte[64];
    TexteEchellePerso(texte, sizeof texte);
    sADMEntry->SetText(perso, texte);
    // A zero term must never become the scale: the entry is only offered with both terms set.
    sADMEntry->Enable(perso, EchelleNumPerso != 0.0f && EchelleDenPerso != 0.0f);
}

} // namespace

// ------------------------------------------------------------------------------------------------

TetraxDialogue::TetraxDialogue(SPPluginRef plugin) : BaseADMDialog(), fPluginAccess(nullptr) {
    Create(plugin, "Tetrax", kIdPanneau, kADMTabbedFloatingDialogStyle, 0);
}

TetraxDialogue::~TetraxDialogue() = default;

ASErr TetraxDialogue::Init() {
    BaseADMDialog::Init();

    const SPPluginRef plugin = GetDialog().GetPluginRef();
    AppContext contexte(plugin);
    sSPAccess->AcquirePlugin(plugin, &fPluginAccess);

    const ADMDialogRef dialog = fDialog;
    PaletteFlo = dialog;
    DialPrefsAffiche = false;

    // The modal dialogs open at a third of the screen's height, centred across.
    ASRect ecran{0, 0, 0, 0};
    sADMBasic->GetMainScreenBounds(&ecran);
    const int hauteur = ecran.bottom - ecran.top;
    const int largeur = ecran.right - ecran.left;
    PosDialPrefs.top = static_cast<int16_t>((hauteur - 172) / 3);
    PosDialPrefs.left = static_cast<int16_t>((largeur - 294) >> 1);
    DialEchellePersoAffiche = false;
    PosDialEchellePerso.top = static_cast<int16_t>((hauteur - 120) / 3);
    PosDialEchellePerso.left = static_cast<int16_t>((largeur - 200) >> 1);

    DiagoUnActive = true;
    sADMDialog->SetDrawProc(dialog, PersoDraw);

    // The wake-up cover comes first: ActiveZones moves it over the panel or out of it.
    ADMItemRef reveil = CreeItem(dialog, kItemReveil, kADMPictureStaticType, {0, 0, kCotePanneau, kCotePanneau});
    sADMItem->SetTipString(reveil, MR("Cliquez sur le panneau pour activer l'outil."));
    sADMItem->SetNotifyProc(reveil, ReveillePanneauCBP);
    sADMItem->SetDrawProc(reveil, BidonPanneauDraw);

    // Without the palette's menu, or its list, the panel simply has no menu entries.
    if (ADMItemRef menu = sADMDialog->GetItem(dialog, kItemMenuPanneau)) {
        sADMItem->SetNotifyProc(menu, MenuCBP);
        if (ADMListRef liste = sADMItem->GetList(menu)) sADMList->SetMenuID(liste, kMenuPanneau);
    }

    ADMItemRef logo = CreeItem(dialog, kItemLogo, kADMPicturePushButtonType, {4, 182, 24, 202});
    sADMItem->SetPictureID(logo, 1001);
    sADMItem->SetSelectedPictureID(logo, 1002);
    sADMItem->SetTipString(logo, kFabricantNomTelephone);
    sADMItem->SetBooleanValue(logo, false);

    ADMItemRef web = CreeItem(dialog, kItemWeb, kADMPictureStaticType, {12, 170, 24, 182});
    sADMItem->SetPictureID(web, 1003);
    sADMItem->SetTipString(web, kFabricantAdresseWeb);
    sADMItem->SetBooleanValue(web, false);
    sADMItem->SetNotifyProc(web, URLCBP);

    for (const ChampLongueur& champ : kChampsLongueur) CreeChampLongueur(dialog, champ);

    AngleRotation = 0.0f;
    ADMItemRef rotation = CreeItem(dialog, kItemRotation, kADMSliderType, {50, 25, 57, 170});
    sADMItem->SetUnits(rotation, kUniteDegres);
    sADMItem->SetNotifyProc(rotation, RotationGlobaleCBP);
    sADMItem->SetTipString(rotation, MR("Angle de rotation du quadrilatère."));
    sADMItem->SetMinFloatValue(rotation, -180.0f);
    sADMItem->SetMaxFloatValue(rotation, 180.0f);
    sADMItem->SetFloatValue(rotation, sAIRealMath->RadianToDegree(AngleRotation));

    ADMItemRef augmente = CreeItem(dialog, kItemAngleAugmente, kADMPicturePushButtonType, {42, 0, 50, 24});
    sADMItem->SetTrackProc(augmente, AngleAugmenteTrackProc);
    sADMItem->SetDrawProc(augmente, BidonDraw);
    sADMItem->SetTipString(augmente, MR("Augmenter l'angle (shift pour augmenter de 10° en 10°)."));
    ADMItemRef diminue = CreeItem(dialog, kItemAngleDiminue, kADMPicturePushButtonType, {58, 0, 66, 24});
    sADMItem->SetTrackProc(diminue, AngleDiminueTrackProc);
    sADMItem->SetDrawProc(diminue, BidonDraw);
    sADMItem->SetTipString(diminue, MR("Diminuer l'angle (shift pour Diminuer de 10° en 10°)."));

    ADMItemRef aire = CreeItem(dialog, kItemAire, kADMTextStaticType, {28, 20, 48, 202});
    sADMItem->SetFont(aire, kPoliceAire);
    sADMItem->SetText(aire, "Aire=");

    ADMItemRef tracer = CreeItem(dialog, kItemTracer, kADMTextPushButtonType, {163, 77, 177, 123});
    sADMItem->SetText(tracer, "Tracer");
    sADMItem->SetNotifyProc(tracer, BoutonTracerCBP);
    sADMItem->SetTipString(tracer, MR("Trace le quadrilatère."));

    ADMItemRef echelle = CreeItem(dialog, kItemEchelle, kADMPopupListType, {5, 110, 22, 168});
    CreeEntreesEchelle(echelle);
    CocheEchelle(echelle);
    sADMItem->SetNotifyProc(echelle, EchelleCBP);
    sADMItem->SetTipString(echelle, MR("Échelle du dessin"));
    Echelle = EchelleNum / EchelleDen;

    ADMItemRef indicateur = CreeItem(dialog, kItemIndicateurEchelle, kADMPictureStaticType, {4, 172, 12, 180});
    sADMItem->SetPictureID(indicateur, 1056);
    sADMItem->Show(indicateur, static_cast<double>(Echelle) != 1.0);
    sADMItem->SetTipString(indicateur, MR("Indique que l'échelle n'est pas 1."));

    // Vertex A's coordinates arrive with the first click of the tool: no value here. They are
    // document points: the host converts "5 cm" typed there and keeps them on its pasteboard.
    ADMItemRef positionH = CreeItem(dialog, kItemPositionH, kADMSpinEditType, {5, 20, 24, 60});
    sADMItem->SetUnits(positionH, kUnitePoints);
    sADMItem->SetNotifyProc(positionH, PositionHorizontaleCBP);
    sADMItem->SetTipString(positionH, MR("Position horizontale du quadrilatère."));
    sADMItem->SetSmallIncrement(positionH, 1.0f);
    sADMItem->SetLargeIncrement(positionH, 10.0f);
    sADMItem->SetPrecision(positionH, 0);
    CreeZone(dialog, kZonePositionH, {5, 0, 24, 20}, MR("Position horizontale du quadrilatère."));

    ADMItemRef positionV = CreeItem(dialog, kItemPositionV, kADMSpinEditType, {5, 70, 24, 110});
    sADMItem->SetUnits(positionV, kUnitePoints);
    sADMItem->SetSmallIncrement(positionV, 1.0f);
    sADMItem->SetLargeIncrement(positionV, 10.0f);
    sADMItem->SetPrecision(positionV, 0);
    sADMItem->SetNotifyProc(positionV, PositionVerticaleCBP);
    sADMItem->SetTipString(positionV, MR("Position verticale du quadrilatère."));
    CreeZone(dialog, kZonePositionV, {5, 50, 24, 70}, MR("Position verticale du quadrilatère."));

    // The help, right of the square: seen only while the menu's help entry widens the panel.
    ADMItemRef aide = CreeItem(dialog, kItemAide, kADMTextStaticMultiLineType, {2, 206, 192, 408});
    sADMItem->SetTipString(aide, "Texte de l'aide.");
    sADMItem->SetJustify(aide, kADMCenterJustify);
    sADMItem->SetFont(aide, kADMPaletteSmallFont);
    PageAide = 1;
    NbrPages = 6;

    ADMItemRef suivante = CreeItem(dialog, kItemPageSuivante, kADMPicturePushButtonType, {194, 375, 205, 388});
    sADMItem->SetTipString(suivante, "Page suivante de l'aide.");
    sADMItem->SetPictureID(suivante, 1004);
    sADMItem->SetSelectedPictureID(suivante, 1005);
    sADMItem->SetBooleanValue(suivante, false);
    sADMItem->SetNotifyProc(suivante, FlecheDroiteCBP);

    ADMItemRef precedente = CreeItem(dialog, kItemPagePrecedente, kADMPicturePushButtonType, {194, 214, 205, 227});
    sADMItem->SetTipString(precedente, MR("Première page de l'aide."));
    sADMItem->SetPictureID(precedente, 1006);
    sADMItem->SetSelectedPictureID(precedente, 1007);
    sADMItem->SetBooleanValue(precedente, false);
    sADMItem->SetNotifyProc(precedente, FlecheGaucheCBP);
    sADMItem->Enable(precedente, false);

    ADMItemRef numero = CreeItem(dialog, kItemNumeroPage, kADMTextStaticType, {194, 278, 208, 298});
    sADMItem->SetTipString(numero, MR("Numéro de page de l'aide."));
    sADMItem->SetUnits(numero, kADMNoUnits);
    sADMItem->SetJustify(numero, kADMRightJustify);
    sADMItem->SetIntegerValue(numero, PageAide);
    ADMItemRef separateur = CreeItem(dialog, kItemSeparateurPage, kADMTextStaticType, {194, 298, 208, 308});
    sADMItem->SetUnits(separateur, kADMNoUnits);
    sADMItem->SetJustify(separateur, kADMCenterJustify);
    sADMItem->SetText(separateur, "/");
    ADMItemRef nombre = CreeItem(dialog, kItemNombrePages, kADMTextStaticType, {194, 308, 208, 328});
    sADMItem->SetUnits(nombre, kADMNoUnits);
    sADMItem->SetJustify(nombre, kADMLeftJustify);
    sADMItem->SetIntegerValue(nombre, NbrPages);

    // Docking: where the panel was docked last time, or the host's default group.
    char groupe[64];
    sASLib->CopyString(groupe, "SDK Dialogs");
    sAIPreference->GetStringPreference("Tetrax", "kADM_DPDockGroupStr", groupe, sizeof groupe);
    int32_t codeDock = 0x1C00;
    sAIPreference->GetIntegerPreference("Tetrax", "kADM_DPDockCodeStr", &codeDock);

    const ASRect contenu{0, 0, kCotePanneau, kCotePanneau};
    sADMDialog->SetLocalRect(dialog, &contenu);
    GetDialog().Show(PanneauVisible != 0);
    // The palette keeps showing its icons: they are not given back.
    GetDialog().SetIcon(false, sADMIcon2->GetFromResource(plugin, 1010, 0));
    GetDialog().SetIcon(true, sADMIcon2->GetFromResource(plugin, 1011, 0));
    sADMDialogGroup->SetDialogGroupInfo(dialog, groupe, codeDock);

    // The icon operations give no code back: nothing can have failed here that the host reports.
    return kNoErr;
}
