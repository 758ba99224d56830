// "AI Menu Suite": items and groups of the host's menus, over the MenuBar model.
#include "core/host.h"
#include "menus/menus.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"
#include "AIMenu.h"

namespace host {
namespace {

// Lets plug-ins add menu items and groups, walk the groups and change item text, all held by the
// current host's MenuBar. Text arrives as a Unicode string handle, which text_of() turns into a
// UTF-8 copy before the model sees it. Results go back as a Status, so a refusal can carry its own
// reason into the log.
constexpr const char* kSuite = kAIMenuSuiteName;
MenuBar& menus() { return *current().menus; }

// The UTF-8 text of a host string; false (with a misuse line) for a bad handle.
bool text_of(Call& c, AIUnicodeStringHandle handle, std::string* utf8) {
    UnicodeStrings* strings = c.host().strings.get();
    // A host without a string table is handled like a bad handle, as both reach check() as null.
    const std::string* s = c.check(strings ? strings->find(handle) : nullptr, "stale, null or foreign Unicode string");
    if (s) *utf8 = *s;
    return s != nullptr;
}

ASErr AddMenuItem(SPPluginRef plugin, const char* name, const AIAddMenuItemData* data, uint32_t options,
                  AIMenuItemHandle* menuItem) {
    // Cleared outside call(), so the plug-in sees null even when an armed fault skips the body.
    if (menuItem) *menuItem = nullptr;
    return call(kSuite, "AddMenuItem", [&](Call& c) -> Status {
        // Must precede the reads of itemText and groupName below.
        if (!data) return {kBadParameterErr, "description d'article nulle"};
        std::string text;
        // text_of() has already logged; report() sees the code again, but the Call writes one line
        // at most.
        if (!text_of(c, data->itemText, &text)) return kBadHandleErr;
        return menus().add_item(plugin, name, data->groupName, std::move(text), options, menuItem);
    });
}

ASErr AddMenuGroupAsSubMenu(const char* name, uint32_t options, AIMenuItemHandle menuItem, AIMenuGroup* group) {
    // Cleared early for the same reason as the item in AddMenuItem.
    if (group) *group = nullptr;
    return call(kSuite, "AddMenuGroupAsSubMenu",
                [&](Call&) { return menus().add_submenu_group(name, options, menuItem, group); });
}

ASErr CountMenuGroups(int32_t* count) {
    return call(kSuite, "CountMenuGroups", [&](Call&) -> Status {
        // Tested here because group_count() takes no pointer and the result is stored by this
        // function.
        if (!count) return {kBadParameterErr, "pointeur de résultat nul"};
        *count = menus().group_count();
        return kNoErr;
    });
}

ASErr GetNthMenuGroup(int32_t index, AIMenuGroup* group) {
    return call(kSuite, "GetNthMenuGroup", [&](Call&) { return menus().nth_group(index, group); });
}

ASErr GetMenuGroupName(AIMenuGroup group, const char** name) {
    return call(kSuite, "GetMenuGroupName", [&](Call&) { return menus().group_name(group, name); });
}

ASErr SetItemText(AIMenuItemHandle menuItem, AIUnicodeStringHandle text) {
    return call(kSuite, "SetItemText", [&](Call& c) -> Status {
        std::string utf8;
        // A bad string handle stops the call before the item is touched, so its old text stays.
        if (!text_of(c, text, &utf8)) return kBadHandleErr;
        return menus().set_item_text(menuItem, std::move(utf8));
    });
}

const AIMenuSuite gMenu = {AddMenuItem,     AddMenuGroupAsSubMenu, CountMenuGroups,
                           GetNthMenuGroup, GetMenuGroupName,      SetItemText};

} // namespace

void register_menu_suite(SuiteRegistry& registry) { registry.add(kAIMenuSuiteName, kAIMenuSuiteVersion, &gMenu); }

} // namespace host
