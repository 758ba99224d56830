// "AI Context Suite": the application-context stack, kept by the loader; pops are checked.
#include "core/host.h"
#include "loader/loader.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "AIContext.h"

namespace host {
namespace {

// Passes a plug-in's context pushes and pops to the loader, which holds the stack; no state is
// kept here. Both functions answer kWrongPhaseErr while the host has no loader. gContext exposes
// the pair, and register_context_suite enters it in the registry.
ASErr PushAppContext(SPPluginRef plugin, AIAppContextHandle* context) {
    // Cleared before call runs, so the path without a loader leaves null and not an old handle.
    if (context) *context = nullptr;
    return call(kAIAppContextSuiteName, "PushAppContext", [&](Call& c) -> Status {
        if (!c.host().loader) return kWrongPhaseErr;
        return c.host().loader->push_context(plugin, context);
    });
}

ASErr PopAppContext(AIAppContextHandle context) {
    return call(kAIAppContextSuiteName, "PopAppContext", [&](Call& c) -> Status {
        if (!c.host().loader) return kWrongPhaseErr;
        return c.host().loader->pop_context(context);
    });
}

const AIAppContextSuite gContext = {PushAppContext, PopAppContext};

} // namespace

void register_context_suite(SuiteRegistry& registry) {
    registry.add(kAIAppContextSuiteName, kAIAppContextSuiteVersion, &gContext);
}

} // namespace host
