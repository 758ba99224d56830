// « Mesures » with the plug-in's own figures: a square, a rectangle and a general figure drawn with
// the tool and its shape menu are listed by their shapes' names with the panel's lengths and area, follow an edit in the
// panel and an undo, and the page's patches carry only the rows that changed: nothing while the
// mouse moves, one row for a new figure however many there are.
#include "dump_reading.h"
#include "patch_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tetrax_test {
namespace {

void NewConstruction(PluginSession& s, int shape) {
    s.run_ok("tool \"Outil Sélection\"");
    s.run_ok("tool \"Outil Tetrax\"");
    if (shape >= 0) s.run_ok("menu Tetrax " + std::to_string(shape));
}

TEST(MeasuresOfTheToolsFigures, ListedByShapeWithThePanelsLengthsAndFollowingEditsAndUndo) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    ShowPanel(s);
    NewConstruction(s, 0); // Carré: A and B
    s.run_all({"click 0 0", "click 72 0"});
    // Four clicks, then the shape menu's « Rectangle » rewrites the figure and renames its group.
    NewConstruction(s, -1);
    s.run_all({"click 100 0", "click 244 0", "click 244 72", "click 100 72"});
    EXPECT_EQ(s.dump()["measures"]["figures"][1]["name"], "Quadrilatère");
    s.run_ok("menu Tetrax 1");
    NewConstruction(s, -1);
    s.run_all({"click 300 0", "click 400 0", "click 380 80", "click 300 60"});

    json m = s.dump()["measures"];
    ASSERT_EQ(m["figures"].size(), 3u) << m.dump(1);
    EXPECT_EQ(m["figures"][0]["name"], "Carré");
    EXPECT_EQ(m["figures"][0]["sides"], json::parse(R"(["2,54", "2,54", "2,54", "2,54"])"));
    EXPECT_EQ(m["figures"][0]["area"], "6,45");
    EXPECT_EQ(m["figures"][1]["name"], "Rectangle");
    EXPECT_EQ(m["figures"][1]["sides"], json::parse(R"(["5,08", "2,54", "5,08", "2,54"])"));
    EXPECT_EQ(m["figures"][1]["angles"], json::parse(R"(["90,00", "90,00", "90,00", "90,00"])"));
    EXPECT_EQ(m["figures"][2]["name"], "Quadrilatère");
    // The panel shows the last figure: the same lengths and area as its row.
    json d = s.dump();
    EXPECT_EQ(Item(d, "Tetrax", 3)->at("text"), m["figures"][2]["sides"][0].get<std::string>() + " cm");
    EXPECT_EQ(Item(d, "Tetrax", 18)->at("text"), "Aire=" + m["figures"][2]["area"].get<std::string>() + " cm2");

    // A side typed in the panel: the row follows; « Annuler » gives the row back.
    const json before = m["figures"][2];
    s.run_ok("item Tetrax 3 set \"5 cm\"");
    m = s.dump()["measures"];
    EXPECT_EQ(m["figures"][2]["sides"][0], "5,00");
    EXPECT_EQ(m["figures"][0], s.dump()["measures"]["figures"][0]);
    s.run_ok("undo");
    EXPECT_EQ(s.dump()["measures"]["figures"][2], before);
    s.run_ok("undo");
    EXPECT_EQ(s.dump()["measures"]["figures"].size(), 2u);
}

// The page's patches for "measures", as the session publishes them while the user works.
TEST(MeasuresOfTheToolsFigures, PatchesCarryTheRowsThatChangedOnly) {
    PluginSessionOptions o = AvecEspaceDeTravail();
    o.publish = true;
    PluginSession s(o);
    std::vector<json> patches;
    int id = s.session().subscribe([&](std::shared_ptr<const std::string>, uint64_t seq) {
        if (auto delta = s.session().delta(seq)) patches.push_back(AsJsonPatch(delta->patch));
    });
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    s.run_ok("command Mesures");
    for (int i = 0; i < 40; ++i) {
        const std::string x = std::to_string(10 + (i % 8) * 60), y = std::to_string(10 + (i / 8) * 60);
        const std::string x2 = std::to_string(10 + (i % 8) * 60 + 40), y2 = std::to_string(10 + (i / 8) * 60 + 30);
        s.run_all({"click " + x + " " + y, "click " + x2 + " " + y, "click " + x2 + " " + y2, "click " + x + " " + y2});
    }
    ASSERT_EQ(s.dump()["measures"]["figures"].size(), 40u);
    auto measureOps = [&] {
        std::vector<json> ops;
        for (const json& p : patches)
            for (const json& op : p)
                if (op["path"].get<std::string>().rfind("/measures", 0) == 0) ops.push_back(op);
        patches.clear();
        return ops;
    };
    measureOps();
    // A construction under way: its guide follows the mouse, the measures do not move.
    s.run_all({"click 600 600", "move 650 610", "move 660 620", "click 700 600", "move 710 650", "move 690 660"});
    EXPECT_EQ(measureOps(), std::vector<json>{});
    // Its last click: one row added and the totals (of all, by category), nothing else of the 40 rows.
    s.run_all({"click 700 650", "click 600 650"});
    std::vector<json> ops = measureOps();
    ASSERT_FALSE(ops.empty());
    for (const json& op : ops) {
        const std::string path = op["path"];
        EXPECT_TRUE(path == "/measures/figures/40" || path.rfind("/measures/total", 0) == 0 ||
                    path.rfind("/measures/categories/", 0) == 0 || path.rfind("/measures/grandTotal", 0) == 0)
            << op.dump();
    }
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(),
                            [](const json& op) { return op["op"] == "add" && op["path"] == "/measures/figures/40"; }));
    // A row clicked: its "selected" and the total.
    s.run_ok("figures select 3");
    for (const json& op : measureOps()) {
        const std::string path = op["path"];
        EXPECT_TRUE(path == "/measures/figures/2/selected" || path.rfind("/measures/total", 0) == 0) << op.dump();
    }
    s.session().unsubscribe(id);
}

} // namespace
} // namespace tetrax_test
