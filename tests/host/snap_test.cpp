// Snapping over the document's paths: which point each kind of place gives, what is left out, the
// index following the document's edits; and the mouse lines of a session snapped, logged as snapped.
#include "AIArt.h"
#include "core/host.h"
#include "document/document.h"
#include "document/view.h"
#include "session/session.h"
#include "snap/snapper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace host;

namespace {

using Kind = SnapPoint::Kind;

AIPathSegment seg(float h, float v) { return {{h, v}, {h, v}, {h, v}, kASTrue}; }

AIArtHandle path(Document& doc, std::vector<AIPathSegment> segs, bool closed = false) {
    AIArtHandle art = nullptr;
    EXPECT_EQ(doc.new_art(kPathArt, kPlaceAboveAll, nullptr, &art), kNoErr);
    EXPECT_EQ(doc.set_segments(art, 0, static_cast<int16_t>(segs.size()), segs.data()), kNoErr);
    EXPECT_EQ(doc.set_closed(art, closed), kNoErr);
    return art;
}

// A square 0..100 and two lines crossing at (160, 40), away from their ends and middles.
struct Drawing {
    Drawing() {
        square = path(doc, {seg(0, 0), seg(100, 0), seg(100, 100), seg(0, 100)}, true);
        path(doc, {seg(120, 0), seg(220, 100)});
        path(doc, {seg(120, 80), seg(220, -20)});
    }
    Document doc;
    AIArtHandle square = nullptr;
};

void ExpectSnap(Snapper& s, AIRealPoint p, Kind kind, AIRealPoint at, const char* what) {
    SCOPED_TRACE(what);
    SnapPoint got = s.find(p, 8);
    EXPECT_EQ(got.kind, kind) << snap_kind_key(got.kind);
    if (kind != Kind::None) {
        EXPECT_NEAR(got.point.h, at.h, 1e-3);
        EXPECT_NEAR(got.point.v, at.v, 1e-3);
    }
}

TEST(Snap, EachKindOfPlaceGivesItsPoint) {
    Drawing d;
    Snapper s(d.doc);
    struct Case {
        const char* what;
        AIRealPoint p;
        Kind kind;
        AIRealPoint at;
    } cases[] = {
        {"a corner", {104, 97}, Kind::End, {100, 100}},
        {"a corner wins over the nearer side", {101, 94}, Kind::End, {100, 100}},
        {"the middle of a side", {52, -5}, Kind::Middle, {50, 0}},
        {"the closing side's middle", {3, 47}, Kind::Middle, {0, 50}},
        {"a crossing, nearer both lines", {163, 36}, Kind::Intersection, {160, 40}},
        {"on a side", {30, 104}, Kind::OnLine, {30, 100}},
        {"out of reach", {30, 109}, Kind::None, {}},
        {"inside, far from the sides", {50, 50}, Kind::None, {}},
    };
    for (const Case& c : cases) ExpectSnap(s, c.p, c.kind, c.at, c.what);
    // Off a slanted line: the foot of the perpendicular, on the line x − y = 120.
    ExpectSnap(s, {144, 15}, Kind::OnLine, {139.5f, 19.5f}, "on a slanted line");
}

TEST(Snap, GuidesHiddenLayersAndWhatIsBeingDraggedAreLeftOutLockedLayersAreNot) {
    Drawing d;
    Snapper s(d.doc);
    AIArtHandle guide = path(d.doc, {seg(300, 300), seg(400, 300)});
    ASSERT_EQ(d.doc.set_guide(guide, true), kNoErr);
    ExpectSnap(s, {302, 301}, Kind::None, {}, "a guide");

    ASSERT_EQ(d.doc.set_layer_editable(d.doc.layer_at(0), false), kNoErr);
    ExpectSnap(s, {102, 2}, Kind::End, {100, 0}, "a locked layer");
    ASSERT_EQ(d.doc.set_layer_visible(d.doc.layer_at(0), false), kNoErr);
    ExpectSnap(s, {102, 2}, Kind::None, {}, "a hidden layer");
    ASSERT_EQ(d.doc.set_layer_visible(d.doc.layer_at(0), true), kNoErr);

    // Art changed after the press's revision is what the press drags.
    const uint64_t press = d.doc.revision();
    AIPathSegment moved = seg(100, 0);
    ASSERT_EQ(d.doc.set_segments(d.square, 1, 1, &moved), kNoErr);
    EXPECT_FALSE(s.find({102, 2}, 8, press)) << "the dragged square";
    EXPECT_TRUE(s.find({102, 2}, 8));
}

TEST(Snap, TheIndexFollowsTheDocumentsEdits) {
    Drawing d;
    Snapper s(d.doc);
    EXPECT_EQ(s.segment_count(), 6u);
    ExpectSnap(s, {102, 2}, Kind::End, {100, 0}, "before");

    // Moved 500 pt right: the old corner is gone, the new one is there.
    ASSERT_EQ(d.doc.transform(d.square, {1, 0, 0, 1, 500, 0}, 0), kNoErr);
    ExpectSnap(s, {102, 2}, Kind::None, {}, "the old place");
    ExpectSnap(s, {602, 2}, Kind::End, {600, 0}, "the new place");
    // A point added to an open path, one taken away.
    AIArtHandle line = path(d.doc, {seg(0, 300), seg(100, 300)});
    ExpectSnap(s, {101, 301}, Kind::End, {100, 300}, "a new path");
    AIPathSegment more = seg(100, 400);
    ASSERT_EQ(d.doc.set_segments(line, 2, 1, &more), kNoErr);
    ExpectSnap(s, {101, 398}, Kind::End, {100, 400}, "a segment added");
    ASSERT_EQ(d.doc.dispose(line), kNoErr);
    ExpectSnap(s, {101, 398}, Kind::None, {}, "a path disposed");
    EXPECT_EQ(s.segment_count(), 6u);

    // Another document taken in whole (an undo, a file opened).
    Document other;
    path(other, {seg(10, 700), seg(20, 700)});
    d.doc.replace_with(other);
    EXPECT_EQ(s.segment_count(), 1u);
    ExpectSnap(s, {11, 703}, Kind::End, {10, 700}, "the new document");
    ExpectSnap(s, {602, 2}, Kind::None, {}, "the old document");
}

TEST(Snap, CurvesAreSnappedOnTheirCourse) {
    Document doc;
    // A quarter-circle-like arc from (0, 0) to (100, 100), bulging to the lower right.
    AIArtHandle arc = nullptr;
    ASSERT_EQ(doc.new_art(kPathArt, kPlaceAboveAll, nullptr, &arc), kNoErr);
    AIPathSegment segs[2] = {{{0, 0}, {0, 0}, {55, 0}, kASFalse}, {{100, 100}, {100, 45}, {100, 100}, kASFalse}};
    ASSERT_EQ(doc.set_segments(arc, 0, 2, segs), kNoErr);
    Snapper s(doc);
    // The curve's middle is at (0.125·0 + 0.375·55 + 0.375·100 + 0.125·100, same for v) = (70.6, 29.4).
    SnapPoint got = s.find({73, 27}, 8);
    EXPECT_EQ(got.kind, Kind::OnLine) << "a curve has no middle to snap to";
    EXPECT_NEAR(got.point.h, 70.6, 0.5);
    EXPECT_NEAR(got.point.v, 29.4, 0.5);
    EXPECT_EQ(s.find({50, 50}, 8).kind, Kind::None) << "the chord is no part of the curve";
}

// Through a session: the reach is 8 pixels of the view, the logged line is the snapped one, Ctrl held
// and the menu item turn snapping off; on by itself once the document holds a plan.
TEST(Snap, MouseLinesOfASessionAreSnappedInThePixelsOfTheView) {
    SessionOptions o;
    o.publish = false;
    Session s(o);
    s.start();
    ASSERT_TRUE(s.execute("tool \"Outil Rectangle\"").ok());
    for (const char* line : {"down 100 100", "drag 200 150", "up 200 150"}) ASSERT_TRUE(s.execute(line).ok());
    auto snap = [&] { return s.state()["snap"]; };
    EXPECT_FALSE(snap()["on"].get<bool>()) << "off without a plan until chosen";
    ASSERT_TRUE(s.execute("command Magnétisme").ok());
    EXPECT_TRUE(snap()["on"].get<bool>());

    ASSERT_TRUE(s.execute("move 205 153").ok());
    EXPECT_EQ(snap()["kind"], "end");
    EXPECT_EQ(snap()["hint"], "extrémité");
    EXPECT_EQ(snap()["point"], nlohmann::json::array({200.0, 150.0}));
    EXPECT_EQ(s.history().lines().back(), "move 200 150") << "the log holds what the tool was given";
    ASSERT_TRUE(s.execute("move 205 153 control").ok());
    EXPECT_TRUE(!snap().contains("kind")) << "Ctrl held";
    EXPECT_EQ(s.history().lines().back(), "move 205 153 control");

    // At 200 %, 8 pixels are 4 points.
    ASSERT_TRUE(s.execute("view 2 200 150").ok());
    ASSERT_TRUE(s.execute("move 205 153").ok());
    EXPECT_TRUE(!snap().contains("kind"));
    ASSERT_TRUE(s.execute("move 202 152").ok());
    EXPECT_EQ(snap()["kind"], "end");

    // A second rectangle drawn from the first one's corner: pressed and dragged near corners, its
    // own corner under the pointer never pulls it.
    for (const char* line : {"down 101 99", "drag 150 120", "drag 152 121", "up 199 151"})
        ASSERT_TRUE(s.execute(line).ok());
    const nlohmann::json art = s.state()["document"]["layers"][0]["art"];
    ASSERT_EQ(art.size(), 2u);
    const nlohmann::json& segs = art[0]["segments"];
    std::vector<std::vector<float>> corners;
    for (const auto& g : segs) corners.push_back(g["p"].get<std::vector<float>>());
    EXPECT_NE(std::find(corners.begin(), corners.end(), std::vector<float>{100, 100}), corners.end()) << segs.dump();
    EXPECT_NE(std::find(corners.begin(), corners.end(), std::vector<float>{200, 150}), corners.end()) << segs.dump();

    // The hand holds the page: its drag is not pulled.
    ASSERT_TRUE(s.execute("tool \"Outil Main\"").ok());
    ASSERT_TRUE(s.execute("move 202 152").ok());
    EXPECT_FALSE(snap().contains("kind"));
    ASSERT_TRUE(s.execute("tool \"Outil Rectangle\"").ok());

    ASSERT_TRUE(s.execute("key f9").ok());
    EXPECT_FALSE(snap()["on"].get<bool>());
    ASSERT_TRUE(s.execute("move 202 152").ok());
    EXPECT_TRUE(!snap().contains("kind"));
}

TEST(Snap, OnOnceTheDocumentHoldsAPlanOfPathsUntilTheUserChooses) {
    SessionOptions o;
    o.publish = false;
    Session s(o);
    s.start();
    Document& doc = *s.host().document;
    // A picture alone on a locked layer: nothing to snap to, and figures go where it shows.
    PlacedImage picture;
    picture.mime = "image/png";
    picture.data = std::make_shared<const std::string>("png");
    picture.width = picture.height = 1;
    AIArtHandle image = nullptr;
    ASSERT_EQ(doc.new_image(kPlaceAboveAll, nullptr, picture, &image), kNoErr);
    ASSERT_TRUE(s.execute("layer 0 lock").ok());
    EXPECT_FALSE(s.host().snapper->enabled()) << "a locked picture";
    ASSERT_TRUE(s.execute("layer 0 unlock").ok());
    path(doc, {seg(0, 0), seg(100, 0)});
    EXPECT_FALSE(s.host().snapper->enabled());
    ASSERT_TRUE(s.execute("layer 0 lock").ok());
    EXPECT_TRUE(s.host().snapper->enabled()) << "a locked layer of paths: a plan";
    EXPECT_TRUE(s.state()["snap"]["on"].get<bool>());
    ASSERT_TRUE(s.execute("key f9").ok());
    EXPECT_FALSE(s.host().snapper->enabled());
}

} // namespace
