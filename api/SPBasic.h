/* The basic suite, the message header every host message starts with, and the plug-in entry point.
 * Host thread only: the host calls PluginMain one call at a time. */
#ifndef TETRAX_API_SPBASIC_H
#define TETRAX_API_SPBASIC_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Acquire a suite by name and version; *suite receives a table that stays valid until the matching
 * release. Unknown name or version: kSuiteNotFoundErr and *suite set to null. Every acquisition must
 * be released once with the same name and version. */
typedef struct SPBasicSuite {
    ASErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    ASErr (*ReleaseSuite)(const char* name, int32_t version);
} SPBasicSuite;

#define kSPCheckWord TX_FOURCC('S', 'P', 'C', 'K')

/* The header of every message. globals is the plug-in's slot: the host gives it back unchanged in
 * every later message to the same plug-in. */
typedef struct SPMessageData {
    int32_t SPCheck;
    SPPluginRef self;
    void* globals;
    SPBasicSuite* basic;
} SPMessageData;

/* "SP Interface" (start-up, shut-down, about), "SP Access" (unload, reload), "SP Cache",
 * "SP Properties": the header is all there is. */
typedef struct SPInterfaceMessage {
    SPMessageData d;
} SPInterfaceMessage;
typedef struct SPAccessMessage {
    SPMessageData d;
} SPAccessMessage;

/* The one exported symbol of a plug-in. Returns an error code; must not throw. */
typedef ASErr (*PluginMainProc)(const char* caller, const char* selector, void* message);
#define kPluginMainSymbol "PluginMain"

#ifdef __cplusplus
}
#endif

#endif
