// Plane geometry on host points, French number text and the click sound.
#pragma once

#include "ASTypes.h"

// The intersection of circle (P1, r1) with circle (P2, r2) nearer to Pref, into *result. Sets
// TracePossible (false: the circles do not meet, *result untouched). Always returns 0.
ASErr PointIntersectionArcs(AIRealPoint P1, AIRealPoint P2, AIRealPoint Pref, AIReal r1, AIReal r2,
                            AIRealPoint* result);
// Of origin ± polar(length, angle), the one farther from (or nearer to) reference.
AIRealPoint PlusLoinProcheDe(AIReal length, AIReal angle, AIRealPoint origin, AIRealPoint reference, ASBoolean farther);
// Foot of the perpendicular from P to the line AB.
AIRealPoint Pied(AIRealPoint* P, AIRealPoint* A, AIRealPoint* B);
// (b - a) × (d - c).
AIReal prodVect(AIRealPoint* a, AIRealPoint* b, AIRealPoint* c, AIRealPoint* d);

// French decimal text of value with `decimals` digits after a comma, rounded to the hundredth.
// buffer must hold at least 42 + decimals bytes. Returns the length written.
int8_t NombreEnChaine(AIReal value, int8_t decimals, char* buffer);

// Plays sound resource id of the plug-in's resources.
void Sonorise(int16_t id);
