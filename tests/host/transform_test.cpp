// The selection scaled, turned, placed by number, aligned and distributed: by the selection tool's
// handles and by `transform`, `align` and `distribute` lines, checked in the dump, with undo and redo.
#include "document/document.h"
#include "session/session.h"
#include "AIArt.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using J = nlohmann::json;

class TransformTest : public ::testing::Test {
protected:
    TransformTest() : session(options()) {
        session.host().log.quiet = true;
        session.start();
    }
    static host::SessionOptions options() {
        host::SessionOptions o;
        o.host.workspace = false;
        o.publish = false;
        return o;
    }
    void run(std::initializer_list<std::string> lines) {
        for (const std::string& line : lines) {
            host::Outcome o = session.execute(line);
            ASSERT_TRUE(o.ok()) << line << ": " << o.text;
        }
    }
    J edit() { return session.state()["edit"]; }
    J art() { return session.state()["document"]["layers"][0]["art"]; }
    void rectangle(int h, int v, int w, int ht) {
        run({"tool Outil Rectangle", "down " + std::to_string(h) + " " + std::to_string(v),
             "drag " + std::to_string(h + w) + " " + std::to_string(v + ht),
             "up " + std::to_string(h + w) + " " + std::to_string(v + ht)});
    }
    static void expect_near(const J& got, std::vector<double> want, double tol = 1e-3) {
        ASSERT_TRUE(got.is_array()) << got.dump();
        ASSERT_EQ(got.size(), want.size()) << got.dump();
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i].get<double>(), want[i], tol) << got.dump();
    }
    host::Session session;
};

// Each line on a 100 × 50 rectangle at (100, 100), selected: what its bounds and angle become, and
// the step it makes. Undo gives the document back exactly, redo the result exactly.
TEST_F(TransformTest, NumbersScaleTurnAndPlaceTheSelectionAsOneUndoStep) {
    struct Case {
        const char* line;
        std::vector<double> bounds;
        double angle;
        const char* step;
    };
    const Case cases[] = {
        {"transform move 10 -5", {110, 95, 210, 145}, 0, "Déplacement"},
        {"transform scale 2 1", {50, 100, 250, 150}, 0, "Mise à l'échelle"}, // about the centre
        {"transform scale 2 3 bl", {100, 100, 300, 250}, 0, "Mise à l'échelle"},
        {"transform scale 0,5 0,5 tr", {150, 125, 200, 150}, 0, "Mise à l'échelle"},
        {"transform scale -1 1 l", {0, 100, 100, 150}, 180, "Mise à l'échelle"}, // a mirror
        {"transform rotate 90", {125, 75, 175, 175}, 90, "Rotation"},
        {"transform rotate -90 bl", {100, 0, 150, 100}, -90, "Rotation"},
        {"transform rotate 30 bl", {75, 100, 186.603, 193.301}, 30, "Rotation"},
        {"transform bounds 0 0 10 20 bl", {0, 0, 10, 20}, 0, "Mise à l'échelle"},
        {"transform bounds 300 400 200 100 tr", {100, 300, 300, 400}, 0, "Mise à l'échelle"},
        {"transform bounds 50 50 100 50 centre", {0, 25, 100, 75}, 0, "Déplacement"},
        {"transform angle 45 bl", {64.645, 100, 170.711, 206.066}, 45, "Rotation"},
    };
    rectangle(100, 100, 100, 50);
    const J start = session.state()["document"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const int steps = edit()["steps"];
        run({c.line});
        expect_near(edit()["bounds"], c.bounds);
        EXPECT_NEAR(edit()["angle"].get<double>(), c.angle, 1e-3);
        EXPECT_EQ(edit()["lastStep"], c.step);
        EXPECT_EQ(edit()["steps"], steps + 1);
        const J after = session.state()["document"];
        run({"undo"});
        EXPECT_EQ(session.state()["document"], start);
        run({"redo"});
        EXPECT_EQ(session.state()["document"], after);
        run({"undo"});
        run({"select 150 125"});
    }
}

// Four quarter turns give every anchor back bit for bit; a rectangle keeps right angles.
TEST_F(TransformTest, FourQuarterTurnsGiveThePathBackExactly) {
    rectangle(100, 100, 100, 50);
    const J before = art();
    for (int i = 0; i < 4; ++i) run({"transform rotate 90"});
    EXPECT_EQ(art(), before);
}

TEST_F(TransformTest, LinesThatCannotApplyAreRefusedAndChangeNothing) {
    struct Case {
        const char* line;
        host::Outcome::Status status;
    };
    const Case cases[] = {
        {"transform scale 0 1", host::Outcome::Refused}, // flat for good
        {"transform bounds 0 0 0 10", host::Outcome::Refused},
        {"transform bounds 0 0 -5 10", host::Outcome::Refused},
        {"transform scale 1e38 1e38", host::Outcome::Refused}, // past a float
        {"transform rotate 10 middle", host::Outcome::Invalid},
        {"transform scale 2", host::Outcome::Invalid},
        {"transform move 1 2 bl", host::Outcome::Invalid},
        {"transform scale nan 1", host::Outcome::Invalid},
        {"transform spin 3", host::Outcome::Invalid},
        {"align middle", host::Outcome::Invalid},
        {"align left", host::Outcome::Refused}, // one object: nothing to align it with
        {"distribute h", host::Outcome::Refused},
    };
    rectangle(100, 100, 100, 50);
    const J before = session.state()["document"];
    const int steps = edit()["steps"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(session.execute(c.line).status, c.status);
        EXPECT_EQ(session.state()["document"], before);
    }
    EXPECT_EQ(edit()["steps"], steps);
    run({"edit none"});
    EXPECT_EQ(session.execute("transform move 1 1").status, host::Outcome::Refused) << "nothing selected";
    // A horizontal line has no height to give.
    run({"tool Outil Plume", "click 300 300", "click 400 300", "key return"});
    EXPECT_EQ(session.execute("transform bounds 0 0 50 20 bl").status, host::Outcome::Refused);
    run({"transform bounds 0 0 50 0 bl"});
    expect_near(edit()["bounds"], {0, 0, 50, 0});
}

// Groups (the scale bar), figures (a survey's) and placed images move as one with the rest: their
// pieces, and an image's placement, follow the same matrix.
TEST_F(TransformTest, GroupsFiguresAndImagesAreTransformedAsOneSelection) {
    host::PlacedImage image;
    image.mime = "image/png";
    image.data = std::make_shared<const std::string>("\x89PNG");
    image.width = 10;
    image.height = 10;
    image.placement = {2, 0, 0, -2, 100, 120}; // 20 × 20 pt from (100, 100) to (120, 120)
    AIArtHandle img = nullptr;
    ASSERT_EQ(session.host().document->new_image(kPlaceAboveAll, nullptr, image, &img), kNoErr);
    run({"survey 2 2 2 2 - - angle A 90 draw 200 100", "command Placer une barre d'échelle", "edit all"});
    ASSERT_EQ(edit()["selection"].size(), 3u);
    const J b = edit()["bounds"];
    const double l = b[0], bo = b[1], r = b[2], t = b[3];
    run({"transform scale 2 2 bl"});
    expect_near(edit()["bounds"], {l, bo, l + 2 * (r - l), bo + 2 * (t - bo)});
    // The image: pixel space, its placement, then the scale about (l, bo).
    const J placed = art().back();
    ASSERT_EQ(placed["kind"], "image");
    expect_near(placed["matrix"], {4, 0, 0, -4, 2 * 100 - l, 2 * 120 - bo});
    // The survey's figure is still a figure, its sides twice as long.
    const J rows = session.state()["measures"]["figures"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["sides"], J::array({"4,00", "4,00", "4,00", "4,00"}));
    run({"transform rotate 90 bl"});
    expect_near(edit()["bounds"], {l - 2 * (t - bo), bo, l, bo + 2 * (r - l)});
    EXPECT_EQ(session.state()["measures"]["figures"][0]["sides"], J::array({"4,00", "4,00", "4,00", "4,00"}));
}

TEST_F(TransformTest, AlignAndDistributeOnTheSelectionsBounds) {
    rectangle(100, 100, 20, 20);
    rectangle(200, 150, 40, 10);
    rectangle(150, 300, 10, 30);
    run({"edit all"});
    struct Case {
        const char* line;
        std::vector<std::vector<double>> pieces; // each rectangle's bounds, the last drawn first
    };
    const Case cases[] = {
        {"align left", {{100, 300, 110, 330}, {100, 150, 140, 160}, {100, 100, 120, 120}}},
        {"align right", {{230, 300, 240, 330}, {200, 150, 240, 160}, {220, 100, 240, 120}}},
        {"align hcentre", {{165, 300, 175, 330}, {150, 150, 190, 160}, {160, 100, 180, 120}}},
        {"align top", {{150, 300, 160, 330}, {200, 320, 240, 330}, {100, 310, 120, 330}}},
        {"align bottom", {{150, 100, 160, 130}, {200, 100, 240, 110}, {100, 100, 120, 120}}},
        {"align vcentre", {{150, 200, 160, 230}, {200, 210, 240, 220}, {100, 205, 120, 225}}},
        // Centres evenly between the outer two: across 110, 155, 220 become 110, 165, 220; up 110,
        // 155, 315 become 110, 212,5, 315.
        {"distribute h", {{160, 300, 170, 330}, {200, 150, 240, 160}, {100, 100, 120, 120}}},
        {"distribute v", {{150, 300, 160, 330}, {200, 207.5, 240, 217.5}, {100, 100, 120, 120}}},
    };
    const J before = session.state()["document"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        run({c.line});
        const J pieces = edit()["selection"];
        ASSERT_EQ(pieces.size(), 3u);
        for (size_t i = 0; i < 3; ++i) expect_near(pieces[i]["bounds"], c.pieces[i]);
        EXPECT_EQ(edit()["lastStep"], std::string(c.line).starts_with("align") ? "Alignement" : "Répartition");
        run({"undo"});
        EXPECT_EQ(session.state()["document"], before);
        run({"edit all"});
    }
}

// The handles of « Sélection »: a corner scales from the opposite one (shift: in proportion,
// option: about the centre), a side in one direction, a press beyond a corner turns (shift: by
// 15°). The view is at 100 %, so that a view pixel is a point.
TEST_F(TransformTest, TheSelectionToolsHandlesScaleAndTurn) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<double> bounds;
        const char* step;
    };
    const Case cases[] = {
        {"the top-right corner",
         {"down 200 150", "drag 250 170", "drag 300 200", "up 300 200"},
         {100, 100, 300, 200},
         "Mise à l'échelle"},
        {"a corner with shift",
         {"down 200 150", "drag 300 160 shift", "up 300 160 shift"},
         {100, 100, 300, 200},
         "Mise à l'échelle"},
        {"a corner with option",
         {"down 200 150", "drag 250 175 option", "up 250 175 option"},
         {50, 75, 250, 175},
         "Mise à l'échelle"},
        {"the right side", {"down 202 126", "drag 250 180", "up 250 180"}, {100, 100, 250, 150}, "Mise à l'échelle"},
        {"the bottom side past the top",
         {"down 150 100", "drag 150 175", "up 150 175"},
         {100, 150, 200, 175},
         "Mise à l'échelle"},
        // Beyond the top-right corner, a quarter turn round the centre (150, 125).
        {"beyond a corner",
         {"down 208 158", "drag 150 170", "drag 117 183", "up 117 183"},
         {125, 75, 175, 175},
         "Rotation"},
        {"beyond a corner with shift",
         {"down 208 158", "drag 118 184 shift", "up 118 184 shift"},
         {125, 75, 175, 175},
         "Rotation"},
        // Inside the frame, away from the handles: a move, as before.
        {"inside", {"down 150 110", "drag 160 120", "up 160 120"}, {110, 110, 210, 160}, "Déplacement"},
    };
    run({"view 1 300 400 800 800"});
    rectangle(100, 100, 100, 50);
    run({"tool Outil Sélection"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const J before = session.state()["document"];
        const int steps = edit()["steps"];
        for (const std::string& l : c.lines) run({l});
        expect_near(edit()["bounds"], c.bounds, 0.05);
        EXPECT_EQ(edit()["lastStep"], c.step);
        EXPECT_EQ(edit()["steps"], steps + 1);
        const J after = session.state()["document"];
        run({"undo"});
        EXPECT_EQ(session.state()["document"], before);
        run({"redo"});
        EXPECT_EQ(session.state()["document"], after) << "the drag's result follows its last point only";
        run({"undo"});
    }
}

// A handle is hit within so many view pixels: the press 4 pt beyond a corner is on the corner's
// handle at zoom 1 and beyond it (a turn) at zoom 2. A later zoom changes nothing of the drag made
// before it: undo and redo across it give the drag's result back, without a warning.
TEST_F(TransformTest, UndoReplaysAHandleDragInTheViewItWasMadeIn) {
    struct Case {
        const char* made;
        const char* later;
        const char* step;
    };
    for (const Case& c : {Case{"1", "2", "Mise à l'échelle"}, Case{"2", "0,5", "Rotation"}}) {
        SCOPED_TRACE(c.made);
        run({"view 1 300 400 800 800", "document new", std::string("view ") + c.made + " 300 400 800 800"});
        rectangle(100, 100, 100, 50);
        run({"tool Outil Sélection", "down 204 154", "drag 300 200", "up 300 200"});
        EXPECT_EQ(edit()["lastStep"], c.step);
        const J dragged = session.state()["document"];
        run({std::string("view ") + c.later + " 300 400 640 480", "transform move 10 0"});
        const J moved = session.state()["document"];
        run({"undo"});
        EXPECT_EQ(session.state()["document"], dragged);
        run({"undo", "redo"});
        EXPECT_EQ(session.state()["document"], dragged);
        run({"redo"});
        EXPECT_EQ(session.state()["document"], moved);
        EXPECT_EQ(session.state()["log"]["warnings"], J::array());
        const J view = session.state()["view"];
        EXPECT_EQ(view["width"], 640) << "the view stays as the user has it: " << view.dump();
        EXPECT_EQ(view["height"], 480) << view.dump();
    }
}

// The pen from (100, 100): shift puts the next point on a multiple of 45° at the pointer's distance
// (its preview too), a drag beyond a click's reach makes a smooth point whose handles follow the
// pointer, a drag within it a corner.
TEST_F(TransformTest, ThePenKeeps45DegreesWithShiftAndADragMakesASmoothPoint) {
    const double r1 = std::hypot(100.0, 10.0), r2 = std::hypot(60.0, 70.0) / std::sqrt(2.0);
    struct Case {
        std::vector<std::string> lines;
        std::vector<double> p, in, out;
    };
    const Case cases[] = {
        {{"click 200 110 shift"}, {100 + r1, 100}, {100 + r1, 100}, {100 + r1, 100}},
        {{"click 160 170 shift"}, {100 + r2, 100 + r2}, {100 + r2, 100 + r2}, {100 + r2, 100 + r2}},
        {{"click 100 20 shift"}, {100, 20}, {100, 20}, {100, 20}},
        {{"down 200 100", "drag 210 110", "drag 220 130", "up 220 130"}, {200, 100}, {180, 70}, {220, 130}},
        {{"down 200 100", "drag 201 101", "up 201 101"}, {200, 100}, {200, 100}, {200, 100}},
    };
    run({"view 1 300 400 800 800", "tool Outil Plume"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        run({"click 100 100"});
        if (c.lines[0].ends_with("shift")) {
            run({"move " + c.lines[0].substr(6)});
            SCOPED_TRACE(edit().dump());
            expect_near(edit()["preview"]["to"], c.p);
        }
        for (const std::string& l : c.lines) run({l});
        run({"key return"});
        const J s = art()[0]["segments"][1];
        expect_near(s["p"], c.p);
        expect_near(s["in"], c.in);
        expect_near(s["out"], c.out);
        EXPECT_EQ(edit()["lastStep"], "Tracé à la plume");
    }
    EXPECT_EQ(art()[0]["segments"][1]["p"][1], 100) << "level exactly";
}

} // namespace
