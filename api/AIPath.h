/* Path art: its segments, closed flag and guide flag. Coordinates must be finite (kNotFiniteErr). */
#ifndef TETRAX_API_AIPATH_H
#define TETRAX_API_AIPATH_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAIPathSuiteName "AI Path Suite"
#define kAIPathSuiteVersion 1009
typedef struct AIPathSuite {
    /* New segments past the old count repeat the last anchor (or the origin for an empty path). */
    ASErr (*SetPathSegmentCount)(AIArtHandle path, int16_t count);
    ASErr (*GetPathSegmentCount)(AIArtHandle path, int16_t* count);
    /* Writes count segments from index first. A write that reaches past the current count extends
     * the path to first + count segments, so a guide can show every vertex it is given. A gap
     * (first > count) is kOutOfRangeErr. Nothing is written when a coordinate is not finite. */
    ASErr (*SetPathSegments)(AIArtHandle path, int16_t first, int16_t count, const AIPathSegment* segments);
    /* Reads count segments from index first; kOutOfRangeErr past the end. */
    ASErr (*GetPathSegments)(AIArtHandle path, int16_t first, int16_t count, AIPathSegment* segments);
    ASErr (*SetPathClosed)(AIArtHandle path, ASBoolean closed);
    ASErr (*GetPathClosed)(AIArtHandle path, ASBoolean* closed);
    ASErr (*SetPathGuide)(AIArtHandle path, ASBoolean isGuide);
    ASErr (*GetPathGuide)(AIArtHandle path, ASBoolean* isGuide);
} AIPathSuite;

#ifdef __cplusplus
}
#endif

#endif
