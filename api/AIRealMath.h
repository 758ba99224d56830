/* Plane arithmetic in 32-bit floats, the way the host measures things. Angles are radians,
 * counter-clockwise positive with y upward. */
#ifndef TETRAX_API_AIREALMATH_H
#define TETRAX_API_AIREALMATH_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAIRealMathSuiteName "AI Real Math Suite"
#define kAIRealMathSuiteVersion 1001
typedef struct AIRealMathSuite {
    AIReal (*PointDistance)(const AIRealPoint* a, const AIRealPoint* b);
    /* Angle of the vector b - a, in (-pi, pi]; 0 for a null vector. */
    AIReal (*PointAngle)(const AIRealPoint* a, const AIRealPoint* b);
    /* (length*cos angle, length*sin angle). */
    void (*PolarVector)(AIReal length, AIReal angle, AIRealPoint* result);
    /* *result = *a + *b; result may be a or b. */
    void (*PointAdd)(const AIRealPoint* a, const AIRealPoint* b, AIRealPoint* result);
    AIReal (*Sin)(AIReal angle);
    AIReal (*Cos)(AIReal angle);
    /* Arc tangent of y/x in the right quadrant; y first. */
    AIReal (*ATan2)(AIReal y, AIReal x);
    AIReal (*RadianToDegree)(AIReal radians);
    AIReal (*DegreeToRadian)(AIReal degrees);
    void (*MatrixSetIdentity)(AIRealMatrix* m);
    void (*MatrixSetTranslate)(AIRealMatrix* m, AIReal tx, AIReal ty);
    /* The Concat operations append: the result applies m first, then the new transformation. */
    void (*MatrixConcatRotate)(AIRealMatrix* m, AIReal angle);
    void (*MatrixConcatTranslate)(AIRealMatrix* m, AIReal tx, AIReal ty);
    void (*MatrixConcat)(const AIRealMatrix* first, const AIRealMatrix* then, AIRealMatrix* result);
    void (*MatrixTransformPoint)(const AIRealMatrix* m, const AIRealPoint* p, AIRealPoint* result);
} AIRealMathSuite;

#ifdef __cplusplus
}
#endif

#endif
