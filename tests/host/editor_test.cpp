// The host's tools, the selection, the clipboard and the layers, driven by input lines as a script
// or the page drives them, and checked in the dump.
#include "document/document.h"
#include "document/view.h"
#include "export/svg.h"
#include "session/session.h"
#include "tools/host_tools.h"
#include "tools/tools.h"
#include "AIArt.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives each test its own started session, since googletest builds a new fixture per test. Tests
// send input lines through run() or session.execute() and read the result from the JSON state.
// Some also reach into the document, the view or the toolbox directly, for what they set up or
// check without a line.
class EditorTest : public ::testing::Test {
protected:
    // The log is quietened before start(), so that what start() does already runs with the quiet
    // setting.
    EditorTest() : session(options()) {
        session.host().log.quiet = true;
        session.start();
    }
    // Static because it is called in the initializer of session, when the fixture is not yet
    // complete.
    static host::SessionOptions options() {
        host::SessionOptions o;
        o.host.workspace = false;
        o.publish = false;
        return o;
    }
    // ASSERT_TRUE returns from this helper alone: the lines after a failed one are not sent, but
    // the calling test goes on. A line that is expected to fail must therefore go through
    // session.execute().
    void run(std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            host::Outcome o = session.execute(line);
            ASSERT_TRUE(o.ok()) << line << ": " << o.text;
        }
    }
    // A copy taken at the time of the call: a result kept in a variable does not follow later
    // lines. A key that is absent reads as null, since operator[] on a non-const object inserts
    // it, so a comparison with nullptr holds in both cases.
    nlohmann::json edit() { return session.state()["edit"]; }
    nlohmann::json layers() { return session.state()["document"]["layers"]; }
    // The box around the whole selection as smallest h, smallest v, largest h, largest v, or null
    // when nothing is selected. v grows upward: "key shift+down" takes 300 to 290.
    nlohmann::json bounds() { return edit()["bounds"]; }
    // A rectangle from (h, v) to (h + w, v + h) with the rectangle tool.
    void rectangle(int h, int v, int w, int ht) {
        // Leaves the rectangle tool chosen, so a test that goes on with another tool must choose
        // it. The outcomes of the three mouse lines are not checked, which lets the locked-layer
        // test call this for a rectangle that must not appear.
        run({"tool Outil Rectangle"});
        session.execute("down " + std::to_string(h) + " " + std::to_string(v));
        session.execute("drag " + std::to_string(h + w) + " " + std::to_string(v + ht));
        session.execute("up " + std::to_string(h + w) + " " + std::to_string(v + ht));
    }
    using J = nlohmann::json;
    host::Session session;
};

TEST_F(EditorTest, TheRectangleToolDrawsWithShiftAndOptionAsUsersExpect) {
    struct Case {
        const char* mods;
        J rect;
    };
    // The press at (100, 100) and the release at (160, 130) give sides of 60 and 30. Shift raises
    // the 30 to 60. Option takes the press as the centre and goes as far the other way: 100 - 60 =
    // 40 and 100 - 30 = 70. With both, 60 is applied on all four sides, from 40 to 160.
    const Case cases[] = {
        {"", J::array({100, 100, 160, 130})},
        {" shift", J::array({100, 100, 160, 160})}, // a square of the longer side
        {" option", J::array({40, 70, 160, 130})},  // from the centre
        {" shift option", J::array({40, 40, 160, 160})},
    };
    run({"tool Outil Rectangle"});
    // The rectangles pile up in one document. New art goes to the front, so index 0 is the one
    // just drawn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mods);
        run({"down 100 100"});
        ASSERT_TRUE(session.execute(std::string("drag 160 130") + c.mods).ok());
        EXPECT_EQ(edit()["preview"]["kind"], "rectangle");
        // The modifiers must already count during the drag: the preview has the same rectangle as
        // the finished path.
        EXPECT_EQ(edit()["preview"]["rect"], c.rect);
        ASSERT_TRUE(session.execute(std::string("up 160 130") + c.mods).ok());
        EXPECT_EQ(edit()["preview"], nullptr);
        J path = layers()[0]["art"][0];
        EXPECT_EQ(path["kind"], "path");
        EXPECT_TRUE(path["closed"]);
        EXPECT_EQ(path["segments"].size(), 4u);
        EXPECT_EQ(path["stroke"], J::array({0, 0, 0}));
        EXPECT_EQ(path["strokeWidth"], 1);
        EXPECT_EQ(bounds(), c.rect) << "the new rectangle is selected";
        EXPECT_EQ(edit()["lastStep"], "Rectangle");
    }
    // A click draws nothing.
    run({"click 300 300"});
    // Four paths and four steps, one per case: the click added neither.
    EXPECT_EQ(layers()[0]["art"].size(), 4u);
    EXPECT_EQ(edit()["steps"], 4);
}

TEST_F(EditorTest, SelectionToolClicksShiftClicksMarqueesMovesNudgesAndDeletes) {
    rectangle(100, 100, 50, 50); // back
    rectangle(300, 300, 50, 50); // front
    run({"tool Outil Sélection"});
    struct Step {
        const char* line;
        int selected;
        J bounds;
    };
    // Run in order, each from the selection the one before left. With both selected the bounds are
    // the union of the two boxes. An arrow key moves by 1 and with shift by 10, so the front
    // rectangle goes from 300 to 301 across, then from 300 to 290 down, and "edit all" shows it
    // there.
    const Step steps[] = {
        {"click 125 100", 1, J::array({100, 100, 150, 150})}, // on its side
        {"click 325 325", 1, J::array({300, 300, 350, 350})}, // inside a closed path
        {"click 125 125 shift", 2, J::array({100, 100, 350, 350})},
        {"click 325 325 shift", 1, J::array({100, 100, 150, 150})},     // shift-click again takes it out
        {"click 500 700", 0, nullptr},                                  // empty canvas clears
        {"marquee 140 140 310 310", 2, J::array({100, 100, 350, 350})}, // touching is enough
        {"key escape", 0, nullptr},
        {"select 310 300", 1, J::array({300, 300, 350, 350})},
        {"key right", 1, J::array({301, 300, 351, 350})},
        {"key shift+down", 1, J::array({301, 290, 351, 340})},
        {"edit all", 2, J::array({100, 100, 351, 340})},
        {"edit none", 0, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        run({s.line});
        EXPECT_EQ(edit()["selection"].size(), static_cast<size_t>(s.selected));
        EXPECT_EQ(bounds(), s.bounds);
    }
    // A drag from empty canvas is a marquee, shown while it goes.
    run({"down 90 90", "drag 120 120"});
    // The marquee from 90 to 120 overlaps the corner of the back rectangle at (100, 100) and stays
    // far from the front one, so one path is selected on release.
    EXPECT_EQ(edit()["preview"], (J{{"kind", "marquee"}, {"rect", {90, 90, 120, 120}}}));
    run({"up 120 120"});
    EXPECT_EQ(bounds(), J::array({100, 100, 150, 150}));
    // A drag on the selection moves it, as one step.
    int before = edit()["steps"];
    // From the press at (110, 100) to the release at (130, 120) is 20 each way, which takes the
    // box from 100 to 120. Two drags are sent to show that the steps grow by one per gesture and
    // not per drag.
    run({"down 110 100", "drag 120 110", "drag 130 120", "up 130 120"}); // on a side, off its handles
    EXPECT_EQ(bounds(), J::array({120, 120, 170, 170}));
    EXPECT_EQ(edit()["steps"], before + 1);
    EXPECT_EQ(edit()["lastStep"], "Déplacement");
    run({"key delete"});
    EXPECT_EQ(layers()[0]["art"].size(), 1u);
    EXPECT_EQ(edit()["lastStep"], "Suppression");
    // Refused is for a line that is understood but cannot act now; Invalid, below, is for one that
    // is not accepted as input.
    EXPECT_EQ(session.execute("key backspace").status, host::Outcome::Refused) << "nothing left selected";
    EXPECT_EQ(session.execute("key ctrl+q").status, host::Outcome::Invalid);
}

TEST_F(EditorTest, HiddenAndLockedLayersKeepTheirArtAndTakeNoNewArt) {
    rectangle(100, 100, 50, 50);
    // A new rectangle is selected as it is drawn, so the selection is emptied first; otherwise the
    // check below would not show that the click on locked art selects nothing.
    run({"edit none", "layer 0 lock", "select 125 125"});
    EXPECT_TRUE(edit()["selection"].empty()) << "locked art is not selected";
    rectangle(300, 300, 50, 50);
    // Still the first rectangle alone: the locked layer took nothing, and the info line tells the
    // user why.
    EXPECT_EQ(layers()[0]["art"].size(), 1u);
    EXPECT_NE(edit()["info"].get<std::string>().find("verrouillé"), std::string::npos);
    run({"layer 0 unlock", "select 125 125", "layer 0 hide"});
    EXPECT_TRUE(edit()["selection"].empty()) << "art leaves the selection when its layer is hidden";
    // "edit all" selects the art again, which shows that hiding took it out of the selection and
    // not out of the document.
    run({"layer 0 show", "edit all"});
    EXPECT_EQ(edit()["selection"].size(), 1u);
}

TEST_F(EditorTest, ThePenAddsCornersClosesOnTheFirstPointAndEndsOnReturnOrEscape) {
    run({"tool Outil Plume", "click 100 100", "click 200 100", "move 200 200"});
    // The points placed so far, and the segment that would come next, from the last point to the
    // pointer. Its label is the length and the angle: 100 pt × 2.54 / 72 = 3.53 cm, straight up,
    // so 90°.
    EXPECT_EQ(edit()["preview"], (J{{"kind", "pen"},
                                    {"points", {{100, 100}, {200, 100}}},
                                    {"from", {200, 100}},
                                    {"to", {200, 200}},
                                    {"label", "3,53 cm   90,0°"}}));
    // The click at (101, 101) closes the path on (100, 100) instead of adding a corner, hence
    // three segments and not four.
    run({"click 200 200", "click 101 101"}); // within reach of the first point
    J path = layers()[0]["art"][0];
    EXPECT_TRUE(path["closed"]);
    EXPECT_EQ(path["segments"].size(), 3u);
    EXPECT_EQ(edit()["lastStep"], "Tracé à la plume");
    EXPECT_EQ(edit()["preview"], nullptr);

    // Return ends the path as it is, open and with its two points.
    run({"click 300 300", "click 400 300", "key return"});
    EXPECT_FALSE(layers()[0]["art"][0]["closed"]);
    EXPECT_EQ(layers()[0]["art"][0]["segments"].size(), 2u);
    // A single point is no path: Escape takes it away. Another tool ends the path too.
    run({"click 500 500", "key escape"});
    EXPECT_EQ(layers()[0]["art"].size(), 2u);
    // Choosing another tool keeps a path of two points, where Escape above dropped the single one.
    run({"click 500 500", "click 550 500", "tool Outil Sélection"});
    EXPECT_EQ(layers()[0]["art"].size(), 3u);
    // One step for each of the three finished paths; the abandoned point left none.
    EXPECT_EQ(edit()["steps"], 3);
}

TEST_F(EditorTest, DirectSelectionDragsOneAnchorWithItsHandles) {
    rectangle(100, 100, 50, 50);
    // The press is 1 pt off the corner at (150, 150) both ways and still takes it. Segments count
    // from 0 at (100, 100) through (150, 100), so that corner is index 2.
    run({"tool Outil Sélection directe", "down 151 149"});
    EXPECT_EQ(edit()["anchor"]["art"], J::array({0, 0}));
    EXPECT_EQ(edit()["anchor"]["index"], 2);
    run({"drag 170 180", "up 171 181"});
    J seg = layers()[0]["art"][0]["segments"][2];
    // The anchor moves by the pointer's travel and does not jump to the pointer: from (151, 149)
    // to (171, 181) is 20 and 32, so (150, 150) becomes (170, 182). The release point counts, not
    // the last drag.
    EXPECT_EQ(seg["p"], J::array({170, 182}));
    // A corner's handle lies on its anchor and must travel with it, or the side would turn into a
    // curve.
    EXPECT_EQ(seg["in"], J::array({170, 182}));
    EXPECT_EQ(layers()[0]["art"][0]["segments"][1]["p"], J::array({150, 100})) << "the others stay";
    EXPECT_EQ(edit()["lastStep"], "Déplacement de point");
    run({"click 400 400"});
    // A click on empty canvas lets the anchor go.
    EXPECT_EQ(edit()["anchor"], nullptr);
}

TEST_F(EditorTest, TheEyedropperCopiesThePaintToTheSelectedPaths) {
    rectangle(100, 100, 50, 50);
    rectangle(300, 300, 50, 50);
    host::Document& doc = *session.host().document;
    // The art of a layer sits in a group, so the paths are reached as children of the layer's
    // first art, front-most first.
    AIArtHandle group = nullptr, source = nullptr;
    doc.first_art_of_layer(doc.layer_at(0), &group);
    doc.first_child(group, &source); // the front one
    ASSERT_EQ(doc.set_stroke(source, {200, 10, 20}, 3.5f), kNoErr);
    // Colour and width go in through set_stroke, fill, dash and join through set_paint. Each value
    // differs from what a new rectangle has, so that a property the tool did not copy would show.
    host::PathPaint paint;
    paint.filled = true;
    paint.fillColor = {1, 2, 3};
    paint.dash = {4, 2};
    paint.join = host::LineJoin::Round;
    ASSERT_EQ(doc.set_paint(source, paint), kNoErr);
    // The first point is on the left side of the back rectangle, which is selected; the second is
    // on the front one, which gives its paint. The selection is what changes, so the result is
    // read from index 1.
    run({"tool Outil Sélection", "select 100 125", "tool Outil Pipette", "click 300 325"});
    const J copied = layers()[0]["art"][1];
    EXPECT_EQ(copied["stroke"], J::array({200, 10, 20}));
    EXPECT_EQ(copied["strokeWidth"], 3.5);
    EXPECT_EQ(copied["fill"], J::array({1, 2, 3}));
    EXPECT_EQ(copied["dash"], J::array({4, 2}));
    EXPECT_EQ(copied["join"], "round");
    EXPECT_EQ(edit()["lastStep"], "Pipette");
    std::string svg = host::document_svg(doc);
    // 200, 10, 20 in hexadecimal is c8, 0a, 14: the copied paint must also come out in the export.
    EXPECT_NE(svg.find("stroke=\"#c80a14\" stroke-width=\"3.5\""), std::string::npos) << svg;
}

TEST_F(EditorTest, TheStrokeLineSetsTheStrokeOfTheSelectedPathsAndWhatTheContourPaletteShows) {
    rectangle(100, 100, 50, 50);
    rectangle(300, 300, 50, 50); // front-most, and selected
    // Read anew at each call, so it shows the stroke after the latest line.
    auto front = [&] { return layers()[0]["art"][0]; };
    // value() gives an empty array when the path has no dash key, so that solid strokes compare
    // alike.
    auto stroke = [](const J& p) {
        return J{{"stroke", p["stroke"]}, {"width", p["strokeWidth"]}, {"dash", p.value("dash", J::array())}};
    };
    // Each line on the front rectangle, and its stroke after.
    const struct {
        const char* line;
        J color;
        double width;
        J dash;
    } cases[] = {
        {"stroke ff0010 2", {255, 0, 16}, 2, J::array()},
        {"stroke - - dash", {255, 0, 16}, 2, {8, 4}},
        {"stroke - 3", {255, 0, 16}, 3, {12, 6}}, // a dash keeps its look at another width
        {"stroke - - dot", {255, 0, 16}, 3, {3, 3}},
        {"stroke - 0,25", {255, 0, 16}, 0.25, {1, 1}},        // a hairline's dots are still 1 pt
        {"stroke 00AA00 0 none", {0, 170, 0}, 0, J::array()}, // strokes nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        run({c.line});
        EXPECT_EQ(stroke(front()), (J{{"stroke", c.color}, {"width", c.width}, {"dash", c.dash}}));
        EXPECT_EQ(edit()["lastStep"], "Contour");
    }
    EXPECT_EQ(stroke(layers()[0]["art"][1]), (J{{"stroke", {0, 0, 0}}, {"width", 1}, {"dash", J::array()}}))
        << "the rectangle not selected is as it was";
    // The same line as the last case but with the colour in small letters: what counts is the
    // value, not how it is typed.
    const auto steps = edit()["steps"];
    run({"stroke 00aa00 0 none"});
    EXPECT_EQ(edit()["steps"], steps) << "no step when nothing changed";

    // A pattern of another program's file stays at a new width, until a dash is chosen.
    host::Document& doc = *session.host().document;
    AIArtHandle group = nullptr, frontArt = nullptr;
    doc.first_art_of_layer(doc.layer_at(0), &group);
    doc.first_child(group, &frontArt);
    host::PathPaint custom;
    // Neither the 4 to 2 of "dash" nor the equal pair of "dot", so there is no rule to scale it
    // by. Once "dash" is chosen the width of 4 gives {16, 8}.
    custom.dash = {5, 1, 1, 1};
    ASSERT_EQ(doc.set_paint(frontArt, custom), kNoErr);
    run({"stroke - 4"});
    EXPECT_EQ(front()["dash"], J::array({5, 1, 1, 1}));
    run({"stroke - - dash"});
    EXPECT_EQ(front()["dash"], J::array({16, 8}));

    // Both selected: the palette shows what they share and leaves out what they do not.
    run({"command Contour"});
    // One path selected, so it has a value for each field, with the dash given by its name and not
    // by its lengths.
    EXPECT_EQ(edit()["contour"], (J{{"paths", 1}, {"color", "00aa00"}, {"width", 4}, {"dash", "dash"}}));
    run({"edit all"});
    // The two differ in colour, width and dash, so the count alone is left. Setting one colour for
    // both, below, brings back that field while the "-" leaves the widths apart.
    EXPECT_EQ(edit()["contour"], (J{{"paths", 2}}));
    run({"stroke 123456 -"});
    EXPECT_EQ(edit()["contour"], (J{{"paths", 2}, {"color", "123456"}}));
    // A copy keeps the paint.
    run({"key ctrl+c", "key ctrl+v"});
    // The pasted pair lies in front in its old order, so copies 0 and 1 match originals 2 and 3.
    EXPECT_EQ(layers()[0]["art"][0], layers()[0]["art"][2]);
    EXPECT_EQ(layers()[0]["art"][1], layers()[0]["art"][3]);

    // In turn: two colours that are not six hexadecimal digits, a width below zero, one too large,
    // one that overflows a double, an unknown dash name, and no width at all. All are sent with
    // paths selected, so the refusal for an empty selection cannot hide the result.
    for (const char* line : {"stroke red 1", "stroke 12345 1", "stroke 123456 -1", "stroke 123456 1001",
                             "stroke 123456 1e999", "stroke 123456 1 wavy", "stroke 123456"})
        EXPECT_EQ(session.execute(line).status, host::Outcome::Invalid) << line;
    run({"edit none"});
    EXPECT_EQ(session.execute("stroke 123456 1").status, host::Outcome::Refused) << "nothing selected";
}

TEST_F(EditorTest, WhereTheHostPalettesWereDraggedStaysThroughAnUndoAndMakesNoStep) {
    rectangle(100, 100, 50, 50);
    run({"palette Calques place 200 340", "palette Transformation place 40 -12", "palette Calques place 210 300"});
    // Two-element lists that begin with a string make a JSON object here, keyed by palette. The
    // second place of "Calques" replaces its first, and a negative coordinate is accepted.
    const J places = {{"Calques", {210, 300}}, {"Transformation", {40, -12}}};
    EXPECT_EQ(edit()["palettePlaces"], places);
    EXPECT_EQ(session.state()["history"]["undo"], "Rectangle") << "a place is no step";
    run({"undo"});
    EXPECT_EQ(layers()[0]["art"].size(), 0u);
    EXPECT_EQ(edit()["palettePlaces"], places) << "the undo rebuilt the editor";
    // In turn: an unknown palette, an unknown verb, one coordinate short, a fraction, a number out
    // of range, and a name in the wrong case. None may disturb the places already kept.
    for (const char* line :
         {"palette Tetrax place 1 2", "palette Calques move 1 2", "palette Calques place 1",
          "palette Calques place 1,5 2", "palette Calques place 99999999 2", "palette calques place 1 2"})
        EXPECT_EQ(session.execute(line).status, host::Outcome::Invalid) << line;
    EXPECT_EQ(edit()["palettePlaces"], places);
}

TEST_F(EditorTest, APlacedImageIsSelectedMovedDuplicatedAndDeletedLikeAnyArt) {
    host::PlacedImage image;
    image.mime = "image/png";
    // Just the first four bytes of a PNG: the outline comes from the width, the height and the
    // placement, so the test needs no picture that can be decoded.
    image.data = std::make_shared<const std::string>("\x89PNG");
    image.width = 10;
    image.height = 10;
    image.placement = {2, 0, 0, -2, 100, 120}; // 20 × 20 pt, its top edge at 120
    AIArtHandle art = nullptr;
    // Made in the document directly and not by a line, so it has to be clicked before the keys
    // below can act on it.
    ASSERT_EQ(session.host().document->new_image(kPlaceAboveAll, nullptr, image, &art), kNoErr);
    run({"tool Outil Sélection", "click 110 110"});
    EXPECT_EQ(bounds(), J::array({100, 100, 120, 120})) << "inside its outline";
    run({"key up", "key ctrl+d"});
    // Up adds 1 to v, then the duplicate is set 10 to the right and 10 down: 100 becomes 110
    // across and 100 + 1 - 10 = 91 in height. The selection is now the copy.
    EXPECT_EQ(bounds(), J::array({110, 91, 130, 111}));
    EXPECT_EQ(layers()[0]["art"].size(), 2u);
    EXPECT_EQ(layers()[0]["art"][0]["kind"], "image");
    run({"edit all", "key delete"});
    EXPECT_TRUE(layers()[0]["art"].empty());
}

TEST_F(EditorTest, TheMeasureShowsDistanceAngleAndOffsetsUntilTheNextAction) {
    run({"tool Outil Mesure", "down 0 0", "drag 72 72", "up 72 72"});
    EXPECT_EQ(edit()["measure"], (J{{"from", {0, 0}}, {"to", {72, 72}}}));
    // 72 pt is 2.54 cm, and the diagonal is 2.54 × √2 = 3.59 cm.
    EXPECT_EQ(edit()["info"], "Distance : 3,59 cm   Angle : 45,0°   Δx : 2,54 cm   Δy : 2,54 cm");
    run({"tool Outil Sélection"});
    EXPECT_NE(edit()["measure"], nullptr) << "choosing a tool is not yet an action";
    run({"click 500 500"});
    EXPECT_EQ(edit()["measure"], nullptr);
    // The info line is emptied with the measure, so no old distance stays on show.
    EXPECT_EQ(edit()["info"], "");
}

// At a scale, the measure reads the real object, as « Mesures » does, in its unit: read again when
// the unit or the scale changes.
TEST_F(EditorTest, TheMeasureReadsRealLengthsAtTheDocumentsScaleInTheUnitOfMesures) {
    // At 1:50, 144 pt across is 5.08 cm on paper and 254 cm in reality; 72 pt down is 2.54 cm and
    // -127 cm. The angle does not depend on the scale.
    ASSERT_EQ(session.host().document->set_scale({1, 50}), kNoErr);
    run({"tool Outil Mesure", "down 0 100", "drag 144 28", "up 144 28"});
    struct Case {
        const char* line;
        const char* info;
    };
    const Case cases[] = {
        {"figures unit m", "Distance : 2,840 m   Angle : -26,6°   Δx : 2,540 m   Δy : -1,270 m"},
        {"figures unit mm", "Distance : 2839,8 mm   Angle : -26,6°   Δx : 2540,0 mm   Δy : -1270,0 mm"},
        {"figures unit cm", "Distance : 283,98 cm   Angle : -26,6°   Δx : 254,00 cm   Δy : -127,00 cm"},
    };
    // No new drag is made: the same measure is read again in each unit, with three decimals for m,
    // one for mm and two for cm.
    for (const Case& c : cases) {
        run({c.line});
        EXPECT_EQ(edit()["info"], c.info) << c.line;
    }
    ASSERT_EQ(session.host().document->set_scale({1, 1}), kNoErr);
    // The scale changes with no input line in between, and the unit is still the cm of the last
    // case.
    EXPECT_EQ(edit()["info"], "Distance : 5,68 cm   Angle : -26,6°   Δx : 5,08 cm   Δy : -2,54 cm");
}

TEST_F(EditorTest, HandAndZoomMoveTheHostsView) {
    host::View& v = *session.host().view;
    // The view starts at zoom 1 centred on (300, 400), in a window of 900 by 700. The hand ends
    // 100 to the left of its press, so the centre goes 100 to the right, to 400; the detour up to
    // 450 leaves no trace.
    run({"view 1 300 400 900 700", "tool Outil Main", "down 300 400", "drag 250 450", "drag 200 400", "up 200 400"});
    // Points are read in the view of the press: the last one decides.
    EXPECT_DOUBLE_EQ(v.center().h, 400);
    EXPECT_DOUBLE_EQ(v.center().v, 400);
    // One move for each drag; the release at the last drag's point adds none.
    EXPECT_EQ(edit()["viewMoves"], 2);
    struct Case {
        const char* lines;
        double zoom, h, v;
    };
    // Each case starts from the view the one before left. Zooming by 1.5 about h = 300 brings the
    // centre from 400 to 300 + 100 / 1.5 = 366.667, and option undoes it. For the dragged
    // rectangle of 90 by 30 the width decides, as 900 / 90 = 10 is less than 700 / 30. "key
    // ctrl+1" keeps the centre.
    const Case cases[] = {
        {"click 300 400", 1.5, 366.667, 400}, // about the point: it stays under the pointer
        {"click 300 400 option", 1, 400, 400},
        {"down 100 100|drag 190 130|up 190 130", 10, 145, 115}, // 900/90: the rectangle fills the view
        {"key ctrl+1", 1, 145, 115},
    };
    run({"tool Outil Zoom"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string all = c.lines;
        // Sends the parts between the bars one by one; the last part ends at the end of the
        // string. The temporary string behind c_str() lives until run() returns.
        for (size_t a = 0, b; a < all.size(); a = b + 1) {
            b = all.find('|', a);
            if (b == std::string::npos) b = all.size();
            run({all.substr(a, b - a).c_str()});
        }
        EXPECT_NEAR(v.zoom(), c.zoom, 1e-3);
        EXPECT_NEAR(v.center().h, c.h, 1e-2);
        EXPECT_NEAR(v.center().v, c.v, 1e-2);
    }
    // Fits the artboard: its height decides, with 40 of the window's 700 left as margin.
    run({"key ctrl+0"});
    EXPECT_NEAR(v.zoom(), (700 - 40) / host::Document::kArtboardHeight, 1e-3);
    EXPECT_NEAR(v.center().h, host::Document::kArtboardWidth / 2, 1e-3);
}

// A tool that only says what reached it.
struct StampTool final : host::HostTool {
    // Shared by all instances, since the toolbox makes the tool through the row's factory and the
    // test holds no pointer to it. It outlives a session, so it must be cleared before a sequence
    // is checked.
    static inline std::vector<std::string> heard;
    static void say(const char* what, AIRealPoint p) {
        heard.push_back(std::string(what) + " " + std::to_string(static_cast<int>(p.h)) + " " +
                        std::to_string(static_cast<int>(p.v)));
    }
    // The result says whether the tool wants the rest of the gesture: after false neither drag nor
    // up is to reach it.
    bool down(AIRealPoint p, uint32_t modifiers) override {
        say("down", p);
        return (modifiers & kAIEventShiftKey) == 0; // shift: a press with no drag
    }
    void drag(AIRealPoint p, uint32_t) override { say("drag", p); }
    void up(AIRealPoint p, uint32_t) override { say("up", p); }
};

TEST_F(EditorTest, AToolAddedAsOneRowIsListedWithWhatThePageShowsAndTakesTheMouse) {
    // Static, so the row and its strings stay valid after the test body returns. The values are
    // given by position and must keep the order of the row's fields.
    static const host::HostToolRow kStamp = {
        "Outil Tampon",
        "Outil Tampon",
        "t",
        "Tampon (T) : un clic pose un tampon",
        {"cell", nullptr, "alias"},
        R"(<circle cx="12" cy="12" r="6"/>)",
        "stamp",
        host::ToolPlace::PreviousToolset,
        [](host::Editor&) -> std::unique_ptr<host::HostTool> { return std::make_unique<StampTool>(); }};
    ASSERT_NE(session.host().tools->add_host_tool(kStamp), nullptr);
    run({"tool Outil Tampon"});
    const J tools = session.state()["tools"];
    EXPECT_EQ(tools["selected"], "Outil Tampon");
    // Found by title and not by index, so tools added elsewhere in the list do not matter. A tool
    // not found stays null, which the assertion below catches for the stamp.
    J zoom, stamp;
    for (const J& t : tools["list"]) {
        if (t["title"] == "Outil Zoom") zoom = t;
        if (t["title"] == "Outil Tampon") stamp = t;
    }
    ASSERT_TRUE(stamp.is_object());
    EXPECT_EQ(stamp["name"], "Outil Tampon");
    EXPECT_EQ(stamp["key"], "t");
    EXPECT_EQ(stamp["tooltip"], "Tampon (T) : un clic pose un tampon");
    // The whole object is compared, so the null in the middle of the row's cursor must leave no
    // key in the state.
    EXPECT_EQ(stamp["cursor"], (J{{"css", "cell"}, {"alt", "alias"}}));
    EXPECT_EQ(stamp["glyph"], R"(<circle cx="12" cy="12" r="6"/>)");
    EXPECT_EQ(stamp["handler"], "stamp");
    // A tool of the host has no plug-in to name.
    EXPECT_EQ(stamp["plugin"], nullptr);
    // Beside the last built-in row, in its fly-out.
    EXPECT_EQ(stamp["group"], zoom["group"]);
    EXPECT_EQ(stamp["toolset"], zoom["toolset"]);
    EXPECT_EQ(zoom["key"], "z");
    EXPECT_EQ(zoom["cursor"]["alt"], "zoom-out");

    StampTool::heard.clear();
    // Three presses: a full one whose release at (50, 60) is away from the last drag at (30, 40);
    // one with shift, which the tool declines; and one cut short by choosing another tool, after
    // which the stamp hears no up.
    run({"down 10 20", "drag 30 40", "up 50 60", "down 70 80 shift", "drag 90 90", "up 90 90", "down 1 2",
         "tool Outil Sélection"});
    // (A release somewhere else than the last point is dragged there first.)
    const std::vector<std::string> expected = {"down 10 20", "drag 30 40", "drag 50 60",
                                               "up 50 60",   "down 70 80", "down 1 2"};
    EXPECT_EQ(StampTool::heard, expected) << "no drag after a press that took none";
}

TEST_F(EditorTest, CutCopyPasteAndDuplicateWithinTheSession) {
    rectangle(100, 100, 50, 50);
    run({"key ctrl+c", "key ctrl+v"});
    EXPECT_EQ(layers()[0]["art"].size(), 2u);
    EXPECT_EQ(bounds(), J::array({100, 100, 150, 150})) << "pasted in place, selected";
    run({"key ctrl+d"});
    // The duplicate is set 10 right and 10 down from the pasted copy, and takes over the
    // selection, so the cut below removes it and not its source.
    EXPECT_EQ(bounds(), J::array({110, 90, 160, 140}));
    EXPECT_EQ(layers()[0]["art"].size(), 3u);
    run({"command Couper"});
    EXPECT_EQ(layers()[0]["art"].size(), 2u);
    EXPECT_EQ(edit()["clipboard"], 1);
    // The new layer comes in front at index 0 and becomes the current one. The cut art keeps its
    // place although its layer is another.
    run({"layer new", "command Coller"});
    EXPECT_EQ(layers()[0]["art"].size(), 1u) << "pasted into the new current layer";
    EXPECT_EQ(bounds(), J::array({110, 90, 160, 140}));
    run({"edit none"});
    EXPECT_EQ(session.execute("command Supprimer").status, host::Outcome::Refused) << "disabled with nothing selected";
    EXPECT_EQ(session.execute("edit copy").status, host::Outcome::Refused);
}

TEST_F(EditorTest, NotesGoWithCopiesPastesAndDuplicates) {
    rectangle(100, 100, 50, 50);
    host::Document& doc = *session.host().document;
    AIArtHandle group = nullptr, art = nullptr;
    doc.first_art_of_layer(doc.layer_at(0), &group);
    ASSERT_EQ(doc.first_child(group, &art), kNoErr);
    ASSERT_EQ(doc.set_note(art, "room", "1"), kNoErr);
    // The duplicate is made from the pasted copy, so the note has to survive being copied twice
    // over.
    run({"key ctrl+c", "key ctrl+v", "key ctrl+d"});
    ASSERT_EQ(layers()[0]["art"].size(), 3u);
    // Kept in a variable because a loop straight over layers()[0]["art"] would refer into a
    // temporary that may be gone before the first pass.
    const J top = layers()[0]["art"];
    for (const J& a : top) EXPECT_EQ(a["notes"], (J{{"room", "1"}}));
}

TEST_F(EditorTest, LayersAreMadeRenamedReorderedRemovedAndTakeTheSelection) {
    rectangle(100, 100, 50, 50);
    run({"layer new", "layer 0 rename Esquisse", "layer 1 selection"});
    // Layers from front to back, each with its count of art, so one comparison covers order, names
    // and where the art is.
    auto titles = [&] {
        std::string t;
        for (const J& l : layers()) t += l["title"].get<std::string>() + "(" + std::to_string(l["art"].size()) + ") ";
        return t;
    };
    EXPECT_EQ(titles(), "Esquisse(0) Calque 1(1) ");
    run({"select 125 100", "layer 0 selection"});
    EXPECT_EQ(titles(), "Esquisse(1) Calque 1(0) ");
    // A selected item is given as the index of its layer, then its index in that layer.
    EXPECT_EQ(edit()["selection"][0]["art"], J::array({0, 0}));
    run({"layer 0 move 1"});
    EXPECT_EQ(titles(), "Calque 1(0) Esquisse(1) ");
    EXPECT_EQ(session.state()["document"]["currentLayer"], 1) << "the current layer moves with it";
    // The layer goes with the art on it, so the selection empties and the current layer falls back
    // to the one left.
    run({"layer 1 delete"});
    EXPECT_EQ(titles(), "Calque 1(0) ");
    EXPECT_EQ(session.state()["document"]["currentLayer"], 0);
    EXPECT_TRUE(edit()["selection"].empty());
    EXPECT_EQ(session.execute("layer 0 delete").status, host::Outcome::Refused) << "the last layer stays";
    EXPECT_EQ(session.execute("layer 3 hide").status, host::Outcome::Invalid);
    EXPECT_EQ(session.execute("layer 0 move 4").status, host::Outcome::Invalid);
    EXPECT_EQ(session.execute("layer 0 rename \"\"").status, host::Outcome::Invalid);
    EXPECT_EQ(edit()["lastStep"], "Suppression de calque");
    run({"command Calques"});
    EXPECT_TRUE(edit()["layersPalette"]);
    rectangle(100, 100, 50, 50);
    // The art is selected on the back layer while the front one is locked, so the refusal comes
    // from the layer it would go to.
    run({"layer new", "layer 0 lock", "tool Outil Sélection", "select 125 100"});
    ASSERT_EQ(edit()["selection"].size(), 1u);
    EXPECT_EQ(session.execute("layer 0 selection").status, host::Outcome::Refused) << "a locked layer takes no art";
    // The new layer is "Calque 3" though there are two: the number of the deleted layer is not
    // given out again.
    EXPECT_EQ(titles(), "Calque 3(0) Calque 1(1) ");
}

// Each action of the host's tools is one step: « Annuler » gives back the document and the selection
// as they were before it, « Rétablir » as they were after, member by member.
TEST_F(EditorTest, EachActionIsOneUndoStepThatUndoAndRedoGiveBackExactly) {
    struct Case {
        std::vector<const char*> lines;
        const char* step;
    };
    // One document goes through the cases in order, so their points depend on the earlier ones.
    // The rectangle at 100 to 200 is moved by 20 both ways, then 10 left, and duplicated 10 right
    // and 10 down: the copy's corner is then at (220, 210), where the direct selection presses. A
    // case added or changed in the middle shifts those below it.
    const Case cases[] = {
        {{"tool Outil Rectangle", "down 100 100", "drag 150 120", "drag 200 200", "up 200 200"}, "Rectangle"},
        {{"tool Outil Sélection", "down 130 100", "drag 140 110", "drag 150 120", "up 150 120"}, "Déplacement"},
        {{"key shift+left"}, "Déplacement"},
        {{"key ctrl+d"}, "Dupliquer"},
        {{"tool Outil Sélection directe", "down 220 210", "drag 250 260", "up 250 260"}, "Déplacement de point"},
        {{"tool Outil Plume", "click 400 400", "click 450 400", "click 450 450", "key return"}, "Tracé à la plume"},
        {{"tool Outil Sélection", "edit all", "stroke 1a73e8 2,5 dot"}, "Contour"},
        {{"tool Outil Sélection", "select 160 120", "edit cut"}, "Couper"},
        {{"layer new"}, "Nouveau calque"},
        {{"key ctrl+v"}, "Coller"},
        {{"layer 0 rename Esquisse"}, "Nom du calque"},
        {{"layer 0 move 1"}, "Ordre des calques"},
        {{"edit all", "layer 1 selection"}, "Déplacement vers un calque"},
        {{"layer 0 hide"}, "Masquage du calque"},
        {{"layer 0 delete"}, "Suppression de calque"},
        {{"edit all", "key delete"}, "Suppression"},
    };
    // Just what a step must restore. The view, the chosen tool and the history are left out, as
    // they may differ after an undo.
    auto seen = [&] {
        J st = session.state();
        return J{{"document", st["document"]}, {"selection", st["edit"]["selection"]}};
    };
    host::View& v = *session.host().view;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        J before = seen();
        for (const char* line : c.lines) run({line});
        J after = seen();
        // An action that changed nothing would make the comparisons after undo and redo hold for
        // no reason, so the test stops here.
        ASSERT_NE(after, before);
        EXPECT_EQ(session.state()["history"]["undo"], c.step);
        // A zoom of the host's in between stays: the view is no part of a step.
        run({"tool Outil Zoom", "click 300 300"});
        double zoom = v.zoom();
        run({"key ctrl+z"});
        EXPECT_EQ(seen(), before);
        EXPECT_EQ(v.zoom(), zoom);
        // Also leaves the document as the action made it, which is where the next case starts.
        run({"key ctrl+shift+z"});
        EXPECT_EQ(seen(), after);
        // Back to zoom 1, or the clicks of the zoom tool would multiply by 1.5 from case to case.
        run({"key ctrl+1"});
    }
    // The last redo used up what had been undone.
    EXPECT_EQ(session.execute("key ctrl+y").status, host::Outcome::Refused) << "nothing to bring again";
}

} // namespace
