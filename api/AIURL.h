/* Opening web addresses in the user's browser (never through a shell). */
#ifndef TETRAX_API_AIURL_H
#define TETRAX_API_AIURL_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAIURLSuiteName "AI URL Suite"
#define kAIURLSuiteVersion 1001
typedef struct AIURLSuite {
    ASBoolean (*IsBrowserAvailable)(void);
    /* Only http: and https: addresses are opened; anything else is kBadParameterErr. */
    ASErr (*OpenURL)(const char* url);
} AIURLSuite;

#ifdef __cplusplus
}
#endif

#endif
