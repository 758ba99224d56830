/* Entry lists of popup lists and of the palette menu, and their entries. An entry is addressed by
 * its index (position from 0) or by its ID. */
#ifndef TETRAX_API_ADMLIST_H
#define TETRAX_API_ADMLIST_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kADMListSuiteName "ADM List Suite"
#define kADMListSuiteVersion 1
typedef struct ADMListSuite {
    /* Replaces the entries by those of menu resource menuID of the dialog's plug-in: entry n gets
     * ID n (from 1); "-" entries become separators. kNotFoundErr when there is no such menu. */
    ASErr (*SetMenuID)(ADMListRef list, int32_t menuID);
    int32_t (*NumberOfEntries)(ADMListRef list);
    /* Inserts a new entry at index (-1 or the count: at the end); its ID is 0 until set. */
    ADMEntryRef (*InsertEntry)(ADMListRef list, int32_t index);
    void (*RemoveEntry)(ADMListRef list, int32_t index);
    /* Null when out of range. */
    ADMEntryRef (*IndexEntry)(ADMListRef list, int32_t index);
    /* First entry with that ID, or null. */
    ADMEntryRef (*FindEntry)(ADMListRef list, int32_t entryID);
    /* The entry the user last chose (popup: the one shown), or null. */
    ADMEntryRef (*GetActiveEntry)(ADMListRef list);
} ADMListSuite;

#ifdef __cplusplus
}
#endif

#endif
