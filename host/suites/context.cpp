// "AI Context Suite": the application-context stack, kept by the loader; pops are checked.
#include "core/host.h"
#include "loader/loader.h"
#include "suites/suites.h"
#include "AIContext.h"

namespace host {
namespace {

ASErr PushAppContext(SPPluginRef plugin, AIAppContextHandle* context) {
    if (context) *context = nullptr;
    HOST_FAULT(kAIAppContextSuiteName, "PushAppContext");
    Host& h = current();
    if (!h.loader) return kWrongPhaseErr;
    return h.loader->push_context(plugin, context);
}

ASErr PopAppContext(AIAppContextHandle context) {
    HOST_FAULT(kAIAppContextSuiteName, "PopAppContext");
    Host& h = current();
    if (!h.loader) return kWrongPhaseErr;
    return h.loader->pop_context(context);
}

const AIAppContextSuite gContext = {PushAppContext, PopAppContext};

} // namespace

void register_context_suite(SuiteRegistry& registry) {
    registry.add(kAIAppContextSuiteName, kAIAppContextSuiteVersion, &gContext);
}

} // namespace host
