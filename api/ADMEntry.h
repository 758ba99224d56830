/* One entry of a list. */
#ifndef TETRAX_API_ADMENTRY_H
#define TETRAX_API_ADMENTRY_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kADMEntrySuiteName "ADM Entry Suite"
#define kADMEntrySuiteVersion 2
typedef struct ADMEntrySuite {
    int32_t (*GetIndex)(ADMEntryRef entry);
    void (*SetID)(ADMEntryRef entry, int32_t entryID);
    int32_t (*GetID)(ADMEntryRef entry);
    void (*SetText)(ADMEntryRef entry, const char* text);
    /* Copies at most maxLength-1 bytes and terminates; returns the full length. */
    int32_t (*GetText)(ADMEntryRef entry, char* text, int32_t maxLength);
    void (*MakeSeparator)(ADMEntryRef entry, ASBoolean separator);
    ASBoolean (*IsSeparator)(ADMEntryRef entry);
    void (*Enable)(ADMEntryRef entry, ASBoolean enable);
    ASBoolean (*IsEnabled)(ADMEntryRef entry);
    void (*Check)(ADMEntryRef entry, ASBoolean check);
    ASBoolean (*IsChecked)(ADMEntryRef entry);
    /* Selecting an entry of a popup list makes it the shown (and active) entry; one at a time. */
    void (*Select)(ADMEntryRef entry, ASBoolean select);
    ASBoolean (*IsSelected)(ADMEntryRef entry);
} ADMEntrySuite;

#ifdef __cplusplus
}
#endif

#endif
