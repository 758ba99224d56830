/* Applying a matrix to art. */
#ifndef TETRAX_API_AITRANSFORMART_H
#define TETRAX_API_AITRANSFORMART_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kTransformObjects 1 /* transform the object itself (its anchors and handles) */

#define kAITransformArtSuiteName "AI Transform Art Suite"
#define kAITransformArtSuiteVersion 1001
typedef struct AITransformArtSuite {
    /* Applies matrix to every anchor and handle of art (and of its children for a group).
     * lineScale scales stroke widths (0 leaves them). A non-finite result is refused whole. */
    ASErr (*TransformArt)(AIArtHandle art, const AIRealMatrix* matrix, AIReal lineScale, int32_t flags);
} AITransformArtSuite;

#ifdef __cplusplus
}
#endif

#endif
