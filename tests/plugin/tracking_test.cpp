// Cursor tracking: the cursor of each stage, the next vertex and the guide following the mouse with
// each shape's constraint, the lengths in the panel, and not a single allocation per move.
#include "alloc_counter.h"
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "prefs/prefs.h"

#include <cmath>

namespace {

using namespace tetrax_test;

const double kR3400 = std::sqrt(3400.0); // |B - cursor| for the rectangle cases

// The tool selected, the panel shown, and a shape ticked in its menu (position 0 square, 1
// rectangle, 2 rhombus, 3 parallelogram; -1 none).
void Begin(PluginSession& s, int shape = -1) {
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    ShowPanel(s);
    if (shape >= 0) s.run_ok("menu Tetrax " + std::to_string(shape));
}

// The one guide of the construction under way (an empty object when there is none, or several).
json Guide(const json& dump) {
    std::vector<json> guides = Guides(dump);
    return guides.size() == 1 ? guides[0] : json::object();
}

TEST(Tracking, EachStageHasItsCursorAndOptionItsOwn) {
    PluginSession s;
    Begin(s);
    const struct {
        const char* click; // the click that starts the stage (none for the first)
        int cursor;
    } stages[] = {{nullptr, 1200}, {"click 0 0", 1201}, {"click 100 0", 1202}, {"click 100 50", 1203}};
    for (const auto& stage : stages) {
        if (stage.click) s.run_ok(stage.click);
        s.run_ok("move 20 30");
        EXPECT_EQ(s.cursor(), stage.cursor) << (stage.click ? stage.click : "no click");

        json before = s.dump();
        s.run_ok("move 70 90 option");
        EXPECT_EQ(s.cursor(), 1205);
        json after = s.dump();
        EXPECT_EQ(after["document"], before["document"]) << "Option: nothing moves";
        EXPECT_EQ(after["dialogs"], before["dialogs"]);
    }
}

TEST(Tracking, TheGeneralFigureShowsWhatTheNextClickWillFix) {
    PluginSession s;
    Begin(s);
    s.run_ok("click 0 0");
    s.run_ok("move 30 40");
    json d = s.dump();
    EXPECT_NEAR(PanelValue(d, 3), 50, 1e-3) << "side 1 in points (the field shows cm)";
    ExpectSegments(Guide(d), {{0, 0}, {30, 40}});

    s.run_ok("click 100 0");
    s.run_ok("move 100 50");
    d = s.dump();
    EXPECT_NEAR(PanelValue(d, 5), 50, 1e-3);
    EXPECT_NEAR(PanelValue(d, 11), std::sqrt(12500.0), 1e-3);
    EXPECT_NEAR(Anchor(Guide(d), 2).h, 100, 1e-3);
    EXPECT_NEAR(Anchor(Guide(d), 2).v, 50, 1e-3);

    s.run_ok("click 100 50");
    s.run_ok("move 0 50");
    d = s.dump();
    EXPECT_TRUE(Guide(d)["closed"].get<bool>());
    ExpectSegments(Guide(d), {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    const double fixed[] = {PanelValue(d, 3), PanelValue(d, 5), PanelValue(d, 11)};
    EXPECT_NEAR(PanelValue(d, 7), 100, 1e-3);
    EXPECT_NEAR(PanelValue(d, 9), 50, 1e-3);
    EXPECT_NEAR(PanelValue(d, 13), std::sqrt(12500.0), 1e-3);
    EXPECT_NEAR(PanelValue(d, 15), 90, 1e-3) << "A -> D points up";

    // While D moves only what D changes changes.
    s.run_ok("move -20 60");
    d = s.dump();
    EXPECT_NEAR(PanelValue(d, 7), std::hypot(120.0, 10.0), 1e-3);
    EXPECT_NEAR(PanelValue(d, 9), std::hypot(20.0, 60.0), 1e-3);
    EXPECT_NEAR(PanelValue(d, 13), std::hypot(120.0, 60.0), 1e-3);
    EXPECT_NEAR(PanelValue(d, 15), std::atan2(60.0, -20.0) * 180 / M_PI, 1e-3);
    EXPECT_EQ(PanelValue(d, 3), fixed[0]);
    EXPECT_EQ(PanelValue(d, 5), fixed[1]);
    EXPECT_EQ(PanelValue(d, 11), fixed[2]);
}

TEST(Tracking, WithNoVertexFixedOnlyTheCursorChanges) {
    PluginSession s;
    Begin(s);
    json before = s.dump();
    s.run_ok("move 123 45");
    json after = s.dump();
    EXPECT_EQ(after["document"], before["document"]);
    for (int id : {3, 5, 7, 9, 11, 13, 15}) EXPECT_EQ(PanelValue(after, id), PanelValue(before, id)) << id;
}

TEST(Tracking, TheSquareTurnsAQuarterTurnFromAB) {
    PluginSession s;
    Begin(s, 0);
    s.run_ok("click 0 0");
    s.run_ok("move 0 50");
    json d = s.dump();
    EXPECT_TRUE(Guide(d)["closed"].get<bool>());
    ExpectSegments(Guide(d), {{0, 0}, {0, 50}, {-50, 50}, {-50, 0}});
    // Half a turn; -180 and 180 are the same direction and float rounding picks one.
    EXPECT_NEAR(std::remainder(PanelValue(d, 15) - 180, 360.0), 0, 1e-3);
    for (int id : {3, 5, 7, 9}) EXPECT_NEAR(PanelValue(d, id), 50, 1e-3) << id;
    for (int id : {11, 13}) EXPECT_NEAR(PanelValue(d, id), std::sqrt(5000.0), 1e-3) << id;

    s.run_ok("click 0 50"); // two clicks make a square
    d = s.dump();
    ASSERT_EQ(Figures(d).size(), 1u);
    EXPECT_TRUE(Figures(d)[0]["closed"].get<bool>());
    ExpectSegments(Figures(d)[0], {{0, 0}, {0, 50}, {-50, 50}, {-50, 0}});
    EXPECT_EQ(Groups(d["document"]["layers"][0])[0]["name"], "Carré");
    EXPECT_TRUE(Guides(d).empty());
}

TEST(Tracking, TheRectangleFollowsTheSideOfABTheCursorIsOn) {
    PluginSession s;
    Begin(s, 1);
    s.run_all({"click 0 0", "click 100 0"});

    s.run_ok("move 150 30"); // left of A -> B: counter-clockwise
    json d = s.dump();
    ExpectSegments(Guide(d), {{0, 0}, {100, 0}, {100, kR3400}, {0, kR3400}});
    EXPECT_NEAR(PanelValue(d, 5), kR3400, 1e-3);
    EXPECT_NEAR(PanelValue(d, 7), 100, 1e-3);
    EXPECT_NEAR(PanelValue(d, 9), kR3400, 1e-3);

    s.run_ok("move 150 -30"); // right of A -> B: the rectangle turns over
    d = s.dump();
    ExpectSegments(Guide(d), {{0, 0}, {100, 0}, {100, -kR3400}, {0, -kR3400}});

    s.run_ok("click 150 -30"); // the third click completes it and leaves C where the tracking put it
    d = s.dump();
    ASSERT_EQ(Figures(d).size(), 1u);
    ExpectSegments(Figures(d)[0], {{0, 0}, {100, 0}, {100, -kR3400}, {0, -kR3400}});
    EXPECT_EQ(Groups(d["document"]["layers"][0])[0]["name"], "Rectangle");
}

TEST(Tracking, TheRhombusKeepsItsSideAndTakesTheCursorsDirection) {
    PluginSession s;
    Begin(s, 2);
    s.run_all({"click 0 0", "click 10 0"});
    s.run_ok("move 20 10");
    const double k = 10 / std::sqrt(2.0);
    ExpectSegments(Guide(s.dump()), {{0, 0}, {10, 0}, {10 + k, k}, {k, k}});
    s.run_ok("click 20 10");
    json d = s.dump();
    ASSERT_EQ(Figures(d).size(), 1u);
    ExpectSegments(Figures(d)[0], {{0, 0}, {10, 0}, {10 + k, k}, {k, k}});
    EXPECT_EQ(Groups(d["document"]["layers"][0])[0]["name"], "Losange");
}

TEST(Tracking, TheParallelogramPutsCUnderTheCursor) {
    PluginSession s;
    Begin(s, 3);
    s.run_all({"click 0 0", "click 100 0"});
    s.run_ok("move 130 40");
    json d = s.dump();
    ExpectSegments(Guide(d), {{0, 0}, {100, 0}, {130, 40}, {30, 40}});
    EXPECT_NEAR(PanelValue(d, 11), std::hypot(130.0, 40.0), 1e-3);
    EXPECT_NEAR(PanelValue(d, 13), std::hypot(70.0, 40.0), 1e-3);
    s.run_ok("click 130 40");
    d = s.dump();
    ASSERT_EQ(Figures(d).size(), 1u);
    ExpectSegments(Figures(d)[0], {{0, 0}, {100, 0}, {130, 40}, {30, 40}});
    EXPECT_EQ(Groups(d["document"]["layers"][0])[0]["name"], "Parallélogramme");
}

TEST(Tracking, LengthsAreRealWorldLengthsAtTheDrawingScale) {
    // A drawing at 2/1: the document is twice the real thing.
    PluginSession s;
    s.prefs().put_real("MRVTetrax", "EchelleNum", 2.0);
    Begin(s);
    s.run_ok("click 0 0");
    s.run_ok("move 144 0");
    EXPECT_NEAR(PanelValue(s.dump(), 3), 72, 1e-3) << "shown as 2,54 cm";
}

// After the first move of a stage (which may size things once), every move costs no allocation
// at all, the host's side of the call included.
TEST(Tracking, AMoveAllocatesNothing) {
    struct Stage {
        const char* what;
        int shape;
        std::vector<const char*> clicks;
    } stages[] = {
        {"no vertex", -1, {}},
        {"moving B", -1, {"click 0 0"}},
        {"moving C", -1, {"click 0 0", "click 100 0"}},
        {"moving D", -1, {"click 0 0", "click 100 0", "click 100 50"}},
        {"square", 0, {"click 0 0"}},
        {"rectangle", 1, {"click 0 0", "click 100 0"}},
        {"rhombus", 2, {"click 0 0", "click 100 0"}},
        {"parallelogram", 3, {"click 0 0", "click 100 0"}},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        PluginSession s;
        Begin(s, stage.shape);
        for (const char* click : stage.clicks) s.run_ok(click);
        ASSERT_EQ(s.move(40, 60), kNoErr);
        s.idle();
        for (int i = 0; i < 50; ++i) {
            // Both sides of AB, so the rectangle turns over too.
            const float x = 20.0f + static_cast<float>(i), y = (i % 2 ? 1.0f : -1.0f) * (30.0f + static_cast<float>(i));
            CountAllocations count;
            ASSERT_EQ(s.move(x, y), kNoErr);
            ASSERT_EQ(count.count(), 0u) << "move " << i << " to " << x << "," << y;
        }
        s.run_ok("move 1 2 option");
        CountAllocations count;
        s.move(3, 4, 0x0800);
        EXPECT_EQ(count.count(), 0u) << "Option-move";
    }

    // The counter does see this thread's allocations: a parsed line with its idle step makes some.
    PluginSession s;
    Begin(s);
    CountAllocations count;
    s.run_ok("move 5 5");
    EXPECT_GT(count.count(), 0u);
}

} // namespace
