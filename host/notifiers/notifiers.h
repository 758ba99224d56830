// Notifier registrations by type: a plug-in asks to hear of host events ("AI Application Started
// Notifier"...), and notify(type) sends "AI Notifier" / "AI Notify" to each registration of it.
#pragma once

#include "core/handles.h"
#include "core/status.h"
#include "SPBasic.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace host {

class Host;

class Notifiers {
public:
    explicit Notifiers(Host& host) : host_(host) {}

    // AI Notifier Suite AddNotifier. kBadParameterErr for a null type or result pointer.
    Status add(SPPluginRef plugin, const char* name, const char* type, AINotifierHandle* notifier);
    // Sends to every registration of the type, in the order they were added. Registrations added
    // while notifying are not notified this time. notifyData: type-specific, null for the
    // application notifiers.
    void notify(const char* type, void* notifyData = nullptr);
    // A plug-in that failed to start or shut down loses its registrations.
    void remove_plugin(SPPluginRef plugin);

    size_t count(const std::string& type) const;
    // Diagnostics: [{"plugin", "name", "type"}].
    nlohmann::json to_json() const;

private:
    struct Registration {
        SPPluginRef plugin;
        std::string name; // Mac Roman
        std::string type;
    };
    Host& host_;
    HandleTable<Registration, Kind::Notifier> table_;
    std::vector<HandleId> order_;
};

} // namespace host
