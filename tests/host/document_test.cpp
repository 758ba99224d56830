// The document model: paint orders, disposal and stale handles, path segments, transforms, layers and
// the snapshot's "document" part.
#include "AIArt.h"
#include "document/document.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace host;

namespace {

// A corner point: both handles lie on the anchor, so the edges are straight and a test may read p,
// in or out and expect the same numbers.
AIPathSegment seg(float h, float v) { return {{h, v}, {h, v}, {h, v}, kASTrue}; }

// Checks with EXPECT because ASSERT returns from the function without a value and so needs a void
// one. After a failed creation the test therefore goes on with whatever handle came back, and the
// later failures may be mere consequences of the first.
AIArtHandle make(Document& doc, int16_t type, int16_t order, AIArtHandle prep) {
    AIArtHandle art = nullptr;
    EXPECT_EQ(doc.new_art(type, order, prep, &art), kNoErr);
    return art;
}

// Turns the stored ids back into handles, topmost first, so that a list can be compared directly
// with the handles new_art gave. The group must be alive: the result of find is dereferenced at
// once.
std::vector<AIArtHandle> children(const Document& doc, AIArtHandle group) {
    std::vector<AIArtHandle> out;
    for (HandleId id : doc.find(group)->children) out.push_back(to_handle<AIArtHandle>(id));
    return out;
}

// The group at the root of a layer, under which the layer's art hangs. Index 0 is the topmost
// layer.
AIArtHandle layer_group(const Document& doc, int index) {
    AIArtHandle g = nullptr;
    EXPECT_EQ(doc.first_art_of_layer(doc.layer_at(index), &g), kNoErr);
    return g;
}

} // namespace

TEST(Document, StartsWithOneCurrentEditableLayer) {
    Document doc;
    ASSERT_EQ(doc.layer_count(), 1);
    std::string title;
    EXPECT_EQ(doc.layer_title(doc.layer_at(0), &title), kNoErr);
    EXPECT_EQ(title, "Calque 1");
    EXPECT_EQ(doc.current_layer(), doc.layer_at(0));
    nlohmann::json j = doc.to_json();
    // Compared as doubles, exactly: a float merely widened would come out as 595.280029296875 and
    // fail, so the dump has to give the decimal value as written.
    EXPECT_EQ(j["artboard"]["width"], 595.28);
    EXPECT_EQ(j["artboard"]["height"], 841.89);
    EXPECT_EQ(j["currentLayer"], 0);
    EXPECT_EQ(j["layers"][0]["editable"], true);
    EXPECT_EQ(j["guideColor"], nlohmann::json::array({74, 168, 255}));
}

TEST(Document, PaintOrdersPlaceArtWhereAsked) {
    Document doc;
    AIArtHandle g = make(doc, kGroupArt, kPlaceInsideOnTop, layer_group(doc, 0));
    AIArtHandle p1 = make(doc, kPathArt, kPlaceInsideOnTop, g);
    AIArtHandle p2 = make(doc, kPathArt, kPlaceInsideOnBottom, g);
    // The group holds p1, p2 at this point. Going above p1 gives p3, p1, p2, and p4 below p1 then
    // gives p3, p1, p4, p2. With p2 already at the bottom, "below p1" cannot be confused with "at
    // the bottom of the group".
    AIArtHandle p3 = make(doc, kPathArt, kPlaceAbove, p1);
    AIArtHandle p4 = make(doc, kPathArt, kPlaceBelow, p1);
    EXPECT_EQ(children(doc, g), (std::vector<AIArtHandle>{p3, p1, p4, p2}));
    AIArtHandle first = nullptr;
    EXPECT_EQ(doc.first_child(g, &first), kNoErr);
    EXPECT_EQ(first, p3);
    // A path without children is no error: the call succeeds and writes null. The variable still
    // held p3, so the null must come from this call.
    EXPECT_EQ(doc.first_child(p1, &first), kNoErr);
    EXPECT_EQ(first, nullptr);

    // Above all: top of the topmost layer; below all: bottom of the lowest one.
    AILayerHandle under = nullptr;
    // With a second layer, the top and the bottom of the document fall in different layers; with
    // one alone, the two orders below could not be told from a placement inside that layer's
    // group.
    ASSERT_EQ(doc.insert_layer(doc.layer_at(0), kPlaceBelow, &under), kNoErr);
    // These two orders need no reference art, hence the null handle; the relative orders refuse
    // one with kBadHandleErr, as checked further down.
    AIArtHandle top = make(doc, kPathArt, kPlaceAboveAll, nullptr);
    AIArtHandle bottom = make(doc, kPathArt, kPlaceBelowAll, nullptr);
    EXPECT_EQ(children(doc, layer_group(doc, 0)).front(), top);
    EXPECT_EQ(children(doc, layer_group(doc, 1)).back(), bottom);
    EXPECT_EQ(doc.layer_of(bottom), under);

    // Shared by the refused calls below and still null at the end: a refusal leaves the caller's
    // variable as it was.
    AIArtHandle none = nullptr;
    EXPECT_EQ(doc.new_art(kGroupArt, kPlaceInsideOnTop, p1, &none), kBadParameterErr); // a path holds nothing
    // Refused because a layer has one root group, which can have no sibling; the reference itself
    // is a valid handle, hence a bad parameter and not a bad handle.
    EXPECT_EQ(doc.new_art(kPathArt, kPlaceAbove, layer_group(doc, 0), &none), kBadParameterErr);
    EXPECT_EQ(doc.new_art(kPathArt, kPlaceAbove, nullptr, &none), kBadHandleErr);
    // An unknown type with a valid order, then a valid type with an unknown order, so that each
    // argument is shown to be checked by itself.
    EXPECT_EQ(doc.new_art(7, kPlaceAboveAll, nullptr, &none), kBadParameterErr);
    EXPECT_EQ(doc.new_art(kPathArt, 42, nullptr, &none), kBadParameterErr);
    EXPECT_EQ(none, nullptr);
}

TEST(Document, DisposeRemovesTheWholeTreeAndHandlesStayStale) {
    Document doc;
    AIArtHandle g = make(doc, kGroupArt, kPlaceInsideOnTop, layer_group(doc, 0));
    AIArtHandle inner = make(doc, kGroupArt, kPlaceInsideOnTop, g);
    AIArtHandle p = make(doc, kPathArt, kPlaceInsideOnTop, inner);
    // The count is compared with itself, so the test does not depend on what else a new document
    // counts. The three that go are g, inner and p.
    size_t before = doc.art_count();
    EXPECT_EQ(doc.dispose(g), kNoErr);
    EXPECT_EQ(doc.art_count(), before - 3);
    for (AIArtHandle h : {g, inner, p}) EXPECT_FALSE(doc.valid(h));
    EXPECT_TRUE(children(doc, layer_group(doc, 0)).empty());
    // A stale handle gives an error to whoever still holds it, whether it was disposed directly,
    // like g, or along with its parent, like p.
    EXPECT_EQ(doc.dispose(g), kBadHandleErr);
    EXPECT_EQ(doc.set_segment_count(p, 2), kBadHandleErr);
    // New art never takes a disposed handle's id.
    AIArtHandle again = make(doc, kPathArt, kPlaceAboveAll, nullptr);
    EXPECT_NE(again, p);
    EXPECT_FALSE(doc.valid(p));
    // A layer's own group belongs to the layer.
    EXPECT_EQ(doc.dispose(layer_group(doc, 0)), kBadParameterErr);
    // A handle of another kind never finds art.
    EXPECT_FALSE(doc.valid(reinterpret_cast<AIArtHandle>(doc.layer_at(0))));
}

TEST(Document, SegmentCountGrowsFromTheLastAnchorAndWritesExtend) {
    Document doc;
    AIArtHandle p = make(doc, kPathArt, kPlaceAboveAll, nullptr);
    // Taken while the path is still empty, so the comparison at the end covers the growth, the
    // writes and the shrinking in between. It holds only if the room is reserved before the first
    // segment arrives.
    const AIPathSegment* storage = doc.find(p)->segments.data();

    EXPECT_EQ(doc.set_segment_count(p, 1), kNoErr); // from the origin when empty
    AIPathSegment s[4];
    ASSERT_EQ(doc.segments(p, 0, 1, s), kNoErr);
    EXPECT_EQ(s[0].p.h, 0);
    AIPathSegment a = seg(3, 4);
    ASSERT_EQ(doc.set_segments(p, 0, 1, &a), kNoErr);
    // Growing from 1 to 3 fills the two new places with copies of the last anchor, here (3, 4),
    // handles included. Points at the origin would instead draw a stray edge to 0, 0.
    ASSERT_EQ(doc.set_segment_count(p, 3), kNoErr);
    ASSERT_EQ(doc.segments(p, 0, 3, s), kNoErr);
    EXPECT_EQ(s[2].p.h, 3);
    EXPECT_EQ(s[2].in.v, 4);

    // Writing past the end extends the path (the guide shows every vertex it is given)...
    AIPathSegment two[2] = {seg(10, 0), seg(10, 10)};
    // The offset equals the count, 3, which is the furthest a write may start: 3 + 2 makes 5
    // segments. Starting at 6 would leave place 5 undefined, so it is refused.
    ASSERT_EQ(doc.set_segments(p, 3, 2, two), kNoErr);
    int16_t n = 0;
    ASSERT_EQ(doc.segment_count(p, &n), kNoErr);
    EXPECT_EQ(n, 5);
    // ...but a gap is refused, as is a read past the end.
    EXPECT_EQ(doc.set_segments(p, 6, 1, two), kOutOfRangeErr);
    // Asks for places 4 and 5 of a path whose last is 4. Unlike a write, a read that goes past the
    // end is refused as a whole.
    EXPECT_EQ(doc.segments(p, 4, 2, s), kOutOfRangeErr);

    ASSERT_EQ(doc.set_segment_count(p, 2), kNoErr);
    ASSERT_EQ(doc.segment_count(p, &n), kNoErr);
    EXPECT_EQ(n, 2);
    // Up to the reserve, writes never move the storage: tracking must not allocate.
    EXPECT_EQ(doc.find(p)->segments.data(), storage);

    // A group has no segments: its handle is valid, so the error is about the parameter.
    EXPECT_EQ(doc.set_segment_count(make(doc, kGroupArt, kPlaceAboveAll, nullptr), 2), kBadParameterErr);
}

TEST(Document, NonFiniteSegmentsAreRefusedWhole) {
    Document doc;
    AIArtHandle p = make(doc, kPathArt, kPlaceAboveAll, nullptr);
    AIPathSegment ok[2] = {seg(1, 1), seg(2, 2)};
    ASSERT_EQ(doc.set_segments(p, 0, 2, ok), kNoErr);
    // Read after the valid write, so that any later movement can come only from a refused one.
    uint64_t rev = doc.revision();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float x : bad) {
        AIPathSegment w[2] = {seg(5, 5), seg(6, 6)};
        // The bad number sits in the second segment, in a handle and not in the anchor. Code that
        // copied while it checked would already have put 5 over the first anchor by the time it
        // met this one.
        w[1].out.v = x;
        EXPECT_EQ(doc.set_segments(p, 0, 2, w), kNotFiniteErr);
        // The same refusal for an append: offset 2 is the end of the path, so a write that grew
        // the path before checking would leave a count of 3.
        AIPathSegment more = seg(x, 0);
        EXPECT_EQ(doc.set_segments(p, 2, 1, &more), kNotFiniteErr);
    }
    AIPathSegment r[2];
    ASSERT_EQ(doc.segments(p, 0, 2, r), kNoErr);
    EXPECT_EQ(r[0].p.h, 1);
    int16_t n = 0;
    doc.segment_count(p, &n);
    EXPECT_EQ(n, 2);
    // Callers take a moved revision to mean a change, so a refused write must leave it alone.
    EXPECT_EQ(doc.revision(), rev);
}

TEST(Document, TransformRotatesAboutAPointAndRefusesOverflowWhole) {
    Document doc;
    AIArtHandle g = make(doc, kGroupArt, kPlaceAboveAll, nullptr);
    AIArtHandle p = make(doc, kPathArt, kPlaceInsideOnTop, g);
    AIPathSegment ad[2] = {seg(0, 0), seg(0, 10)};
    ASSERT_EQ(doc.set_segments(p, 0, 2, ad), kNoErr);
    // Rotation by −π/2 (row vectors: h' = a·h + c·v, v' = b·h + d·v).
    float c = std::cos(-1.5707964f), s = std::sin(-1.5707964f);
    // The cosine is about 0 and the sine −1, so the matrix is {0, −1, 1, 0}. The point (0, 10)
    // goes to h' = 0·0 + 1·10 = 10 and v' = −1·0 + 0·10 = 0. The call names the group, and the
    // path inside it moves.
    ASSERT_EQ(doc.transform(g, {c, s, -s, c, 0, 0}, 0), kNoErr);
    AIPathSegment r[2];
    ASSERT_EQ(doc.segments(p, 0, 2, r), kNoErr);
    EXPECT_NEAR(r[1].p.h, 10, 1e-5);
    EXPECT_NEAR(r[1].p.v, 0, 1e-5);
    EXPECT_NEAR(r[1].out.h, 10, 1e-5); // handles move with their anchor
    // Exact where the others are near: the centre of rotation is the origin, and zero times any
    // finite factor stays zero.
    EXPECT_EQ(r[0].p.h, 0);

    // One path overflowing to infinity stops the whole transform, the other path included.
    AIArtHandle big = make(doc, kPathArt, kPlaceInsideOnBottom, g);
    // Finite as it stands, so the write is accepted, but ten times it exceeds the largest float,
    // about 3.4e38.
    AIPathSegment huge = seg(3e38f, 0);
    ASSERT_EQ(doc.set_segments(big, 0, 1, &huge), kNoErr);
    EXPECT_EQ(doc.transform(g, {10, 0, 0, 10, 0, 0}, 0), kNotFiniteErr);
    ASSERT_EQ(doc.segments(p, 0, 2, r), kNoErr);
    // Still 10 and not 100: results have to be checked for every path before any is stored, since
    // this one lies in front of the path that overflows.
    EXPECT_NEAR(r[1].p.h, 10, 1e-5);
    EXPECT_EQ(doc.transform(g, {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0, 0}, 0), kNotFiniteErr);

    ASSERT_EQ(doc.transform(p, {2, 0, 0, 2, 0, 0}, 2), kNoErr);
    EXPECT_EQ(doc.find(p)->strokeWidth, 2);
}

TEST(Document, APathsPaintIsCheckedScaledWithItsWidthCopiedAndDumpedWhenNotTheDefault) {
    Document doc;
    AIArtHandle g = layer_group(doc, 0);
    AIArtHandle p = make(doc, kPathArt, kPlaceInsideOnTop, g);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Builds a paint from the defaults plus a valid 3, 1 dash, then lets the caller change it.
    // Each refused case thus has one fault of its own, and the full paint below gets its dash from
    // here.
    auto with = [](auto change) {
        PathPaint paint;
        paint.dash = {3, 1};
        change(paint);
        return paint;
    };
    const struct {
        const char* what;
        PathPaint paint;
        ASErr err;
    } refused[] = {
        {"an opacity over 1", with([](PathPaint& x) { x.fillOpacity = 1.5f; }), kBadParameterErr},
        {"a negative opacity", with([](PathPaint& x) { x.strokeOpacity = -0.1f; }), kBadParameterErr},
        {"a negative dash", with([](PathPaint& x) {
             x.dash = {3, -1};
         }),
         kBadParameterErr},
        {"a negative offset", with([](PathPaint& x) { x.dashOffset = -1; }), kBadParameterErr},
        {"too long a pattern", with([](PathPaint& x) { x.dash.assign(PathPaint::kMaxDash + 1, 1.0f); }),
         kBadParameterErr},
        {"a dash not finite", with([&](PathPaint& x) {
             // Not finite has its own error, apart from out of range. A NaN answers false to both
             // "below 0" and "above 1", so range tests alone would let it through.
             x.dash = {3, nan};
         }),
         kNotFiniteErr},
        {"an opacity not finite", with([&](PathPaint& x) { x.fillOpacity = nan; }), kNotFiniteErr},
    };
    // Compared once after the loop, which is enough because the revision only has to stay where it
    // was through all the refusals.
    const uint64_t before = doc.revision();
    for (const auto& r : refused) EXPECT_EQ(doc.set_paint(p, r.paint), r.err) << r.what;
    EXPECT_EQ(doc.revision(), before) << "a refusal changes nothing";
    EXPECT_EQ(doc.set_paint(g, PathPaint{}), kBadParameterErr) << "a group has no paint of its own";
    EXPECT_EQ(doc.set_compound(p, true), kBadParameterErr) << "a path is no compound group";

    // Nothing but gaps is a solid line; the dump holds only what is not the default.
    EXPECT_EQ(doc.set_paint(p, with([](PathPaint& x) {
                                x.dash = {0, 0};
                                x.dashOffset = 2;
                            })),
              kNoErr);
    // Equal to a default paint, so the dash list was emptied and the offset of 2 dropped with it;
    // otherwise two paints that draw the same line would compare as different.
    EXPECT_EQ(doc.find(p)->paint, PathPaint{});
    nlohmann::json plain = doc.art_json(from_handle(p));
    for (const char* key : {"fill", "fillRule", "fillOpacity", "strokeOpacity", "dash", "dashOffset", "cap", "join"})
        EXPECT_FALSE(plain.contains(key)) << key;
    PathPaint full = with([](PathPaint& x) {
        x.filled = true;
        x.fillColor = {1, 2, 3};
        x.fillRule = FillRule::EvenOdd;
        // This opacity and the next are exact in binary, so the float in the paint and the double
        // in the dump can be compared without a tolerance.
        x.fillOpacity = 0.5f;
        x.strokeOpacity = 0.25f;
        x.dashOffset = 1;
        x.cap = LineCap::Square;
        x.join = LineJoin::Bevel;
    });
    ASSERT_EQ(doc.set_paint(p, full), kNoErr);
    nlohmann::json j = doc.art_json(from_handle(p));
    EXPECT_EQ(j["fill"], nlohmann::json::array({1, 2, 3}));
    EXPECT_EQ(j["fillRule"], "evenodd");
    EXPECT_EQ(j["fillOpacity"], 0.5);
    EXPECT_EQ(j["strokeOpacity"], 0.25);
    EXPECT_EQ(j["dash"], nlohmann::json::array({3, 1}));
    EXPECT_EQ(j["dashOffset"], 1);
    EXPECT_EQ(j["cap"], "square");
    EXPECT_EQ(j["join"], "bevel");

    // Scaled lines keep their dashes' look; a copy of the document keeps the whole paint.
    ASSERT_EQ(doc.transform(p, {2, 0, 0, 2, 0, 0}, 2), kNoErr);
    // The factor of 2 that scales the line width applies to the pattern too: 3, 1 becomes 6, 2,
    // and the offset goes from 1 to 2.
    EXPECT_EQ(doc.find(p)->paint.dash, (std::vector<float>{6, 2}));
    EXPECT_EQ(doc.find(p)->paint.dashOffset, 2);
    // Gives the copy a compound group to carry as well, beside the painted path.
    ASSERT_EQ(doc.set_compound(make(doc, kGroupArt, kPlaceInsideOnTop, g), true), kNoErr);
    Document copy;
    copy.replace_with(doc);
    EXPECT_EQ(copy.to_json(), doc.to_json());
}

TEST(Document, LayersInsertRelativeToABaseAndLock) {
    Document doc;
    AILayerHandle first = doc.layer_at(0), above = nullptr, below = nullptr, top = nullptr, bottom = nullptr;
    // From the one layer: above, first; then above, first, below; the last two calls, which need
    // no base, go to the very ends. Inserting around an inner layer shows that the base decides
    // the place.
    ASSERT_EQ(doc.insert_layer(first, kPlaceAbove, &above), kNoErr);
    ASSERT_EQ(doc.insert_layer(first, kPlaceBelow, &below), kNoErr);
    ASSERT_EQ(doc.insert_layer(nullptr, kPlaceAboveAll, &top), kNoErr);
    ASSERT_EQ(doc.insert_layer(nullptr, kPlaceBelowAll, &bottom), kNoErr);
    std::vector<AILayerHandle> order;
    for (int i = 0; i < doc.layer_count(); ++i) order.push_back(doc.layer_at(i));
    EXPECT_EQ(order, (std::vector<AILayerHandle>{top, above, first, below, bottom}));
    EXPECT_EQ(doc.current_layer(), first); // a new layer does not become current
    AILayerHandle none = nullptr;
    // A relative order without a base is a bad handle; an order that has no meaning for layers is
    // a bad parameter even with a good base.
    EXPECT_EQ(doc.insert_layer(nullptr, kPlaceAbove, &none), kBadHandleErr);
    EXPECT_EQ(doc.insert_layer(first, kPlaceInsideOnTop, &none), kBadParameterErr);
    // Five layers take the indexes 0 to 4, so 5 is the first past the end and gives null.
    EXPECT_EQ(doc.layer_at(5), nullptr);

    ASSERT_EQ(doc.set_layer_title(above, "MRV•Tetrax"), kNoErr);
    ASSERT_EQ(doc.set_layer_editable(above, false), kNoErr);
    ASSERT_EQ(doc.set_current_layer(above), kNoErr);
    // Starts as true so that the false expected below has to be written by the call.
    bool editable = true;
    ASSERT_EQ(doc.layer_editable(above, &editable), kNoErr);
    EXPECT_FALSE(editable);
    // Plug-ins may still write into a locked layer.
    AIArtHandle art = nullptr;
    AIArtHandle g = layer_group(doc, 1);
    EXPECT_EQ(doc.new_art(kGroupArt, kPlaceInsideOnTop, g, &art), kNoErr);

    nlohmann::json j = doc.to_json();
    // The dump gives the current layer as its position in the layers array, topmost first, here
    // the second.
    EXPECT_EQ(j["currentLayer"], 1);
    EXPECT_EQ(j["layers"][1]["title"], "MRV•Tetrax");
    EXPECT_EQ(j["layers"][1]["editable"], false);
    EXPECT_EQ(j["layers"][1]["art"][0]["kind"], "group");
}

TEST(Document, RevisionMovesWithEveryChange) {
    Document doc;
    uint64_t r = doc.revision();
    AIArtHandle p = make(doc, kPathArt, kPlaceAboveAll, nullptr);
    EXPECT_GT(doc.revision(), r);
    // The plus turns each lambda into a plain function pointer. Every lambda has a type of its
    // own, and the list needs one common type. The order matters: the disposal comes last because
    // p is stale after it.
    auto changes = {+[](Document& d, AIArtHandle a) {
                        AIPathSegment s = seg(1, 2);
                        d.set_segments(a, 0, 1, &s);
                    },
                    +[](Document& d, AIArtHandle a) { d.set_closed(a, true); },
                    +[](Document& d, AIArtHandle a) { d.set_guide(a, true); },
                    +[](Document& d, AIArtHandle a) { d.set_art_name(a, "x"); },
                    +[](Document& d, AIArtHandle a) { d.set_segment_count(a, 3); },
                    +[](Document& d, AIArtHandle a) { d.dispose(a); }};
    for (auto change : changes) {
        // Read again before each change, so that one change cannot hide another that failed to
        // move the revision.
        r = doc.revision();
        change(doc, p);
        EXPECT_GT(doc.revision(), r);
    }
}

TEST(Document, NotesAreSetCountedDumpedWhenAnyAndCopiedWithTheArt) {
    Document doc;
    AIArtHandle g = make(doc, kGroupArt, kPlaceAboveAll, nullptr);
    EXPECT_FALSE(doc.to_json()["layers"][0]["art"][0].contains("notes")) << "no member without notes";
    uint64_t r = doc.revision();
    ASSERT_EQ(doc.set_note(g, "room", "1"), kNoErr);
    EXPECT_GT(doc.revision(), r);
    r = doc.revision();
    ASSERT_EQ(doc.set_note(g, "room", "1"), kNoErr);
    EXPECT_EQ(doc.revision(), r) << "the same value is no change";
    ASSERT_EQ(doc.set_note(g, "catégorie", "Séjour"), kNoErr);
    EXPECT_EQ(doc.note(g, "catégorie"), "Séjour");
    EXPECT_EQ(doc.to_json()["layers"][0]["art"][0]["notes"], (nlohmann::json{{"catégorie", "Séjour"}, {"room", "1"}}));

    // A key goes into an attribute's name in the file: only XML name characters, no namespace.
    const std::string badKeys[] = {"", "a b", "a:b", "a\"b", "x=y", "«a»", "a\n", "\xC3", std::string("a\0b", 3)};
    // The last key is built with its length given: from the literal alone the string would stop at
    // the zero byte and become "a", a valid key. The one before it is the first byte of a two-byte
    // UTF-8 character without its second.
    for (const std::string& key : badKeys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(doc.set_note(g, key, "v"), kBadParameterErr);
    }
    // One character over the limit and made of allowed letters, so the length is the only reason
    // to refuse it.
    EXPECT_EQ(doc.set_note(g, std::string(Document::kMaxNoteKey + 1, 'k'), "v"), kBadParameterErr);
    // The byte FF occurs nowhere in UTF-8. A JSON dump must be UTF-8, so such a value has to be
    // stopped when it is set.
    EXPECT_EQ(doc.set_note(g, "ok", "\xFF"), kBadParameterErr) << "values are UTF-8";
    EXPECT_EQ(doc.set_note(nullptr, "ok", "v"), kBadHandleErr);
    EXPECT_EQ(doc.to_json()["layers"][0]["art"][0]["notes"].size(), 2u) << "refusals change nothing";

    Document copy;
    copy.replace_with(doc);
    EXPECT_EQ(copy.to_json(), doc.to_json());
    r = doc.revision();
    // Removing a note is done by setting it empty, and counts as a change. Once both are gone the
    // whole "notes" member disappears from the dump.
    ASSERT_EQ(doc.set_note(g, "catégorie", ""), kNoErr);
    ASSERT_EQ(doc.set_note(g, "room", ""), kNoErr);
    EXPECT_GT(doc.revision(), r);
    EXPECT_FALSE(doc.to_json()["layers"][0]["art"][0].contains("notes")) << "an empty value takes the note away";
    // A missing note reads as an empty string. Nothing is lost by that, since an empty value is
    // not kept.
    EXPECT_EQ(doc.note(g, "room"), "");
}

// A change deep inside a group moves the deep revision of every group above it and of nothing
// beside it: what is hashed or sent by it is read again exactly where something changed.
TEST(Document, DeepRevisionMovesWithAnyChangeInside) {
    Document doc;
    AIArtHandle layer = layer_group(doc, 0);
    AIArtHandle outer = make(doc, kGroupArt, kPlaceInsideOnTop, layer);
    AIArtHandle inner = make(doc, kGroupArt, kPlaceInsideOnTop, outer);
    AIArtHandle path = make(doc, kPathArt, kPlaceInsideOnTop, inner);
    AIArtHandle beside = make(doc, kGroupArt, kPlaceInsideOnTop, layer);
    // Looks the art up again at each call, so no pointer into the document is held across a change
    // that adds or removes art.
    auto deep = [&](AIArtHandle a) { return doc.find(a)->deepRevision; };
    const std::pair<const char*, void (*)(Document&, AIArtHandle)> changes[] = {
        {"segments",
         [](Document& d, AIArtHandle a) {
             AIPathSegment s = seg(1, 2);
             d.set_segments(a, 0, 1, &s);
         }},
        {"closed", [](Document& d, AIArtHandle a) { d.set_closed(a, true); }},
        {"name", [](Document& d, AIArtHandle a) { d.set_art_name(a, "x"); }},
        {"a path added beside it", [](Document& d, AIArtHandle a) { make(d, kPathArt, kPlaceAbove, a); }},
        {"disposed", [](Document& d, AIArtHandle a) { d.dispose(a); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // The chain is layer, outer, inner, with the path in inner; beside is a sibling of outer.
        // Reading all four anew for each change makes every change prove itself.
        const uint64_t was[] = {deep(layer), deep(outer), deep(inner), deep(beside)};
        change(doc, path);
        EXPECT_GT(deep(layer), was[0]);
        EXPECT_GT(deep(outer), was[1]);
        EXPECT_GT(deep(inner), was[2]);
        EXPECT_EQ(deep(beside), was[3]);
        // A deep revision is the document's revision at the last change inside, not a counter of
        // its own, so the two are equal right after the change.
        EXPECT_EQ(deep(inner), doc.revision());
    }
}

TEST(Document, JsonListsArtFrontMostFirstWithSegments) {
    Document doc;
    AIArtHandle g = make(doc, kGroupArt, kPlaceAboveAll, nullptr);
    ASSERT_EQ(doc.set_art_name(g, "Quadrilatère"), kNoErr);
    AIArtHandle back = make(doc, kPathArt, kPlaceInsideOnTop, g);
    // Made second and placed on top, so it is children[0] in the dump and the path made first is
    // children[1].
    AIArtHandle front = make(doc, kPathArt, kPlaceInsideOnTop, g);
    AIPathSegment s = seg(0.1f, 2);
    ASSERT_EQ(doc.set_segments(front, 0, 1, &s), kNoErr);
    doc.set_closed(front, true);
    doc.set_guide(back, true);
    nlohmann::json grp = doc.to_json()["layers"][0]["art"][0];
    EXPECT_EQ(grp["name"], "Quadrilatère");
    EXPECT_EQ(grp["children"][0]["closed"], true);
    // Compares the text: the float 0.1 widened to a double would be written 0.10000000149011612.
    EXPECT_EQ(grp["children"][0]["segments"][0]["p"][0].dump(), "0.1"); // the float as written
    EXPECT_EQ(grp["children"][1]["guide"], true);

    std::string name;
    bool dflt = false;
    ASSERT_EQ(doc.art_name(back, &name, &dflt), kNoErr);
    EXPECT_TRUE(dflt);
    // The flag is still true from the unnamed path, so the false expected next shows that it is
    // written for named art too.
    ASSERT_EQ(doc.art_name(g, &name, &dflt), kNoErr);
    EXPECT_FALSE(dflt);
    EXPECT_EQ(name, "Quadrilatère");
}

// A copy keeps what the document held, handles and all; a copy made with an earlier one shares the
// art that did not change, and not the art that did (moved, disposed, added).
TEST(Document, CopiesKeepTheDocumentAndShareOnlyTheArtThatDidNotChange) {
    Document doc;
    AIArtHandle group = layer_group(doc, 0);
    std::vector<AIArtHandle> paths;
    for (int i = 0; i < 3000; ++i) {
        AIArtHandle p = make(doc, kPathArt, kPlaceInsideOnTop, group);
        const AIPathSegment s[2] = {seg(float(i), 0), seg(float(i), 10)};
        ASSERT_EQ(doc.set_segments(p, 0, 2, s), kNoErr);
        paths.push_back(p);
    }
    const nlohmann::json first = doc.to_json();
    auto c1 = doc.copy();
    // With no earlier copy to compare with, this is the full size; given one, bytes leaves out
    // what the two share.
    const size_t whole = c1->bytes(nullptr);

    const AIPathSegment moved = seg(-5, -5);
    // The three changes are spread out, near the start, two thirds along and at the end, so
    // sharing must work around each of them. Copying everything from the first difference on would
    // miss the limit of an eighth below.
    ASSERT_EQ(doc.set_segments(paths[10], 0, 1, &moved), kNoErr);
    ASSERT_EQ(doc.dispose(paths[2000]), kNoErr);
    AIArtHandle added = make(doc, kPathArt, kPlaceInsideOnTop, group);
    const nlohmann::json second = doc.to_json();
    // The earlier copy is passed in so that unchanged art can be taken over from it.
    auto c2 = doc.copy(c1.get());
    EXPECT_LT(c2->bytes(c1.get()), whole / 8) << "the unchanged art is shared";

    struct Case {
        const DocumentCopy* copy;
        const nlohmann::json* json;
        bool movedThere, disposedThere, addedThere;
    };
    // The first copy must show the time before the changes: path 10 not moved, path 2000 present,
    // the added one unknown. The second shows the reverse. Checking the first after the second was
    // made proves that sharing did not alter it.
    for (const Case& c : {Case{c1.get(), &first, false, true, false}, Case{c2.get(), &second, true, false, true}}) {
        Document back;
        back.take(*c.copy);
        EXPECT_EQ(back.to_json(), *c.json);
        EXPECT_EQ(back.art_count(), c.copy->art_count());
        EXPECT_EQ(back.valid(paths[2000]), c.disposedThere);
        EXPECT_EQ(back.valid(added), c.addedThere);
        AIPathSegment a{};
        ASSERT_EQ(back.segments(paths[10], 0, 1, &a), kNoErr) << "the handles of the copy's time are valid";
        // Path 10 was created with h = 10 and moved to −5, so this one number tells the two copies
        // apart.
        EXPECT_EQ(a.p.h == -5, c.movedThere);
    }
}
