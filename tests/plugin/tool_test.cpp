// The tool's place in the tool palette (its own group, a sibling tool's group, the eyedropper's
// fly-out) and what selecting, deselecting and double-clicking it do.
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "prefs/prefs.h"
#include "tools/tools.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace tetrax_test;

// The pointer leads into the dump given, so the caller must keep that dump in a variable while
// using it. A tool without a title is passed over, and null means that no title matched.
const json* Tool(const json& dump, const std::string& title) {
    for (const json& t : dump["tools"]["list"])
        if (t.value("title", "") == title) return &t;
    return nullptr;
}

struct Placement {
    const char* what;
    bool grouped;                      // the "OutilsGroupe" setting
    std::vector<const char*> siblings; // host tools installed before start, each in a group of its own
    const char* sameGroupAs;           // null: a group of its own
    // Read only when sameGroupAs is set. Sharing a group does not imply sharing a fly-out: beside
    // a sibling the group is the same and the toolset differs.
    bool sameToolset;                  // in that tool's fly-out
};

class ToolPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(ToolPlacement, TheToolJoinsTheRightGroup) {
    const Placement& c = GetParam();
    PluginSession s;
    s.prefs().put_bool("MRVTetrax", "OutilsGroupe", c.grouped);
    // The setting and the siblings must be in place before start, when the plug-in installs its
    // tool and picks its group. Each sibling's name serves as its title too.
    for (const char* name : c.siblings) s.tools().add_host_tool(name, name);
    s.start();

    json d = s.dump();
    const json* tool = Tool(d, "Outil Tetrax");
    ASSERT_NE(tool, nullptr) << d["tools"].dump();
    EXPECT_EQ((*tool)["tooltip"], "Outil Tetrax 2.3");
    EXPECT_EQ((*tool)["icon"], 1012);
    EXPECT_EQ((*tool)["secondIcon"], 1013);
    EXPECT_EQ((*tool)["options"], 1) << "the tool asks for cursor tracking";

    // With no tool to join, the group must be shared with no other tool in the list, and the
    // comparisons further down have nothing to work on.
    if (!c.sameGroupAs) {
        for (const json& other : d["tools"]["list"]) {
            if (other["title"] != "Outil Tetrax") {
                EXPECT_NE(other["group"], (*tool)["group"]) << other["title"];
            }
        }
        return;
    }
    // A row may give either the title or the internal name of the tool to join, so both are
    // compared.
    const json* host = nullptr;
    for (const json& t : d["tools"]["list"])
        if (t.value("title", "") == c.sameGroupAs || t.value("name", "") == c.sameGroupAs) host = &t;
    ASSERT_NE(host, nullptr) << c.sameGroupAs;
    EXPECT_EQ((*tool)["group"], (*host)["group"]);
    if (c.sameToolset) {
        EXPECT_EQ((*tool)["toolset"], (*host)["toolset"]);
    } else {
        EXPECT_NE((*tool)["toolset"], (*host)["toolset"]);
    }
}

// In the Compas and Jalon rows the expected tool is installed last, which shows that the fixed
// order decides and not the order of installation. The last row has Cartouche present as well, yet
// the OutilsGroupe setting wins and sends the tool to the eyedropper.
INSTANTIATE_TEST_SUITE_P(
    Palette, ToolPlacement,
    ::testing::Values(
        Placement{"alone", false, {}, nullptr, false},
        Placement{"beside Cartouche", false, {"Outil Cartouche"}, "Outil Cartouche", false},
        // the siblings are asked in the order Jalon, Compas, Cartouche
        Placement{"beside Compas first", false, {"Outil Cartouche", "Outil Compas"}, "Outil Compas", false},
        Placement{"beside Jalon first", false, {"Outil Compas", "Outil Jalon"}, "Outil Jalon", false},
        Placement{"in the eyedropper's fly-out", true, {"Outil Cartouche"}, "Host Eyedropper Tool", true}));

// The panel menu's entries, by ID.
const json& MenuEntry(const json& dump, int id) {
    // A missing panel or entry gives null, on which value() throws instead of using its default,
    // so the test fails there. IDs start at 1 while the menu command counts from 0: "menu Tetrax
    // 0" ticks the entry with ID 1.
    static const json none;
    const json* panel = Dialog(dump, "Tetrax");
    if (!panel) return none;
    for (const json& e : (*panel)["menu"]["entries"])
        if (e.value("id", 0) == id) return e;
    return none;
}

TEST(ToolSelection, SelectingEnablesTheMenuAndDeselectingDisablesIt) {
    PluginSession s;
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    json d = s.dump();
    for (int id = 1; id <= 10; ++id) {
        // The defaults given to value() are the opposite of what is expected, here and below, so
        // an entry without the field fails the check.
        EXPECT_TRUE(MenuEntry(d, id).value("enabled", false)) << "entry " << id;
        if (id <= 4 || id == 6) {
            EXPECT_FALSE(MenuEntry(d, id).value("checked", true)) << "entry " << id;
        }
    }
    s.run_ok("tool \"Outil Sélection\"");
    d = s.dump();
    for (int id = 1; id <= 10; ++id) EXPECT_FALSE(MenuEntry(d, id).value("enabled", true)) << "entry " << id;
}

TEST(ToolSelection, SelectingAgainForgetsTheShapeAndTheConstructionUnderWay) {
    PluginSession s;
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    ShowPanel(s);
    s.run_ok("menu Tetrax 0"); // square: two clicks would do
    s.run_ok("click 0 0");
    // Leaving the tool and coming back must drop two things: the ticked square and the corner
    // already laid at 0 0.
    s.run_all({"tool \"Outil Sélection\"", "tool \"Outil Tetrax\""});
    EXPECT_FALSE(MenuEntry(s.dump(), 1).value("checked", true));

    // Had the square stayed ticked, these two clicks would complete a figure.
    s.run_all({"click 10 10", "click 110 10"});
    EXPECT_TRUE(Figures(s.dump()).empty()) << "a general figure again: four clicks";
    s.run_all({"click 110 60", "click 10 60"});
    json d = s.dump();
    ASSERT_EQ(Figures(d).size(), 1u);
    // The exact corners show that the click at 0 0 was forgotten: kept, it would have been the
    // first vertex and pushed the others along.
    ExpectSegments(Figures(d)[0], {{10, 10}, {110, 10}, {110, 60}, {10, 60}});
    EXPECT_EQ(Groups(d["document"]["layers"][0])[0]["name"], "Quadrilatère");
}

TEST(ToolSelection, AVisiblePanelStaysVisible) {
    PluginSession s;
    s.start();
    const json* panel = Dialog(s.dump(), "Tetrax");
    ASSERT_NE(panel, nullptr);
    s.run_ok("tool \"Outil Tetrax\"");
    ShowPanel(s);
    // Runs a deselection and then a selection with the panel open. Only the state after the return
    // is checked, not what the panel does in between.
    s.run_all({"tool \"Outil Sélection\"", "tool \"Outil Tetrax\""});
    EXPECT_TRUE((*Dialog(s.dump(), "Tetrax"))["visible"].get<bool>());
}

TEST(ToolSelection, DoubleClickingTheToolOpensThePreferences) {
    PluginSession s;
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    const std::filesystem::path during = std::filesystem::path(s.prefs_file()).replace_filename("modal.json");
    // The dump has to be queued before the double-click, because it runs while the modal dialog is
    // open and run_ok returns only once that is closed.
    s.then("dump " + during.string()); // then nothing more: the dialog is closed as Annuler would
    s.run_ok("tool-options");
    EXPECT_EQ(s.auto_closed().size(), 1u);
    std::ifstream in(during);
    // The file exists only if the queued dump ran, which needs a dialog to have opened.
    ASSERT_TRUE(in) << "no modal dialog opened";
    json open = json::parse(in);
    bool found = false;
    for (const json& dialog : open["dialogs"])
        if (dialog.value("id", 0) == 16900) found = dialog.value("modal", false);
    EXPECT_TRUE(found) << open["dialogs"].dump();
    EXPECT_TRUE(s.dump()["modal"].is_null()) << "closed again";
}

TEST(ToolSelection, DraggingDoesNothing) {
    PluginSession s;
    s.start();
    // The third corner is pressed and held, and the state to compare is read after the press, so
    // only the drags can make a difference.
    s.run_all({"tool \"Outil Tetrax\"", "click 0 0", "click 100 0", "down 100 50"});
    json before = s.dump();
    s.run_all({"drag 150 80", "drag 20 30"});
    json after = s.dump();
    EXPECT_EQ(after["document"], before["document"]);
    EXPECT_EQ(after["sounds"], before["sounds"]);
    // The release comes after the comparison, so whatever it does to the figure is not taken for
    // an effect of dragging.
    s.run_ok("up 20 30");
}

} // namespace
