/* Basic types shared by the host and its plug-ins: error codes, reals, points, rects, matrices,
 * path segments, colours and the opaque handles that cross the interface. C-compatible. */
#ifndef TETRAX_API_ASTYPES_H
#define TETRAX_API_ASTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An error code: 0 is success. A four-character code is the value whose most significant byte is
 * its first character, so TX_FOURCC('!','M','E','M') == 0x214D454D. */
typedef int32_t ASErr;
#define TX_FOURCC(a, b, c, d) \
    ((ASErr)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) | \
             (uint32_t)(uint8_t)(d)))

#define kNoErr 0
/* Codes of the plug-in's own. */
#define kOutOfMemoryErr TX_FOURCC('!', 'M', 'E', 'M')
#define kUnhandledMsgErr TX_FOURCC('!', 'M', 'S', 'G')
#define kCantHappenErr TX_FOURCC('C', 'A', 'N', 'T')
#define kBadParameterErr TX_FOURCC('P', 'A', 'R', 'M')
/* Codes the host answers with. */
#define kSuiteNotFoundErr TX_FOURCC('S', '!', 'F', 'd') /* no suite of that name and version */
#define kBadHandleErr TX_FOURCC('H', 'N', 'D', 'L')     /* stale, null or foreign handle */
#define kNotFiniteErr TX_FOURCC('N', 'F', 'I', 'N')     /* a coordinate or value is NaN or infinite */
#define kNotFoundErr TX_FOURCC('!', 'F', 'N', 'D')      /* no such key, entry, item or resource */
#define kOutOfRangeErr TX_FOURCC('R', 'A', 'N', 'G')    /* index outside the object's range */
#define kWrongPhaseErr TX_FOURCC('P', 'H', 'A', 'S')    /* operation not allowed now (e.g. outside drawing) */
#define kLockedErr TX_FOURCC('L', 'O', 'C', 'K')        /* the target layer is locked */
#define kFileErr TX_FOURCC('F', 'I', 'L', 'E')          /* the host could not write its file (e.g. preferences) */

typedef unsigned char ASBoolean;
#define kASTrue 1
#define kASFalse 0

/* Reals are 32-bit floats; document coordinates are points (1/72 inch), y upward. */
typedef float AIReal;

/* A real point: horizontal first. */
typedef struct AIRealPoint {
    AIReal h;
    AIReal v;
} AIRealPoint;

/* The pasteboard around the artboard: no point of a document lies farther than this from its origin
 * on either axis. The host clamps mouse input to it and refuses a typed point value beyond it. */
#define kAIPasteboardLimit 16383.0f

/* Integer view point (annotation drawing), y downward. */
typedef struct AIPoint {
    int32_t h;
    int32_t v;
} AIPoint;

/* Integer view rectangle of the annotation layer: left, top, right, bottom. */
typedef struct AIRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} AIRect;

/* Dialog and drawer rectangle: four 16-bit integers top, left, bottom, right. */
typedef struct ASRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} ASRect;

/* Dialog and drawer point: vertical first. */
typedef struct ASPoint {
    int16_t v;
    int16_t h;
} ASPoint;

/* Affine matrix for row vectors: h' = a*h + c*v + tx, v' = b*h + d*v + ty. */
typedef struct AIRealMatrix {
    AIReal a, b, c, d, tx, ty;
} AIRealMatrix;

/* One anchor of a path with its two handles; straight sides have in == out == p. */
typedef struct AIPathSegment {
    AIRealPoint p;
    AIRealPoint in;
    AIRealPoint out;
    ASBoolean corner;
} AIPathSegment;

/* 16-bit RGB colour, each component 0..65535. */
typedef struct AIRGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
} AIRGBColor;

/* Opaque handles. The host issues them and checks them on every call: a stale or foreign handle
 * gets kBadHandleErr (or a null/false answer where the operation returns no code). */
typedef struct SPPlugin* SPPluginRef;
typedef struct SPAccess* SPAccessRef;
typedef struct AIArtOpaque* AIArtHandle;
typedef struct AILayerOpaque* AILayerHandle;
typedef struct AIToolOpaque* AIToolHandle;
typedef struct AINotifierOpaque* AINotifierHandle;
typedef struct AIMenuItemOpaque* AIMenuItemHandle;
typedef struct AIMenuGroupOpaque* AIMenuGroup;
typedef struct AIAnnotatorOpaque* AIAnnotatorHandle;
typedef struct AIDocumentViewOpaque* AIDocumentViewHandle;
typedef struct AIAnnotatorDrawer AIAnnotatorDrawer;
typedef struct AIAppContextOpaque* AIAppContextHandle;
typedef struct AIUnicodeStringOpaque* AIUnicodeStringHandle;
typedef struct ADMDialog* ADMDialogRef;
typedef struct ADMItem* ADMItemRef;
typedef struct ADMList* ADMListRef;
typedef struct ADMEntry* ADMEntryRef;
typedef struct ADMDrawer* ADMDrawerRef;
typedef struct ADMTracker* ADMTrackerRef;
typedef struct ADMNotifier* ADMNotifierRef;
typedef struct ADMIcon* ADMIconRef;
typedef void* ADMUserData;

/* A suite that the plug-in acquires but never calls: the host hands out a table with no operations. */
typedef struct SPEmptySuite {
    void* reserved;
} SPEmptySuite;

#ifdef __cplusplus
}
#endif

#endif
