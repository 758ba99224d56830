// Small helpers over the figure's vertices, shared by the tool, the drawing code and the panel.
#pragma once

#include "TetraxGlobals.h"
#include "TetraxSuites.h"

namespace sommets {

inline constexpr AIReal kPi = 3.1415927f;
inline constexpr AIReal kDemiPi = 1.57079637f; // the float nearest to pi / 2

// The host's pasteboard around the artboard: no point of a document lies farther from its origin.
inline constexpr AIReal kLimiteDocument = kAIPasteboardLimit;

inline AIPathSegment& A() { return Sommet[0]; }
inline AIPathSegment& B() { return Sommet[1]; }
inline AIPathSegment& C() { return Sommet[2]; }
inline AIPathSegment& D() { return Sommet[3]; }

// Sides stay straight: the handles always sit on the anchor.
inline void Pose(AIPathSegment& sommet, AIRealPoint p) {
    sommet.p = p;
    sommet.out = p;
    sommet.in = p;
}

// from + polar(length, angle), through the host's arithmetic.
inline AIRealPoint Depuis(const AIRealPoint& from, AIReal length, AIReal angle) {
    AIRealPoint v, r;
    sAIRealMath->PolarVector(length, angle, &v);
    sAIRealMath->PointAdd(&from, &v, &r);
    return r;
}

inline AIReal Angle(const AIPathSegment& from, const AIPathSegment& to) {
    return sAIRealMath->PointAngle(&from.p, &to.p);
}

// Document distance between two vertices.
inline AIReal Distance(const AIPathSegment& a, const AIPathSegment& b) {
    return sAIRealMath->PointDistance(&a.p, &b.p);
}

} // namespace sommets
