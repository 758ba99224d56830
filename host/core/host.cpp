// The thread's pointer to its session's host.
#include "core/host.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {
// A ThreadSlot sets this pointer when built and nulls it when destroyed; between the two,
// current() returns the host, and outside them it aborts.
thread_local Host* gCurrent = nullptr;
}

Host::ThreadSlot::ThreadSlot(Host* host) {
    // Nesting is refused because the inner slot's destructor would null the pointer while the
    // outer host still lives.
    if (gCurrent) {
        std::fprintf(stderr, "hôte : un second hôte sur le même fil\n");
        std::abort();
    }
    gCurrent = host;
}

Host::ThreadSlot::~ThreadSlot() { gCurrent = nullptr; }

Host& current() {
    if (!gCurrent) {
        std::fprintf(stderr, "hôte : aucun hôte sur ce fil\n");
        std::abort();
    }
    return *gCurrent;
}

bool has_current() { return gCurrent != nullptr; }

} // namespace host
