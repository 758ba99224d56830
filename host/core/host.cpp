// The session's host object and the thread's pointer to it.
#include "core/host.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {
thread_local Host* gCurrent = nullptr;
}

Host::Host(HostOptions opts) : options(std::move(opts)) {
    if (gCurrent) {
        std::fprintf(stderr, "host: a second host on one thread\n");
        std::abort();
    }
    gCurrent = this;
}

Host::~Host() {
    // Plug-ins go first: their unload may still call into the models.
    loader.reset();
    annotators.reset();
    tools.reset();
    menus.reset();
    notifiers.reset();
    workspace.reset();
    adm.reset();
    resources.reset();
    prefs.reset();
    view.reset();
    document.reset();
    strings.reset();
    gCurrent = nullptr;
}

Host& current() {
    if (!gCurrent) {
        std::fprintf(stderr, "host: no host on this thread\n");
        std::abort();
    }
    return *gCurrent;
}

bool has_current() { return gCurrent != nullptr; }

} // namespace host
