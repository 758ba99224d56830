/* Layers of the document, numbered from 0 at the top of the stack. */
#ifndef TETRAX_API_AILAYER_H
#define TETRAX_API_AILAYER_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAILayerSuiteName "AI Layer Suite"
#define kAILayerSuiteVersion 1011
typedef struct AILayerSuite {
    ASErr (*CountLayers)(int32_t* count);
    /* index from 0 (topmost); kOutOfRangeErr beyond the count. */
    ASErr (*GetNthLayer)(int32_t index, AILayerHandle* layer);
    ASErr (*GetCurrentLayer)(AILayerHandle* layer);
    ASErr (*SetCurrentLayer)(AILayerHandle layer);
    /* New editable, visible layer placed relative to base with an AIArt paint order (kPlaceAbove,
     * kPlaceBelow, kPlaceAboveAll, kPlaceBelowAll). It does not become current. */
    ASErr (*InsertLayer)(AILayerHandle base, int16_t paintOrder, AILayerHandle* layer);
    /* Copies the title into title (an existing string). */
    ASErr (*GetLayerTitle)(AILayerHandle layer, AIUnicodeStringHandle title);
    ASErr (*SetLayerTitle)(AILayerHandle layer, AIUnicodeStringHandle title);
    /* Editable means not locked. */
    ASErr (*GetLayerEditable)(AILayerHandle layer, ASBoolean* editable);
    ASErr (*SetLayerEditable)(AILayerHandle layer, ASBoolean editable);
    ASErr (*GetLayerVisible)(AILayerHandle layer, ASBoolean* visible);
} AILayerSuite;

#ifdef __cplusplus
}
#endif

#endif
