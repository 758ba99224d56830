// The application-context guard: pushed for the plug-in while a notifier message is handled.
#include "AppContext.h"

#include "TetraxSuites.h"

AppContext::AppContext(SPPluginRef pluginRef) : fAppContext(nullptr) {
    if (sAIAppContext != nullptr) sAIAppContext->PushAppContext(pluginRef, &fAppContext);
}

AppContext::~AppContext() {
    if (sAIAppContext != nullptr) sAIAppContext->PopAppContext(fAppContext);
}
