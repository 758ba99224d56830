// "SP Access Suite" and "SP Plug-ins Suite": access references and plug-in names, over the loader.
#include "core/host.h"
#include "loader/loader.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "SPSuites.h"

namespace host {
namespace {

// An operation on the loader; before it exists (or after it went) every reference is unknown.
template <class F> ASErr with_loader(const char* suite, const char* op, F&& f) {
    return call(suite, op, [&](Call& c) -> Status {
        // A borrowed pointer: the host keeps ownership, and f must not hold on to the loader after
        // the call.
        PluginLoader* loader = c.host().loader.get();
        // The context suite answers kWrongPhaseErr in this situation; here a missing loader looks
        // the same to the plug-in as an unknown reference.
        if (!loader) return kBadHandleErr;
        return f(*loader);
    });
}

ASErr AcquirePlugin(SPPluginRef plugin, SPAccessRef* access) {
    // The loader alone writes *access; when there is no loader, it keeps the value the caller had.
    return with_loader(kSPAccessSuiteName, "AcquirePlugin",
                       [&](PluginLoader& l) { return l.acquire_access(plugin, access); });
}

ASErr ReleasePlugin(SPAccessRef access) {
    return with_loader(kSPAccessSuiteName, "ReleasePlugin", [&](PluginLoader& l) { return l.release_access(access); });
}

ASErr GetAccessPluginRef(SPAccessRef access, SPPluginRef* plugin) {
    return with_loader(kSPAccessSuiteName, "GetAccessPluginRef",
                       [&](PluginLoader& l) { return l.access_plugin(access, plugin); });
}

ASErr SetPluginName(SPPluginRef plugin, const char* name) {
    return with_loader(kSPPluginsSuiteName, "SetPluginName", [&](PluginLoader& l) { return l.set_name(plugin, name); });
}

ASErr GetPluginName(SPPluginRef plugin, const char** name) {
    // The name is handed out as a pointer from the loader, with no copy made here.
    return with_loader(kSPPluginsSuiteName, "GetPluginName", [&](PluginLoader& l) { return l.get_name(plugin, name); });
}

// Entries in both tables are matched to the suites' members by position.
const SPAccessSuite gAccess = {AcquirePlugin, ReleasePlugin, GetAccessPluginRef};
const SPPluginsSuite gPlugins = {SetPluginName, GetPluginName};

} // namespace

void register_sp_suites(SuiteRegistry& registry) {
    // Two suites share this file's loader access but are registered separately, each under its own
    // name and version.
    registry.add(kSPAccessSuiteName, kSPAccessSuiteVersion, &gAccess);
    registry.add(kSPPluginsSuiteName, kSPPluginsSuiteVersion, &gPlugins);
}

} // namespace host
