/* Notifiers: a plug-in asks to hear of host events of a type; the host sends caller "AI Notifier",
 * selector "AI Notify" with an AINotifierMessage. */
#ifndef TETRAX_API_AINOTIFIER_H
#define TETRAX_API_AINOTIFIER_H

#include "SPBasic.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAIApplicationStartedNotifier "AI Application Started Notifier"
#define kAIApplicationShutdownNotifier "AI Application Shutdown Notifier"
/* The document changed: its art (by any tool, edit, undo or redo, the plug-in's own writes included)
 * or the document as a whole (new, opened, recovered). Sent on the host thread when it is idle and no
 * modal dialog or alert is open, once for all the changes since the last one. Art handles that the
 * plug-in holds may have gone stale by then. */
#define kAIDocumentChangedNotifier "AI Document Changed Notifier"

typedef struct AINotifierMessage {
    SPMessageData d;
    AINotifierHandle notifier; /* the handle AddNotifier gave */
    const char* type;          /* the notifier type, e.g. kAIApplicationStartedNotifier */
    void* notifyData;          /* type-specific; null for the three types above */
} AINotifierMessage;

#define kAINotifierSuiteName "AI Notifier Suite"
#define kAINotifierSuiteVersion 1002
typedef struct AINotifierSuite {
    /* Register for notifications of a type. The name is for display; the handle identifies this
     * registration in later messages. Notifiers live until the plug-in is unloaded. */
    ASErr (*AddNotifier)(SPPluginRef plugin, const char* name, const char* type, AINotifierHandle* notifier);
} AINotifierSuite;

#ifdef __cplusplus
}
#endif

#endif
