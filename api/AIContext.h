/* The application context: a plug-in pushes its context around work that the host did not start
 * through a message (for example a dialog's initialisation) and pops it afterwards. */
#ifndef TETRAX_API_AICONTEXT_H
#define TETRAX_API_AICONTEXT_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAIAppContextSuiteName "AI Context Suite"
#define kAIAppContextSuiteVersion 1005
typedef struct AIAppContextSuite {
    /* Pushes and gives the handle to pop. Pushes nest; pops must come in reverse order. */
    ASErr (*PushAppContext)(SPPluginRef plugin, AIAppContextHandle* context);
    ASErr (*PopAppContext)(AIAppContextHandle context);
} AIAppContextSuite;

#ifdef __cplusplus
}
#endif

#endif
