/* Host-owned Unicode strings. Plug-ins hold a handle and convert from and to their single-byte
 * platform encoding (Mac Roman). */
#ifndef TETRAX_API_AIUNICODESTRING_H
#define TETRAX_API_AIUNICODESTRING_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAIUnicodeStringSuiteName "AI Unicode String Suite"
#define kAIUnicodeStringSuiteVersion 1006
typedef struct AIUnicodeStringSuite {
    /* New empty string; the caller owns it and destroys it with Destroy. */
    ASErr (*Initialize)(AIUnicodeStringHandle* string);
    /* New string from zero-terminated Mac Roman text (null counts as empty). */
    ASErr (*InitializeFromPlatform)(AIUnicodeStringHandle* string, const char* platformText);
    /* dst takes a copy of src's characters. */
    ASErr (*Copy)(AIUnicodeStringHandle dst, AIUnicodeStringHandle src);
    ASErr (*Destroy)(AIUnicodeStringHandle string);
    /* Code-point comparison: *result < 0, 0 or > 0. */
    ASErr (*Compare)(AIUnicodeStringHandle a, AIUnicodeStringHandle b, int32_t* result);
    /* The text as zero-terminated Mac Roman, cut to size-1 bytes; characters with no Mac Roman form
     * become '?'. *length (may be null) receives the full length in bytes. */
    ASErr (*GetPlatform)(AIUnicodeStringHandle string, char* buffer, int32_t size, int32_t* length);
} AIUnicodeStringSuite;

#ifdef __cplusplus
}
#endif

#endif
