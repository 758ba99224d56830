/* The notifier record given to notification procedures. */
#ifndef TETRAX_API_ADMNOTIFIER_H
#define TETRAX_API_ADMNOTIFIER_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kADMUserChangedNotifier "ADM User Changed Notifier"                 /* the user changed the value (committed) */
#define kADMIntermediateChangedNotifier "ADM Intermediate Changed Notifier" /* e.g. a slider being dragged */
#define kADMBoundsChangedNotifier "ADM Bounds Changed Notifier"
#define kADMCloseHitNotifier "ADM Close Hit Notifier" /* the palette's close box */
#define kADMWindowShowNotifier "ADM Window Show Notifier"
#define kADMWindowHideNotifier "ADM Window Hide Notifier"

#define kADMNotifierSuiteName "ADM Notifier Suite"
#define kADMNotifierSuiteVersion 2
typedef struct ADMNotifierSuite {
    ASBoolean (*IsNotifierType)(ADMNotifierRef notifier, const char* type);
    /* Copies the type, cut to maxLength-1 bytes. */
    void (*GetNotifierType)(ADMNotifierRef notifier, char* type, int32_t maxLength);
    ADMItemRef (*GetItem)(ADMNotifierRef notifier);
    ADMDialogRef (*GetDialog)(ADMNotifierRef notifier);
} ADMNotifierSuite;

#ifdef __cplusplus
}
#endif

#endif
