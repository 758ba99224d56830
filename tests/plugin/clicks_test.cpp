// The click sequence as a user makes it: vertices, the guide between clicks, the figure's path and
// group at the last click, the click sound, the separate layer and locked layers, Option-click.
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "prefs/prefs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using namespace tetrax_test;

// A started session. Given settings are stored before start, over the factory ones, as a previous
// session would have left them.
struct Session {
    explicit Session(std::initializer_list<std::pair<const char*, bool>> settings = {}) {
        if (settings.size()) {
            for (auto [key, value] :
                 {std::pair{"OutilsGroupe", false}, {"Son", true}, {"MontreAnno", true}, {"Calque", false}})
                s.prefs().put_bool("MRVTetrax", key, value);
            for (auto [key, value] : settings) s.prefs().put_bool("MRVTetrax", key, value);
        }
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
    }
    PluginSession s;
};

// A click beyond what a document can hold lands on the pasteboard's edge: the figure is drawn there,
// and nothing infinite reaches the panel (strict mode fails on the host's "non-finite value" refusal).
TEST(Clicks, ClicksBeyondThePasteboardLandOnItsEdge) {
    Session t;
    PluginSession& s = t.s;
    s.run_all({"click 1e30 1e30", "move 3e38 0", "click 3e38 0", "move -3e38 -1e300", "click -3e38 -1e300",
               "move 0 1e30", "click 0 1e30"});
    EXPECT_TRUE(s.alerts().empty());
    const json d = s.dump();
    ASSERT_EQ(Figures(d).size(), 1u);
    ExpectSegments(Figures(d)[0], {{16383, 16383}, {16383, 0}, {-16383, -16383}, {0, 16383}});
    for (int id : {3, 5, 7, 9, 11, 13, 15, 23, 25})
        EXPECT_TRUE((*Item(d, "Tetrax", id))["value"].is_number()) << "field " << id;
    EXPECT_NEAR(PanelValue(d, 11), 32766 * std::sqrt(2.0), 0.1) << "AC, corner to corner";
}

TEST(Clicks, FourClicksMakeOneClosedFigureInAQuadrilateralGroup) {
    Session t;
    PluginSession& s = t.s;
    s.run_ok("click 0 0");
    s.run_ok("click 100 0");

    // Between the clicks the guide shows the sides fixed so far; nothing is drawn yet.
    json d = s.dump();
    ASSERT_EQ(Guides(d).size(), 1u);
    EXPECT_FALSE(Guides(d)[0]["closed"].get<bool>());
    ExpectSegments(Guides(d)[0], {{0, 0}, {100, 0}});
    EXPECT_TRUE(Figures(d).empty());

    s.run_ok("click 100 50");
    EXPECT_TRUE(Figures(s.dump()).empty()) << "three mouse-ups complete no general figure";
    s.run_ok("click 0 50");

    d = s.dump();
    EXPECT_TRUE(Guides(d).empty()) << "the guide goes with the last click";
    EXPECT_TRUE(d["alerts"].empty()) << d["alerts"];
    const json& layers = d["document"]["layers"];
    ASSERT_EQ(layers.size(), 1u) << "no layer of its own unless asked";
    std::vector<json> groups = Groups(layers[0]);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]["name"], "Quadrilatère");
    ASSERT_EQ(groups[0]["children"].size(), 1u);
    const json& figure = groups[0]["children"][0];
    EXPECT_EQ(figure["kind"], "path");
    EXPECT_TRUE(figure["closed"].get<bool>());
    EXPECT_FALSE(figure["guide"].get<bool>());
    ExpectSegments(figure, {{0, 0}, {100, 0}, {100, 50}, {0, 50}});

    EXPECT_EQ(s.sounds(), (std::vector<int32_t>{9001, 9001, 9001, 9001}));

    // The area of the finished figure, in the panel.
    const json* aire = Item(d, "Tetrax", 18);
    ASSERT_NE(aire, nullptr);
    EXPECT_EQ((*aire)["text"], "Aire=6,22 cm2"); // 5000 pt² = 6.2226 cm²
}

TEST(Clicks, EachFigureGetsANewPathAndGroup) {
    Session t;
    PluginSession& s = t.s;
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    s.run_all({"click 200 0", "click 300 0", "click 300 72", "click 200 72"});
    json d = s.dump();
    std::vector<json> groups = Groups(d["document"]["layers"][0]);
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(Figures(d).size(), 2u);
    // Front-most first: the second figure is on top and the first one did not move.
    ExpectSegments(groups[0]["children"][0], {{200, 0}, {300, 0}, {300, 72}, {200, 72}});
    ExpectSegments(groups[1]["children"][0], {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
}

TEST(Clicks, NoSoundWhenSoundIsOff) {
    Session t({{"Son", false}});
    t.s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    EXPECT_TRUE(t.s.sounds().empty());
    EXPECT_EQ(Figures(t.s.dump()).size(), 1u);
}

TEST(Clicks, OptionClickTogglesThePanelOnly) {
    Session t;
    PluginSession& s = t.s;
    const json before = s.dump();
    const json* panel = Dialog(before, "Tetrax");
    ASSERT_NE(panel, nullptr);
    const bool visible = (*panel)["visible"].get<bool>();

    s.run_ok("click 40 40 option");
    json d = s.dump();
    EXPECT_EQ((*Dialog(d, "Tetrax"))["visible"].get<bool>(), !visible);
    EXPECT_TRUE(s.sounds().empty());
    EXPECT_TRUE(Groups(d["document"]["layers"][0]).empty()) << "no group";
    EXPECT_TRUE(Guides(d).empty()) << "no guide";

    s.run_ok("click 40 40 option");
    EXPECT_EQ((*Dialog(s.dump(), "Tetrax"))["visible"].get<bool>(), visible);

    // No vertex was taken: the next four clicks are A, B, C and D.
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    ASSERT_EQ(Figures(s.dump()).size(), 1u);
    ExpectSegments(Figures(s.dump())[0], {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
}

TEST(Clicks, TheSeparateLayerIsMadeOnceAboveTheCurrentOne) {
    Session t({{"Calque", true}});
    PluginSession& s = t.s;
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    json d = s.dump();
    json layers = d["document"]["layers"];
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]["title"], "MRV•Tetrax");
    EXPECT_EQ(layers[1]["title"], "Calque 1");
    EXPECT_EQ(Groups(layers[0]).size(), 1u);
    EXPECT_TRUE(Groups(layers[1]).empty());

    s.run_all({"click 200 0", "click 300 0", "click 300 50", "click 200 50"});
    layers = s.dump()["document"]["layers"];
    ASSERT_EQ(layers.size(), 2u) << "the second figure goes into the same layer";
    EXPECT_EQ(Groups(layers[0]).size(), 2u);
    EXPECT_TRUE(s.alerts().empty());
}

// The alert comes with the locked cursor set just before it; the dump taken while it is open shows
// both. Every click of the construction tries again and says so again; no figure is made.
void ExpectLockedAtEachClick(PluginSession& s, const std::filesystem::path& during) {
    const char* clicks[] = {"click 0 0", "click 100 0", "click 100 50", "click 0 50"};
    size_t before = s.alerts().size();
    size_t figures = Figures(s.dump()).size();
    size_t sounds = s.sounds().size();
    for (size_t i = 0; i < 4; ++i) {
        s.then("dump " + during.string()).then("alert ok");
        s.run_ok(clicks[i]);
        ASSERT_EQ(s.alerts().size(), before + i + 1) << clicks[i];
        EXPECT_EQ(s.alerts().back(), "Impossible. Calque verrouillé.");
        std::ifstream in(during);
        json open = json::parse(in);
        EXPECT_EQ(open["alert"], "Impossible. Calque verrouillé.");
        EXPECT_EQ(open["cursor"], 1204);
    }
    json d = s.dump();
    EXPECT_EQ(Figures(d).size(), figures) << "the figure has no group to go into";
    EXPECT_TRUE(Guides(d).empty());
    EXPECT_EQ(s.sounds().size(), sounds + 4) << "the clicks themselves were taken";
}

TEST(Clicks, ALockedSeparateLayerIsReportedAtEachClick) {
    Session t({{"Calque", true}});
    PluginSession& s = t.s;
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    s.run_ok("layer 0 lock");
    ExpectLockedAtEachClick(s, std::filesystem::path(s.prefs_file()).replace_filename("during-alert.json"));
    // The first figure is as it was.
    ExpectSegments(Figures(s.dump())[0], {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
}

TEST(Clicks, ALockedCurrentLayerIsReportedAtEachClick) {
    Session t;
    PluginSession& s = t.s;
    s.run_ok("layer 0 lock");
    ExpectLockedAtEachClick(s, std::filesystem::path(s.prefs_file()).replace_filename("during-alert.json"));
    // Unlocked again, the next construction works.
    s.run_ok("layer 0 unlock");
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    EXPECT_EQ(Figures(s.dump()).size(), 1u);
    EXPECT_EQ(s.alerts().size(), 4u);
}

TEST(Clicks, AnAbandonedConstructionLeavesNoEmptyGroupBehind) {
    Session t;
    PluginSession& s = t.s;
    s.run_all({"click 0 0", "click 100 0"});
    s.run_all({"tool \"Outil Sélection\"", "tool \"Outil Tetrax\""}); // starts again from scratch
    s.run_all({"click 10 10", "click 110 10", "click 110 60", "click 10 60"});
    json d = s.dump();
    std::vector<json> groups = Groups(d["document"]["layers"][0]);
    ASSERT_EQ(groups.size(), 1u) << d["document"].dump();
    ExpectSegments(groups[0]["children"][0], {{10, 10}, {110, 10}, {110, 60}, {10, 60}});
    EXPECT_TRUE(Guides(d).empty());
}

// Clicks that give no figure (two on one point, three in a line) are refused at the last one: the
// previous figure stays as it was, and neither a path nor an empty group is left for the refused one.
TEST(Clicks, AFigureThatCannotBeBuiltLeavesNothingInTheDocument) {
    Session t;
    PluginSession& s = t.s;
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    for (const char* clics :
         {"click 200 0|click 200 0|click 300 0|click 300 50", "click 200 0|click 300 0|click 400 0|click 250 50"}) {
        SCOPED_TRACE(clics);
        s.then("alert ok");
        std::string rest = clics;
        for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
            s.run_ok(rest.substr(0, bar));
        s.run_ok(rest);
        ASSERT_FALSE(s.alerts().empty());
        EXPECT_EQ(s.alerts().back(), "Construction impossible !");
        const json d = s.dump();
        std::vector<json> groups = Groups(d["document"]["layers"][0]);
        ASSERT_EQ(groups.size(), 1u) << d["document"].dump();
        ExpectSegments(groups[0]["children"][0], {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
        EXPECT_TRUE(Guides(d).empty());
    }
    EXPECT_EQ(s.alerts().size(), 2u);
    // The panel has no figure to edit now: its fields are empty and take no length.
    ShowPanel(s);
    EXPECT_EQ((*Item(s.dump(), "Tetrax", 3))["text"], "");
    EXPECT_FALSE(s.run("item Tetrax 3 set \"3 cm\"").ok());
    EXPECT_EQ(s.alerts().size(), 2u);
    ExpectSegments(Groups(s.dump()["document"]["layers"][0])[0]["children"][0], {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
}

// Escape during a construction abandons it as choosing the tool again does, and a change of tool
// leaves nothing of it: the guide and the empty group go at once, from the document and the file.
TEST(Clicks, EscapeOrAToolChangeTakesTheConstructionAwayAtOnce) {
    for (const char* way : {"key escape", "tool \"Outil Sélection\""}) {
        Session t;
        PluginSession& s = t.s;
        s.run_all({"click 0 0", "click 100 0", "move 100 60"});
        ASSERT_EQ(Guides(s.dump()).size(), 1u);
        s.run_ok(way);
        json d = s.dump();
        EXPECT_TRUE(Guides(d).empty()) << way;
        EXPECT_TRUE(Groups(d["document"]["layers"][0]).empty()) << way << ": " << d["document"].dump();
        host::Outcome svg = s.run("svg");
        EXPECT_EQ(svg.text.find("Quadrilatère"), std::string::npos) << way;

        s.run_ok("tool \"Outil Tetrax\"");
        s.run_all({"click 10 10", "click 110 10", "click 110 60", "click 10 60"});
        d = s.dump();
        ASSERT_EQ(Figures(d).size(), 1u) << way;
        ExpectSegments(Figures(d)[0], {{10, 10}, {110, 10}, {110, 60}, {10, 60}});
        EXPECT_EQ(Groups(d["document"]["layers"][0]).size(), 1u) << way;
        EXPECT_TRUE(Guides(d).empty()) << way;
    }
}

// A document that takes the place of the one under construction ends the construction as a tool
// change does: the plug-in starts afresh in the new document instead of reaching for a guide and a
// group that went with the old one (misuse lines in strict mode).
TEST(Clicks, ANewOrOpenedDocumentEndsTheConstructionUnderWay) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tetrax-clicks-" + std::to_string(::getpid()) + ".svg");
    for (std::string way : {std::string("document new"), "open \"" + file.string() + "\""}) {
        Session t;
        PluginSession& s = t.s;
        s.run_all({"click 200 200", "click 300 200", "click 300 250", "click 200 250"});
        s.run_ok("save \"" + file.string() + "\"");
        s.run_all({"click 0 0", "click 100 0", "move 100 60"});
        s.run_ok(way);
        s.run_all({"move 15 15", "click 10 10", "click 110 10", "click 110 60", "click 10 60"});
        const json d = s.dump();
        EXPECT_TRUE(Guides(d).empty()) << way;
        const size_t kept = way == "document new" ? 0 : 1;
        ASSERT_EQ(Figures(d).size(), kept + 1) << way;
        ExpectSegments(Figures(d)[0], {{10, 10}, {110, 10}, {110, 60}, {10, 60}});
    }
    // An opening that fails leaves the construction where it was.
    std::ofstream(file) << "pas du SVG";
    Session t;
    t.s.run_all({"click 0 0", "click 100 0", "click 100 60"});
    EXPECT_FALSE(t.s.run("open \"" + file.string() + "\"").ok());
    t.s.run_all({"click 0 60"});
    ASSERT_EQ(Figures(t.s.dump()).size(), 1u);
    ExpectSegments(Figures(t.s.dump())[0], {{0, 0}, {100, 0}, {100, 60}, {0, 60}});
    std::filesystem::remove(file);
}

// With no construction under way Escape changes nothing: the finished figure, the shape chosen.
TEST(Clicks, EscapeWithNoConstructionLeavesEverythingAsItWas) {
    Session t;
    PluginSession& s = t.s;
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    ShowPanel(s);
    s.run_ok("menu Tetrax 0"); // square
    const json before = s.dump();
    s.run_ok("key escape");
    const json after = s.dump();
    EXPECT_EQ(after["document"], before["document"]);
    EXPECT_EQ((*Dialog(after, "Tetrax"))["menu"], (*Dialog(before, "Tetrax"))["menu"]);
}

} // namespace
