// The host's menu bar: menus of named groups, the plug-ins' items in them and their submenu groups.
// Group names are Mac Roman bytes (compared as bytes); item texts are kept in UTF-8.
#pragma once

#include "core/handles.h"
#include "core/status.h"
#include "SPBasic.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Host;

class MenuBar {
public:
    struct Item {
        SPPluginRef plugin = nullptr; // null: a host item
        std::string name;             // internal name (may be empty)
        std::string text;             // UTF-8
        HandleId group = 0;
        uint32_t options = 0;
        bool enabled = true;
        bool checked = false;
        HandleId submenu = 0;         // group shown as this item's submenu
        std::function<void()> action; // host items only
        std::string shortcut;         // host items: the keys shown beside the text ("Ctrl+Z")
        std::string tip;              // host items: the tooltip (UTF-8), empty for none
    };
    struct Group {
        std::string name; // Mac Roman
        uint32_t options = 0;
        HandleId parentItem = 0; // submenu groups: the item that opens it
        std::string menu;        // top-level groups: title of the host menu (UTF-8)
        std::vector<HandleId> items;
    };

    // Builds the host's menus "Fichier", "Édition", "Objet", "Affichage", "Fenêtre", "Aide", each with a group of
    // its own name (Mac Roman), and the groups "Tool Palettes" (in "Fenêtre") and "About" (in "Aide").
    explicit MenuBar(Host& host);

    // Host side.
    AIMenuGroup add_host_group(const std::string& menuTitle, const char* macRomanName);
    AIMenuItemHandle add_host_item(const char* groupName, std::string textUtf8, std::function<void()> action);

    // AI Menu Suite operations (texts already converted to UTF-8 by the suite).
    Status add_item(SPPluginRef plugin, const char* name, const char* groupName, std::string textUtf8, uint32_t options,
                    AIMenuItemHandle* item);
    Status add_submenu_group(const char* name, uint32_t options, AIMenuItemHandle item, AIMenuGroup* group);
    int32_t group_count() const { return static_cast<int32_t>(groupOrder_.size()); }
    ASErr nth_group(int32_t index, AIMenuGroup* group) const;
    Status group_name(AIMenuGroup group, const char** name) const;
    Status set_item_text(AIMenuItemHandle item, std::string textUtf8);
    // Host-side state of an item (enabled, checked) for tests and host items.
    ASErr set_item_enabled(AIMenuItemHandle item, bool enabled);
    ASErr set_item_checked(AIMenuItemHandle item, bool checked);
    ASErr set_item_shortcut(AIMenuItemHandle item, std::string shortcut);
    ASErr set_item_tip(AIMenuItemHandle item, std::string tipUtf8);

    // As opening the menus: the host's own items brought up to date (hostUpdate), then "AI Menu" /
    // "AI Update" to every item added with the update option.
    void update();
    std::function<void()> hostUpdate;
    // Chooses the item with that text (UTF-8): "AI Go" for a plug-in item, the action for a host
    // item. Leaves found as the outcome; error gets a French text for the last three.
    enum class Choice { Done, NotFound, Disabled, Submenu };
    Choice choose(std::string_view textUtf8, std::string* error = nullptr);

    const Item* item(AIMenuItemHandle item) const;
    const Group* group(AIMenuGroup group) const;
    AIMenuGroup find_group(std::string_view macRomanName) const;
    // First item with that text, a leaf before a submenu opener; null when none.
    AIMenuItemHandle find_item(std::string_view textUtf8) const;

    // A plug-in that failed to start or shut down loses its items (a shared submenu that still
    // holds other plug-ins' items stays).
    void remove_plugin(SPPluginRef plugin);

    // "menus" of the dump: every top-level group in menu-bar order with its items and submenus.
    nlohmann::json to_json() const;
    // Bumped by every change of what to_json() shows.
    uint64_t revision() const { return revision_; }

private:
    nlohmann::json group_json(HandleId group) const;
    HandleId find_group_id(std::string_view macRomanName) const;
    void remove_item(HandleId id);

    Host& host_;
    HandleTable<Item, Kind::MenuItem> items_;
    HandleTable<Group, Kind::MenuGroup> groups_;
    std::vector<HandleId> groupOrder_;    // creation order, for CountMenuGroups / GetNthMenuGroup
    std::vector<std::string> menuTitles_; // menu-bar order
    uint64_t revision_ = 0;
};

} // namespace host
