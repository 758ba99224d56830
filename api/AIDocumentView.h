/* Views of the document: zoom and scroll, and conversion from document points (y up) to view pixels
 * (y down). */
#ifndef TETRAX_API_AIDOCUMENTVIEW_H
#define TETRAX_API_AIDOCUMENTVIEW_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAIDocumentViewSuiteName "AI Document View Suite"
#define kAIDocumentViewSuiteVersion 1010
typedef struct AIDocumentViewSuite {
    /* view null means the current view. Coordinates are rounded to the nearest pixel. */
    ASErr (*ArtworkPointToViewPoint)(AIDocumentViewHandle view, const AIRealPoint* artworkPoint, AIPoint* viewPoint);
    ASErr (*ViewPointToArtworkPoint)(AIDocumentViewHandle view, const AIPoint* viewPoint, AIRealPoint* artworkPoint);
    ASErr (*GetDocumentViewZoom)(AIDocumentViewHandle view, AIReal* zoom);
} AIDocumentViewSuite;

#ifdef __cplusplus
}
#endif

#endif
