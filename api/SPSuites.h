/* The plug-in-management suites: access (locking the plug-in's code) and plug-in naming. */
#ifndef TETRAX_API_SPSUITES_H
#define TETRAX_API_SPSUITES_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kSPAccessSuiteName "SP Access Suite"
#define kSPAccessSuiteVersion 3
typedef struct SPAccessSuite {
    /* Take an access reference on the plug-in (keeps its code loaded). kBadHandleErr for an unknown
     * plug-in. The reference stays valid until ReleasePlugin. */
    ASErr (*AcquirePlugin)(SPPluginRef plugin, SPAccessRef* access);
    ASErr (*ReleasePlugin)(SPAccessRef access);
    /* The plug-in an access reference stands for. */
    ASErr (*GetAccessPluginRef)(SPAccessRef access, SPPluginRef* plugin);
} SPAccessSuite;

#define kSPPluginsSuiteName "SP Plug-ins Suite"
#define kSPPluginsSuiteVersion 4
typedef struct SPPluginsSuite {
    /* Give the host the plug-in's display name (copied; Mac Roman). */
    ASErr (*SetPluginName)(SPPluginRef plugin, const char* name);
    /* *name stays valid until the next SetPluginName for that plug-in. */
    ASErr (*GetPluginName)(SPPluginRef plugin, const char** name);
} SPPluginsSuite;

#ifdef __cplusplus
}
#endif

#endif
