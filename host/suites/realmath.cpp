// "AI Real Math Suite": plane arithmetic in 32-bit floats, as the plug-in's geometry expects it.
// Called on every mouse move: no allocation, nothing logged on success.
#include "AIRealMath.h"
#include "core/host.h"
#include "suites/misuse.h"
#include "suites/suites.h"

#include <cmath>

namespace host {
namespace {

constexpr const char* kSuite = kAIRealMathSuiteName;
constexpr float kPi = 3.14159265f;

// True when the fault hook fires for op: the operation then answers 0 or leaves its result alone.
bool faulted(const char* op) { return current().faults.check(kSuite, op) != kNoErr; }
bool null_arg(const char* op, bool isNull) {
    if (isNull) report(kSuite, op, kBadParameterErr);
    return isNull;
}

AIReal PointDistance(const AIRealPoint* a, const AIRealPoint* b) {
    if (faulted("PointDistance") || null_arg("PointDistance", !a || !b)) return 0;
    return std::hypot(b->h - a->h, b->v - a->v);
}

AIReal PointAngle(const AIRealPoint* a, const AIRealPoint* b) {
    if (faulted("PointAngle") || null_arg("PointAngle", !a || !b)) return 0;
    float dh = b->h - a->h, dv = b->v - a->v;
    if (dh == 0 && dv == 0) return 0; // atan2 would give ±π for signed zeros
    float angle = std::atan2(dv, dh);
    return angle == -kPi ? kPi : angle; // the range is (−π, π]
}

void PolarVector(AIReal length, AIReal angle, AIRealPoint* result) {
    if (faulted("PolarVector") || null_arg("PolarVector", !result)) return;
    *result = {length * std::cos(angle), length * std::sin(angle)};
}

void PointAdd(const AIRealPoint* a, const AIRealPoint* b, AIRealPoint* result) {
    if (faulted("PointAdd") || null_arg("PointAdd", !a || !b || !result)) return;
    *result = {a->h + b->h, a->v + b->v};
}

AIReal Sin(AIReal angle) { return faulted("Sin") ? 0 : std::sin(angle); }
AIReal Cos(AIReal angle) { return faulted("Cos") ? 0 : std::cos(angle); }
AIReal ATan2(AIReal y, AIReal x) { return faulted("ATan2") ? 0 : std::atan2(y, x); }
AIReal RadianToDegree(AIReal radians) { return faulted("RadianToDegree") ? 0 : radians * 180.0f / kPi; }
AIReal DegreeToRadian(AIReal degrees) { return faulted("DegreeToRadian") ? 0 : degrees * kPi / 180.0f; }

void MatrixSetIdentity(AIRealMatrix* m) {
    if (faulted("MatrixSetIdentity") || null_arg("MatrixSetIdentity", !m)) return;
    *m = {1, 0, 0, 1, 0, 0};
}

void MatrixSetTranslate(AIRealMatrix* m, AIReal tx, AIReal ty) {
    if (faulted("MatrixSetTranslate") || null_arg("MatrixSetTranslate", !m)) return;
    *m = {1, 0, 0, 1, tx, ty};
}

// first, then `then`, for row vectors: result = first × then.
AIRealMatrix concat(const AIRealMatrix& f, const AIRealMatrix& t) {
    return {f.a * t.a + f.b * t.c,         f.a * t.b + f.b * t.d,         f.c * t.a + f.d * t.c,
            f.c * t.b + f.d * t.d,         f.tx * t.a + f.ty * t.c + t.tx, f.tx * t.b + f.ty * t.d + t.ty};
}

void MatrixConcatRotate(AIRealMatrix* m, AIReal angle) {
    if (faulted("MatrixConcatRotate") || null_arg("MatrixConcatRotate", !m)) return;
    float c = std::cos(angle), s = std::sin(angle);
    *m = concat(*m, {c, s, -s, c, 0, 0});
}

void MatrixConcatTranslate(AIRealMatrix* m, AIReal tx, AIReal ty) {
    if (faulted("MatrixConcatTranslate") || null_arg("MatrixConcatTranslate", !m)) return;
    *m = concat(*m, {1, 0, 0, 1, tx, ty});
}

void MatrixConcat(const AIRealMatrix* first, const AIRealMatrix* then, AIRealMatrix* result) {
    if (faulted("MatrixConcat") || null_arg("MatrixConcat", !first || !then || !result)) return;
    *result = concat(*first, *then);
}

void MatrixTransformPoint(const AIRealMatrix* m, const AIRealPoint* p, AIRealPoint* result) {
    if (faulted("MatrixTransformPoint") || null_arg("MatrixTransformPoint", !m || !p || !result)) return;
    AIRealPoint q = *p;
    *result = {m->a * q.h + m->c * q.v + m->tx, m->b * q.h + m->d * q.v + m->ty};
}

const AIRealMathSuite kTable = {PointDistance,     PointAngle,         PolarVector,
                                PointAdd,          Sin,                Cos,
                                ATan2,             RadianToDegree,     DegreeToRadian,
                                MatrixSetIdentity, MatrixSetTranslate, MatrixConcatRotate,
                                MatrixConcatTranslate, MatrixConcat,   MatrixTransformPoint};

} // namespace

void register_realmath_suite(SuiteRegistry& registry) {
    registry.add(kAIRealMathSuiteName, kAIRealMathSuiteVersion, &kTable);
}

} // namespace host
