/* The art tree of the document: each layer owns one group (its "layer group"); groups hold groups
 * and paths. Handles stay checked: disposed art answers kBadHandleErr and ValidArt false. */
#ifndef TETRAX_API_AIART_H
#define TETRAX_API_AIART_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Art types. */
#define kGroupArt 1
#define kPathArt 2

/* Paint orders for NewArt, relative to prep (the reference art). */
#define kPlaceAbove 1
#define kPlaceBelow 2
#define kPlaceInsideOnTop 3
#define kPlaceInsideOnBottom 4
#define kPlaceAboveAll 5 /* on top of the topmost layer; prep is ignored (may be null) */
#define kPlaceBelowAll 6

#define kAIArtSuiteName "AI Art Suite"
#define kAIArtSuiteVersion 1015
typedef struct AIArtSuite {
    /* New empty art of a type: a path starts with 0 segments, open, not a guide. The inside orders
     * need a group as prep. kLockedErr is never answered: plug-ins may write into locked layers. */
    ASErr (*NewArt)(int16_t type, int16_t paintOrder, AIArtHandle prep, AIArtHandle* newArt);
    /* Removes the art and everything inside it; its handles become stale. */
    ASErr (*DisposeArt)(AIArtHandle art);
    /* True while the art is in the document. searchAllLayerLists: look in every layer list (ours
     * has one list, so the flag changes nothing). */
    ASBoolean (*ValidArt)(AIArtHandle art, ASBoolean searchAllLayerLists);
    ASErr (*GetArtType)(AIArtHandle art, int16_t* type);
    /* The layer's own group. */
    ASErr (*GetFirstArtOfLayer)(AILayerHandle layer, AIArtHandle* art);
    /* The topmost child of a group; null (and kNoErr) for an empty group or a path. */
    ASErr (*GetArtFirstChild)(AIArtHandle art, AIArtHandle* child);
    /* Copies the art's name into name (an existing string). *isDefaultName (may be null) tells
     * whether the art has no name of its own. */
    ASErr (*GetArtName)(AIArtHandle art, AIUnicodeStringHandle name, ASBoolean* isDefaultName);
    ASErr (*SetArtName)(AIArtHandle art, AIUnicodeStringHandle name);
} AIArtSuite;

#ifdef __cplusplus
}
#endif

#endif
