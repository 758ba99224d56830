// The annotator "MRVAnno": dimension labels of the sides and the active diagonal, and the diagonal's
// line, drawn over the artwork in the host's smart-guide colour. Nothing is put into the document.
#include "TetraxAnnotations.h"

#include "IAIUnicodeString.h"
#include "TetraxGlobals.h"
#include "TetraxPlugIn.h"
#include "TetraxSuites.h"
#include "TetraxTraces.h"
#include "Utilitaires.h"

#include <cmath>
#include <cstring>

namespace {

const AIRGBColor kFondEtiquette = {65000, 65000, 65000};

// No view reaches this far from its origin (view pixels): a label centred beyond it is not seen, and
// the host's coordinates there may be its extremes, on which the box's sums would overflow.
constexpr int32_t kHorsVue = 1 << 24;

// The six labels differ only in the length they show and the segment they sit on.
struct Etiquette {
    const AIReal* longueur;
    int sommet1, sommet2; // indices into Sommet
};

// clang-format off
const Etiquette kEtiquettes[] = {
    //  length        vertices
    { &CoteUn,        0, 1 },   // side 1, AB
    { &CoteDeux,      1, 2 },   // side 2, BC
    { &CoteTrois,     2, 3 },   // side 3, CD
    { &CoteQuatre,    0, 3 },   // side 4, DA
    { &DiagoUn,       0, 2 },   // diagonal 1, AC
    { &DiagoDeux,     1, 3 },   // diagonal 2, BD
};
// clang-format on
enum { kCoteUn, kCoteDeux, kCoteTrois, kCoteQuatre, kDiagoUn, kDiagoDeux };

AIPoint EnVue(AIAnnotatorMessage* message, const AIRealPoint& p) {
    AIPoint vue = {0, 0};
    sAIDocumentView->ArtworkPointToViewPoint(message->view, &p, &vue);
    return vue;
}

AIRect Encadre(AIPoint a, AIPoint b) {
    AIRect r;
    r.left = a.h < b.h ? a.h : b.h;
    r.right = a.h < b.h ? b.h : a.h;
    r.top = a.v < b.v ? a.v : b.v;
    r.bottom = a.v < b.v ? b.v : a.v;
    return r;
}

void TraceEtiquette(const Etiquette& etiquette, AIAnnotatorMessage* message, AIRGBColor texte, AIRGBColor fond) {
    AIAnnotatorDrawer* drawer = message->drawer;
    AIReal valeur = static_cast<AIReal>(static_cast<double>(*etiquette.longueur) * 2.54 / 72);
    sAIAnnotatorDrawer->SetFontPreset(drawer, 0);

    const AIRealPoint& p1 = Sommet[etiquette.sommet1].p;
    const AIRealPoint& p2 = Sommet[etiquette.sommet2].p;
    AIRealPoint milieu = {(p1.h + p2.h) / 2, (p1.v + p2.v) / 2};
    AIPoint centre = EnVue(message, milieu);
    if (centre.h > kHorsVue || centre.h < -kHorsVue || centre.v > kHorsVue || centre.v < -kHorsVue) return;

    valeur = static_cast<AIReal>(std::floor((static_cast<double>(valeur) + 0.005) * 100) / 100);

    char chaine[64];
    NombreEnChaine(valeur, 2, chaine);
    std::strcat(chaine, " cm");
    if (char* point = std::strchr(chaine, '.')) *point = ',';
    const ai::UnicodeString libelle(chaine);

    AIRect boite = {0, 0, 0, 0};
    sAIAnnotatorDrawer->GetTextBounds(drawer, libelle.handle(), &boite);
    // A text's box is a few tens of pixels; anything else from the host would not fit a label.
    if (boite.left < -kHorsVue || boite.left > kHorsVue || boite.top < -kHorsVue || boite.top > kHorsVue ||
        boite.right < 0 || boite.right > kHorsVue || boite.bottom < 0 || boite.bottom > kHorsVue)
        return;
    const int32_t w = boite.right, h = boite.bottom;
    boite.left = boite.left + centre.h - 2 - w / 2;
    boite.right = boite.left + w + 4;
    boite.top = boite.top + centre.v - 2 - h / 2;
    boite.bottom = boite.top + h + 4;

    sAIAnnotator->InvalAnnotationRect(nullptr, &boite);
    sAIAnnotatorDrawer->SetColor(drawer, &fond);
    sAIAnnotatorDrawer->DrawRect(drawer, &boite, kASTrue);
    sAIAnnotatorDrawer->SetColor(drawer, &texte);
    sAIAnnotatorDrawer->DrawTextAligned(drawer, libelle.handle(), kAIAnnotatorAlignCenter, kAIAnnotatorAlignCenter,
                                        &boite);
}

// One component of the smart-guide colour: a real in [0, 1] scaled to 16 bits, 0 when unreadable.
ASErr LitComposante(const char* cle, uint16_t* composante) {
    double valeur = 0;
    ASErr err = sAIPreference->GetRealPreference(nullptr, cle, &valeur);
    double echelle = valeur * 65535;
    // Out-of-range values would not even convert; the host should never store them.
    *composante = !(echelle > 0) ? 0 : echelle >= 65535 ? 65535 : static_cast<uint16_t>(echelle);
    return err;
}

} // namespace

void TraceAnnoteTexteCoteUn(AIAnnotatorMessage* m, AIRGBColor t, AIRGBColor f) {
    TraceEtiquette(kEtiquettes[kCoteUn], m, t, f);
}
void TraceAnnoteTexteCoteDeux(AIAnnotatorMessage* m, AIRGBColor t, AIRGBColor f) {
    TraceEtiquette(kEtiquettes[kCoteDeux], m, t, f);
}
void TraceAnnoteTexteCoteTrois(AIAnnotatorMessage* m, AIRGBColor t, AIRGBColor f) {
    TraceEtiquette(kEtiquettes[kCoteTrois], m, t, f);
}
void TraceAnnoteTexteCoteQuatre(AIAnnotatorMessage* m, AIRGBColor t, AIRGBColor f) {
    TraceEtiquette(kEtiquettes[kCoteQuatre], m, t, f);
}
void TraceAnnoteTexteDiagoUn(AIAnnotatorMessage* m, AIRGBColor t, AIRGBColor f) {
    TraceEtiquette(kEtiquettes[kDiagoUn], m, t, f);
}
void TraceAnnoteTexteDiagoDeux(AIAnnotatorMessage* m, AIRGBColor t, AIRGBColor f) {
    TraceEtiquette(kEtiquettes[kDiagoDeux], m, t, f);
}

void TraceAnnoteDiagos(AIAnnotatorMessage* message, AIReal lineWidth, AIRGBColor color) {
    AIAnnotatorDrawer* drawer = message->drawer;
    sAIAnnotatorDrawer->SetColor(drawer, &color);
    sAIAnnotatorDrawer->SetLineWidth(drawer, lineWidth);

    AIPoint a = EnVue(message, Sommet[0].p);
    AIPoint c = EnVue(message, Sommet[2].p);
    AIPoint b = EnVue(message, Sommet[1].p);
    AIPoint d = EnVue(message, Sommet[3].p);

    AIRect ac = Encadre(a, c), bd = Encadre(b, d);
    sAIAnnotator->InvalAnnotationRect(nullptr, &ac);
    sAIAnnotator->InvalAnnotationRect(nullptr, &bd);

    if (DiagoUnActive) sAIAnnotatorDrawer->DrawLine(drawer, &a, &c);
    else sAIAnnotatorDrawer->DrawLine(drawer, &b, &d);
}

ASErr TetraxPlugIn::AddAnnotator(SPInterfaceMessage* message) {
    ASErr err = sAIAnnotator->AddAnnotator(message->d.self, "MRVAnno", &fAnnotator);
    if (err != kNoErr) return err;
    // Active only while the tool is selected.
    return sAIAnnotator->SetAnnotatorActive(fAnnotator, kASFalse);
}

ASErr TetraxPlugIn::toolAnnotate(AIAnnotatorMessage* message) {
    if (!MontreAnnotationsDefaut) return kNoErr;

    AIRGBColor couleur = {0, 0, 0};
    ASErr err = LitComposante("snapomatic/Color/red", &couleur.red);
    err = LitComposante("snapomatic/Color/green", &couleur.green);
    err = LitComposante("snapomatic/Color/blue", &couleur.blue);

    auto etiquette = [&](int i) { TraceEtiquette(kEtiquettes[i], message, couleur, kFondEtiquette); };
    const int diago = DiagoUnActive ? kDiagoUn : kDiagoDeux;

    if (!TetraxExiste || !TraceImmediat) {
        // A construction under way: label what the clicks and the shape have fixed so far.
        if (NbPoints > 0) {
            etiquette(kCoteUn);
            if (EstCarre) etiquette(diago);
        }
        if (NbPoints > 1) {
            etiquette(kCoteDeux);
            if (EstRectangle || EstLosange || EstParallelogramme) etiquette(diago);
        }
        if (NbPoints > 2) {
            etiquette(kCoteTrois);
            etiquette(kCoteQuatre);
            etiquette(diago);
        }
    } else if (FigureCourante()) {
        // The figure's labels, while it is in the document: not over a new one, nor where it was
        // deleted.
        TraceAnnoteDiagos(message, 1, couleur);
        etiquette(kCoteUn);
        etiquette(kCoteDeux);
        etiquette(kCoteTrois);
        etiquette(kCoteQuatre);
        etiquette(diago);
    }
    return err;
}
