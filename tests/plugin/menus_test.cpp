// The plug-in's host menus: the family's shared submenus, created once, and the show/hide command
// whose text follows the panel.
#include "plugin_fixture.h"

#include "AIMenu.h"
#include "AINotifier.h"
#include "notifiers/notifiers.h"
#include "adm/dialog_manager.h"
#include "menus/menus.h"
#include "prefs/prefs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tetrax_test::PluginSession;

// The top-level group of that name in the dump's menus.
nlohmann::json Group(PluginSession& s, const std::string& name) {
    const nlohmann::json dump = s.dump();
    for (const nlohmann::json& g : dump["menus"])
        if (g["group"] == name) return g;
    return nullptr;
}

// The texts of the submenu opened by the item `opener` of a group.
std::vector<std::string> SubmenuTexts(const nlohmann::json& group, const std::string& opener) {
    std::vector<std::string> texts;
    if (group.is_null()) return texts;
    for (const nlohmann::json& item : group["items"])
        if (item["text"] == opener && item.contains("submenu"))
            for (const nlohmann::json& sub : item["submenu"]["items"]) texts.push_back(sub["text"]);
    return texts;
}

int Openers(const nlohmann::json& group, const std::string& opener) {
    int n = 0;
    if (group.is_null()) return 0;
    for (const nlohmann::json& item : group["items"]) n += item["text"] == opener;
    return n;
}

TEST(Menus, TheFirstPlugInOfTheFamilyCreatesBothSubmenus) {
    PluginSession s;
    s.start();
    const nlohmann::json about = Group(s, "About");
    const nlohmann::json palettes = Group(s, "Tool Palettes");
    EXPECT_EQ(Openers(about, "À propos des MRV•Outils…"), 1) << about.dump();
    EXPECT_EQ(SubmenuTexts(about, "À propos des MRV•Outils…"), std::vector<std::string>{"MRV•Tetrax…"});
    EXPECT_EQ(Openers(palettes, "MRV•Outils"), 1) << palettes.dump();
    // Without a workspace the panel starts hidden: the item offers to show it.
    EXPECT_EQ(SubmenuTexts(palettes, "MRV•Outils"), std::vector<std::string>{"Afficher MRV•Tetrax"});
}

TEST(Menus, ALaterPlugInOfTheFamilyOnlyAddsItsItems) {
    PluginSession s;
    // Another plug-in of the family got there first.
    host::MenuBar& bar = s.menus();
    // Group names are Mac Roman bytes: "\xCB" is "À", "\xA5" is "•", "\xC9" is "…".
    AIMenuItemHandle opener = bar.add_host_item(kAboutMenuGroup, "À propos des MRV•Outils…", nullptr);
    ASSERT_EQ(bar.add_submenu_group("\xCB propos des MRV\xA5Outils\xC9", 1, opener, nullptr), kNoErr);
    AIMenuItemHandle outils = bar.add_host_item(kToolPalettesMenuGroup, "MRV•Outils", nullptr);
    ASSERT_EQ(bar.add_submenu_group("MRV\xA5Outils", 1, outils, nullptr), kNoErr);
    ASSERT_NE(bar.add_host_item("MRV\xA5Outils", "Masquer MRV•Autre", nullptr), nullptr);
    s.start();

    const nlohmann::json palettes = Group(s, "Tool Palettes");
    EXPECT_EQ(Openers(palettes, "MRV•Outils"), 1) << palettes.dump();
    EXPECT_EQ(SubmenuTexts(palettes, "MRV•Outils"),
              (std::vector<std::string>{"Masquer MRV•Autre", "Afficher MRV•Tetrax"}));
    const nlohmann::json about = Group(s, "About");
    EXPECT_EQ(Openers(about, "À propos des MRV•Outils…"), 1) << about.dump();
    EXPECT_EQ(SubmenuTexts(about, "À propos des MRV•Outils…"), std::vector<std::string>{"MRV•Tetrax…"});
}

TEST(Menus, TheShowHideCommandTogglesThePanelAndItsText) {
    PluginSession s;
    s.start();
    host::AdmDialog* panel = s.dialog("Tetrax");
    ASSERT_NE(panel, nullptr);
    s.menus().update();
    const bool shownAtStart = panel->visible;
    const char* first = shownAtStart ? "Masquer MRV•Tetrax" : "Afficher MRV•Tetrax";
    const char* second = shownAtStart ? "Afficher MRV•Tetrax" : "Masquer MRV•Tetrax";

    s.run_ok(std::string("command \"") + first + "\"");
    EXPECT_EQ(s.dialog("Tetrax")->visible, !shownAtStart);
    s.menus().update();
    EXPECT_NE(s.menus().find_item(second), nullptr);
    EXPECT_EQ(s.menus().find_item(first), nullptr);

    s.run_ok(std::string("command \"") + second + "\"");
    EXPECT_EQ(s.dialog("Tetrax")->visible, shownAtStart);

    // PanneauVisible follows the last choice and is stored at shut-down.
    s.stop();
    const nlohmann::json prefs = s.dump()["preferences"];
    ASSERT_TRUE(prefs.contains("MRVTetrax/PanneauVisible")) << prefs.dump();
    EXPECT_EQ(prefs["MRVTetrax/PanneauVisible"]["value"], shownAtStart);
}

// The host asks for the item's text before it shows any menu: from the start it reads what choosing it
// does, and choosing what it reads is a known command, whether the panel starts hidden or shown.
TEST(Menus, TheShowHideItemReadsRightFromTheStart) {
    std::vector<bool> starts;
    for (bool workspace : {false, true}) {
        tetrax_test::PluginSessionOptions options;
        options.workspace = workspace;
        PluginSession s(options);
        s.start();
        ASSERT_NE(s.dialog("Tetrax"), nullptr);
        const bool shown = s.dialog("Tetrax")->visible;
        starts.push_back(shown);
        const std::string text = shown ? "Masquer MRV•Tetrax" : "Afficher MRV•Tetrax";
        EXPECT_EQ(SubmenuTexts(Group(s, "Tool Palettes"), "MRV•Outils"), std::vector<std::string>{text})
            << "workspace " << workspace;
        s.run_ok("command \"" + text + "\"");
        EXPECT_EQ(s.dialog("Tetrax")->visible, !shown) << "workspace " << workspace;
    }
    EXPECT_NE(starts[0], starts[1]) << "one start shows the panel, the other hides it";
}

TEST(Menus, WithoutThePanelTheCommandReadsAfficherAndDoesNothing) {
    PluginSession s;
    s.start();
    s.host().notifiers->notify(kAIApplicationShutdownNotifier);
    ASSERT_EQ(s.dialog("Tetrax"), nullptr);
    s.menus().update();
    EXPECT_NE(s.menus().find_item("Afficher MRV•Tetrax"), nullptr);
    s.run_ok("command \"Afficher MRV•Tetrax\"");
    EXPECT_EQ(s.dialog("Tetrax"), nullptr);
}

} // namespace
