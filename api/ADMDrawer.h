/* The drawer given to drawing procedures: it records into the dialog's display list, in dialog (or
 * item) coordinates. Valid only during the drawing call. */
#ifndef TETRAX_API_ADMDRAWER_H
#define TETRAX_API_ADMDRAWER_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Colour codes. */
#define kADMBlackColor 0
#define kADMWhiteColor 1
#define kADMHiliteColor 2
#define kADMHiliteTextColor 3
#define kADMLightColor 4
#define kADMBackgroundColor 5
#define kADMShadowColor 6
#define kADMDisabledColor 7
#define kADMButtonUpColor 8
#define kADMButtonDownColor 9

#define kADMDrawerSuiteName "ADM Drawer Suite"
#define kADMDrawerSuiteVersion 7
typedef struct ADMDrawerSuite {
    /* Fills with the background colour. */
    void (*ClearRect)(ADMDrawerRef drawer, const ASRect* rect);
    void (*SetFont)(ADMDrawerRef drawer, int32_t font);
    void (*SetADMColor)(ADMDrawerRef drawer, int32_t color);
    void (*FillRect)(ADMDrawerRef drawer, const ASRect* rect);
    void (*FrameRect)(ADMDrawerRef drawer, const ASRect* rect);
    void (*DrawLine)(ADMDrawerRef drawer, const ASPoint* start, const ASPoint* end);
    /* Top-left corner at point. */
    void (*DrawIcon)(ADMDrawerRef drawer, ADMIconRef icon, const ASPoint* point);
    /* Mac Roman text, centred horizontally and vertically in rect. */
    void (*DrawTextInRect)(ADMDrawerRef drawer, const char* text, const ASRect* rect);
    /* Mac Roman text starting at point, point on the baseline. */
    void (*DrawText)(ADMDrawerRef drawer, const char* text, const ASPoint* point);
} ADMDrawerSuite;

#ifdef __cplusplus
}
#endif

#endif
