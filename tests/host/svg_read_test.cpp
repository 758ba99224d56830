// Reading SVG: Tetrax's own files come back as the same document and the same bytes; files of other
// programs by a table of fragments (units, viewBox, transforms, every path command and shape, layers,
// strokes, fills and the rest of the paint, what is left out); and text that is not SVG is refused
// with a clear error.
#include "AIArt.h"
#include "document/document.h"
#include "export/svg.h"
#include "images/image_info.h"
#include "files/svg_reader.h"
#include "files/svg_style.h"
#include "test_images.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>

using namespace host;

namespace {

// A corner anchor with straight sides: both handles lie on the point itself. Builders that need a
// curve take this and then overwrite in, out or corner.
AIPathSegment seg(float h, float v) { return {{h, v}, {h, v}, {h, v}, kASTrue}; }

// Art is placed relative to prep by the given order. The check on new_art is not fatal, so a
// refused creation is reported and the handle, which starts null, still goes back to the caller.
AIArtHandle add(Document& doc, int16_t type, int16_t order, AIArtHandle prep, const char* name = nullptr) {
    AIArtHandle a = nullptr;
    EXPECT_EQ(doc.new_art(type, order, prep, &a), kNoErr);
    // A null name leaves the art unnamed, which thousand() uses for a third of its groups. An
    // empty string would still be passed on to set_art_name.
    if (name) doc.set_art_name(a, name);
    return a;
}

// A new path goes on top of what the group already holds, so a later call paints over an earlier
// one. An empty list is allowed: it sets zero segments and must still answer kNoErr.
AIArtHandle path(Document& doc, AIArtHandle group, std::vector<AIPathSegment> segs, bool closed) {
    AIArtHandle p = add(doc, kPathArt, kPlaceInsideOnTop, group);
    // The count is passed as an int16_t, so a list given here must stay under 32768 anchors.
    EXPECT_EQ(doc.set_segments(p, 0, static_cast<int16_t>(segs.size()), segs.data()), kNoErr);
    doc.set_closed(p, closed);
    return p;
}

// Layers are counted from the top, so index 0 is the uppermost one. The art returned is the
// layer's own group, the parent in which the builders place their top-level art.
AIArtHandle root(Document& doc, int layer) {
    AIArtHandle g = nullptr;
    doc.first_art_of_layer(doc.layer_at(layer), &g);
    return g;
}

// Type and pixel size are read out of the bytes rather than passed in, so the record cannot
// disagree with the picture it holds.
PlacedImage image(std::string bytes, AIRealMatrix m) {
    ImageInfo info;
    EXPECT_TRUE(image_info(bytes, &info));
    PlacedImage im;
    im.mime = info.mime;
    im.width = info.width;
    im.height = info.height;
    // The bytes are moved into shared storage last. image_info has to run on them first, because a
    // moved-from string no longer has contents to rely on.
    im.data = std::make_shared<const std::string>(std::move(bytes));
    im.placement = m;
    return im;
}

// Every kind of art the document holds, on layers of every kind.
void every_kind(Document& doc) {
    // The height has a fraction so that a page size rounded to whole points would show up in the
    // round trip.
    doc.set_artboard(300, 200.5f);
    AILayerHandle top = nullptr, hidden = nullptr, empty = nullptr;
    // One layer goes above the default one and two go below it. The order from the top is then:
    // the locked layer 0, the default layer 1, the hidden layer 2 and the layer with an empty
    // title 3. The root(doc, n) calls below depend on these numbers.
    doc.insert_layer(nullptr, kPlaceAboveAll, &top);
    doc.set_layer_title(top, "Plan • étage");
    doc.set_layer_editable(top, false);
    doc.insert_layer(nullptr, kPlaceBelowAll, &hidden);
    doc.set_layer_visible(hidden, false);
    doc.insert_layer(nullptr, kPlaceBelowAll, &empty);
    doc.set_layer_title(empty, "");
    doc.set_current_layer(doc.layer_at(1));

    AIArtHandle fig = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 1), "Quadrilatère • Nº 1");
    // 0.1f and 0.2f have no exact binary value, so the text written for them needs enough digits
    // to read back as the same float.
    AIPathSegment curve[3] = {seg(0.1f, 0.2f), seg(72, 0), seg(72, 72.125f)};
    // The three anchors differ in which handles leave the point: both on the first, the incoming
    // one on the second, the outgoing one on the third. In the open path curve[0].in and
    // curve[2].out shape no side; in the closed copy they bend the closing side.
    curve[0].in = {-3, 1e-3f};
    curve[0].out = {10, 20};
    curve[1].in = {60, -5};
    // This is the one anchor here not marked as a corner, so a reader that gave every anchor the
    // same flag would not return the same document.
    curve[1].corner = kASFalse;
    curve[2].out = {80, 90};
    AIArtHandle open = path(doc, fig, {curve[0], curve[1], curve[2]}, false);
    doc.set_stroke(open, {12, 200, 255}, 2.75f);
    path(doc, fig, {curve[0], curve[1], curve[2]}, true);
    // For files of other programs the reader merges a last anchor that falls on the first, as a
    // fragment below shows. Here the four anchors must come back as four, including the
    // zero-length side between the first two.
    path(doc, fig, {seg(5, 5), seg(5, 5), seg(9, 9), seg(5, 5)}, true); // a last anchor on the first
    AIArtHandle inner = add(doc, kGroupArt, kPlaceInsideOnTop, fig);
    // A path of a single anchor, with one very large and one very small coordinate, followed by a
    // path with no anchors. Neither has a side to draw, and both must survive saving.
    path(doc, inner, {seg(-1e6f, 3e-7f)}, false);
    path(doc, inner, {}, false);
    // Two groups without children, one named and one not. A writer or reader that dropped empty
    // groups would lose them.
    add(doc, kGroupArt, kPlaceInsideOnTop, inner, "vide");
    add(doc, kGroupArt, kPlaceInsideOnTop, inner);
    AIArtHandle guide = path(doc, root(doc, 1), {seg(0, 0), seg(300, 200)}, false);
    doc.set_guide(guide, true);
    doc.set_art_name(guide, "repère");

    AIArtHandle png = nullptr, jpg = nullptr;
    // The PNG goes into the locked layer and the JPEG below into the hidden one, so neither state
    // may stop new_image. This matrix gives 2 pt per pixel with rows going down: 3 × 2 pixels
    // cover x from 10 to 16 and y from 50 down to 46.
    ASSERT_EQ(doc.new_image(kPlaceInsideOnBottom, root(doc, 0),
                            image(testimg::png(3, 2, {200, 10, 10}), {2, 0, 0, -2, 10, 50}), &png),
              kNoErr);
    doc.set_art_name(png, "Plan <scanné> & \"coté\"");
    // A turned placement: one pixel to the right moves by (0.5, 0.5) and one row down by (0.5,
    // -0.5). All four matrix terms are in use, so a reader that kept just scale and position would
    // fail here.
    ASSERT_EQ(doc.new_image(kPlaceInsideOnTop, root(doc, 2),
                            image(testimg::jpeg(40, 30, {0, 0, 255}, {255, 255, 0}), {0.5f, 0.5f, 0.5f, -0.5f, -7, 3}),
                            &jpg),
              kNoErr);
}

void accents(Document& doc) {
    // An XML parser turns a literal tab in an attribute value into a space, so a title holding one
    // survives there only as a character reference. The quotes, ampersand and angle brackets need
    // escaping too.
    doc.set_layer_title(doc.layer_at(0), "Géométrie • <&\"'> \t fin");
    AIArtHandle g = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), "«Triangle» • été");
    path(doc, g, {seg(1, 1), seg(2, 1), seg(1, 2)}, true);
    add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), "«Triangle» • été"); // the same name twice
    // A name that begins with a digit and contains spaces is not a valid XML name, so it cannot be
    // used as an identifier just as it stands. It also carries a combining accent, which must not
    // be merged or dropped.
    add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), "123 ·̀ ‿");
}

void empty_layers(Document& doc) {
    // Each layer is inserted above those before it, so the default layer ends at the bottom. Apart
    // from the third, they keep whatever title insert_layer gives them.
    for (int i = 0; i < 4; ++i) {
        AILayerHandle l = nullptr;
        doc.insert_layer(nullptr, kPlaceAboveAll, &l);
        if (i == 2) doc.set_layer_title(l, "Calque 1"); // a title that is already taken
    }
}

void thousand(Document& doc) {
    for (int i = 0; i < 1000; ++i) {
        // Indices divisible by 3 get no name: 334 groups are unnamed and 666 share one name, so
        // the round trip cannot count on names to tell art apart.
        AIArtHandle g = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), i % 3 ? "Quadrilatère" : nullptr);
        // The figures stand on a grid of 40 columns and 25 rows. The last one, i = 999, sits at
        // column 39 and row 24, near (552.63, 751.2). The fractional steps give many coordinates
        // that are not exact in decimal.
        float x = static_cast<float>(i % 40) * 14.17f, y = static_cast<float>(i / 40) * 31.3f;
        path(doc, g, {seg(x, y), seg(x + 10.1f, y), seg(x + 12, y + 20.7f), seg(x, y + 19)}, true);
    }
}

// Every member of the paint away from its default, on open and closed paths, and what paints nothing.
void every_paint(Document& doc) {
    AIArtHandle g = root(doc, 0);
    // Stroke colour and width are set by one call and the rest of the paint by another, so both
    // are needed for a full description. The paint is taken by value, which lets a caller pass the
    // same PathPaint again or build the next one from it.
    auto painted = [&](bool closed, Rgb stroke, float width, PathPaint p) {
        AIArtHandle a = path(doc, g, {seg(0, 0), seg(40, 0), seg(40, 30)}, closed);
        EXPECT_EQ(doc.set_stroke(a, stroke, width), kNoErr);
        EXPECT_EQ(doc.set_paint(a, std::move(p)), kNoErr);
    };
    PathPaint wall;
    wall.filled = true;
    wall.fillColor = {128, 64, 1};
    painted(true, {0, 0, 0}, 0, wall); // filled, not stroked
    // Starts from the wall, so it stays filled in the same colour, and then moves the rule, both
    // opacities, the cap and the join away from their defaults.
    PathPaint both = wall;
    both.fillRule = FillRule::EvenOdd;
    both.fillOpacity = 0.3f;
    both.strokeOpacity = 0.65f;
    both.cap = LineCap::Round;
    both.join = LineJoin::Bevel;
    painted(false, {255, 0, 0}, 1.5f, both); // an open path filled and stroked
    PathPaint dashed;
    // An odd number of dash lengths, which SVG repeats to make an even list. The list must come
    // back with its three entries and not as the six it stands for.
    dashed.dash = {3.3f, 1, 0.7f};
    dashed.dashOffset = 0.1f;
    dashed.cap = LineCap::Square;
    dashed.join = LineJoin::Round;
    painted(false, {0, 0, 255}, 0.25f, dashed);
    painted(true, {0, 0, 0}, 0, PathPaint{}); // paints nothing
    // Filled and stroked, but at opacity 0. It looks like the unpainted path above and is still
    // different data: the colours, the width and the filled flag must come back.
    PathPaint clear = wall;
    clear.fillOpacity = 0;
    clear.strokeOpacity = 0;
    painted(true, {9, 9, 9}, 2, clear);
    // A wall with an opening: two contours filled as one shape.
    AIArtHandle wallGroup = add(doc, kGroupArt, kPlaceInsideOnTop, g);
    // The flag makes the group's contours one shape. It is set while the group is still empty, so
    // the contours added below join a group that is already compound.
    EXPECT_EQ(doc.set_compound(wallGroup, true), kNoErr);
    PathPaint holed = wall;
    holed.fillRule = FillRule::EvenOdd;
    // The outer contour is 100 × 50 and the inner one runs from (10, 10) to (90, 40). Both go
    // round in the same direction, so the nonzero rule would fill the opening as well; even-odd
    // leaves it clear. Both contours are given the same paint.
    for (float k : {0.0f, 10.0f}) {
        AIArtHandle c = path(doc, wallGroup, {seg(k, k), seg(100 - k, k), seg(100 - k, 50 - k), seg(k, 50 - k)}, true);
        EXPECT_EQ(doc.set_paint(c, holed), kNoErr);
    }
}

// Notes on a named group, an unnamed empty group, a path and an image, with XML characters, line
// ends and accents in values and keys.
void notes(Document& doc) {
    AIArtHandle g = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), "Pièce 1");
    // A fatal check in a builder returns from the builder alone. The calling test then goes on
    // with the art made so far.
    ASSERT_EQ(doc.set_note(g, "room", "1"), kNoErr);
    // The key has an accent, and the value holds the characters that XML reserves, a line end and
    // a tab. Unescaped white space of that kind would be turned into plain spaces in an attribute.
    ASSERT_EQ(doc.set_note(g, "catégorie", "Séjour <&\"'>\n\tfin"), kNoErr);
    AIArtHandle p = path(doc, g, {seg(1, 1), seg(2, 1), seg(1, 2)}, true);
    // The key contains a dot and the value a decimal comma: a note is text and must not be read as
    // a number.
    ASSERT_EQ(doc.set_note(p, "hauteur.m", "2,50"), kNoErr);
    AIArtHandle empty = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0));
    ASSERT_EQ(doc.set_note(empty, "marker", "x"), kNoErr);
    // One point per pixel with the top edge at y = 2, so the picture covers the square from (0, 0)
    // to (2, 2).
    PlacedImage im{
        "image/png", std::make_shared<const std::string>(testimg::png(2, 2, {9, 9, 9})), 2, 2, {1, 0, 0, -1, 0, 2}};
    AIArtHandle i = nullptr;
    // No neighbour is given, unlike the other images, so this covers placement above everything
    // with a null handle.
    ASSERT_EQ(doc.new_image(kPlaceAboveAll, nullptr, im, &i), kNoErr);
    ASSERT_EQ(doc.set_note(i, "_a-b", "c"), kNoErr);
}

// A case of the round-trip test: the name labels its failures, and build fills a fresh document.
// std::function lets named builders and lambdas share one table.
struct RoundTrip {
    const char* name;
    std::function<void(Document&)> build;
};

} // namespace

// Each case is built, written, read and written again. The documents are compared as JSON and the
// two texts byte by byte, because each check can miss what the other sees: a value the writer
// leaves out gives equal bytes, and two spellings of one value can give equal documents.
TEST(SvgRead, OwnFilesReadBackToTheSameDocumentAndBytes) {
    const RoundTrip cases[] = {
        {"default", [](Document&) {}},
        {"every kind of art", every_kind},
        {"every paint", every_paint},
        {"accents, bullets and XML characters", accents},
        {"empty layers", empty_layers},
        {"1000 figures", thousand},
        {"notes", notes},
        {"a calibrated scale",
         [](Document& d) {
             // A scale with a fractional first term, inside the bounds that a later test probes
             // from outside. It has to come back from the file rather than fall back to the
             // default.
             ASSERT_EQ(d.set_scale({0.8372, 90}), kNoErr);
         }},
        {"a coloured path of width 0",
         [](Document& d) {
             // Nothing of this stroke shows, yet its red must be kept: width 0 may not be read as
             // a black or missing stroke.
             d.set_stroke(path(d, root(d, 0), {seg(1, 1), seg(2, 2)}, false), {200, 0, 0}, 0);
         }},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        c.build(doc);
        std::string first = document_svg(doc);
        SvgImport in;
        std::string error;
        // Fatal, since the comparisons need a document. A refusal here ends the test, and the
        // cases after it do not run.
        ASSERT_TRUE(read_svg(first, "a.svg", &in, &error)) << error;
        // A file written by document_svg may not contain anything its own reader has to leave out.
        EXPECT_EQ(in.skipped_total(), 0) << in.summary();
        EXPECT_EQ(in.document.to_json(), doc.to_json());
        EXPECT_EQ(document_svg(in.document), first);
        // The paint exactly, not only as the dump rounds it.
        std::vector<PathPaint> was, now;
        // Both documents are walked in the same way, so equal trees give their paths in the same
        // order and the two lists can be compared entry by entry.
        for (const Document* d : {&doc, &in.document}) {
            std::vector<HandleId> todo;
            for (int32_t l = 0; l < d->layer_count(); ++l) todo.push_back(d->layer_group(l));
            for (size_t i = 0; i < todo.size(); ++i) {
                const Art& a = *d->find(todo[i]);
                todo.insert(todo.end(), a.children.begin(), a.children.end());
                // The address of the document decides the list: paints of the source go to was,
                // those of the import to now. A lost or extra path makes the lengths differ, which
                // also fails the comparison.
                if (a.type == kPathArt) (d == &doc ? was : now).push_back(a.paint);
            }
        }
        EXPECT_EQ(was, now);
    }
}

namespace {

std::string num(double v) {
    double r = std::round(v * 100) / 100;
    // Turns negative zero into zero. A value like -0.001 rounds to -0 and would otherwise print
    // with its sign.
    if (r == 0) r = 0;
    std::ostringstream o;
    o << r;
    return o.str();
}

std::string pt(const AIRealPoint& p) { return num(p.h) + "," + num(p.v); }

// The document in a line: layers top first, "L title [locked] [hidden]: art"; a path is "P" (or "Z"
// closed) and its anchors, handles in parentheses when they leave the anchor; strokes when not black
// 1 pt, then the rest of the paint when it is not the default ("fill r.g.b", "evenodd", "fo0.5",
// "so0.5", "dash 3,1@2", "cap round", "join bevel"); "G name(...)" for groups, "G*" for one shape
// of several contours.
std::string describe(const Document& doc, HandleId id) {
    // The id must belong to this document, because the result of find is used without a test for
    // null.
    const Art& a = *doc.find(id);
    if (a.type == kGroupArt) {
        std::string s = std::string(a.compound ? "G*" : "G") + (a.name.empty() ? std::string() : " " + a.name) + "(";
        // Children are stored top first, and SVG paints its first element at the bottom. Walking
        // from the last index therefore prints art in the order of the source file. The test i-- >
        // 0 ends the loop before the unsigned index can wrap.
        for (size_t i = a.children.size(); i-- > 0;)
            s += (i + 1 == a.children.size() ? "" : " ") + describe(doc, a.children[i]);
        return s + ")";
    }
    if (a.type == kImageArt) {
        // The six terms are points per pixel and then the position of the picture's top left
        // corner. An upright picture has a negative fourth term, because pixel rows go down while
        // document y goes up.
        const AIRealMatrix& m = a.image.placement;
        return "I " + std::to_string(a.image.width) + "x" + std::to_string(a.image.height) + " [" + num(m.a) + " " +
               num(m.b) + " " + num(m.c) + " " + num(m.d) + " " + num(m.tx) + " " + num(m.ty) + "]";
    }
    std::string s = a.closed ? "Z" : "P";
    if (!a.name.empty()) s += " " + a.name;
    for (const AIPathSegment& g : a.segments) {
        s += " " + pt(g.p);
        // Handles are compared after rounding, so one that strays by less than the printed
        // precision counts as lying on its anchor. If either differs, both are printed, as in
        // "0,100(0,100 0,90)".
        bool in = pt(g.in) != pt(g.p), out = pt(g.out) != pt(g.p);
        if (in || out) s += "(" + pt(g.in) + " " + pt(g.out) + ")";
    }
    auto rgb = [](const Rgb& c) {
        return std::to_string(c[0]) + "." + std::to_string(c[1]) + "." + std::to_string(c[2]);
    };
    // The width is compared as printed text, so 1.0000001 left over from a transform still counts
    // as the default 1 pt. An unstroked black shape shows as "#0.0.0/0".
    if (a.strokeColor != Rgb{0, 0, 0} || num(a.strokeWidth) != "1")
        s += " #" + rgb(a.strokeColor) + "/" + num(a.strokeWidth);
    const PathPaint& p = a.paint;
    if (p.filled) s += " fill " + rgb(p.fillColor);
    if (p.fillRule == FillRule::EvenOdd) s += " evenodd";
    // Opacities are compared exactly, unlike the width, so 0.999 would appear as "fo1" and not
    // stay hidden.
    if (p.fillOpacity != 1) s += " fo" + num(p.fillOpacity);
    if (p.strokeOpacity != 1) s += " so" + num(p.strokeOpacity);
    // The first length brings the word "dash" and the later ones a comma: lengths 6, 2 and 4 with
    // offset 22 print as "dash 6,2,4@22".
    for (size_t i = 0; i < p.dash.size(); ++i) s += (i ? "," : " dash ") + num(p.dash[i]);
    if (p.dashOffset != 0) s += "@" + num(p.dashOffset);
    if (p.cap != LineCap::Butt) s += std::string(" cap ") + line_cap_name(p.cap);
    if (p.join != LineJoin::Miter) s += std::string(" join ") + line_join_name(p.join);
    return s;
}

// Puts the page size first and then the layers from the top. A layer's own group is not printed,
// just its children, so a "G(" in the result stands for a group that the file itself contained.
std::string describe(const Document& doc) {
    std::string s = num(doc.artboard_width()) + "x" + num(doc.artboard_height());
    for (int32_t i = 0; i < doc.layer_count(); ++i) {
        const Layer& l = *doc.find(doc.layer_at(i));
        s += " | L " + l.title + (l.editable ? "" : " [locked]") + (l.visible ? "" : " [hidden]") + ":";
        const Art& g = *doc.find(l.group);
        for (size_t k = g.children.size(); k-- > 0;) s += " " + describe(doc, g.children[k]);
    }
    return s;
}

// One row of a table: a file, the document it should become and the French sentence that names
// what was left out. An empty sentence means that nothing may be reported as skipped.
struct Fragment {
    const char* what;
    std::string svg;      // the root's attributes, then its content
    const char* expected; // describe() of the result
    const char* skipped;  // the summary
};

// f has to begin with the root's remaining attributes and close the tag with its own '>' before
// any content. paint must end in a space, and f may not repeat an attribute given there, because
// XML refuses duplicates.
std::string file(const std::string& f, const std::string& paint) {
    return "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' " + paint + f + "</svg>";
}
// Shapes stroked in black (1 user unit, which the transforms scale) and not filled unless they say
// otherwise, so that what they paint does not stand in the way of the geometry.
std::string file(const std::string& f) { return file(f, "fill='none' stroke='black' "); }

// 100 × 100 pt, one user unit a point: document y = 100 - y.
std::string pts(const std::string& content) {
    // The '>' closes the root tag here, so callers pass child elements and no attributes.
    return file("width='100pt' height='100pt' viewBox='0 0 100 100'>" + content);
}

} // namespace

TEST(SvgRead, FragmentsOfOtherProgramsBecomeTheExpectedDocument) {
    // Strokes are 1 user unit wide, so their printed width shows the scale. In the inches case 4
    // units span 288 pt, which makes the stroke 72. In the stretched case the scales are 2 and 1,
    // and the width takes the square root of their product, 1.41. A half circle of radius 50 gets
    // handles 27.61 long, hence 77.61 beside 50.
    const Fragment cases[] = {
        {"millimetres", file("width='210mm' height='297mm'>"), "595.28x841.89 | L Calque 1:", ""},
        {"inches and a viewBox", file("width='4in' height='2in' viewBox='0 0 4 2'><line x1='0' y1='0' x2='4' y2='2'/>"),
         "288x144 | L Calque 1: P 0,144 288,0 #0.0.0/72", ""},
        {"pixels at 96 per inch, no viewBox", file("width='96' height='48px'><line x1='0' y1='0' x2='96' y2='48'/>"),
         "72x36 | L Calque 1: P 0,36 72,0 #0.0.0/0.75", ""},
        {"centimetres, the size from the viewBox's ratio", file("width='2.54cm' viewBox='0 0 10 20'>"),
         "72x144 | L Calque 1:", ""},
        {"a viewBox fitted and centred",
         file("width='200pt' height='100pt' viewBox='0 0 100 100'><line x1='0' y1='0' x2='100' y2='100'/>"),
         "200x100 | L Calque 1: P 50,100 150,0", ""},
        {"a stretched viewBox",
         file("width='200pt' height='100pt' viewBox='10 0 100 100' preserveAspectRatio='none'><line x1='10' y1='0' "
              "x2='110' y2='100'/>"),
         "200x100 | L Calque 1: P 0,100 200,0 #0.0.0/1.41", ""},
        {"translate and scale, nested",
         pts("<g transform='translate(10,20)'><g transform='scale(2) translate(1 1)'><line x1='0' y1='0' x2='5' "
             "y2='0'/></g></g>"),
         "100x100 | L Calque 1: G(G(P 12,78 22,78 #0.0.0/2))", ""},
        {"rotate about a point, matrix, skews",
         pts("<line transform='rotate(90 50 50)' x1='50' y1='50' x2='60' y2='50'/>"
             "<line transform='matrix(1 0 0 2 5 0)' x1='0' y1='10' x2='0' y2='20'/>"
             "<line transform='skewX(45)' x1='0' y1='10' x2='0' y2='20'/>"
             "<line transform='skewY(45)' x1='10' y1='0' x2='20' y2='0'/>"),
         "100x100 | L Calque 1: P 50,50 50,40 P 5,80 5,60 #0.0.0/1.41 P 10,90 20,80 P 10,90 20,80", ""},
        {"M L H V Z, absolute and relative", pts("<path d='M10 10 H30 V30 L10 30 Z m5 5 h10 v10 h-10 z'/>"),
         "100x100 | L Calque 1: G(Z 10,90 30,90 30,70 10,70 Z 15,85 25,85 25,75 15,75)", ""},
        {"implicit lines after M, numbers without separators", pts("<path d='M0,0 10-10.5.5.5z'/>"),
         "100x100 | L Calque 1: Z 0,100 10,110.5 0.5,99.5", ""},
        {"a closing side drawn out merges into the first anchor",
         pts("<path d='M0 0 C10 0 20 10 20 20 C20 30 0 30 0 0 Z'/>"),
         "100x100 | L Calque 1: Z 0,100(0,70 10,100) 20,80(20,90 20,70)", ""},
        {"C and S, c and s", pts("<path d='M0 0 C0 10 10 10 10 0 S20 -10 20 0 s10 10 10 0'/>"),
         "100x100 | L Calque 1: P 0,100(0,100 0,90) 10,100(10,90 10,110) 20,100(20,110 20,90) 30,100(30,90 30,100)",
         ""},
        {"Q and T become cubics", pts("<path d='M0 0 Q15 15 30 0 T60 0'/>"),
         "100x100 | L Calque 1: P 0,100(0,100 10,90) 30,100(20,90 40,110) 60,100(50,110 60,100)", ""},
        {"an arc becomes quarter-turn cubics", pts("<path d='M0 50 A50 50 0 0 1 100 50'/>"),
         "100x100 | L Calque 1: P 0,50(0,50 0,77.61) 50,100(22.39,100 77.61,100) 100,50(100,77.61 100,50)", ""},
        {"relative arc with packed flags", pts("<path d='M0 50 a50 50 0 0010 0'/>"),
         "100x100 | L Calque 1: P 0,50(0,50 3.32,49.67) 10,50(6.68,49.67 10,50)", ""},
        {"rect, rounded rect",
         pts("<rect x='10' y='10' width='20' height='10'/><rect x='0' y='0' width='40' height='20' rx='5'/>"),
         "100x100 | L Calque 1: Z 10,90 30,90 30,80 10,80 "
         "Z 5,100(2.24,100 5,100) 35,100(35,100 37.76,100) 40,95(40,97.76 40,95) 40,85(40,85 40,82.24) "
         "35,80(37.76,80 35,80) 5,80(5,80 2.24,80) 0,85(0,82.24 0,85) 0,95(0,95 0,97.76)",
         ""},
        {"circle, ellipse, polyline, polygon",
         pts("<circle cx='50' cy='50' r='10'/><ellipse cx='0' cy='0' rx='20' ry='10'/>"
             "<polyline points='0,0 10,0 10,10'/><polygon points='0 0 5 0 5 5'/>"),
         "100x100 | L Calque 1: Z 60,50(60,55.52 60,44.48) 50,40(55.52,40 44.48,40) 40,50(40,44.48 40,55.52) "
         "50,60(44.48,60 55.52,60) "
         "Z 20,100(20,105.52 20,94.48) 0,90(11.05,90 -11.05,90) -20,100(-20,94.48 -20,105.52) 0,110(-11.05,110 "
         "11.05,110) "
         "P 0,100 10,100 10,90 Z 0,100 5,100 5,95",
         ""},
        {"layers by the editors' convention, any prefix, locked, hidden; loose art between",
         pts("<line x1='0' y1='0' x2='1' y2='0'/>"
             "<g xmlns:ed='urn:e' ed:groupmode='layer' ed:label='Plan' ed:insensitive='true'><line x1='0' y1='0' "
             "x2='2' y2='0'/></g>"
             "<g xmlns:ed='urn:e' ed:groupmode='layer' id='couche' style='display:none'><g ed:groupmode='layer' "
             "ed:label='sous'/></g>"
             "<line x1='0' y1='0' x2='3' y2='0'/>"),
         "100x100 | L Calque 4: P 0,100 3,100 | L couche [hidden]: G sous() | L Plan [locked]: P 0,100 2,100 | L "
         "Calque 1: P 0,100 1,100",
         ""},
        {"strokes: colour forms, widths through transforms, a fill of its own",
         pts("<g stroke='#f00' transform='scale(2)'><line stroke-width='3' x1='0' y1='0' x2='1' y2='0'/></g>"
             "<line style='stroke: rgb(0, 100%, 0); stroke-width: 0.5' stroke='blue' x1='0' y1='0' x2='1' y2='0'/>"
             "<polyline fill='navy' points='0,0 1,0'/><line stroke='currentColor' color='#123456' x1='0' y1='0' x2='1' "
             "y2='0'/>"),
         "100x100 | L Calque 1: G(P 0,100 2,100 #255.0.0/6) P 0,100 1,100 #0.255.0/0.5 P 0,100 1,100 fill 0.0.128 "
         "P 0,100 1,100 #18.52.86/1",
         ""},
        {"what the document cannot hold is counted",
         pts("<defs><linearGradient id='g'/><path id='p' d='M0 0 L1 1'/></defs><text>a</text><text>b</text>"
             "<g><text>c</text><use href='#p'/></g><image href='plan.png' width='10' height='10'/>"
             "<path d='M0 0 L1 1' display='none'/><style>.a{}</style><unknown/><ed:namedview xmlns:ed='urn:e'/>"),
         "100x100 | L Calque 1: G(P 0,100 1,99)",
         "3 textes, 1 dégradé, 1 image, 1 élément masqué et 1 autre élément n'ont pas été importés"},
        {"one gradient", pts("<defs><radialGradient/></defs>"),
         "100x100 | L Calque 1:", "1 dégradé n'a pas été importé"},
        {"only feminine kinds", pts("<style type='text/x-autre'/><style type='text/x-autre'/><image/>"),
         "100x100 | L Calque 1:", "1 image et 2 feuilles de style n'ont pas été importées"},
        {"an embedded image, fitted in its box",
         pts("<image x='10' y='10' width='20' height='40' href='data:image/png;base64," +
             base64_encode(testimg::png(2, 1, {0, 0, 0})) + "'/>"),
         "100x100 | L Calque 1: I 2x1 [10 0 0 -10 10 75]", ""},
        {"a bad path stops at its error, a bad transform is ignored",
         pts("<path d='M0 0 L10 0 L20 x L30 0'/><line transform='rotate(' x1='0' y1='0' x2='1' y2='0'/>"),
         "100x100 | L Calque 1: P 0,100 10,100 P 0,100 1,100", ""},
    };
    // A refused file stops the whole table here, unlike in check() below. The summary is compared
    // for each row as well, so a fragment cannot lose content silently.
    for (const Fragment& c : cases) {
        SCOPED_TRACE(c.what);
        SvgImport in;
        std::string error;
        ASSERT_TRUE(read_svg(c.svg, "f.svg", &in, &error)) << error;
        EXPECT_EQ(describe(in.document), c.expected);
        EXPECT_EQ(in.summary(), c.skipped);
    }
}

namespace {

// The check is not fatal because GoogleTest allows fatal ones just in functions that return void.
// After a refusal the caller gets the import as read_svg left it, and its own comparisons go on.
SvgImport read_ok(const std::string& text) {
    SvgImport in;
    std::string error;
    EXPECT_TRUE(read_svg(text, "f.svg", &in, &error)) << error;
    return in;
}

// Taking the array by reference lets the compiler deduce the row count, so a table can grow
// without a size being kept up to date. The overload for Same shares the name, and the row type
// picks between them.
template <size_t N> void check(const Fragment (&cases)[N]) {
    for (const Fragment& c : cases) {
        SCOPED_TRACE(c.what);
        SvgImport in = read_ok(c.svg);
        EXPECT_EQ(describe(in.document), c.expected);
        EXPECT_EQ(in.summary(), c.skipped);
    }
}

// Two ways of writing the same drawing: the first must read as the second, which says it plainly.
struct Same {
    // This form suits relative values, where the plain file shows the arithmetic better than a
    // list of coordinates would.
    const char* what;
    std::string svg, plain;
};

// Both texts go through the same reader and are compared as describe() prints them, to two
// decimals. A plain value may therefore be rounded, such as 15.81 for a radius of 15.811. A fault
// that affects both texts alike would not show here.
template <size_t N> void check(const Same (&cases)[N]) {
    for (const Same& c : cases) {
        SCOPED_TRACE(c.what);
        SvgImport a = read_ok(c.svg), b = read_ok(c.plain);
        EXPECT_EQ(describe(a.document), describe(b.document));
        EXPECT_EQ(a.summary(), b.summary());
    }
}

// A one-unit line without paint of its own, so it shows what it inherits. It is a plain pointer,
// so callers wrap it in std::string before joining it to a literal.
const char* kLine = "<line x1='0' y1='0' x2='1' y2='0'/>";

} // namespace

TEST(SvgRead, UseAndSymbolDrawTheirTargetInPlace) {
    // A use applies x and y inside its own transform: with scale(2) and x = 5 the rectangle starts
    // at 10, not 5. A 10-unit symbol viewBox in a width of 20 gives scale 2, and in the whole
    // 100-unit viewport scale 10, as the stroke widths show. In the cycle the group stays, empty,
    // and its clone is counted.
    const Fragment cases[] = {
        {"a use moved by x and y, after its own transform",
         pts("<defs><rect id='r' width='10' height='5'/></defs><use href='#r' x='20' y='30'/>"
             "<use xmlns:l='http://www.w3.org/1999/xlink' l:href='#r' transform='scale(2)' x='5'/>"),
         "100x100 | L Calque 1: Z 20,70 30,70 30,65 20,65 Z 10,100 30,100 30,90 10,90 #0.0.0/2", ""},
        {"the target inherits the use's style",
         pts("<defs><g id='g'>" + std::string(kLine) + "</g></defs><use href='#g' stroke='red'/>"),
         "100x100 | L Calque 1: G(P 0,100 1,100 #255.0.0/1)", ""},
        {"a symbol's viewBox fitted into the use's size",
         pts("<symbol id='s' viewBox='0 0 10 10'><line x1='0' y1='0' x2='10' y2='10'/></symbol>"
             "<use href='#s' x='10' y='10' width='20' height='20'/>"),
         "100x100 | L Calque 1: G(P 10,90 30,70 #0.0.0/2)", ""},
        {"a symbol without size fills the viewport",
         pts("<symbol id='s' viewBox='0 0 10 10'><line x1='0' y1='0' x2='10' y2='0'/></symbol><use href='#s'/>"),
         "100x100 | L Calque 1: G(P 0,100 100,100 #0.0.0/10)", ""},
        {"a cycle, a missing id and another file are clones left out",
         pts("<g id='a'><use href='#a'/></g><use href='#nope'/><use href='plan.svg#a'/>"), "100x100 | L Calque 1: G()",
         "3 clones n'ont pas été importés"},
    };
    check(cases);
}

TEST(SvgRead, ClonesOfClonesStopAtABound) {
    // Ten clones of ten clones… six deep; a thousand clones of a thousand lines: a million lines
    // each from a few kilobytes.
    std::string deep = "<defs><line id='c0' x1='0' y1='0' x2='1' y2='0'/>";
    // Each level holds ten clones of the level below, so level 6 stands for 10 to the power of 6
    // lines while the text grows by just ten elements a level.
    for (int level = 1; level <= 6; ++level) {
        deep += "<g id='c" + std::to_string(level) + "'>";
        for (int k = 0; k < 10; ++k) deep += "<use href='#c" + std::to_string(level - 1) + "'/>";
        deep += "</g>";
    }
    deep += "</defs><use href='#c6'/>";
    std::string wide = "<defs><g id='w'>";
    // The same million is reached without depth: a thousand lines in one group, cloned a thousand
    // times. A bound on nesting alone would not stop this one.
    for (int k = 0; k < 1000; ++k) wide += kLine;
    wide += "</g></defs>";
    for (int k = 0; k < 1000; ++k) wide += "<use href='#w'/>";
    for (const std::string& content : {deep, wide}) {
        SvgImport in = read_ok(pts(content));
        // Stopping early has to be reported: the clones that were not followed are counted under
        // Use.
        EXPECT_GT(in.skipped[static_cast<size_t>(Skipped::Use)], 0);
        size_t paths = 0;
        // Held in a std::function so that the lambda can call itself for the children.
        std::function<void(HandleId)> walk = [&](HandleId id) {
            const Art& a = *in.document.find(id);
            paths += a.type == kPathArt;
            for (HandleId c : a.children) walk(c);
        };
        for (int32_t i = 0; i < in.document.layer_count(); ++i) walk(in.document.find(in.document.layer_at(i))->group);
        // The upper bound proves that expansion stops far below a million paths. The lower one
        // proves that the reader still draws a useful part and does not drop clones altogether.
        EXPECT_LE(paths, 100000u);
        EXPECT_GT(paths, 10000u);
    }
}

TEST(SvgRead, NestedSvgOpensAViewportForPercentagesAndItsViewBox) {
    // The 10-unit viewBox in a 20-unit box doubles the line and its stroke. Half of the inner 50 ×
    // 40 viewport gives a rectangle of 25 × 20, where half of the page would give 50 × 50. A
    // viewport of width 0 leaves no group behind and is not reported as skipped.
    const Fragment cases[] = {
        {"placed by x, y, width, height, its viewBox fitted",
         pts("<svg x='10' y='10' width='20' height='20' viewBox='0 0 10 10'><line x1='0' y1='0' x2='10' "
             "y2='10'/></svg>"),
         "100x100 | L Calque 1: G(P 10,90 30,70 #0.0.0/2)", ""},
        {"percentages of the inner viewport", pts("<svg width='50' height='40'><rect width='50%' height='50%'/></svg>"),
         "100x100 | L Calque 1: G(Z 0,100 25,100 25,80 0,80)", ""},
        {"an empty viewport draws nothing", pts("<svg width='0' height='10'>" + std::string(kLine) + "</svg>"),
         "100x100 | L Calque 1:", ""},
    };
    check(cases);
}

TEST(SvgRead, StyleSheetsCascadeWithAttributesAndStyle) {
    // In the first case the element rule's width of 3 reaches all three lines, because the
    // stronger rules set just the colour. In the last case the style's rotation replaces
    // translate(5) instead of adding to it: (60, 50) turned by 90 degrees about (50, 50) lands on
    // (50, 60), which is y = 40 in the document.
    const Fragment cases[] = {
        {"element, class and id rules by specificity",
         pts("<style>line{stroke:red;stroke-width:3} .a{stroke:lime} #b{stroke:blue}</style>"
             "<line x1='0' y1='0' x2='1' y2='0'/><line class='x a' x1='0' y1='0' x2='1' y2='0'/>"
             "<line id='b' class='a' x1='0' y1='0' x2='1' y2='0'/>"),
         "100x100 | L Calque 1: P 0,100 1,100 #255.0.0/3 P 0,100 1,100 #0.255.0/3 P 0,100 1,100 #0.0.255/3", ""},
        {"a presentation attribute under the sheet, the style attribute over it, !important over that",
         pts("<style>.a{stroke:red} .b{stroke:lime !important}</style>"
             "<line class='a' stroke='blue' x1='0' y1='0' x2='1' y2='0'/>"
             "<line class='a' style='stroke:blue' x1='0' y1='0' x2='1' y2='0'/>"
             "<line class='b' style='stroke:blue' x1='0' y1='0' x2='1' y2='0'/>"),
         "100x100 | L Calque 1: P 0,100 1,100 #255.0.0/1 P 0,100 1,100 #0.0.255/1 P 0,100 1,100 #0.255.0/1", ""},
        {"inherited from a group a rule styles; child and descendant combinators",
         pts("<style><![CDATA[ g.k { stroke: red } g > line.c { stroke: blue } svg line.d { stroke-width: 2 } "
             "]]></style>"
             "<g class='k'><line x1='0' y1='0' x2='1' y2='0'/><g><line class='c d' x1='0' y1='0' x2='1' y2='0'/></g>"
             "<line class='c' x1='0' y1='0' x2='1' y2='0'/></g>"),
         "100x100 | L Calque 1: G(P 0,100 1,100 #255.0.0/1 G(P 0,100 1,100 #0.0.255/2) P 0,100 1,100 #0.0.255/1)", ""},
        {"rules a drawing never matches, at-rules and comments are passed over",
         pts("<style>/* { */ line:hover{stroke:red} line::before{stroke:red} @media print{line{stroke:red}} "
             "@import url(a.css); line, p:x(){stroke:red} line{stroke:lime}</style>" +
             std::string(kLine)),
         "100x100 | L Calque 1: P 0,100 1,100 #0.255.0/1", ""},
        {"the style's transform over the attribute, about its transform-origin",
         pts("<line style='transform: rotate(90deg); transform-origin: 50px 50px' transform='translate(5)' x1='50' "
             "y1='50' "
             "x2='60' y2='50'/><line transform='scale(2)' transform-origin='10 10' x1='10' y1='10' x2='20' y2='10'/>"
             "<line style='transform:translateX(5px) scale(2)' x1='0' y1='0' x2='1' y2='0'/>"),
         "100x100 | L Calque 1: P 50,50 50,40 P 10,90 30,90 #0.0.0/2 P 5,100 7,100 #0.0.0/2", ""},
    };
    check(cases);
}

// Colours are first parsed directly, where alpha can be seen, and then through a whole file, where
// currentColor and the fallback for a bad value come into play.
TEST(SvgRead, EveryCssColourForm) {
    struct Case {
        const char* text;
        std::optional<std::array<int, 4>> rgba; // alpha in 255ths
    };
    // Channels are clamped and rounded: 300 becomes 255, -5 becomes 0 and 12.4 becomes 12, while
    // 50% is 127.5 and gives 128. Alpha is scaled to 255ths, so 25% gives 64 and the single digit
    // 8 is doubled to 0x88, which is 136. Hue accepts turns and negative angles; a length in px
    // makes the colour invalid.
    const Case cases[] = {
        {"#f00", {{255, 0, 0, 255}}},
        {"#F008", {{255, 0, 0, 136}}},
        {"#12ab56", {{18, 171, 86, 255}}},
        {"#ff000080", {{255, 0, 0, 128}}},
        {"rgb(255, 0, 0)", {{255, 0, 0, 255}}},
        {"rgb(100%, 50%, 0%)", {{255, 128, 0, 255}}},
        {"rgba(0, 0, 255, 0.5)", {{0, 0, 255, 128}}},
        {"rgb(0 0 255 / 25%)", {{0, 0, 255, 64}}},
        {"rgb(300, -5, 12.4)", {{255, 0, 12, 255}}},
        {"hsl(120, 100%, 50%)", {{0, 255, 0, 255}}},
        {"hsla(240, 100%, 50%, 0.5)", {{0, 0, 255, 128}}},
        {"hsl(0.5turn 100% 25%)", {{0, 128, 128, 255}}},
        {"hsl(-120deg, 50%, 50%)", {{64, 64, 191, 255}}},
        {"LightGoldenRodYellow", {{250, 250, 210, 255}}},
        {"rebeccapurple", {{102, 51, 153, 255}}},
        {"grey", {{128, 128, 128, 255}}},
        {"transparent", {{0, 0, 0, 0}}},
        {"#ff", std::nullopt},
        {"#ggg", std::nullopt},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(1, 2, 3, 4, 5)", std::nullopt},
        {"hsl(1px, 2%, 3%)", std::nullopt},
        {"bleu", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = parse_css_color(c.text);
        // Fatal, because the lines below read the colour. Once both sides agree, an absent value
        // means the text was rightly refused and there is nothing more to compare.
        ASSERT_EQ(got.has_value(), c.rgba.has_value());
        if (!got) continue;
        // The extra parentheses keep the commas of the braced list from being taken as separators
        // between macro arguments.
        EXPECT_EQ((std::array<int, 4>{got->rgb[0], got->rgb[1], got->rgb[2],
                                      static_cast<int>(std::lround(got->alpha * 255))}),
                  *c.rgba);
    }
    // The surrounding spaces are ignored. The result has a kind of its own, since the colour it
    // stands for is not known until an element is painted.
    EXPECT_EQ(parse_css_color(" currentColor ")->kind, CssColor::Current);
    // Through the reader: currentColor from the colour in force, a bad value as if not given.
    const Fragment files[] = {
        {"currentColor and an unknown colour",
         pts("<g color='hsl(120,100%,25%)'><line stroke='currentColor' x1='0' y1='0' x2='1' y2='0'/>"
             "<line stroke='red' style='stroke: bleu' x1='0' y1='0' x2='1' y2='0'/></g>"),
         "100x100 | L Calque 1: G(P 0,100 1,100 #0.128.0/1 P 0,100 1,100 #255.0.0/1)", ""},
    };
    check(files);
}

TEST(SvgRead, RelativeUnitsAndTheirEquivalents) {
    // A font size of 2em inside 10 is 20, so 1em is 20, 1ex is half of that and 0.1em is 2. For a
    // 200 × 100 viewBox the normalised diagonal is the square root of (200² + 100²) / 2, about
    // 158.11, and 10% of it is the 15.81 of the plain file. A rx of 50 on a side of 20 is cut to
    // 10.
    const Same cases[] = {
        {"em and ex of the font size in force, set in em of the parent's",
         pts("<g font-size='10'><g style='font-size:2em'><line x1='1em' y1='0' x2='2em' y2='1ex' stroke='red' "
             "stroke-width='0.1em'/></g></g>"),
         pts("<g><g><line x1='20' y1='0' x2='40' y2='10' stroke='red' stroke-width='2'/></g></g>")},
        {"percentages of the viewBox; a radius of its normalised diagonal",
         file("width='200pt' height='100pt' viewBox='0 0 200 100'><line x1='10%' y1='0' x2='50%' y2='100%'/><circle "
              "r='10%' cx='50%' cy='50%'/>"),
         file("width='200pt' height='100pt' viewBox='0 0 200 100'><line x1='20' y1='0' x2='100' y2='100'/><circle "
              "r='15.81' cx='100' cy='50'/>")},
        {"rx auto takes ry, ry auto takes rx, radii cut to half the side",
         pts("<rect width='20' height='10' rx='auto' ry='3'/><rect width='20' height='10' rx='4' ry='auto'/><rect "
             "width='20' height='10' rx='50' ry='2'/>"),
         pts("<rect width='20' height='10' rx='3' ry='3'/><rect width='20' height='10' rx='4' ry='4'/><rect width='20' "
             "height='10' rx='10' ry='2'/>")},
        {"a rect's radius in percent of the viewport", pts("<rect width='40' height='40' rx='10%'/>"),
         pts("<rect width='40' height='40' rx='10'/>")},
    };
    check(cases);
}

TEST(SvgRead, SwitchDrawsItsFirstChildWhoseConditionsHold) {
    const std::string feature = "http://www.w3.org/TR/SVG11/feature#";
    // The first child that qualifies wins: fr-CA in a list matches French, and the unconditional
    // line after it is not drawn. An empty systemLanguage matches nothing. The plain files hold a
    // g because a switch becomes a group, even when no child is chosen.
    const Same cases[] = {
        {"systemLanguage matched against French",
         pts("<switch><line systemLanguage='en' x1='0' y1='0' x2='1' y2='0'/><line systemLanguage='de, fr-CA' x1='0' "
             "y1='0' x2='2' y2='0'/>"
             "<line x1='0' y1='0' x2='3' y2='0'/></switch>"),
         pts("<g><line x1='0' y1='0' x2='2' y2='0'/></g>")},
        {"requiredExtensions never holds; requiredFeatures only for what is drawn",
         pts("<switch><line requiredExtensions='urn:x' x1='0' y1='0' x2='1' y2='0'/><line requiredFeatures='" +
             feature + "Animation' x1='0' y1='0' x2='2' y2='0'/><line requiredFeatures='" + feature +
             "Shape' x1='0' y1='0' x2='3' y2='0'/></switch>"),
         pts("<g><line x1='0' y1='0' x2='3' y2='0'/></g>")},
        {"conditions outside a switch; a switch with nothing that holds",
         pts("<line systemLanguage='en' x1='0' y1='0' x2='1' y2='0'/><switch><line systemLanguage='' x1='0' y1='0' "
             "x2='1' y2='0'/></switch>"),
         pts("<g/>")},
    };
    check(cases);
}

TEST(SvgRead, ImagesFollowPreserveAspectRatio) {
    // The picture is 2 pixels wide and 1 high, so its shape differs from the 20 × 40 box and each
    // alignment gives a different position.
    const std::string png = "href='data:image/png;base64," + base64_encode(testimg::png(2, 1, {0, 0, 0})) + "'";
    auto img = [&](const std::string& attrs) { return pts("<image x='10' y='10' " + attrs + " " + png + "/>"); };
    // Meet takes the smaller scale, min(20/2, 40/1) = 10, so the picture is 20 × 10: aligned at
    // the start its top is at 90, at the end 30 lower at 60. Slice takes the larger, 40, so it is
    // 80 wide and starts at 10 - (80 - 20) / 2 = -20. The picture is not cropped, so the cut is
    // reported as a clip path left out.
    const Fragment cases[] = {
        {"meet, aligned at the start", img("width='20' height='40' preserveAspectRatio='xMinYMin'"),
         "100x100 | L Calque 1: I 2x1 [10 0 0 -10 10 90]", ""},
        {"meet, aligned at the end", img("width='20' height='40' preserveAspectRatio='xMaxYMax meet'"),
         "100x100 | L Calque 1: I 2x1 [10 0 0 -10 10 60]", ""},
        {"stretched", img("width='20' height='40' preserveAspectRatio='none'"),
         "100x100 | L Calque 1: I 2x1 [10 0 0 -40 10 90]", ""},
        {"slice overflows its box, the cut is named",
         img("width='20' height='40' preserveAspectRatio='xMidYMid slice'"),
         "100x100 | L Calque 1: I 2x1 [40 0 0 -40 -20 90]", "1 tracé de détourage n'a pas été importé"},
        {"one side given, the other from the picture", img("width='20'"),
         "100x100 | L Calque 1: I 2x1 [10 0 0 -10 10 90]", ""},
        {"only the height", img("height='5'"), "100x100 | L Calque 1: I 2x1 [5 0 0 -5 10 90]", ""},
    };
    check(cases);
}

TEST(SvgRead, WhatPaintsNothingStaysInvisible) {
    // Each is kept and draws nothing: no stroke (or one of width or opacity 0) and no fill (or one of
    // opacity 0). Read from a root that paints nothing of its own.
    auto bare = [](const std::string& content) {
        // An empty paint argument leaves SVG's own defaults in force, a black fill and no stroke.
        // With the usual root, fill='none' would be inherited and hide what these cases test.
        return file("width='100pt' height='100pt' viewBox='0 0 100 100'>" + content, "");
    };
    for (const char* attrs :
         {"fill='none'", "fill='none' stroke='red' stroke-width='0'", "fill='transparent'", "fill='#0000'",
          "fill='rgba(0,0,0,0)' stroke='none'", "opacity='0' stroke='red'", "fill-opacity='0'",
          "fill='none' stroke='red' stroke-opacity='0'", "style='fill:none;stroke:hsla(0,0%,0%,0)'"}) {
        SCOPED_TRACE(attrs);
        SvgImport in = read_ok(bare(std::string("<g><rect width='10' height='10' ") + attrs + "/></g>"));
        const Art& g = *in.document.find(in.document.find(in.document.layer_at(0))->group);
        // Fatal, so that children[0] below exists. The wrapping g should be the one piece of art
        // in the layer.
        ASSERT_EQ(g.children.size(), 1u);
        const Art& rect = *in.document.find(in.document.find(g.children[0])->children.at(0));
        // The four corners prove that the rectangle was kept as art and not dropped for being
        // invisible.
        EXPECT_EQ(rect.segments.size(), 4u);
        // There are two ways to show no stroke and two to show no fill, and the cases differ in
        // which they use, so either is accepted. The shape must also not turn into a visible
        // outline.
        EXPECT_TRUE(rect.strokeWidth == 0 || rect.paint.strokeOpacity == 0);
        EXPECT_TRUE(!rect.paint.filled || rect.paint.fillOpacity == 0);
        EXPECT_EQ(in.summary(), "");
    }
    // A group's opacity ends up on its children: the line gets opacity 0 for fill and stroke
    // alike, although it has no fill, and it keeps its red.
    SvgImport group = read_ok(bare("<g style='opacity:0'><line stroke='red' x1='0' y1='0' x2='1' y2='0'/></g>"));
    EXPECT_EQ(describe(group.document), "100x100 | L Calque 1: G(P 0,100 1,100 #255.0.0/1 fo0 so0)");
    // A stroke of width 0 over a fill, on a line, which has no inside: nothing shows.
    SvgImport fill = read_ok(bare("<line stroke='red' stroke-width='0' fill='blue' x1='0' y1='0' x2='1' y2='0'/>"));
    EXPECT_EQ(describe(fill.document), "100x100 | L Calque 1: P 0,100 1,100 #255.0.0/0");
}

TEST(SvgRead, WhatTheDocumentCannotHoldIsNamed) {
    // What the document can hold moves onto the shapes: the group's opacity 0.5 becomes fo0.5
    // so0.5 on its line. Blend mode, filter and clip path are counted once each. Dashes of '0 0'
    // mean a solid line, and values equal to the defaults are not reported. A hidden root counts
    // as one element, whatever it contains.
    const Fragment cases[] = {
        {"blend modes, filter functions and clip shapes; opacity, dashes, caps and joins are held",
         pts("<g opacity='0.5' style='mix-blend-mode:multiply'><polyline points='0,0 1,0 1,1' stroke='red' "
             "stroke-dasharray='2 1' "
             "stroke-linecap='round' stroke-linejoin='bevel'/></g><line style='filter:blur(2px); clip-path: "
             "circle(5px)' x1='0' y1='0' x2='1' y2='0'/>"),
         "100x100 | L Calque 1: G(P 0,100 1,100 1,99 #255.0.0/1 fo0.5 so0.5 dash 2,1 cap round join bevel) P 0,100 "
         "1,100",
         "1 filtre, 1 tracé de détourage et 1 mode de fusion n'ont pas été importés"},
        {"paint opacity kept on what is shown; defaults name nothing",
         pts("<rect width='1' height='1' fill='rgba(0,0,255,0.5)'/><rect width='1' height='1' stroke='red' "
             "stroke-opacity='0.3' "
             "stroke-linecap='round' stroke-dasharray='0 0'/><line x1='0' y1='0' x2='1' y2='0' stroke='red' "
             "stroke-linecap='butt' "
             "stroke-linejoin='miter' opacity='1' style='mix-blend-mode:normal;filter:none'/>"),
         "100x100 | L Calque 1: Z 0,100 1,100 1,99 0,99 fill 0.0.255 fo0.5 Z 0,100 1,100 1,99 0,99 #255.0.0/1 so0.3 "
         "cap round "
         "P 0,100 1,100 #255.0.0/1",
         ""},
        {"the root hidden: nothing shows", file("display='none' width='10pt' height='10pt'>" + std::string(kLine)),
         "10x10 | L Calque 1:", "1 élément masqué n'a pas été importé"},
        {"the root hidden by a sheet",
         file("width='10pt' height='10pt'><style>svg{display:none}</style>" + std::string(kLine)),
         "10x10 | L Calque 1:", "1 élément masqué n'a pas été importé"},
    };
    check(cases);
}

TEST(SvgRead, NamespacesAreKnownByTheirUri) {
    const std::string line = "<s:line x1='0' y1='0' x2='1' y2='0'/>";
    // These roots set no paint, so the lines have no stroke and print as "/0". Without a viewBox
    // one unit is a CSS pixel, 0.75 pt. Elements of another vocabulary are passed over without
    // being counted, even when their local name is line.
    const Fragment cases[] = {
        {"the svg prefix",
         "<svg:svg xmlns:svg='http://www.w3.org/2000/svg' width='10pt' height='10pt'>"
         "<svg:line x1='0' y1='0' x2='1' y2='0'/></svg:svg>",
         "10x10 | L Calque 1: P 0,10 0.75,10 #0.0.0/0", ""},
        {"any prefix bound to SVG's URI",
         "<s:svg xmlns:s='http://www.w3.org/2000/svg' width='10pt' height='10pt'>" + line + "</s:svg>",
         "10x10 | L Calque 1: P 0,10 0.75,10 #0.0.0/0", ""},
        {"a default namespace of another vocabulary, and a prefix bound to it",
         file("width='10pt' height='10pt'><g xmlns='urn:autre'><line x1='0' y1='0' x2='1' y2='0'/></g>"
              "<s:line xmlns:s='urn:autre' x1='0' y1='0' x2='1' y2='0'/>"),
         "10x10 | L Calque 1:", ""},
    };
    check(cases);
    SvgImport in;
    std::string error;
    // A root named svg is refused if its namespace is another one, whether that is declared as the
    // default or through a prefix. A root with no namespace at all is still read, as the tests of
    // extreme numbers below rely on.
    EXPECT_FALSE(read_svg("<svg xmlns='urn:autre'/>", "f.svg", &in, &error));
    EXPECT_FALSE(read_svg("<s:svg xmlns:s='urn:autre'/>", "f.svg", &in, &error));
}

TEST(SvgRead, InternalEntitiesAreExpandedWithinBounds) {
    // The declaration is left open after the '[', so each user has to add its entities and then
    // "]>" before the root element.
    const std::string head = "<?xml version='1.0'?>\n<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
                             "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' [\n";
    // In the second case the first declaration of a holds, so b is '1' followed by 0 and the line
    // ends at 10. In the third, the external entities expand to nothing and leave an empty group,
    // while the internal one declared after them still works.
    const Same cases[] = {
        {"a namespace and values as exporters declare them",
         head + "<!ENTITY ns_svg 'http://www.w3.org/2000/svg'><!ENTITY w \"10\">\n]>\n<svg xmlns='&ns_svg;' "
                "width='&w;pt' height='10pt'>"
                "<line x1='0' y1='0' x2='&w;' y2='0'/><!-- &w; --></svg>",
         "<svg xmlns='http://www.w3.org/2000/svg' width='10pt' height='10pt'><line x1='0' y1='0' x2='10' "
         "y2='0'/></svg>"},
        {"markup in an entity, entities in an entity, the first declaration holding",
         head +
             "<!ENTITY a '1'><!ENTITY a '2'><!ENTITY b '&a;0'><!ENTITY l \"<line x1='0' y1='0' x2='&b;' y2='0'/>\">]>"
             "<svg xmlns='http://www.w3.org/2000/svg'>&l;&l;</svg>",
         "<svg xmlns='http://www.w3.org/2000/svg'><line x1='0' y1='0' x2='10' y2='0'/><line x1='0' y1='0' x2='10' "
         "y2='0'/></svg>"},
        {"an external entity is never read",
         head + "<!ENTITY e SYSTEM 'file:///etc/passwd'><!ENTITY p PUBLIC 'x' 'http://example.com/x'><!ENTITY w '1'>]>"
                "<svg xmlns='http://www.w3.org/2000/svg'><g>&e;&p;</g><line x1='0' y1='0' x2='&w;' y2='0'/></svg>",
         "<svg xmlns='http://www.w3.org/2000/svg'><g/><line x1='0' y1='0' x2='1' y2='0'/></svg>"},
    };
    check(cases);

    // Nested ten deep, ten each (a billion), deeper than the bound, or too big at one level.
    std::string laughs = "<!ENTITY l0 'ha'>";
    // Each entity names the one below ten times, so l9 stands for a billion copies of a two-letter
    // word, about 2 GB, from declarations of a few hundred bytes.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " '" + [&] {
            // Built by a lambda that is called on the spot, which puts the ten references inside
            // the quotes of a single declaration.
            std::string r;
            for (int k = 0; k < 10; ++k) r += "&l" + std::to_string(i - 1) + ";";
            return r;
        }() + "'>";
    std::string deep = "<!ENTITY d0 'x'>";
    // A chain with one reference per level: d7 would expand to a single character. Size is no
    // reason to refuse it, so this case tests the bound on depth.
    for (int i = 1; i < 8; ++i) deep += "<!ENTITY d" + std::to_string(i) + " '&d" + std::to_string(i - 1) + ";'>";
    // One entity of 1 MiB used five times in an attribute. Nothing is nested, so this case tests
    // the bound on total size, about 5 MiB.
    std::string big = "<!ENTITY b '" + std::string(1 << 20, 'x') + "'>";
    const std::pair<std::string, std::string> bombs[] = {
        {laughs, "<text>&l9;</text>"}, {deep, "<text>&d7;</text>"}, {big, "<g id='&b;&b;&b;&b;&b;'/>"}};
    for (const auto& [decl, use] : bombs) {
        SvgImport in;
        std::string error;
        EXPECT_FALSE(read_svg(head + decl + "]><svg xmlns='http://www.w3.org/2000/svg'>" + use + "</svg>", "rire.svg",
                              &in, &error));
        // The three causes share one message, which names the file and does not say which bound
        // was passed.
        EXPECT_EQ(error, "« rire.svg » déclare des entités XML trop imbriquées ou trop grandes pour être lues");
    }
}

// Shapes as other programs paint them, from SVG's own defaults (filled in black, not stroked).
TEST(SvgRead, OtherProgramsShapesKeepTheirFillStrokeAndTheRestOfTheirPaint) {
    // The root gives no paint, so shapes start from SVG's defaults and not from the black outline
    // that the other tables use.
    auto plain = [](const std::string& content) {
        return file("width='100pt' height='100pt' viewBox='0 0 100 100'>" + content, "");
    };
    const char* square = "d='M0 0 H10 V10 H0 Z'";
    auto path = [&](const std::string& attrs) { return "<path " + attrs + " " + square + "/>"; };
    const std::string z = "Z 0,100 10,100 10,90 0,90";
    // expected holds just the layer's art; the loop adds the page size and layer title, which are
    // the same throughout. Dashes 3,1,2 at scale 2 become 6,2,4. Being odd in number they repeat
    // after 24, so the offset -1 becomes -2 and then 22. Opacities multiply: 50% of 0.5 is 0.25,
    // and 50% of 0.8 is 0.4.
    const struct {
        const char* what;
        std::string content;
        std::string expected; // describe() of the layer's art
    } cases[] = {
        {"filled and stroked", path("fill='#00f' stroke='red' stroke-width='2'"), z + " #255.0.0/2 fill 0.0.255"},
        {"SVG's default: filled in black, no stroke", path(""), z + " #0.0.0/0 fill 0.0.0"},
        {"an open path fills too; a line never does",
         "<polyline points='0,0 10,0 10,10'/><line stroke='#000' x1='0' y1='0' x2='1' y2='0'/>",
         "P 0,100 10,100 10,90 #0.0.0/0 fill 0.0.0 P 0,100 1,100"},
        {"what paints nothing stays so",
         path("fill='none'") + path("fill='transparent' stroke='none'") +
             path("fill='none' stroke='red' stroke-width='0'"),
         z + " #0.0.0/0 " + z + " #0.0.0/0 " + z + " #255.0.0/0"},
        {"opacity 0 keeps the paint, at opacity 0", path("opacity='0' stroke='#000'"), z + " fill 0.0.0 fo0 so0"},
        {"a group's opacity multiplies the shape's own",
         "<g opacity='50%'>" + path("fill-rule='evenodd' fill-opacity='0.5' stroke='#000' stroke-opacity='.8'") +
             "</g>",
         "G(" + z + " fill 0.0.0 evenodd fo0.25 so0.4)"},
        {"dashes scale with the width; an odd list repeats, a negative offset goes round it",
         "<g transform='scale(2)'><line stroke='#000' stroke-dasharray='3,1 2' stroke-dashoffset='-1' "
         "stroke-linecap='round' stroke-linejoin='bevel' x1='0' y1='0' x2='5' y2='0'/></g>",
         "G(P 0,100 10,100 #0.0.0/2 dash 6,2,4@22 cap round join bevel)"},
        {"in a style attribute, as a PDF page's drawing writes it",
         path("style='fill:rgb(50%,0%,0%);fill-rule:evenodd;fill-opacity:1;stroke:rgb(0%,0%,0%);stroke-width:0.5;"
              "stroke-linecap:square;stroke-linejoin:round;stroke-dasharray:2,1;stroke-miterlimit:10'"),
         z + " #0.0.0/0.5 fill 128.0.0 evenodd dash 2,1 cap square join round"},
        {"inherited, overridden by none; a bad list or name leaves the inherited one",
         "<g stroke='#000' stroke-dasharray='4 4' stroke-linecap='round'>" +
             path("fill='none' stroke-dasharray='none'") +
             path("fill='none' stroke-dasharray='-1 2' stroke-linecap='pointu'") + "</g>",
         "G(" + z + " cap round " + z + " dash 4,4 cap round)"},
        {"a gradient or a pattern strokes in black, and as a fill shows by its outline",
         path("fill='url(#g)' stroke='url(#g)' stroke-width='2'") + path("fill='url(#hachures)'"),
         z + " #0.0.0/2 " + z},
        {"a filled path of several contours is one shape; unfilled, a group of lines",
         "<path fill-rule='evenodd' d='M0 0 H10 V10 H0 Z M2 2 H8 V8 H2 Z'/><path fill='none' stroke='#000' d='M0 0 H1 "
         "M0 2 H1'/>",
         "G*(" + z +
             " #0.0.0/0 fill 0.0.0 evenodd Z 2,98 8,98 8,92 2,92 #0.0.0/0 fill 0.0.0 evenodd) "
             "G(P 0,100 1,100 P 0,98 1,98)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SvgImport in;
        std::string error;
        ASSERT_TRUE(read_svg(plain(c.content), "f.svg", &in, &error)) << error;
        EXPECT_EQ(describe(in.document), "100x100 | L Calque 1: " + c.expected);
    }
}

TEST(SvgRead, AScaleThatIsNotAPairOfTermsWithinBoundsStaysOneToOne) {
    // The rows fail for different reasons: no terms, one, three, a zero, a negative, one over the
    // upper bound, letters, and a number too large for a double. The file must still be read, so a
    // bad scale costs just the scale.
    for (const char* attr : {"", "1", "1 2 3", "0 1", "1 -2", "1 20000", "a b", "1e400 1"}) {
        SCOPED_TRACE(attr);
        SvgImport in;
        std::string error;
        ASSERT_TRUE(read_svg(
            file(std::string("xmlns:tetrax='urn:x-tetrax:document' width='10pt' height='10pt' tetrax:scale='") + attr +
                 "'>"),
            "a.svg", &in, &error))
            << error;
        // A default DrawingScale is one to one, so a pair that is partly valid may not leave half
        // of itself behind.
        EXPECT_EQ(in.document.scale(), DrawingScale{});
    }
    Document doc;
    // The setter applies the same kind of limits as the reader: it refuses zero and NaN with an
    // error code and leaves the earlier scale in place.
    EXPECT_EQ(doc.set_scale({0, 1}), kBadParameterErr);
    EXPECT_EQ(doc.set_scale({1, NAN}), kBadParameterErr);
    EXPECT_EQ(doc.scale(), DrawingScale{});
}

TEST(SvgRead, TextThatIsNotSvgIsRefusedAndLeavesTheImportAlone) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "« plan.svg » ne contient aucun élément XML : ce n'est pas un fichier SVG"},
        {"%PDF-1.4 binaire", "« plan.svg » ne contient aucun élément XML : ce n'est pas un fichier SVG"},
        {"<svg xmlns='http://www.w3.org/2000/svg'>\n<g>\n</svg>",
         "« plan.svg » n'est pas un fichier XML valide (erreur à la ligne 3)"},
        {"<html><body/></html>", "« plan.svg » n'est pas un fichier SVG (son élément racine est « html »)"},
        {"<svg width='1e9pt' height='1pt'/>", "« plan.svg » a une taille de page impossible"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        SvgImport in;
        // A page width of 10 marks the import before the call. Finding it unchanged afterwards
        // shows that a refused text did not touch the caller's document.
        in.document.set_artboard(10, 10);
        std::string error;
        EXPECT_FALSE(read_svg(text, "plan.svg", &in, &error));
        EXPECT_EQ(error, message);
        EXPECT_EQ(in.document.artboard_width(), 10);
    }
}

// Damaged files: bytes changed, cut or repeated at random in a file of every kind of art. The reader
// answers each (read or refused) without a fault; under the address sanitizer this is a small fuzz.
TEST(SvgRead, DamagedFilesAreReadOrRefusedWithoutAFault) {
    Document doc;
    every_kind(doc);
    // Tetrax's own file, and one of another program with entities, sheets, clones and viewports.
    const std::string files[] = {
        document_svg(doc),
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY n 'http://www.w3.org/2000/svg'><!ENTITY w '10'>]>"
        "<svg xmlns='&n;' xmlns:x='http://www.w3.org/1999/xlink' width='100' height='50%' viewBox='0 0 100 100'>"
        "<style>.a{fill:hsl(10,50%,50%);stroke:rgba(1,2,3,.5)} g>#r{transform:rotate(1deg)} "
        ":first-child{opacity:.5}</style>"
        "<defs><symbol id='s' viewBox='0 0 &w; &w;'><rect id='r' class='a' width='50%' height='1em' "
        "rx='auto'/></symbol></defs>"
        "<switch><g systemLanguage='fr'><use x:href='#s' x='1' width='20' height='20' style='transform-origin:left "
        "top'/></g></switch>"
        "<svg x='10%' width='2ex' viewBox='0 0 1 1'><circle r='50%' fill='currentColor' color='#abcd'/></svg></svg>",
    };
    // The second as a whole: the entities, the sheet, the clone of a symbol chosen by the switch, the
    // nested viewport.
    SvgImport rich = read_ok(files[1]);
    // One unit is 0.75 pt and the symbol is scaled by 20/10 = 2. The rectangle is 50% of 10 wide,
    // 5 × 2 × 0.75 = 7.5 pt, and 1em of 16 units high, 24 pt, so it runs from 75 down to 51. It is
    // not turned, because its parent is the symbol and g>#r does not match.
    EXPECT_EQ(describe(rich.document),
              "75x75 | L Calque 1: G(G(G(Z 0.75,75 8.25,75 8.25,51 0.75,51 #1.2.3/1.5 fill 191.85.64 fo0.03 so0.02))) "
              "G(Z 13.5,43.5(13.5,46.81 13.5,40.19) 7.5,37.5(10.81,37.5 4.19,37.5) 1.5,43.5(1.5,40.19 1.5,46.81) "
              "7.5,49.5(4.19,49.5 10.81,49.5) #0.0.0/0 fill 170.187.204 fo0.25 so0.25)");
    // Every opacity is held: four :first-child, a stroke's, a fill's.
    EXPECT_EQ(rich.summary(), "");
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(13);
    // Characters with a meaning in XML, path data, numbers, style sheets or entities. An edit made
    // with them tends to change the structure and not just a word.
    const char noise[] = "<>/=\"' &;#-.0123456789eEMLCZzAaQqTtHhVvSs(),:x{}%![]";
    int read = 0;
    for (int round = 0; round < 6000; ++round) {
        // Even rounds damage Tetrax's own file and odd rounds the other one, 3000 each, with one
        // to eight edits that build on one another.
        std::string text = files[round % 2];
        int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // Needs a text that is not empty, since the remainder by zero is undefined. The check
            // at the end of this loop keeps that true for the next edit.
            size_t at = random() % text.size();
            switch (random() % 4) {
            // The subtraction leaves out the literal's closing zero byte.
            case 0: text[at] = noise[random() % (sizeof noise - 1)]; break;
            case 1: text.erase(at, random() % 64); break;
            // substr makes a copy before the insertion, so text can be put into itself.
            case 2: text.insert(at, text.substr(random() % text.size(), random() % 64)); break;
            case 3: text.resize(at); break;
            }
            // Cutting at position 0, or erasing all of a short text, leaves nothing. A lone '<'
            // keeps the edits going and is itself broken XML.
            if (text.empty()) text = "<";
        }
        SvgImport in;
        std::string error;
        if (read_svg(text, "abîmé.svg", &in, &error)) {
            ++read;
            EXPECT_GT(in.document.layer_count(), 0);
            document_svg(in.document); // what was read can be written
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    // At least one damaged text must still be readable; otherwise the writing step above would not
    // have run at all.
    EXPECT_GT(read, 0);
}

// Numbers at the edge of a double: what is read is finite, and Tetrax's SVG of it reads back the same.
TEST(SvgRead, NumbersNearTheLimitOfADoubleReadAsFiniteArt) {
    const char* files[] = {
        // the arc's radii overflow when scaled up to its ends (found by the fuzz target)
        "<svg width='-1e399' height='nan' viewBox='0 0(0 0'><path d='M1e308 1e308 L-1e308 -1e308 A1e3 8 5 0 0 0 1 "
        "0'/></svg>",
        "<svg width='100' height='100'><path d='M1e308 1e308 L-1e308 -1e308 A1e3 8 5 0 0 0 1 0'/></svg>",
        "<svg width='100pt' height='100pt'><path d='M0 0 A1e308 1e308 0 1 1 1e308 -1e308'/></svg>",
        "<svg width='100pt' height='100pt'><path d='M-1e308 0 a1e-308 1e-308 90 0 1 2e308 0'/></svg>",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        SvgImport in;
        std::string error;
        ASSERT_TRUE(read_svg(file, "plan.svg", &in, &error)) << error;
        const std::string written = document_svg(in.document);
        // A double that is not finite prints as nan or inf, so searching the written text finds
        // one in any attribute. This works because these files carry no name or title that
        // contains those letters.
        EXPECT_EQ(written.find("nan"), std::string::npos) << written;
        EXPECT_EQ(written.find("inf"), std::string::npos) << written;
        SvgImport again;
        ASSERT_TRUE(read_svg(written, "plan.svg", &again, &error)) << error;
        // Writing what was read back must give the same text, so whatever the reader did with the
        // extreme numbers has to be stable after one pass.
        EXPECT_EQ(document_svg(again.document), written);
    }
}

TEST(SvgRead, DeepNestingIsCutShortNotFollowedToTheEndOfTheStack) {
    // Far more levels than a recursive reader could follow on a normal stack. The same run of
    // groups is used twice: in the drawing itself and again inside defs.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    std::string defs = "<defs>" + deep;
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg'>" + deep + "<path d='M0 0 L1 1'/>" + defs;
    SvgImport in;
    std::string error;
    // Unclosed: refused by the XML parser; closed: read, the part past the limit left out.
    EXPECT_FALSE(read_svg(text, "profond.svg", &in, &error));
    // The end tags go in reverse order, as XML requires: the groups inside defs, then defs, then
    // the outer groups, since defs sits within the innermost of those.
    std::string closed = text;
    for (int i = 0; i < 100000; ++i) closed += "</g>";
    closed += "</defs>";
    for (int i = 0; i < 100000; ++i) closed += "</g>";
    closed += "</svg>";
    ASSERT_TRUE(read_svg(closed, "profond.svg", &in, &error)) << error;
    // The cut counts as one element left out, however many lie below it, so the path and the whole
    // of defs do not add to the number.
    EXPECT_EQ(in.skipped[static_cast<size_t>(Skipped::Other)], 1);
}
