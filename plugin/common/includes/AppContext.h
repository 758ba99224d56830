// Guard that holds the host's application context for the plug-in while it is alive.
#pragma once

#include "ASTypes.h"

class AppContext {
public:
    explicit AppContext(SPPluginRef pluginRef);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

private:
    AIAppContextHandle fAppContext;
};
