/* The platform's resource and sound services, outside the suites: a plug-in links against the
 * platform library (libtetrax_platform.so) and calls these like system functions. The host installs
 * their implementation when it starts; before that they fail quietly. */
#ifndef TETRAX_API_PLATFORMRESOURCES_H
#define TETRAX_API_PLATFORMRESOURCES_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t TXResType;
#define kTXSoundResType TX_FOURCC('s', 'n', 'd', ' ')

typedef struct TXResource* TXResourceHandle;
typedef struct TXSoundChannel* TXSoundChannelPtr;

/* The resource of that type and ID from the resource file of the plug-in whose code is calling
 * (the host knows it from the message or procedure in progress); null when there is none. The
 * caller releases it with TXReleaseResource. */
TXResourceHandle TXGetResource(TXResType type, int16_t id);
/* Plays a sound resource; channel null means the default channel; async returns at once. A null or
 * non-sound resource answers a non-zero code and plays nothing. */
int16_t TXPlaySoundResource(TXSoundChannelPtr channel, TXResourceHandle sound, ASBoolean async);
void TXReleaseResource(TXResourceHandle resource);

/* Installed by the host. */
typedef struct TXPlatformTable {
    TXResourceHandle (*getResource)(TXResType type, int16_t id);
    int16_t (*playSound)(TXSoundChannelPtr channel, TXResourceHandle sound, ASBoolean async);
    void (*releaseResource)(TXResourceHandle resource);
} TXPlatformTable;
void TXInstallPlatform(const TXPlatformTable* table);

#ifdef __cplusplus
}
#endif

#endif
