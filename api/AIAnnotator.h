/* Annotators draw over the artwork without touching the document. When an annotation rectangle was
 * invalidated, the host sends caller "AI Annotation", selector "AI Draw" to every active annotator
 * at idle, with a drawer valid only during that call. */
#ifndef TETRAX_API_AIANNOTATOR_H
#define TETRAX_API_AIANNOTATOR_H

#include "SPBasic.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AIAnnotatorMessage {
    SPMessageData d;
    AIAnnotatorHandle annotator;
    AIDocumentViewHandle view;
    AIAnnotatorDrawer* drawer; /* only during this call */
} AIAnnotatorMessage;

#define kAIAnnotatorSuiteName "AI Annotator Suite"
#define kAIAnnotatorSuiteVersion 1004
typedef struct AIAnnotatorSuite {
    /* New annotators are active. */
    ASErr (*AddAnnotator)(SPPluginRef plugin, const char* name, AIAnnotatorHandle* annotator);
    ASErr (*SetAnnotatorActive)(AIAnnotatorHandle annotator, ASBoolean active);
    /* Marks a rectangle of view pixels as needing redraw; view null means every view. */
    ASErr (*InvalAnnotationRect)(AIDocumentViewHandle view, const AIRect* rect);
} AIAnnotatorSuite;

/* Alignment codes of DrawTextAligned. */
#define kAIAnnotatorAlignLeft 0 /* or top */
#define kAIAnnotatorAlignCenter 1
#define kAIAnnotatorAlignRight 2 /* or bottom */

#define kAIAnnotatorDrawerSuiteName "AI Annotator Drawer Suite"
#define kAIAnnotatorDrawerSuiteVersion 1002
typedef struct AIAnnotatorDrawerSuite {
    ASErr (*SetColor)(AIAnnotatorDrawer* drawer, const AIRGBColor* color);
    ASErr (*SetLineWidth)(AIAnnotatorDrawer* drawer, AIReal width);
    ASErr (*DrawLine)(AIAnnotatorDrawer* drawer, const AIPoint* start, const AIPoint* end);
    ASErr (*DrawRect)(AIAnnotatorDrawer* drawer, const AIRect* rect, ASBoolean fill);
    /* Font presets: 0 the label font (DejaVu Sans 11 px), 1 small, 2 bold. */
    ASErr (*SetFontPreset)(AIAnnotatorDrawer* drawer, int32_t preset);
    /* Bounds of the text in the current font at the origin: left = top = 0, right = width,
     * bottom = height (ascent + descent), in view pixels. */
    ASErr (*GetTextBounds)(AIAnnotatorDrawer* drawer, AIUnicodeStringHandle text, AIRect* bounds);
    ASErr (*DrawTextAligned)(AIAnnotatorDrawer* drawer, AIUnicodeStringHandle text, int32_t hAlign, int32_t vAlign,
                             const AIRect* rect);
} AIAnnotatorDrawerSuite;

#ifdef __cplusplus
}
#endif

#endif
