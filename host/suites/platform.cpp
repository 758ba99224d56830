// The host's side of the platform library ("Platform"): sound resources of the plug-in whose code
// is running, "played" by recording their IDs for the page (which plays them).
#include "core/host.h"
#include "resources/resources.h"
#include "suites/call.h"

namespace host {
namespace {

constexpr const char* kPlatform = "Platform";

// The platform library may be called while no session runs (a plug-in unit test): nothing then.
template <class R, class F> R with_resources(const char* op, R fallback, F&& f) {
    if (!has_current() || !current().resources) return fallback;
    return call_value(kPlatform, op, fallback, [&](Call& c) { return f(*c.host().resources, c); });
}

TXResourceHandle get_resource(TXResType type, int16_t id) {
    return with_resources("TXGetResource", TXResourceHandle{}, [&](Resources& r, Call& c) -> TXResourceHandle {
        return type == kTXSoundResType ? r.open_sound(c.host().activePlugin, id) : nullptr;
    });
}

int16_t play_sound(TXSoundChannelPtr, TXResourceHandle sound, ASBoolean) {
    return with_resources("TXPlaySoundResource", int16_t{-1}, [&](Resources& r, Call& c) -> int16_t {
        if (!sound) return -1;
        int16_t id = 0;
        if (!r.sound_of(sound, &id)) {
            c.misuse(kBadHandleErr, "poignée de ressource périmée ou étrangère");
            return -1;
        }
        c.host().record.sounds.push_back(id);
        c.host().record.touch();
        return 0;
    });
}

void release_resource(TXResourceHandle resource) {
    with_resources("TXReleaseResource", 0, [&](Resources& r, Call& c) {
        if (resource && !r.release(resource)) c.misuse(kBadHandleErr, "poignée de ressource périmée ou étrangère");
        return 0;
    });
}

const TXPlatformTable kTable = {&get_resource, &play_sound, &release_resource};

} // namespace

void install_platform(bool install) { TXInstallPlatform(install ? &kTable : nullptr); }

} // namespace host
