/* Basic dialog services: the one-text modal alert, string lists and the about box of the plug-in's
 * resources, the main screen, and the platform cursor. */
#ifndef TETRAX_API_ADMBASIC_H
#define TETRAX_API_ADMBASIC_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kADMBasicSuiteName "ADM Basic Suite"
#define kADMBasicSuiteVersion 10
#define kADMBasicSuiteVersion11 11 /* same table; newer hosts answer both versions */
typedef struct ADMBasicSuite {
    /* Modal alert with one text (Mac Roman) and an OK button; returns when the user dismisses it. */
    void (*ErrorAlert)(const char* text);
    /* Entry index (from 1) of string list stringID in the plug-in's resources, as Mac Roman into
     * buffer, cut to maxLength-1 bytes and terminated. kNotFoundErr when the list or the entry does
     * not exist (buffer then holds ""). */
    ASErr (*GetIndexString)(SPPluginRef plugin, int16_t stringID, int16_t index, char* buffer, int16_t maxLength);
    /* The host's about box for the plug-in, with two texts; returns when dismissed. */
    void (*AboutBox)(SPPluginRef plugin, const char* text1, const char* text2);
    /* Bounds of the main screen in screen pixels (top, left, bottom, right). */
    ASErr (*GetMainScreenBounds)(ASRect* bounds);
    /* Shows cursor resource cursorID of the plug-in; kNotFoundErr (cursor unchanged) when missing. */
    ASErr (*SetPlatformCursor)(SPPluginRef plugin, int32_t cursorID);
} ADMBasicSuite;

#ifdef __cplusplus
}
#endif

#endif
