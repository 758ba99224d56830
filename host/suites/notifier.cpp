// "AI Notifier Suite": registrations over the Notifiers model.
#include "core/host.h"
#include "notifiers/notifiers.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "AINotifier.h"

namespace host {
namespace {

// Passes a plug-in's notifier registration to the host's Notifiers model and returns the model's
// status. The caller's handle is cleared first, so it reads null when there is no model and
// kWrongPhaseErr comes back. gNotifier is the table that gets registered.
ASErr AddNotifier(SPPluginRef plugin, const char* name, const char* type, AINotifierHandle* notifier) {
    if (notifier) *notifier = nullptr;
    return call(kAINotifierSuiteName, "AddNotifier", [&](Call& c) -> Status {
        if (!c.host().notifiers) return kWrongPhaseErr;
        return c.host().notifiers->add(plugin, name, type, notifier);
    });
}

const AINotifierSuite gNotifier = {AddNotifier};

} // namespace

void register_notifier_suite(SuiteRegistry& registry) {
    registry.add(kAINotifierSuiteName, kAINotifierSuiteVersion, &gNotifier);
}

} // namespace host
