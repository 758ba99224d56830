// The menu bar through the AI Menu Suite: host groups, group names compared as Mac Roman bytes,
// shared submenus, update and go messages, the menus' JSON.
#include "core/host.h"
#include "menus/menus.h"
#include "text/unicode_strings.h"
#include "AIMenu.h"
#include "SPCallers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

// "MRV•Outils" and "À propos des MRV•Outils…" in Mac Roman.
const char kOutils[] = "MRV\xA5Outils";
const char kAboutGroup[] = "\xCB propos des MRV\xA5Outils\xC9";

// Each test gets its own host with the models built, and reaches the menus through the suite table
// as a plug-in would. Messages to plug-ins end in a recorder instead of plug-in code.
class MenusTest : public ::testing::Test {
protected:
    MenusTest() {
        host::build_models(host);
        // The message is recorded before the hook runs, so a hook can read the one in progress as
        // sent.back(). The item comes from the message itself, which is only readable as
        // AIMenuMessage because the caller is the menu suite.
        host.send = [this](SPPluginRef p, const char* caller, const char* selector, SPMessageData* m) -> ASErr {
            EXPECT_STREQ(caller, kCallerAIMenu);
            auto* msg = reinterpret_cast<AIMenuMessage*>(m);
            sent.push_back({p, selector, msg->menuItem});
            if (onSend) onSend(msg->menuItem);
            return kNoErr;
        };
        const void* table = nullptr;
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and does not
        // compile in a constructor.
        EXPECT_EQ(host.registry.acquire(kAIMenuSuiteName, kAIMenuSuiteVersion, &table), kNoErr);
        menu = static_cast<const AIMenuSuite*>(table);
    }
    ~MenusTest() override { host.registry.release(kAIMenuSuiteName, kAIMenuSuiteVersion); }

    // Returns the new handle and also keeps it in the fixture's list.
    AIUnicodeStringHandle text(const char* utf8) { return strings.emplace_back(host.strings->make(utf8)); }

    // The plug-in side of a family's shared submenu: look the group up by name, create it if missing.
    bool group_exists(const char* name) {
        // Asks through the suite alone: count, then group by index, then its name. strcmp makes
        // the match one of exact bytes, with no conversion between encodings.
        int32_t count = 0;
        EXPECT_EQ(menu->CountMenuGroups(&count), kNoErr);
        for (int32_t i = 0; i < count; ++i) {
            AIMenuGroup g = nullptr;
            const char* n = nullptr;
            EXPECT_EQ(menu->GetNthMenuGroup(i, &g), kNoErr);
            EXPECT_EQ(menu->GetMenuGroupName(g, &n), kNoErr);
            if (std::strcmp(n, name) == 0) return true;
        }
        return false;
    }
    // The first caller finds no group, so it adds an opener to the palettes group and hangs the
    // new group on it; a later caller, whatever its plug-in, skips that and only adds its item.
    // The opener must exist first, because AddMenuGroupAsSubMenu takes its handle.
    AIMenuItemHandle add_family_item(SPPluginRef plugin, const char* itemText) {
        if (!group_exists(kOutils)) {
            AIAddMenuItemData opener{kToolPalettesMenuGroup, text("MRV•Outils")};
            AIMenuItemHandle item = nullptr;
            EXPECT_EQ(menu->AddMenuItem(plugin, kOutils, &opener, 0, &item), kNoErr);
            AIMenuGroup g = nullptr;
            EXPECT_EQ(menu->AddMenuGroupAsSubMenu(kOutils, kMenuGroupSubMenuOption, item, &g), kNoErr);
        }
        AIAddMenuItemData data{kOutils, text(itemText)};
        AIMenuItemHandle item = nullptr;
        // The update option is what makes MenuBar::update() send a message for this item; the
        // opener above is added with 0 and gets none.
        EXPECT_EQ(menu->AddMenuItem(plugin, itemText, &data, kMenuItemWantsUpdateOption, &item), kNoErr);
        return item;
    }

    struct Sent {
        SPPluginRef plugin;
        // Held as a string, so the comparison made after the call does not depend on the sender's
        // pointer.
        std::string selector;
        AIMenuItemHandle item;
    };
    host::Host host;
    const AIMenuSuite* menu = nullptr;
    std::vector<Sent> sent;
    std::function<void(AIMenuItemHandle)> onSend;
    std::vector<AIUnicodeStringHandle> strings;
    // Made-up values that only tell two plug-ins apart; the tests compare them and never look
    // behind them.
    SPPluginRef first = reinterpret_cast<SPPluginRef>(0x1001);
    SPPluginRef second = reinterpret_cast<SPPluginRef>(0x1002);
};

TEST_F(MenusTest, HostGroupsAreFoundByTheirNames) {
    EXPECT_TRUE(group_exists(kAboutMenuGroup));
    EXPECT_TRUE(group_exists(kToolPalettesMenuGroup));
    EXPECT_FALSE(group_exists(kOutils));
    AIMenuGroup g = nullptr;
    // Indexes run from 0 to count - 1, so the count itself is the first one out of range.
    EXPECT_EQ(menu->GetNthMenuGroup(host.menus->group_count(), &g), kOutOfRangeErr);
    AIAddMenuItemData nowhere{"Nulle part", text("x")};
    // Starts non-null, so the check below proves that a failed call clears the result.
    AIMenuItemHandle item = reinterpret_cast<AIMenuItemHandle>(1);
    EXPECT_EQ(menu->AddMenuItem(first, nullptr, &nowhere, 0, &item), kNotFoundErr);
    EXPECT_EQ(item, nullptr);
}

TEST_F(MenusTest, TheSecondPluginOfAFamilyJoinsTheSharedSubmenu) {
    add_family_item(first, "Masquer MRV•Tetrax");
    // Taken after the first item, when the shared group is already counted; the second plug-in
    // must leave the number as it is.
    size_t groups = static_cast<size_t>(host.menus->group_count());
    add_family_item(second, "Masquer MRV•Jalon");
    EXPECT_EQ(static_cast<size_t>(host.menus->group_count()), groups); // no second group

    // Names are bytes: the UTF-8 spelling of the same text is another name.
    EXPECT_FALSE(group_exists("MRV•Outils"));
    // The bullet is the three bytes E2 80 A2 in UTF-8 but the single byte A5 in the group's Mac
    // Roman name, so the lookup fails.
    AIAddMenuItemData utf8Group{"MRV•Outils", text("x")};
    AIMenuItemHandle item = nullptr;
    EXPECT_EQ(menu->AddMenuItem(first, nullptr, &utf8Group, 0, &item), kNotFoundErr);

    nlohmann::json bar = host.menus->to_json();
    const nlohmann::json* palettes = nullptr;
    // Bound by reference because palettes keeps the address of an element inside bar; a copy would
    // die with the loop.
    for (const auto& g : bar)
        if (g["group"] == "Tool Palettes") palettes = &g;
    ASSERT_NE(palettes, nullptr);
    EXPECT_EQ((*palettes)["menu"], "Fenêtre");
    // One opener only: a second one here would mean that the second plug-in had not found the
    // group.
    ASSERT_EQ((*palettes)["items"].size(), 1u);
    const nlohmann::json& opener = (*palettes)["items"][0];
    EXPECT_EQ(opener["text"], "MRV•Outils");
    EXPECT_EQ(opener["submenu"]["group"], "MRV•Outils");
    ASSERT_EQ(opener["submenu"]["items"].size(), 2u);
    EXPECT_EQ(opener["submenu"]["items"][1]["text"], "Masquer MRV•Jalon");
}

TEST_F(MenusTest, UpdateThenGoFindsTheUpdatedText) {
    AIMenuItemHandle showHide = add_family_item(first, "Masquer MRV•Tetrax");
    AIAddMenuItemData about{kAboutMenuGroup, text("MRV•Tetrax…")};
    AIMenuItemHandle aboutItem = nullptr;
    ASSERT_EQ(menu->AddMenuItem(first, nullptr, &about, 0, &aboutItem), kNoErr);
    AIUnicodeStringHandle shown = text("Afficher MRV•Tetrax");
    // Renames the item while its update message is being handled, as a plug-in does. Go messages
    // pass through the same hook and change nothing.
    onSend = [&](AIMenuItemHandle item) {
        if (sent.back().selector == kSelectorAIUpdateMenuItem) menu->SetItemText(item, shown);
    };

    host.menus->update();
    ASSERT_EQ(sent.size(), 1u); // only the item that asked for updates
    EXPECT_EQ(sent[0].item, showHide);
    // Choosing goes by the current text, so the old one is gone. This try sends nothing: the three
    // messages counted below are one update and two go messages.
    EXPECT_EQ(host.menus->choose("Masquer MRV•Tetrax"), host::MenuBar::Choice::NotFound);
    EXPECT_EQ(host.menus->choose("Afficher MRV•Tetrax"), host::MenuBar::Choice::Done);
    EXPECT_EQ(host.menus->choose("MRV•Tetrax…"), host::MenuBar::Choice::Done);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].selector, kSelectorAIGoMenuItem);
    EXPECT_EQ(sent[1].item, showHide);
    EXPECT_EQ(sent[2].item, aboutItem);
    EXPECT_EQ(sent[2].plugin, first);

    // The opener of a submenu is no command; a disabled item is refused.
    std::string why;
    EXPECT_EQ(host.menus->choose("MRV•Outils", &why), host::MenuBar::Choice::Submenu);
    EXPECT_NE(why.find("sous-menu"), std::string::npos);
    host.menus->set_item_enabled(aboutItem, false);
    EXPECT_EQ(host.menus->choose("MRV•Tetrax…"), host::MenuBar::Choice::Disabled);
    // Neither the opener nor the disabled item sent a message.
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(MenusTest, BadHandlesAreMisuse) {
    host.log.quiet = true;
    AIMenuItemHandle stale = reinterpret_cast<AIMenuItemHandle>(0x07000999);
    AIMenuGroup g = nullptr;
    EXPECT_EQ(menu->AddMenuGroupAsSubMenu("X", 1, stale, &g), kBadHandleErr);
    EXPECT_EQ(menu->SetItemText(stale, text("x")), kBadHandleErr);
    AIAddMenuItemData noText{kAboutMenuGroup, reinterpret_cast<AIUnicodeStringHandle>(0x13000999)};
    AIMenuItemHandle item = nullptr;
    EXPECT_EQ(menu->AddMenuItem(first, nullptr, &noText, 0, &item), kBadHandleErr);
    const char* name = nullptr;
    EXPECT_EQ(menu->GetMenuGroupName(reinterpret_cast<AIMenuGroup>(0x08000999), &name), kBadHandleErr);
    // One misuse for each of the four bad calls above, so each is logged as well as refused.
    EXPECT_EQ(host.log.misuses().size(), 4u);
}

TEST_F(MenusTest, RemovingAPluginKeepsASubmenuOthersStillUse) {
    add_family_item(first, "Masquer MRV•Tetrax");
    add_family_item(second, "Masquer MRV•Jalon");
    // The opener and the group came from this plug-in, yet both the group and the other plug-in's
    // item must outlive it.
    host.menus->remove_plugin(first); // it created the shared group
    EXPECT_TRUE(group_exists(kOutils));
    EXPECT_NE(host.menus->find_item("Masquer MRV•Jalon"), nullptr);
    EXPECT_EQ(host.menus->find_item("Masquer MRV•Tetrax"), nullptr);
    host.menus->remove_plugin(second);
    EXPECT_EQ(host.menus->find_item("Masquer MRV•Jalon"), nullptr);
}

} // namespace
