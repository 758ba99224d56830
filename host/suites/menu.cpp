// "AI Menu Suite": items and groups of the host's menus, over the MenuBar model.
#include "core/host.h"
#include "menus/menus.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"
#include "AIMenu.h"

namespace host {
namespace {

constexpr const char* kSuite = kAIMenuSuiteName;

// The UTF-8 text of a host string; false (with a misuse line) for a bad handle.
bool text_of(const char* op, AIUnicodeStringHandle handle, std::string* utf8) {
    Host& h = current();
    const std::string* s = h.strings ? h.strings->find(handle) : nullptr;
    if (!s) {
        h.log.misuse(kSuite, op, "stale, null or foreign Unicode string");
        return false;
    }
    *utf8 = *s;
    return true;
}

ASErr AddMenuItem(SPPluginRef plugin, const char* name, const AIAddMenuItemData* data, uint32_t options,
                  AIMenuItemHandle* menuItem) {
    if (menuItem) *menuItem = nullptr;
    HOST_FAULT(kSuite, "AddMenuItem");
    Host& h = current();
    if (!data) {
        h.log.misuse(kSuite, "AddMenuItem", "null item description");
        return kBadParameterErr;
    }
    std::string text;
    if (!text_of("AddMenuItem", data->itemText, &text)) return kBadHandleErr;
    return h.menus->add_item(plugin, name, data->groupName, std::move(text), options, menuItem);
}

ASErr AddMenuGroupAsSubMenu(const char* name, uint32_t options, AIMenuItemHandle menuItem, AIMenuGroup* group) {
    if (group) *group = nullptr;
    HOST_FAULT(kSuite, "AddMenuGroupAsSubMenu");
    return current().menus->add_submenu_group(name, options, menuItem, group);
}

ASErr CountMenuGroups(int32_t* count) {
    HOST_FAULT(kSuite, "CountMenuGroups");
    if (!count) {
        current().log.misuse(kSuite, "CountMenuGroups", "null result pointer");
        return kBadParameterErr;
    }
    *count = current().menus->group_count();
    return kNoErr;
}

ASErr GetNthMenuGroup(int32_t index, AIMenuGroup* group) {
    HOST_FAULT(kSuite, "GetNthMenuGroup");
    return current().menus->nth_group(index, group);
}

ASErr GetMenuGroupName(AIMenuGroup group, const char** name) {
    HOST_FAULT(kSuite, "GetMenuGroupName");
    return current().menus->group_name(group, name);
}

ASErr SetItemText(AIMenuItemHandle menuItem, AIUnicodeStringHandle text) {
    HOST_FAULT(kSuite, "SetItemText");
    std::string utf8;
    if (!text_of("SetItemText", text, &utf8)) return kBadHandleErr;
    return current().menus->set_item_text(menuItem, std::move(utf8));
}

const AIMenuSuite gMenu = {AddMenuItem, AddMenuGroupAsSubMenu, CountMenuGroups, GetNthMenuGroup, GetMenuGroupName,
                           SetItemText};

} // namespace

void register_menu_suite(SuiteRegistry& registry) { registry.add(kAIMenuSuiteName, kAIMenuSuiteVersion, &gMenu); }

} // namespace host
