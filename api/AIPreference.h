/* The host's preference store: typed values addressed by prefix and suffix. Reading an absent key (or
 * a key of another type) answers kNotFoundErr and leaves the caller's variable untouched. A null
 * prefix addresses the host's own keys (e.g. "snapomatic/Color/red"). Writes are persisted at once; a
 * write that cannot be persisted answers kFileErr and is not taken (the old value stays). */
#ifndef TETRAX_API_AIPREFERENCE_H
#define TETRAX_API_AIPREFERENCE_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAIPreferenceSuiteName "AI Preference Suite"
#define kAIPreferenceSuiteVersion 1004
typedef struct AIPreferenceSuite {
    ASErr (*GetBooleanPreference)(const char* prefix, const char* suffix, ASBoolean* value);
    ASErr (*PutBooleanPreference)(const char* prefix, const char* suffix, ASBoolean value);
    ASErr (*GetIntegerPreference)(const char* prefix, const char* suffix, int32_t* value);
    ASErr (*PutIntegerPreference)(const char* prefix, const char* suffix, int32_t value);
    ASErr (*GetRealPreference)(const char* prefix, const char* suffix, double* value);
    ASErr (*PutRealPreference)(const char* prefix, const char* suffix, double value);
    /* Mac Roman text into buffer, cut to size-1 bytes and terminated. */
    ASErr (*GetStringPreference)(const char* prefix, const char* suffix, char* buffer, int32_t size);
    ASErr (*PutStringPreference)(const char* prefix, const char* suffix, const char* value);
} AIPreferenceSuite;

#ifdef __cplusplus
}
#endif

#endif
