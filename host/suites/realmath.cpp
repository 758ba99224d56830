// "AI Real Math Suite": plane arithmetic in 32-bit floats, as the plug-in's geometry expects it.
// Called on every mouse move: no allocation, nothing logged on success.
#include "AIRealMath.h"
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"

#include <cmath>

namespace host {
namespace {

// Turns plug-in calls for distances, angles, vectors and 2D affine matrices into plain float
// arithmetic. Every operation runs its body through call_value or call_void, and those taking
// pointers first test them with need, returning early when one is null. No operation keeps state,
// so calls may come in any order. The matrix operations that combine two transforms share concat,
// whose row-vector convention is the one MatrixTransformPoint applies to points. The table at the
// end gathers the functions for registration.
constexpr const char* kSuite = kAIRealMathSuiteName;
constexpr float kPi = 3.14159265f;

// An armed fault makes an operation answer 0 or leave its result alone.

AIReal PointDistance(const AIRealPoint* a, const AIRealPoint* b) {
    // The AIReal{0} given to call_value is its fallback answer, the same 0 that the null test
    // returns. Points (0, 0) and (3, 4) give 5; hypot also avoids overflow when squaring large
    // differences.
    return call_value(kSuite, "PointDistance", AIReal{0}, [&](Call& c) -> AIReal {
        if (!c.need(a && b)) return 0;
        return std::hypot(b->h - a->h, b->v - a->v);
    });
}

// Direction from a to b in radians, so swapping the points turns the answer by π. From (0, 0) to
// (0, 2), dh is 0 and dv is 2, which gives π/2.
AIReal PointAngle(const AIRealPoint* a, const AIRealPoint* b) {
    return call_value(kSuite, "PointAngle", AIReal{0}, [&](Call& c) -> AIReal {
        if (!c.need(a && b)) return 0;
        float dh = b->h - a->h, dv = b->v - a->v;
        if (dh == 0 && dv == 0) return 0; // atan2 would give ±π for signed zeros
        float angle = std::atan2(dv, dh);
        // With dh negative and dv equal to −0, atan2 gives −π; folding it onto π gives that
        // direction a single value.
        return angle == -kPi ? kPi : angle; // the range is (−π, π]
    });
}

// Cartesian form of a length and an angle in radians: length 2 at π/2 gives about (0, 2). A null
// result is left before anything is written.
void PolarVector(AIReal length, AIReal angle, AIRealPoint* result) {
    call_void(kSuite, "PolarVector", [&](Call& c) {
        if (!c.need(result)) return;
        *result = {length * std::cos(angle), length * std::sin(angle)};
    });
}

void PointAdd(const AIRealPoint* a, const AIRealPoint* b, AIRealPoint* result) {
    call_void(kSuite, "PointAdd", [&](Call& c) {
        // Both sums are computed before the assignment, so result may be the same point as a or b.
        if (!c.need(a && b && result)) return;
        *result = {a->h + b->h, a->v + b->v};
    });
}

AIReal Sin(AIReal angle) {
    return call_value(kSuite, "Sin", AIReal{0}, [&](Call&) -> AIReal { return std::sin(angle); });
}
AIReal Cos(AIReal angle) {
    return call_value(kSuite, "Cos", AIReal{0}, [&](Call&) -> AIReal { return std::cos(angle); });
}
// Takes y before x and returns the raw atan2 value: unlike PointAngle, it can answer −π when y is
// −0 and x is negative.
AIReal ATan2(AIReal y, AIReal x) {
    return call_value(kSuite, "ATan2", AIReal{0}, [&](Call&) -> AIReal { return std::atan2(y, x); });
}
AIReal RadianToDegree(AIReal radians) {
    return call_value(kSuite, "RadianToDegree", AIReal{0}, [&](Call&) -> AIReal { return radians * 180.0f / kPi; });
}
AIReal DegreeToRadian(AIReal degrees) {
    return call_value(kSuite, "DegreeToRadian", AIReal{0}, [&](Call&) -> AIReal { return degrees * kPi / 180.0f; });
}

void MatrixSetIdentity(AIRealMatrix* m) {
    call_void(kSuite, "MatrixSetIdentity", [&](Call& c) {
        if (!c.need(m)) return;
        *m = {1, 0, 0, 1, 0, 0};
    });
}

// Overwrites whatever m held, which therefore needs no earlier initialisation;
// MatrixConcatTranslate is the one that keeps the existing transform.
void MatrixSetTranslate(AIRealMatrix* m, AIReal tx, AIReal ty) {
    call_void(kSuite, "MatrixSetTranslate", [&](Call& c) {
        if (!c.need(m)) return;
        *m = {1, 0, 0, 1, tx, ty};
    });
}

// first, then `then`, for row vectors: result = first × then.
AIRealMatrix concat(const AIRealMatrix& f, const AIRealMatrix& t) {
    // The fields run a, b, c, d, tx, ty, and a point maps to (h·a + v·c + tx, h·b + v·d + ty). The
    // first translation passes through the second matrix: moving by (10, 0), then rotating by π/2,
    // gives a translation of about (0, 10). Swapping the arguments would leave it at (10, 0).
    return {f.a * t.a + f.b * t.c, f.a * t.b + f.b * t.d,          f.c * t.a + f.d * t.c,
            f.c * t.b + f.d * t.d, f.tx * t.a + f.ty * t.c + t.tx, f.tx * t.b + f.ty * t.d + t.ty};
}

void MatrixConcatRotate(AIRealMatrix* m, AIReal angle) {
    // The parameter is named call here because c holds the cosine below.
    call_void(kSuite, "MatrixConcatRotate", [&](Call& call) {
        if (!call.need(m)) return;
        float c = std::cos(angle), s = std::sin(angle);
        *m = concat(*m, {c, s, -s, c, 0, 0});
    });
}

// The offset is applied after the transform already in m and is not scaled by it: with a scale of
// 2 in m and tx of 5, h = 3 becomes 11, not 16.
void MatrixConcatTranslate(AIRealMatrix* m, AIReal tx, AIReal ty) {
    call_void(kSuite, "MatrixConcatTranslate", [&](Call& c) {
        if (!c.need(m)) return;
        *m = concat(*m, {1, 0, 0, 1, tx, ty});
    });
}

// concat returns a new matrix by value, so result may point to first or then.
void MatrixConcat(const AIRealMatrix* first, const AIRealMatrix* then, AIRealMatrix* result) {
    call_void(kSuite, "MatrixConcat", [&](Call& c) {
        if (!c.need(first && then && result)) return;
        *result = concat(*first, *then);
    });
}

void MatrixTransformPoint(const AIRealMatrix* m, const AIRealPoint* p, AIRealPoint* result) {
    call_void(kSuite, "MatrixTransformPoint", [&](Call& c) {
        if (!c.need(m && p && result)) return;
        // With the copy, result may be the same point as p, and both coordinates are still
        // computed from the original values.
        AIRealPoint q = *p;
        *result = {m->a * q.h + m->c * q.v + m->tx, m->b * q.h + m->d * q.v + m->ty};
    });
}

// Entries are matched to the suite's members by position. Several share a signature, such as Sin
// and Cos, so a swapped pair would still compile and answer wrongly.
const AIRealMathSuite kTable = {PointDistance,
                                PointAngle,
                                PolarVector,
                                PointAdd,
                                Sin,
                                Cos,
                                ATan2,
                                RadianToDegree,
                                DegreeToRadian,
                                MatrixSetIdentity,
                                MatrixSetTranslate,
                                MatrixConcatRotate,
                                MatrixConcatTranslate,
                                MatrixConcat,
                                MatrixTransformPoint};

} // namespace

void register_realmath_suite(SuiteRegistry& registry) {
    registry.add(kAIRealMathSuiteName, kAIRealMathSuiteVersion, &kTable);
}

} // namespace host
