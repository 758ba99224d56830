// The platform library: the resource and sound entry points that plug-ins link against, forwarding
// to whatever the host installed (nothing until a host starts).
#include "PlatformResources.h"

namespace {
const TXPlatformTable* gTable = nullptr;
}

extern "C" {

__attribute__((visibility("default"))) void TXInstallPlatform(const TXPlatformTable* table) { gTable = table; }

__attribute__((visibility("default"))) TXResourceHandle TXGetResource(TXResType type, int16_t id) {
    return gTable && gTable->getResource ? gTable->getResource(type, id) : nullptr;
}

__attribute__((visibility("default"))) int16_t TXPlaySoundResource(TXSoundChannelPtr channel, TXResourceHandle sound,
                                                                   ASBoolean async) {
    return gTable && gTable->playSound ? gTable->playSound(channel, sound, async) : -1;
}

__attribute__((visibility("default"))) void TXReleaseResource(TXResourceHandle resource) {
    if (gTable && gTable->releaseResource) gTable->releaseResource(resource);
}
}
