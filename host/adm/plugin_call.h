// Calls into a plug-in's procedures: with the host's active plug-in set to it for the call, its
// preference writes held until the call ends (as for a message), and no exception ever coming back
// into the host (one is logged as misuse instead).
#pragma once

#include "ASTypes.h"
#include "core/host.h"
#include "prefs/prefs.h"

#include <exception>
#include <string>

namespace host {

// Runs f() as plug-in code; false when it threw.
template <class F> bool call_plugin(Host& h, SPPluginRef plugin, const char* what, F&& f) {
    const SPPluginRef previous = h.activePlugin;
    h.activePlugin = plugin;
    if (h.prefs) h.prefs->hold();
    bool ok = true;
    try {
        f();
    } catch (const std::exception& e) {
        ok = false;
        h.log.misuse("ADM", what, std::string("exception du module externe : ") + e.what());
    } catch (...) {
        ok = false;
        h.log.misuse("ADM", what, "exception du module externe");
    }
    if (h.prefs) h.prefs->release();
    h.activePlugin = previous;
    return ok;
}

} // namespace host
