// Lengths to geometry: triangle solving, the area in the panel, the vertices of the regular shapes,
// and the one place where the figure is written into the document (TraceTetrax).
#include "TetraxTraces.h"

#include "Items.h"
#include "Sommets.h"
#include "TetraxGlobals.h"
#include "TetraxSuites.h"
#include "Utilitaires.h"

#include <cmath>
#include <cstring>

using namespace items;
using namespace sommets;

namespace {

constexpr double kCm2ParPoint2Num = 6.4516; // (2.54 / 72)² as 6.4516 / 5184
constexpr double kCm2ParPoint2Den = 5184.0;

// Finite and on the pasteboard: a document holds no point beyond it.
bool SurPlanDeTravail(AIRealPoint p) {
    return std::isfinite(p.h) && std::isfinite(p.v) && std::fabs(p.h) <= kLimiteDocument &&
           std::fabs(p.v) <= kLimiteDocument;
}

// The turn about A that brings D - A to AngleRotation; false when the angle cannot be had.
bool MatriceRotation(AIRealMatrix* m) {
    const AIReal tour = AngleRotation - Angle(A(), D());
    if (!std::isfinite(tour)) return false;
    sAIRealMath->MatrixSetTranslate(m, -A().p.h, -A().p.v);
    sAIRealMath->MatrixConcatRotate(m, tour);
    sAIRealMath->MatrixConcatTranslate(m, A().p.h, A().p.v);
    return true;
}

void AlerteImpossible() { sADMBasic->ErrorAlert("Construction impossible !"); }

// Twice the signed area of triangle (a, b, c), in double so that large drawings keep their digits.
double Aire2(AIRealPoint a, AIRealPoint b, AIRealPoint c) {
    return (static_cast<double>(b.h) - a.h) * (static_cast<double>(c.v) - a.v) -
           (static_cast<double>(b.v) - a.v) * (static_cast<double>(c.h) - a.h);
}

// Where segments pq and rs cross strictly inside both, if they do.
bool Croisement(AIRealPoint p, AIRealPoint q, AIRealPoint r, AIRealPoint s, AIRealPoint* x) {
    double d1 = Aire2(p, q, r), d2 = Aire2(p, q, s);
    double d3 = Aire2(r, s, p), d4 = Aire2(r, s, q);
    if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0))) return false;
    if (!((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
    double t = d3 / (d3 - d4);
    x->h = static_cast<AIReal>(p.h + t * (static_cast<double>(q.h) - p.h));
    x->v = static_cast<AIReal>(p.v + t * (static_cast<double>(q.v) - p.v));
    return true;
}

// The area that ABCD encloses, in document square points. A crossed figure (a "bow tie", when the
// vertices were clicked out of order) encloses its two lobes; the plain shoelace sum would subtract
// one from the other.
double AireEnclose() {
    AIRealPoint a = A().p, b = B().p, c = C().p, d = D().p, x;
    if (Croisement(a, b, c, d, &x)) return (std::fabs(Aire2(x, b, c)) + std::fabs(Aire2(x, d, a))) / 2;
    if (Croisement(b, c, d, a, &x)) return (std::fabs(Aire2(a, b, x)) + std::fabs(Aire2(x, c, d))) / 2;
    return std::fabs(Aire2(a, b, c) + Aire2(a, c, d)) / 2;
}

// The sum of triangles ABC and ABD is the area only for a parallelogram; the vertices give the area
// of every figure.
void MesureAire() {
    Aire = static_cast<AIReal>(AireEnclose() / (static_cast<double>(Echelle) * Echelle) * kCm2ParPoint2Num /
                               kCm2ParPoint2Den);
}

// The vertices of the figure as the plug-in last wrote them into the document, or read them from it.
AIRealPoint gEcrits[4];
AIArtHandle gCheminEcrit = nullptr;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Triangles and area

AIReal CalculeAngles(AIReal a, AIReal b, AIReal c) {
    // Flat triangles are refused with the impossible ones; a NaN side would pass every comparison.
    if (a >= b + c || b >= a + c || c >= a + b || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) {
        TracePossible = false;
        return -2;
    }

    // The two angles next to the longest side are acute, so each comes from its cosine without
    // ambiguity; the third one is what remains of pi.
    AIReal L, p, q;
    AIReal *angleP, *angleQ, *angleL; // the angles opposite p, q and L
    if (c > a && c > b) {
        L = c, p = a, q = b;
        angleP = &AngleBAC, angleQ = &AngleABC, angleL = &AngleBCA;
    } else if (a > b) {
        L = a, p = b, q = c;
        angleP = &AngleABC, angleQ = &AngleBCA, angleL = &AngleBAC;
    } else {
        L = b, p = a, q = c;
        angleP = &AngleBAC, angleQ = &AngleBCA, angleL = &AngleABC;
    }
    auto angleOppose = [&](AIReal o, AIReal s) {
        AIReal k = std::fabs((L * L + s * s - o * o) / (2 * L * s));
        AIReal sinus = 1 - k * k > 0 ? static_cast<AIReal>(std::sqrt(static_cast<double>(1 - k * k))) : 0.0f;
        return sAIRealMath->ATan2(sinus, k);
    };
    *angleP = angleOppose(p, q);
    *angleQ = angleOppose(q, p);
    *angleL = kPi - *angleP - *angleQ;
    return p * q * sAIRealMath->Sin(*angleL) / 2;
}

void ActualiseAire() {
    char nombre[48];
    NombreEnChaine(Aire, 2, nombre);
    char texte[64] = "Aire=";
    std::strcat(texte, nombre);
    std::strcat(texte, " cm2");
    if (!PaletteFlo) return;
    if (ADMItemRef item = sADMDialog->GetItem(PaletteFlo, kItemAire)) sADMItem->SetText(item, texte);
}

// ---------------------------------------------------------------------------------------------------------
// Regular shapes

void SommetsRectangleOuCarre(AIReal width, AIReal height) {
    Pose(B(), Depuis(A().p, width * Echelle, Angle(A(), B())));
    Pose(C(), Depuis(B().p, height * Echelle, Angle(A(), B()) + kDemiPi));
    Pose(D(), Depuis(A().p, height * Echelle, Angle(B(), C())));

    DiagoUn = Distance(A(), C()) / Echelle;
    DiagoDeux = DiagoUn;
}

ASErr CalculeSommetsRectangleOuCarre(AIReal width, AIReal height) {
    SommetsRectangleOuCarre(width, height);
    EcritChamp(kItemCoteDeux, CoteDeux);
    EcritChamp(kItemCoteTrois, CoteTrois);
    EcritChamp(kItemCoteQuatre, CoteQuatre);
    EcritChamp(kItemDiagoUn, DiagoUn);
    EcritChamp(kItemDiagoDeux, DiagoDeux);
    return kNoErr;
}

void SommetsParallelogrammeOuLosange(AIReal first, AIReal second) {
    Pose(B(), Depuis(A().p, first * Echelle, Angle(A(), B())));
    Pose(C(), Depuis(B().p, second * Echelle, Angle(B(), C())));
    Pose(D(), Depuis(A().p, second * Echelle, Angle(B(), C())));

    DiagoUn = Distance(A(), C()) / Echelle;
    DiagoDeux = Distance(B(), D()) / Echelle;
}

ASErr CalculeSommetsParallelogrammeOuLosange(AIReal first, AIReal second) {
    SommetsParallelogrammeOuLosange(first, second);
    AfficheLongueurs();
    return kNoErr;
}

void AfficheLongueurs() {
    EcritChamp(kItemCoteUn, CoteUn);
    EcritChamp(kItemCoteDeux, CoteDeux);
    EcritChamp(kItemCoteTrois, CoteTrois);
    EcritChamp(kItemCoteQuatre, CoteQuatre);
    EcritChamp(kItemDiagoUn, DiagoUn);
    EcritChamp(kItemDiagoDeux, DiagoDeux);
}

// ---------------------------------------------------------------------------------------------------------
// Checks, and the figure kept for a refusal

bool FigureCourante() { return NbPoints == 0 && sAIArt->ValidArt(AHTetrax, kASTrue); }

bool FigureConstructible() {
    // The vertices come first: one computed from impossible lengths (or a zero scale) is no figure,
    // and the host would refuse it anyway.
    bool ok = true;
    TracePossible = true;
    for (const AIPathSegment& s : Sommet) ok = ok && SurPlanDeTravail(s.p);
    // Two vertices on one point make no figure, whatever the lengths say (two clicks without a move
    // between them leave the lengths of the last tracking).
    for (int i = 0; i < 4 && ok; ++i)
        for (int j = i + 1; j < 4 && ok; ++j) ok = Sommet[i].p.h != Sommet[j].p.h || Sommet[i].p.v != Sommet[j].p.v;
    // Flat triangles are refused, and with them every zero side or diagonal.
    if (ok) {
        CalculeAngles(CoteDeux, DiagoUn, CoteUn);
        if (TracePossible) CalculeAngles(CoteQuatre, DiagoDeux, CoteUn);
        ok = TracePossible != 0;
    }
    // Turned to its angle, the figure must stay on the pasteboard too.
    AIRealMatrix m;
    ok = ok && MatriceRotation(&m);
    for (const AIPathSegment& s : Sommet) {
        if (!ok) break;
        AIRealPoint tourne;
        sAIRealMath->MatrixTransformPoint(&m, &s.p, &tourne);
        ok = SurPlanDeTravail(tourne);
    }
    TracePossible = ok;
    return ok;
}

EtatFigure FigureSauvee() {
    EtatFigure e;
    for (int i = 0; i < 4; ++i) e.sommets[i] = Sommet[i];
    e.cotes[0] = CoteUn, e.cotes[1] = CoteDeux, e.cotes[2] = CoteTrois, e.cotes[3] = CoteQuatre;
    e.diagos[0] = DiagoUn, e.diagos[1] = DiagoDeux;
    e.angle = AngleRotation;
    e.possible = TracePossible;
    return e;
}

void RefuseConstruction(const EtatFigure& avant) {
    for (int i = 0; i < 4; ++i) Sommet[i] = avant.sommets[i];
    CoteUn = avant.cotes[0], CoteDeux = avant.cotes[1], CoteTrois = avant.cotes[2], CoteQuatre = avant.cotes[3];
    DiagoUn = avant.diagos[0], DiagoDeux = avant.diagos[1];
    AngleRotation = avant.angle;
    TracePossible = avant.possible;
    AfficheLongueurs();
    EcritChamp(kItemPositionH, A().p.h);
    EcritChamp(kItemPositionV, A().p.v);
    if (PaletteFlo) sADMDialog->Invalidate(PaletteFlo);
    AlerteImpossible();
}

// ---------------------------------------------------------------------------------------------------------
// The figure in the document

ASErr TraceTetrax() {
    // The path is written only while it is the current figure. There may be none yet (the panel
    // edits without asking: the values wait for the next figure), and during a construction Sommet
    // holds the new figure's vertices: the previous figure must not jump to them.
    if (!FigureCourante()) return kNoErr;

    // Checked whole before anything is written: a refused figure leaves the document as it was.
    if (!TracePossible || !FigureConstructible()) {
        TracePossible = false;
        AlerteImpossible();
        return kNoErr;
    }

    ASErr err = kNoErr;
    for (int16_t i = 0; i < 4; ++i) err = sAIPath->SetPathSegments(AHTetrax, i, 1, &Sommet[i]);

    MesureAire();
    ActualiseAire();

    AIRealMatrix m;
    if (MatriceRotation(&m)) err = sAITransformArt->TransformArt(AHTetrax, &m, 0, kTransformObjects);

    for (int16_t i = 0; i < 4; ++i) err = sAIPath->GetPathSegments(AHTetrax, i, 1, &Sommet[i]);
    FigureEcrite();
    return err;
}

void DetruitTrace(AIArtHandle* art) {
    if (art && sAIArt->ValidArt(*art, kASTrue)) sAIArt->DisposeArt(*art);
}

// ---------------------------------------------------------------------------------------------------------
// The figure as the document holds it

bool PanneauSansFigure() { return NbPoints == 0 && !FigureCourante(); }

void FigureEcrite() {
    for (int i = 0; i < 4; ++i) gEcrits[i] = Sommet[i].p;
    gCheminEcrit = AHTetrax;
}

bool RelitFigure() {
    if (!FigureCourante()) return false;
    int16_t nombre = 0;
    if (sAIPath->GetPathSegmentCount(AHTetrax, &nombre) != kNoErr || nombre != 4) return false;
    AIPathSegment lus[4];
    for (int16_t i = 0; i < 4; ++i)
        if (sAIPath->GetPathSegments(AHTetrax, i, 1, &lus[i]) != kNoErr) return false;
    bool change = gCheminEcrit != AHTetrax;
    for (int i = 0; i < 4 && !change; ++i) change = lus[i].p.h != gEcrits[i].h || lus[i].p.v != gEcrits[i].v;
    if (!change) return false;

    for (int i = 0; i < 4; ++i) {
        Pose(Sommet[i], lus[i].p);
        Sommet[i].corner = lus[i].corner;
    }
    CoteUn = Distance(A(), B()) / Echelle;
    CoteDeux = Distance(B(), C()) / Echelle;
    CoteTrois = Distance(C(), D()) / Echelle;
    CoteQuatre = Distance(D(), A()) / Echelle;
    DiagoUn = Distance(A(), C()) / Echelle;
    DiagoDeux = Distance(B(), D()) / Echelle;
    AngleRotation = Angle(A(), D());
    TracePossible = true;
    MesureAire();
    FigureEcrite();

    AfficheLongueurs();
    EcritChamp(kItemPositionH, A().p.h);
    EcritChamp(kItemPositionV, A().p.v);
    EcritChamp(kItemRotation, sAIRealMath->RadianToDegree(AngleRotation));
    ActualiseAire();
    if (PaletteFlo) sADMDialog->Invalidate(PaletteFlo);
    return true;
}
