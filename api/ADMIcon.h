/* Icons from a plug-in's resources. Versions 1 and 2 share this table. */
#ifndef TETRAX_API_ADMICON_H
#define TETRAX_API_ADMICON_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Icon types. */
#define kADMIconType 0
#define kADMPictureType 3
#define kADMVectorIconType 4  /* an SVG drawing */
#define kADMUnknownIconType 7 /* no such resource, or a file the host cannot show */

#define kADMIconSuiteName "ADM Icon Suite"
#define kADMIconSuiteVersion 1
#define kADMIconSuiteVersion2 2
typedef struct ADMIconSuite {
    /* Icon iconID of the plug-in's resources (iconIndex 0). A missing one still gives an icon, of
     * type kADMUnknownIconType, which draws nothing. The caller destroys it with Destroy. */
    ADMIconRef (*GetFromResource)(SPPluginRef plugin, int32_t iconID, int32_t iconIndex);
    int32_t (*GetType)(ADMIconRef icon);
    int32_t (*GetWidth)(ADMIconRef icon);
    int32_t (*GetHeight)(ADMIconRef icon);
    void (*Destroy)(ADMIconRef icon);
} ADMIconSuite;

#ifdef __cplusplus
}
#endif

#endif
