// The host's side of the platform library: sound resources of the plug-in whose code is running,
// "played" by recording their IDs for the page (which plays them).
#include "core/host.h"
#include "resources/resources.h"

namespace host {
namespace {

Resources* session_resources() {
    if (!has_current()) return nullptr;
    return current().resources.get();
}

TXResourceHandle get_resource(TXResType type, int16_t id) {
    Resources* r = session_resources();
    if (!r || type != kTXSoundResType) return nullptr;
    return r->open_sound(current().activePlugin, id);
}

int16_t play_sound(TXSoundChannelPtr, TXResourceHandle sound, ASBoolean) {
    Resources* r = session_resources();
    if (!r || !sound) return -1;
    int16_t id = 0;
    if (!r->sound_of(sound, &id)) {
        current().log.misuse("Platform", "TXPlaySoundResource", "stale or foreign resource handle");
        return -1;
    }
    current().record.sounds.push_back(id);
    current().record.touch();
    return 0;
}

void release_resource(TXResourceHandle resource) {
    Resources* r = session_resources();
    if (!r || !resource) return;
    if (!r->release(resource))
        current().log.misuse("Platform", "TXReleaseResource", "stale or foreign resource handle");
}

const TXPlatformTable kTable = {&get_resource, &play_sound, &release_resource};

} // namespace

void install_platform(bool install) {
    TXInstallPlatform(install ? &kTable : nullptr);
}

} // namespace host
