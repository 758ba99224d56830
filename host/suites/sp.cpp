// "SP Access Suite" and "SP Plug-ins Suite": access references and plug-in names, over the loader.
#include "core/host.h"
#include "loader/loader.h"
#include "suites/suites.h"
#include "SPSuites.h"

namespace host {
namespace {

PluginLoader* loader() { return current().loader.get(); }

ASErr AcquirePlugin(SPPluginRef plugin, SPAccessRef* access) {
    HOST_FAULT(kSPAccessSuiteName, "AcquirePlugin");
    if (!loader()) return kBadHandleErr;
    return loader()->acquire_access(plugin, access);
}

ASErr ReleasePlugin(SPAccessRef access) {
    HOST_FAULT(kSPAccessSuiteName, "ReleasePlugin");
    if (!loader()) return kBadHandleErr;
    return loader()->release_access(access);
}

ASErr GetAccessPluginRef(SPAccessRef access, SPPluginRef* plugin) {
    HOST_FAULT(kSPAccessSuiteName, "GetAccessPluginRef");
    if (!loader()) return kBadHandleErr;
    return loader()->access_plugin(access, plugin);
}

ASErr SetPluginName(SPPluginRef plugin, const char* name) {
    HOST_FAULT(kSPPluginsSuiteName, "SetPluginName");
    if (!loader()) return kBadHandleErr;
    return loader()->set_name(plugin, name);
}

ASErr GetPluginName(SPPluginRef plugin, const char** name) {
    HOST_FAULT(kSPPluginsSuiteName, "GetPluginName");
    if (!loader()) return kBadHandleErr;
    return loader()->get_name(plugin, name);
}

const SPAccessSuite gAccess = {AcquirePlugin, ReleasePlugin, GetAccessPluginRef};
const SPPluginsSuite gPlugins = {SetPluginName, GetPluginName};

} // namespace

void register_sp_suites(SuiteRegistry& registry) {
    registry.add(kSPAccessSuiteName, kSPAccessSuiteVersion, &gAccess);
    registry.add(kSPPluginsSuiteName, kSPPluginsSuiteVersion, &gPlugins);
}

} // namespace host
