// Notifier registrations and the "AI Notifier" messages.
#include "notifiers/notifiers.h"

#include "core/host.h"
#include "AINotifier.h"
#include "SPCallers.h"
#include "text/macroman.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace host {

// Records which plug-in wants to hear of which event type, and sends the messages. A registration
// lives in table_ while its id stands in order_, which gives the sequence of sending and of the
// dump. add fills both and remove_plugin empties both; notify, count and to_json walk order_ and
// look the ids up in table_.
Status Notifiers::add(SPPluginRef plugin, const char* name, const char* type, AINotifierHandle* notifier) {
    if (!notifier || !type) return Status{kBadParameterErr, "type ou pointeur de résultat nul"};
    *notifier = nullptr;
    // A null name is stored as an empty string; a null type was refused above.
    auto [id, r] = table_.emplace(Registration{plugin, name ? name : "", type});
    (void)r;
    order_.push_back(id);
    *notifier = to_handle<AINotifierHandle>(id);
    return kNoErr;
}

void Notifiers::notify(const char* type, void* notifyData) {
    if (!host_.send || !type) return;
    // A snapshot of the ids: handlers may add or remove registrations.
    std::vector<HandleId> ids;
    for (HandleId id : order_) {
        const Registration* r = table_.find(id);
        if (r && r->type == type) ids.push_back(id);
    }
    for (HandleId id : ids) {
        // Looked up again because an earlier handler in this loop may have removed the
        // registration; its id then finds nothing and is passed over.
        const Registration* r = table_.find(id);
        if (!r) continue;
        AINotifierMessage msg{};
        msg.notifier = to_handle<AINotifierHandle>(id);
        msg.type = r->type.c_str();
        msg.notifyData = notifyData;
        host_.send(r->plugin, kCallerAINotifier, kSelectorAINotify, &msg.d);
    }
}

void Notifiers::remove_plugin(SPPluginRef plugin) {
    // The predicate erases the table row as it drops the id, so both containers shrink together.
    std::erase_if(order_, [&](HandleId id) {
        const Registration* r = table_.find(id);
        if (!r || r->plugin != plugin) return false;
        table_.erase(id);
        return true;
    });
}

size_t Notifiers::count(const std::string& type) const {
    size_t n = 0;
    for (HandleId id : order_)
        if (const Registration* r = table_.find(id); r && r->type == type) ++n;
    return n;
}

nlohmann::json Notifiers::to_json() const {
    nlohmann::json out = nlohmann::json::array();
    for (HandleId id : order_) {
        const Registration* r = table_.find(id);
        if (!r) continue;
        out.push_back(
            {{"plugin", host_.plugin_name(r->plugin)}, {"name", macroman_to_utf8(r->name)}, {"type", r->type}});
    }
    return out;
}

} // namespace host
