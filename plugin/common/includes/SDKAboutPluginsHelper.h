// Shared About submenu of the plug-in family: created by the first plug-in that misses it.
#pragma once

#include "AIMenu.h"
#include "IAIUnicodeString.h"

class SDKAboutPluginsHelper {
public:
    SDKAboutPluginsHelper();
    virtual ~SDKAboutPluginsHelper();

    ASErr AddAboutPluginsMenuItem(SPMessageData* message, const char* groupName, const ai::UnicodeString& itemText,
                                  const char* pluginItemText, AIMenuItemHandle* menuItem);
    ASErr GroupExists(const char* groupName, bool& found);

private:
    AIMenuSuite* fMenuSuite;
};

// The host's description of a menu item to add, with its text as an owned Unicode string.
struct AIPlatformAddMenuItemDataUS {
    const char* groupName = nullptr;
    ai::UnicodeString itemText;
};
