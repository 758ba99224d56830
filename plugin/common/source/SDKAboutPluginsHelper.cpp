// The About submenu shared by the plug-ins of the family: the first plug-in that misses it creates it
// under the host's About group, every plug-in adds its own item to it.
#include "SDKAboutPluginsHelper.h"

#include "TetraxSuites.h"

#include <cstring>

SDKAboutPluginsHelper::SDKAboutPluginsHelper() : fMenuSuite(nullptr) {}

// The suite is normally given back before AddAboutPluginsMenuItem returns; this covers a way out
// that skipped it.
SDKAboutPluginsHelper::~SDKAboutPluginsHelper() {
    if (fMenuSuite != nullptr && sSPBasic != nullptr) sSPBasic->ReleaseSuite(kAIMenuSuiteName, kAIMenuSuiteVersion);
}

ASErr SDKAboutPluginsHelper::AddAboutPluginsMenuItem(SPMessageData* message, const char* groupName,
                                                     const ai::UnicodeString& itemText, const char* pluginItemText,
                                                     AIMenuItemHandle* menuItem) {
    ASErr error = kNoErr;
    if (fMenuSuite == nullptr)
        error = message->basic->AcquireSuite(kAIMenuSuiteName, kAIMenuSuiteVersion,
                                             static_cast<const void**>(static_cast<void*>(&fMenuSuite)));

    try {
        if (error == kNoErr && fMenuSuite != nullptr) {
            bool found = false;
            error = GroupExists(groupName, found);
            if (error == kNoErr && !found) {
                AIAddMenuItemData opener = {kAboutMenuGroup, itemText.handle()};
                AIMenuItemHandle openerItem = nullptr;
                error = fMenuSuite->AddMenuItem(message->self, nullptr, &opener, kMenuItemNoOptions, &openerItem);
                if (error == kNoErr) {
                    AIMenuGroup group = nullptr;
                    error = fMenuSuite->AddMenuGroupAsSubMenu(groupName, kMenuGroupSubMenuOption, openerItem, &group);
                }
            }
        }

        if (error == kNoErr && fMenuSuite != nullptr) {
            AIPlatformAddMenuItemDataUS data;
            data.groupName = groupName;
            data.itemText = ai::UnicodeString(pluginItemText);
            AIAddMenuItemData item = {data.groupName, data.itemText.handle()};
            AIMenuItemHandle added = nullptr;
            error = fMenuSuite->AddMenuItem(message->self, nullptr, &item, kMenuItemNoOptions, &added);
            if (error == kNoErr && menuItem != nullptr) *menuItem = added;
        }
    } catch (const ai::Error& failure) {
        error = static_cast<ASErr>(static_cast<long>(failure));
    }

    if (fMenuSuite != nullptr) {
        message->basic->ReleaseSuite(kAIMenuSuiteName, kAIMenuSuiteVersion);
        fMenuSuite = nullptr;
    }
    return error;
}

// Group names are Mac Roman bytes on both sides: a byte comparison is exact.
ASErr SDKAboutPluginsHelper::GroupExists(const char* groupName, bool& found) {
    found = false;
    AIMenuSuite* menu = fMenuSuite != nullptr ? fMenuSuite : sAIMenu;
    if (menu == nullptr) return kBadParameterErr;

    int32_t count = 0;
    ASErr error = menu->CountMenuGroups(&count);
    for (int32_t i = 0; error == kNoErr && i < count; ++i) {
        AIMenuGroup group = nullptr;
        error = menu->GetNthMenuGroup(i, &group);
        if (error != kNoErr) break;
        const char* name = nullptr;
        error = menu->GetMenuGroupName(group, &name);
        if (error == kNoErr && name != nullptr && std::strcmp(name, groupName) == 0) {
            found = true;
            break;
        }
    }
    return error;
}
