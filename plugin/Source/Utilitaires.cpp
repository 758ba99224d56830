// Plane geometry on host points (circle intersection, symmetric choice, perpendicular foot, cross
// product), the French number text of the panel and labels, and the click sound.
#include "Utilitaires.h"

#include "PlatformResources.h"
#include "TetraxGlobals.h"
#include "TetraxSuites.h"

#include <cfloat>
#include <cmath>

namespace {

// The geometry is in 32-bit floats like the host's; only square roots go through double.
AIReal RacineCarree(AIReal x) {
    // Rounding can push a radicand that is mathematically 0 (tangent circles, a right angle) just
    // below it; the true value is 0, not NaN.
    return x > 0 ? static_cast<AIReal>(std::sqrt(static_cast<double>(x))) : 0.0f;
}

bool EstFini(AIRealPoint p) { return std::isfinite(p.h) && std::isfinite(p.v); }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Geometry

AIRealPoint PlusLoinProcheDe(AIReal length, AIReal angle, AIRealPoint origin, AIRealPoint reference,
                             ASBoolean farther) {
    AIRealPoint v;
    sAIRealMath->PolarVector(length, angle, &v);
    AIRealPoint plus, minus;
    sAIRealMath->PointAdd(&origin, &v, &plus);
    AIRealPoint oppose = {-v.h, -v.v};
    sAIRealMath->PointAdd(&origin, &oppose, &minus);

    AIReal dPlus = sAIRealMath->PointDistance(&reference, &plus);
    AIReal dMinus = sAIRealMath->PointDistance(&reference, &minus);
    if (dMinus <= dPlus) return farther ? plus : minus;
    return farther ? minus : plus;
}

ASErr PointIntersectionArcs(AIRealPoint P1, AIRealPoint P2, AIRealPoint Pref, AIReal r1, AIReal r2,
                            AIRealPoint* result) {
    TracePossible = true;
    AIReal d = sAIRealMath->PointDistance(&P1, &P2);

    if (r2 > d + r1 || r1 > d + r2 || d > r1 + r2) {
        TracePossible = false;
        return kNoErr;
    }
    // Coincident centres: the circles are either the same circle or disjoint; there is no single
    // point to return, and the formulas below would divide by zero. NaN inputs fail every test above
    // without being rejected, so they end here too.
    if (!(d > 0) || !std::isfinite(d) || !std::isfinite(r1) || !std::isfinite(r2) || !EstFini(Pref)) {
        TracePossible = false;
        return kNoErr;
    }

    AIReal theta = sAIRealMath->PointAngle(&P1, &P2);
    d = sAIRealMath->PointDistance(&P1, &P2);

    // Measure the chord's foot from the centre whose distance to it is not negative.
    AIReal x, h;
    AIRealPoint base, other;
    auto depuisP1 = [&] {
        x = (r1 * r1 + d * d - r2 * r2) / (2 * d);
        h = RacineCarree(r1 * r1 - x * x);
        base = P1;
        other = P2;
    };
    auto depuisP2 = [&] {
        x = (r2 * r2 + d * d - r1 * r1) / (2 * d);
        h = RacineCarree(r2 * r2 - x * x);
        base = P2;
        other = P1;
    };
    if (d > r1 && d > r2) depuisP2();
    else if (r1 > d && d > r2) depuisP1();
    else if (r2 > d && d > r1) depuisP2();
    else if (r2 <= r1) depuisP1();
    else depuisP2();

    AIRealPoint pied = PlusLoinProcheDe(x, theta, base, other, false);
    const AIReal demiPi = 1.57079637f;
    AIRealPoint point = PlusLoinProcheDe(h, theta + demiPi, pied, Pref, false);

    // Huge radii can overflow the squares; such a point must not reach the document.
    if (!EstFini(point)) {
        TracePossible = false;
        return kNoErr;
    }
    *result = point;
    return kNoErr;
}

AIRealPoint Pied(AIRealPoint* P, AIRealPoint* A, AIRealPoint* B) {
    AIReal dx = B->h - A->h;
    AIReal dy = B->v - A->v;
    AIReal carre = dx * dx + dy * dy;
    // A line through one point has every direction: A itself is the only foot that is not arbitrary.
    if (!(carre > 0)) return *A;
    AIReal t = ((P->h - A->h) * dx + (P->v - A->v) * dy) / carre;
    AIRealPoint pied = {A->h + t * dx, A->v + t * dy};
    return EstFini(pied) ? pied : *A;
}

AIReal prodVect(AIRealPoint* a, AIRealPoint* b, AIRealPoint* c, AIRealPoint* d) {
    AIReal produit = (b->h - a->h) * (d->v - c->v) - (b->v - a->v) * (d->h - c->h);
    // Callers read only the sign; a NaN (inf - inf) has none, so say "on the line".
    return std::isnan(produit) ? 0.0f : produit;
}

// ---------------------------------------------------------------------------------------------------------
// Number text

int8_t NombreEnChaine(AIReal value, int8_t decimals, char* buffer) {
    // The integer digits are gathered backwards ending at this position, then moved to the front.
    constexpr int kFinChiffres = 39;
    // Sign, up to 39 digits, comma, decimals and the terminating zero must fit in 42 + decimals
    // bytes and the length in an int8_t.
    constexpr int kDecimalesMax = 127 - 41;

    if (std::isnan(value)) value = 0;
    if (std::isinf(value)) value = value > 0 ? FLT_MAX : -FLT_MAX;
    if (decimals < 0) decimals = 0;
    if (decimals > kDecimalesMax) decimals = kDecimalesMax;

    int n = 0;
    if (value < 0) {
        buffer[n++] = '-';
        value = -value;
    }

    AIReal x = static_cast<AIReal>(static_cast<double>(value) + 0.005);
    AIReal i = std::floor(x);
    AIReal f = x - i;

    if (i == 0) {
        buffer[n++] = '0';
    } else {
        // Every finite float has at most 39 integer digits, so the loop ends by itself; the bound
        // keeps the scratch area inside the buffer even so.
        int k = kFinChiffres;
        while (i != 0 && k >= n) {
            AIReal q = static_cast<AIReal>(static_cast<double>(i) / 10.0);
            i = std::floor(q);
            int chiffre = static_cast<int>(std::round(10 * (q - i)));
            if (chiffre < 0) chiffre = 0;
            if (chiffre > 9) chiffre = 9;
            buffer[k--] = static_cast<char>('0' + chiffre);
        }
        for (int j = k + 1; j <= kFinChiffres; ++j) buffer[n++] = buffer[j];
    }
    buffer[n] = 0;
    if (decimals == 0) return static_cast<int8_t>(n);

    buffer[n++] = ',';
    for (int j = 0; j < decimals; ++j) {
        f = f * 10;
        AIReal d = std::floor(f);
        int chiffre = d < 0 ? 0 : d > 9 ? 9 : static_cast<int>(d);
        buffer[n++] = static_cast<char>('0' + chiffre);
        f = f - d;
    }
    buffer[n] = 0;
    return static_cast<int8_t>(n);
}

// ---------------------------------------------------------------------------------------------------------
// Sound

void Sonorise(int16_t id) {
    TXResourceHandle son = TXGetResource(kTXSoundResType, id);
    // A missing resource makes the player answer an error, which nobody needs to hear about.
    TXPlaySoundResource(nullptr, son, kASTrue);
    if (son) TXReleaseResource(son);
}
