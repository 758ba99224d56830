// The host's menu bar and the "AI Menu" messages.
#include "menus/menus.h"

#include "core/host.h"
#include "text/macroman.h"
#include "AIMenu.h"
#include "SPCallers.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace host {

// The order of this list is the order of the menus in to_json, since a title is recorded at its
// first use. Group names are converted to MacRoman, the encoding plug-ins search in, while titles
// stay in UTF-8. The last two groups join menus that already exist.
MenuBar::MenuBar(Host& host) : host_(host) {
    // The host's own places, found by plug-ins by name: a group named after each menu, and the two
    // groups the plug-ins' interface names.
    for (const char* menu : {"Fichier", "Édition", "Objet", "Affichage", "Fenêtre", "Aide"})
        add_host_group(menu, utf8_to_macroman(menu).c_str());
    add_host_group("Fenêtre", kToolPalettesMenuGroup);
    add_host_group("Aide", kAboutMenuGroup);
}

// Names are not checked for duplicates here: find_group_id would return the first group created
// under a repeated name. The title is added only once, however many groups share it.
AIMenuGroup MenuBar::add_host_group(const std::string& menuTitle, const char* macRomanName) {
    ++revision_;
    if (std::find(menuTitles_.begin(), menuTitles_.end(), menuTitle) == menuTitles_.end())
        menuTitles_.push_back(menuTitle);
    auto [id, g] = groups_.emplace();
    g->name = macRomanName;
    g->menu = menuTitle;
    groupOrder_.push_back(id);
    return to_handle<AIMenuGroup>(id);
}

// The item gets no plug-in, which is how choose knows to run its action instead of sending a
// message. An unknown group gives a null handle and creates nothing.
AIMenuItemHandle MenuBar::add_host_item(const char* groupName, std::string textUtf8, std::function<void()> action) {
    ++revision_;
    HandleId gid = find_group_id(groupName);
    Group* g = groups_.find(gid);
    if (!g) return nullptr;
    auto [id, it] = items_.emplace();
    it->text = std::move(textUtf8);
    it->group = gid;
    it->action = std::move(action);
    g->items.push_back(id);
    return to_handle<AIMenuItemHandle>(id);
}

// Compares the MacRoman bytes exactly, in creation order. 0 stands for no group: callers pass it
// on to groups_.find and count on a null result.
HandleId MenuBar::find_group_id(std::string_view macRomanName) const {
    for (HandleId id : groupOrder_)
        if (const Group* g = groups_.find(id); g && g->name == macRomanName) return id;
    return 0;
}

AIMenuGroup MenuBar::find_group(std::string_view macRomanName) const {
    return to_handle<AIMenuGroup>(find_group_id(macRomanName));
}

// *item is cleared first, so a call that fails leaves a null handle. revision_ rises even then: a
// new value means that something may have changed, not that it did.
Status MenuBar::add_item(SPPluginRef plugin, const char* name, const char* groupName, std::string textUtf8,
                         uint32_t options, AIMenuItemHandle* item) {
    ++revision_;
    if (item) *item = nullptr;
    if (!groupName) return Status{kBadParameterErr, "nom de groupe nul"};
    HandleId gid = find_group_id(groupName);
    Group* g = groups_.find(gid);
    if (!g) return kNotFoundErr; // an unknown group is an answer, not a misuse: plug-ins probe for them
    auto [id, it] = items_.emplace();
    it->plugin = plugin;
    it->name = name ? name : "";
    it->text = std::move(textUtf8);
    it->group = gid;
    it->options = options;
    g->items.push_back(id);
    if (item) *item = to_handle<AIMenuItemHandle>(id);
    return kNoErr;
}

// Links both ways: the item holds the group's id in submenu, the group holds the item's in
// parentItem, which keeps it out of the top level in to_json. A name already in use is refused
// because groups are found by name, and an item opens one submenu at most.
Status MenuBar::add_submenu_group(const char* name, uint32_t options, AIMenuItemHandle itemHandle, AIMenuGroup* group) {
    ++revision_;
    if (group) *group = nullptr;
    Item* it = items_.find(itemHandle);
    if (!it) return Status{kBadHandleErr, "article de menu périmé ou étranger"};
    if (!name) return Status{kBadParameterErr, "nom de groupe nul"};
    if (find_group_id(name)) return Status{kBadParameterErr, "un groupe de ce nom existe déjà"};
    if (it->submenu) return Status{kBadParameterErr, "l'article a déjà un sous-menu"};
    auto [gid, g] = groups_.emplace();
    g->name = name;
    g->options = options;
    g->parentItem = from_handle(itemHandle);
    groupOrder_.push_back(gid);
    it->submenu = gid;
    if (group) *group = to_handle<AIMenuGroup>(gid);
    return kNoErr;
}

// The index follows creation order, and removing a group shifts those after it, so an index is not
// a lasting reference as a handle is.
ASErr MenuBar::nth_group(int32_t index, AIMenuGroup* group) const {
    if (!group) return kBadParameterErr;
    *group = nullptr;
    if (index < 0 || index >= group_count()) return kOutOfRangeErr;
    *group = to_handle<AIMenuGroup>(groupOrder_[static_cast<size_t>(index)]);
    return kNoErr;
}

// The name is lent, in MacRoman: the pointer leads into the group's own string and must not be
// used once the group is removed.
Status MenuBar::group_name(AIMenuGroup group, const char** name) const {
    if (!name) return kBadParameterErr;
    *name = nullptr;
    const Group* g = groups_.find(from_handle(group));
    if (!g) return Status{kBadHandleErr, "groupe de menu périmé ou étranger"};
    *name = g->name.c_str();
    return kNoErr;
}

// revision_ moves only when the text differs, so a plug-in that sets the same text at each update
// does not make the menus look changed. The comparison must come before the move, which empties
// textUtf8.
Status MenuBar::set_item_text(AIMenuItemHandle itemHandle, std::string textUtf8) {
    Item* it = items_.find(itemHandle);
    if (!it) return Status{kBadHandleErr, "article de menu périmé ou étranger"};
    if (it->text != textUtf8) ++revision_;
    it->text = std::move(textUtf8);
    return kNoErr;
}

// An unchanged state leaves revision_ alone here too. choose refuses a disabled item.
ASErr MenuBar::set_item_enabled(AIMenuItemHandle itemHandle, bool enabled) {
    Item* it = items_.find(itemHandle);
    if (!it) return kBadHandleErr;
    if (it->enabled != enabled) ++revision_;
    it->enabled = enabled;
    return kNoErr;
}

ASErr MenuBar::set_item_shortcut(AIMenuItemHandle itemHandle, std::string shortcut) {
    Item* it = items_.find(itemHandle);
    if (!it) return kBadHandleErr;
    if (it->shortcut != shortcut) ++revision_;
    it->shortcut = std::move(shortcut);
    return kNoErr;
}

ASErr MenuBar::set_item_tip(AIMenuItemHandle itemHandle, std::string tipUtf8) {
    Item* it = items_.find(itemHandle);
    if (!it) return kBadHandleErr;
    if (it->tip != tipUtf8) ++revision_;
    it->tip = std::move(tipUtf8);
    return kNoErr;
}

ASErr MenuBar::set_item_checked(AIMenuItemHandle itemHandle, bool checked) {
    Item* it = items_.find(itemHandle);
    if (!it) return kBadHandleErr;
    if (it->checked != checked) ++revision_;
    it->checked = checked;
    return kNoErr;
}

// The host's own refresh runs first, and even when there is no way to message plug-ins. The items
// to notify are gathered before any message goes out, because a handler may add or remove items
// and so alter the lists being walked.
void MenuBar::update() {
    if (hostUpdate) hostUpdate();
    if (!host_.send) return;
    std::vector<HandleId> wanting;
    for (HandleId gid : groupOrder_)
        if (const Group* g = groups_.find(gid))
            for (HandleId iid : g->items)
                if (const Item* it = items_.find(iid); it && it->plugin && (it->options & kMenuItemWantsUpdateOption))
                    wanting.push_back(iid);
    // Each item is looked up again, since an earlier handler may have removed it. Items added
    // during this pass wait for the next update.
    for (HandleId iid : wanting) {
        const Item* it = items_.find(iid);
        if (!it) continue;
        AIMenuMessage msg{};
        msg.menuItem = to_handle<AIMenuItemHandle>(iid);
        host_.send(it->plugin, kCallerAIMenu, kSelectorAIUpdateMenuItem, &msg.d);
    }
}

// A command wins over an item that opens a submenu: if « Aligner » opens a submenu in the first
// group and is a command in a later one, the command is returned. The first opener is kept as a
// fallback, which lets choose answer Submenu instead of NotFound.
AIMenuItemHandle MenuBar::find_item(std::string_view textUtf8) const {
    HandleId opener = 0;
    for (HandleId gid : groupOrder_) {
        const Group* g = groups_.find(gid);
        if (!g) continue;
        for (HandleId iid : g->items) {
            const Item* it = items_.find(iid);
            if (!it || it->text != textUtf8) continue;
            if (!it->submenu) return to_handle<AIMenuItemHandle>(iid);
            if (!opener) opener = iid;
        }
    }
    return to_handle<AIMenuItemHandle>(opener);
}

// Among commands with the same text, the first in group order is taken, even if it is disabled and
// a later one is not. error may be null, and is written only when the choice is refused.
MenuBar::Choice MenuBar::choose(std::string_view textUtf8, std::string* error) {
    AIMenuItemHandle handle = find_item(textUtf8);
    const Item* it = items_.find(handle);
    if (!it) {
        if (error) *error = "commande de menu inconnue : « " + std::string(textUtf8) + " »";
        return Choice::NotFound;
    }
    if (it->submenu) {
        if (error) *error = "« " + std::string(textUtf8) + " » ouvre un sous-menu, ce n'est pas une commande";
        return Choice::Submenu;
    }
    if (!it->enabled) {
        if (error) *error = "la commande « " + std::string(textUtf8) + " » est désactivée";
        return Choice::Disabled;
    }
    if (!it->plugin) {
        auto action = it->action; // the action may change the menus
        if (action) action();
        return Choice::Done;
    }
    // The plug-in's answer is not looked at: Done says that the choice was accepted, not that the
    // command succeeded.
    if (host_.send) {
        AIMenuMessage msg{};
        msg.menuItem = handle;
        host_.send(it->plugin, kCallerAIMenu, kSelectorAIGoMenuItem, &msg.d);
    }
    return Choice::Done;
}

const MenuBar::Item* MenuBar::item(AIMenuItemHandle handle) const { return items_.find(from_handle(handle)); }
const MenuBar::Group* MenuBar::group(AIMenuGroup handle) const { return groups_.find(from_handle(handle)); }

// Takes the id out of its group's list before erasing the item. A submenu opened by the item is
// not touched: remove_plugin deals with it first.
void MenuBar::remove_item(HandleId id) {
    ++revision_;
    Item* it = items_.find(id);
    if (!it) return;
    if (Group* g = groups_.find(it->group)) std::erase(g->items, id);
    items_.erase(id);
}

// Works from a list of ids, because erasing items while walking items_ would upset the loop.
void MenuBar::remove_plugin(SPPluginRef plugin) {
    ++revision_;
    std::vector<HandleId> mine;
    for (auto& [id, it] : items_)
        if (it.plugin == plugin) mine.push_back(id);
    for (HandleId id : mine) {
        Item* it = items_.find(id);
        // Already gone as a child of a submenu removed earlier in this loop.
        if (!it) continue;
        // An item without a submenu holds no group id, finds nothing here and goes straight to its
        // own removal.
        if (Group* sub = groups_.find(it->submenu)) {
            bool othersInside = std::any_of(sub->items.begin(), sub->items.end(), [&](HandleId c) {
                const Item* child = items_.find(c);
                return child && child->plugin != plugin;
            });
            // If P's submenu holds one item of P and one of Q, the opener stays without an owner,
            // P's item goes when its turn comes, and Q's stays reachable.
            if (othersInside) {
                it->plugin = nullptr; // the shared submenu stays, opened by a host-owned item now
                continue;
            }
            // Walks a copy, since remove_item erases from sub->items itself. The opener goes last
            // because its submenu id is still needed to drop the group.
            for (HandleId c : std::vector<HandleId>(sub->items)) remove_item(c);
            std::erase(groupOrder_, it->submenu);
            groups_.erase(it->submenu);
        }
        remove_item(id);
    }
}

// Recurses into submenus, and must end: a submenu's group is created after the item that opens it,
// and an item never changes group, so no group can contain itself. Group names are converted from
// MacRoman, while item texts are already UTF-8. Shortcut, tip, plugin and submenu appear only when
// set.
nlohmann::json MenuBar::group_json(HandleId gid) const {
    const Group* g = groups_.find(gid);
    nlohmann::json items = nlohmann::json::array();
    if (g) {
        for (HandleId iid : g->items) {
            const Item* it = items_.find(iid);
            if (!it) continue;
            nlohmann::json j = {{"text", it->text}, {"enabled", it->enabled}, {"checked", it->checked}};
            if (!it->shortcut.empty()) j["shortcut"] = it->shortcut;
            if (!it->tip.empty()) j["tip"] = it->tip;
            if (it->plugin) j["plugin"] = host_.plugin_name(it->plugin);
            if (it->submenu) j["submenu"] = group_json(it->submenu);
            items.push_back(std::move(j));
        }
    }
    return {{"group", g ? macroman_to_utf8(g->name) : std::string()}, {"items", std::move(items)}};
}

nlohmann::json MenuBar::to_json() const {
    nlohmann::json out = nlohmann::json::array();
    for (const std::string& menu : menuTitles_) {
        // Walking all the groups for each title puts those of one menu together: both groups of «
        // Fenêtre » come out side by side, although the second was created after « Aide ». Submenu
        // groups are skipped here because group_json nests them under their item.
        for (HandleId gid : groupOrder_) {
            const Group* g = groups_.find(gid);
            if (!g || g->parentItem || g->menu != menu) continue;
            nlohmann::json j = group_json(gid);
            j["menu"] = menu;
            out.push_back(std::move(j));
        }
    }
    return out;
}

} // namespace host
