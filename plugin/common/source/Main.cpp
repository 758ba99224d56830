// The plug-in's one exported entry point: start-up and shut-down of the plug-in object, reload, and
// every other host message handed to the object; the start-up error path ends at DefaultError.
#include "Plugin.h"
#include "IAIUnicodeString.h"
#include "SPCallers.h"
#include "TetraxSuites.h"

#include <cstdio>
#include <cstring>

namespace {

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

} // namespace

extern "C" ASErr PluginMain(const char* caller, const char* selector, void* message) {
    ASErr error = kNoErr;
    try {
        SPMessageData* data = static_cast<SPMessageData*>(message);
        sSPBasic = data->basic;
        Plugin* plugin = static_cast<Plugin*>(data->globals);

        if (Is(caller, kSPInterfaceCaller)) {
            // A second start-up for a plug-in already started would leave the first object behind
            // with everything it holds: it only reaches Message, which answers 0.
            if (Is(selector, kSPStartupSelector) && plugin == nullptr) {
                plugin = AllocatePlugin(data->self);
                if (plugin == nullptr) {
                    error = kOutOfMemoryErr;
                } else {
                    data->globals = plugin;
                    error =
                        ai::Guarded([&] { return plugin->StartupPlugin(static_cast<SPInterfaceMessage*>(message)); });
                    if (error != kNoErr) {
                        delete plugin;
                        plugin = nullptr;
                        data->globals = nullptr;
                    }
                }
            } else if (Is(selector, kSPShutdownSelector)) {
                if (plugin != nullptr) {
                    error =
                        ai::Guarded([&] { return plugin->ShutdownPlugin(static_cast<SPInterfaceMessage*>(message)); });
                    delete plugin;
                    plugin = nullptr;
                    data->globals = nullptr;
                }
            }
        }

        if (plugin != nullptr) {
            error = kNoErr;
            if (Plugin::IsReloadMsg(caller, selector)) {
                plugin = FixupReload(plugin);
                error = ai::Guarded([&] { return plugin->ReloadPlugin(static_cast<SPAccessMessage*>(message)); });
            } else if (plugin->SuitesAcquired()) {
                error = ai::Guarded([&] { return plugin->Message(caller, selector, message); });
            }
            // Unloaded: every message but a reload is ignored.
        }

        if (error == kUnhandledMsgErr) {
            std::fprintf(stderr, "Warning: Unhandled plugin message: caller \"%s\" selector \"%s\"\n", caller,
                         selector);
            error = kNoErr;
        }

        if (error != kNoErr) {
            if (plugin != nullptr) plugin->ReportError(error, caller, selector, message);
            else Plugin::DefaultError(data->self, error);
        }
    } catch (...) {
        error = kCantHappenErr;
    }
    return error;
}
