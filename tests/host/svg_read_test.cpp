// Reading SVG: Tetrax's own files come back as the same document and the same bytes; files of other
// programs by a table of fragments (units, viewBox, transforms, every path command and shape, layers,
// strokes, what is left out); and text that is not SVG is refused with a clear error.
#include "AIArt.h"
#include "document/document.h"
#include "export/svg.h"
#include "files/image_info.h"
#include "files/svg_reader.h"
#include "test_images.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>

using namespace host;

namespace {

AIPathSegment seg(float h, float v) { return {{h, v}, {h, v}, {h, v}, kASTrue}; }

AIArtHandle add(Document& doc, int16_t type, int16_t order, AIArtHandle prep, const char* name = nullptr) {
    AIArtHandle a = nullptr;
    EXPECT_EQ(doc.new_art(type, order, prep, &a), kNoErr);
    if (name) doc.set_art_name(a, name);
    return a;
}

AIArtHandle path(Document& doc, AIArtHandle group, std::vector<AIPathSegment> segs, bool closed) {
    AIArtHandle p = add(doc, kPathArt, kPlaceInsideOnTop, group);
    EXPECT_EQ(doc.set_segments(p, 0, static_cast<int16_t>(segs.size()), segs.data()), kNoErr);
    doc.set_closed(p, closed);
    return p;
}

AIArtHandle root(Document& doc, int layer) {
    AIArtHandle g = nullptr;
    doc.first_art_of_layer(doc.layer_at(layer), &g);
    return g;
}

PlacedImage image(std::string bytes, AIRealMatrix m) {
    ImageInfo info;
    EXPECT_TRUE(image_info(bytes, &info));
    PlacedImage im;
    im.mime = info.mime;
    im.width = info.width;
    im.height = info.height;
    im.data = std::make_shared<const std::string>(std::move(bytes));
    im.placement = m;
    return im;
}

// Every kind of art the document holds, on layers of every kind.
void every_kind(Document& doc) {
    doc.set_artboard(300, 200.5f);
    AILayerHandle top = nullptr, hidden = nullptr, empty = nullptr;
    doc.insert_layer(nullptr, kPlaceAboveAll, &top);
    doc.set_layer_title(top, "Plan • étage");
    doc.set_layer_editable(top, false);
    doc.insert_layer(nullptr, kPlaceBelowAll, &hidden);
    doc.set_layer_visible(hidden, false);
    doc.insert_layer(nullptr, kPlaceBelowAll, &empty);
    doc.set_layer_title(empty, "");
    doc.set_current_layer(doc.layer_at(1));

    AIArtHandle fig = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 1), "Quadrilatère • Nº 1");
    AIPathSegment curve[3] = {seg(0.1f, 0.2f), seg(72, 0), seg(72, 72.125f)};
    curve[0].in = {-3, 1e-3f};
    curve[0].out = {10, 20};
    curve[1].in = {60, -5};
    curve[1].corner = kASFalse;
    curve[2].out = {80, 90};
    AIArtHandle open = path(doc, fig, {curve[0], curve[1], curve[2]}, false);
    doc.set_stroke(open, {12, 200, 255}, 2.75f);
    path(doc, fig, {curve[0], curve[1], curve[2]}, true);
    path(doc, fig, {seg(5, 5), seg(5, 5), seg(9, 9), seg(5, 5)}, true); // a last anchor on the first
    AIArtHandle inner = add(doc, kGroupArt, kPlaceInsideOnTop, fig);
    path(doc, inner, {seg(-1e6f, 3e-7f)}, false);
    path(doc, inner, {}, false);
    add(doc, kGroupArt, kPlaceInsideOnTop, inner, "vide");
    add(doc, kGroupArt, kPlaceInsideOnTop, inner);
    AIArtHandle guide = path(doc, root(doc, 1), {seg(0, 0), seg(300, 200)}, false);
    doc.set_guide(guide, true);
    doc.set_art_name(guide, "repère");

    AIArtHandle png = nullptr, jpg = nullptr;
    ASSERT_EQ(doc.new_image(kPlaceInsideOnBottom, root(doc, 0), image(testimg::png(3, 2, {200, 10, 10}), {2, 0, 0, -2, 10, 50}), &png),
              kNoErr);
    doc.set_art_name(png, "Plan <scanné> & \"coté\"");
    ASSERT_EQ(doc.new_image(kPlaceInsideOnTop, root(doc, 2), image(testimg::jpeg(40, 30, {0, 0, 255}, {255, 255, 0}), {0.5f, 0.5f, 0.5f, -0.5f, -7, 3}), &jpg),
              kNoErr);
}

void accents(Document& doc) {
    doc.set_layer_title(doc.layer_at(0), "Géométrie • <&\"'> \t fin");
    AIArtHandle g = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), "«Triangle» • été");
    path(doc, g, {seg(1, 1), seg(2, 1), seg(1, 2)}, true);
    add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), "«Triangle» • été"); // the same name twice
    add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), "123 ·̀ ‿");
}

void empty_layers(Document& doc) {
    for (int i = 0; i < 4; ++i) {
        AILayerHandle l = nullptr;
        doc.insert_layer(nullptr, kPlaceAboveAll, &l);
        if (i == 2) doc.set_layer_title(l, "Calque 1"); // a title that is already taken
    }
}

void thousand(Document& doc) {
    for (int i = 0; i < 1000; ++i) {
        AIArtHandle g = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), i % 3 ? "Quadrilatère" : nullptr);
        float x = static_cast<float>(i % 40) * 14.17f, y = static_cast<float>(i / 40) * 31.3f;
        path(doc, g, {seg(x, y), seg(x + 10.1f, y), seg(x + 12, y + 20.7f), seg(x, y + 19)}, true);
    }
}

// Notes on a named group, an unnamed empty group, a path and an image, with XML characters, line
// ends and accents in values and keys.
void notes(Document& doc) {
    AIArtHandle g = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0), "Pièce 1");
    ASSERT_EQ(doc.set_note(g, "room", "1"), kNoErr);
    ASSERT_EQ(doc.set_note(g, "catégorie", "Séjour <&\"'>\n\tfin"), kNoErr);
    AIArtHandle p = path(doc, g, {seg(1, 1), seg(2, 1), seg(1, 2)}, true);
    ASSERT_EQ(doc.set_note(p, "hauteur.m", "2,50"), kNoErr);
    AIArtHandle empty = add(doc, kGroupArt, kPlaceInsideOnTop, root(doc, 0));
    ASSERT_EQ(doc.set_note(empty, "marker", "x"), kNoErr);
    PlacedImage im{
        "image/png", std::make_shared<const std::string>(testimg::png(2, 2, {9, 9, 9})), 2, 2, {1, 0, 0, -1, 0, 2}};
    AIArtHandle i = nullptr;
    ASSERT_EQ(doc.new_image(kPlaceAboveAll, nullptr, im, &i), kNoErr);
    ASSERT_EQ(doc.set_note(i, "_a-b", "c"), kNoErr);
}

struct RoundTrip {
    const char* name;
    std::function<void(Document&)> build;
};

} // namespace

TEST(SvgRead, OwnFilesReadBackToTheSameDocumentAndBytes) {
    const RoundTrip cases[] = {
        {"default", [](Document&) {}},
        {"every kind of art", every_kind},
        {"accents, bullets and XML characters", accents},
        {"empty layers", empty_layers},
        {"1000 figures", thousand},
        {"notes", notes},
        {"a calibrated scale", [](Document& d) { ASSERT_EQ(d.set_scale({0.8372, 90}), kNoErr); }},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        c.build(doc);
        std::string first = document_svg(doc);
        SvgImport in;
        std::string error;
        ASSERT_TRUE(read_svg(first, "a.svg", &in, &error)) << error;
        EXPECT_EQ(in.skipped_total(), 0) << in.summary();
        EXPECT_EQ(in.document.to_json(), doc.to_json());
        EXPECT_EQ(document_svg(in.document), first);
    }
}

namespace {

std::string num(double v) {
    double r = std::round(v * 100) / 100;
    if (r == 0) r = 0;
    std::ostringstream o;
    o << r;
    return o.str();
}

std::string pt(const AIRealPoint& p) { return num(p.h) + "," + num(p.v); }

// The document in a line: layers top first, "L title [locked] [hidden]: art"; a path is "P" (or "Z"
// closed) and its anchors, handles in parentheses when they leave the anchor; strokes when not black
// 1 pt; "G name(...)" for groups.
std::string describe(const Document& doc, HandleId id) {
    const Art& a = *doc.find(id);
    if (a.type == kGroupArt) {
        std::string s = "G" + (a.name.empty() ? std::string() : " " + a.name) + "(";
        for (size_t i = a.children.size(); i-- > 0;) s += (i + 1 == a.children.size() ? "" : " ") + describe(doc, a.children[i]);
        return s + ")";
    }
    if (a.type == kImageArt) {
        const AIRealMatrix& m = a.image.placement;
        return "I " + std::to_string(a.image.width) + "x" + std::to_string(a.image.height) + " [" + num(m.a) + " " +
               num(m.b) + " " + num(m.c) + " " + num(m.d) + " " + num(m.tx) + " " + num(m.ty) + "]";
    }
    std::string s = a.closed ? "Z" : "P";
    if (!a.name.empty()) s += " " + a.name;
    for (const AIPathSegment& g : a.segments) {
        s += " " + pt(g.p);
        bool in = pt(g.in) != pt(g.p), out = pt(g.out) != pt(g.p);
        if (in || out) s += "(" + pt(g.in) + " " + pt(g.out) + ")";
    }
    if (a.strokeColor != Rgb{0, 0, 0} || num(a.strokeWidth) != "1")
        s += " #" + std::to_string(a.strokeColor[0]) + "." + std::to_string(a.strokeColor[1]) + "." +
             std::to_string(a.strokeColor[2]) + "/" + num(a.strokeWidth);
    return s;
}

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

struct Fragment {
    const char* what;
    std::string svg;      // the root's attributes, then its content
    const char* expected; // describe() of the result
    const char* skipped;  // the summary
};

std::string file(const std::string& f) {
    return "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' " + f + "</svg>";
}

// 100 × 100 pt, one user unit a point: document y = 100 - y.
std::string pts(const std::string& content) { return file("width='100pt' height='100pt' viewBox='0 0 100 100'>" + content); }

} // namespace

TEST(SvgRead, FragmentsOfOtherProgramsBecomeTheExpectedDocument) {
    const Fragment cases[] = {
        {"millimetres", file("width='210mm' height='297mm'>"), "595.28x841.89 | L Calque 1:", ""},
        {"inches and a viewBox", file("width='4in' height='2in' viewBox='0 0 4 2'><line x1='0' y1='0' x2='4' y2='2'/>"),
         "288x144 | L Calque 1: P 0,144 288,0", ""},
        {"pixels at 96 per inch, no viewBox", file("width='96' height='48px'><line x1='0' y1='0' x2='96' y2='48'/>"),
         "72x36 | L Calque 1: P 0,36 72,0", ""},
        {"centimetres, the size from the viewBox's ratio", file("width='2.54cm' viewBox='0 0 10 20'>"), "72x144 | L Calque 1:", ""},
        {"a viewBox fitted and centred", file("width='200pt' height='100pt' viewBox='0 0 100 100'><line x1='0' y1='0' x2='100' y2='100'/>"),
         "200x100 | L Calque 1: P 50,100 150,0", ""},
        {"a stretched viewBox", file("width='200pt' height='100pt' viewBox='10 0 100 100' preserveAspectRatio='none'><line x1='10' y1='0' x2='110' y2='100'/>"),
         "200x100 | L Calque 1: P 0,100 200,0", ""},
        {"translate and scale, nested",
         pts("<g transform='translate(10,20)'><g transform='scale(2) translate(1 1)'><line x1='0' y1='0' x2='5' y2='0'/></g></g>"),
         "100x100 | L Calque 1: G(G(P 12,78 22,78))", ""},
        {"rotate about a point, matrix, skews",
         pts("<line transform='rotate(90 50 50)' x1='50' y1='50' x2='60' y2='50'/>"
             "<line transform='matrix(1 0 0 2 5 0)' x1='0' y1='10' x2='0' y2='20'/>"
             "<line transform='skewX(45)' x1='0' y1='10' x2='0' y2='20'/>"
             "<line transform='skewY(45)' x1='10' y1='0' x2='20' y2='0'/>"),
         "100x100 | L Calque 1: P 50,50 50,40 P 5,80 5,60 P 10,90 20,80 P 10,90 20,80", ""},
        {"M L H V Z, absolute and relative", pts("<path d='M10 10 H30 V30 L10 30 Z m5 5 h10 v10 h-10 z'/>"),
         "100x100 | L Calque 1: G(Z 10,90 30,90 30,70 10,70 Z 15,85 25,85 25,75 15,75)", ""},
        {"implicit lines after M, numbers without separators", pts("<path d='M0,0 10-10.5.5.5z'/>"),
         "100x100 | L Calque 1: Z 0,100 10,110.5 0.5,99.5", ""},
        {"a closing side drawn out merges into the first anchor", pts("<path d='M0 0 C10 0 20 10 20 20 C20 30 0 30 0 0 Z'/>"),
         "100x100 | L Calque 1: Z 0,100(0,70 10,100) 20,80(20,90 20,70)", ""},
        {"C and S, c and s", pts("<path d='M0 0 C0 10 10 10 10 0 S20 -10 20 0 s10 10 10 0'/>"),
         "100x100 | L Calque 1: P 0,100(0,100 0,90) 10,100(10,90 10,110) 20,100(20,110 20,90) 30,100(30,90 30,100)", ""},
        {"Q and T become cubics", pts("<path d='M0 0 Q15 15 30 0 T60 0'/>"),
         "100x100 | L Calque 1: P 0,100(0,100 10,90) 30,100(20,90 40,110) 60,100(50,110 60,100)", ""},
        {"an arc becomes quarter-turn cubics", pts("<path d='M0 50 A50 50 0 0 1 100 50'/>"),
         "100x100 | L Calque 1: P 0,50(0,50 0,77.61) 50,100(22.39,100 77.61,100) 100,50(100,77.61 100,50)", ""},
        {"relative arc with packed flags", pts("<path d='M0 50 a50 50 0 0010 0'/>"),
         "100x100 | L Calque 1: P 0,50(0,50 3.32,49.67) 10,50(6.68,49.67 10,50)", ""},
        {"rect, rounded rect", pts("<rect x='10' y='10' width='20' height='10'/><rect x='0' y='0' width='40' height='20' rx='5'/>"),
         "100x100 | L Calque 1: Z 10,90 30,90 30,80 10,80 "
         "Z 5,100(2.24,100 5,100) 35,100(35,100 37.76,100) 40,95(40,97.76 40,95) 40,85(40,85 40,82.24) "
         "35,80(37.76,80 35,80) 5,80(5,80 2.24,80) 0,85(0,82.24 0,85) 0,95(0,95 0,97.76)", ""},
        {"circle, ellipse, polyline, polygon",
         pts("<circle cx='50' cy='50' r='10'/><ellipse cx='0' cy='0' rx='20' ry='10'/>"
             "<polyline points='0,0 10,0 10,10'/><polygon points='0 0 5 0 5 5'/>"),
         "100x100 | L Calque 1: Z 60,50(60,55.52 60,44.48) 50,40(55.52,40 44.48,40) 40,50(40,44.48 40,55.52) 50,60(44.48,60 55.52,60) "
         "Z 20,100(20,105.52 20,94.48) 0,90(11.05,90 -11.05,90) -20,100(-20,94.48 -20,105.52) 0,110(-11.05,110 11.05,110) "
         "P 0,100 10,100 10,90 Z 0,100 5,100 5,95",
         ""},
        {"layers by the editors' convention, any prefix, locked, hidden; loose art between",
         pts("<line x1='0' y1='0' x2='1' y2='0'/>"
             "<g xmlns:ed='urn:e' ed:groupmode='layer' ed:label='Plan' ed:insensitive='true'><line x1='0' y1='0' x2='2' y2='0'/></g>"
             "<g xmlns:ed='urn:e' ed:groupmode='layer' id='couche' style='display:none'><g ed:groupmode='layer' ed:label='sous'/></g>"
             "<line x1='0' y1='0' x2='3' y2='0'/>"),
         "100x100 | L Calque 4: P 0,100 3,100 | L couche [hidden]: G sous() | L Plan [locked]: P 0,100 2,100 | L Calque 1: P 0,100 1,100",
         ""},
        {"strokes: colour forms, widths through transforms, fill as the colour",
         pts("<g stroke='#f00' transform='scale(2)'><line stroke-width='3' x1='0' y1='0' x2='1' y2='0'/></g>"
             "<line style='stroke: rgb(0, 100%, 0); stroke-width: 0.5' stroke='blue' x1='0' y1='0' x2='1' y2='0'/>"
             "<line fill='navy' x1='0' y1='0' x2='1' y2='0'/><line stroke='currentColor' color='#123456' x1='0' y1='0' x2='1' y2='0'/>"),
         "100x100 | L Calque 1: G(P 0,100 2,100 #255.0.0/6) P 0,100 1,100 #0.255.0/0.5 P 0,100 1,100 #0.0.128/1 "
         "P 0,100 1,100 #18.52.86/1",
         ""},
        {"what the document cannot hold is counted",
         pts("<defs><linearGradient id='g'/><path id='p' d='M0 0 L1 1'/></defs><text>a</text><text>b</text>"
             "<g><text>c</text><use href='#p'/></g><image href='plan.png' width='10' height='10'/>"
             "<path d='M0 0 L1 1' display='none'/><style>.a{}</style><unknown/><ed:namedview xmlns:ed='urn:e'/>"),
         "100x100 | L Calque 1: G()",
         "3 textes, 1 dégradé, 1 clone, 1 image, 1 feuille de style, 1 élément masqué et 1 autre élément n'ont pas été importés"},
        {"one gradient", pts("<defs><radialGradient/></defs>"), "100x100 | L Calque 1:", "1 dégradé n'a pas été importé"},
        {"only feminine kinds", pts("<style/><style/><image/>"), "100x100 | L Calque 1:",
         "1 image et 2 feuilles de style n'ont pas été importées"},
        {"an embedded image, fitted in its box",
         pts("<image x='10' y='10' width='20' height='40' href='data:image/png;base64," + base64_encode(testimg::png(2, 1, {0, 0, 0})) + "'/>"),
         "100x100 | L Calque 1: I 2x1 [10 0 0 -10 10 75]", ""},
        {"a bad path stops at its error, a bad transform is ignored",
         pts("<path d='M0 0 L10 0 L20 x L30 0'/><line transform='rotate(' x1='0' y1='0' x2='1' y2='0'/>"),
         "100x100 | L Calque 1: P 0,100 10,100 P 0,100 1,100", ""},
    };
    for (const Fragment& c : cases) {
        SCOPED_TRACE(c.what);
        SvgImport in;
        std::string error;
        ASSERT_TRUE(read_svg(c.svg, "f.svg", &in, &error)) << error;
        EXPECT_EQ(describe(in.document), c.expected);
        EXPECT_EQ(in.summary(), c.skipped);
    }
}

TEST(SvgRead, AScaleThatIsNotAPairOfTermsWithinBoundsStaysOneToOne) {
    for (const char* attr : {"", "1", "1 2 3", "0 1", "1 -2", "1 20000", "a b", "1e400 1"}) {
        SCOPED_TRACE(attr);
        SvgImport in;
        std::string error;
        ASSERT_TRUE(read_svg(file(std::string("xmlns:tetrax='urn:x-tetrax:document' width='10pt' height='10pt' tetrax:scale='") +
                                  attr + "'>"),
                             "a.svg", &in, &error))
            << error;
        EXPECT_EQ(in.document.scale(), DrawingScale{});
    }
    Document doc;
    EXPECT_EQ(doc.set_scale({0, 1}), kBadParameterErr);
    EXPECT_EQ(doc.set_scale({1, NAN}), kBadParameterErr);
    EXPECT_EQ(doc.scale(), DrawingScale{});
}

TEST(SvgRead, TextThatIsNotSvgIsRefusedAndLeavesTheImportAlone) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "« plan.svg » ne contient aucun élément XML : ce n'est pas un fichier SVG"},
        {"%PDF-1.4 binaire", "« plan.svg » ne contient aucun élément XML : ce n'est pas un fichier SVG"},
        {"<svg xmlns='http://www.w3.org/2000/svg'>\n<g>\n</svg>", "« plan.svg » n'est pas un fichier XML valide (erreur à la ligne 3)"},
        {"<html><body/></html>", "« plan.svg » n'est pas un fichier SVG (son élément racine est « html »)"},
        {"<svg width='1e9pt' height='1pt'/>", "« plan.svg » a une taille de page impossible"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        SvgImport in;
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
    const std::string good = document_svg(doc);
    std::mt19937 random(13);
    const char noise[] = "<>/=\"' &;#-.0123456789eEMLCZzAaQqTtHhVvSs(),:x";
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            size_t at = random() % text.size();
            switch (random() % 4) {
            case 0: text[at] = noise[random() % (sizeof noise - 1)]; break;
            case 1: text.erase(at, random() % 64); break;
            case 2: text.insert(at, text.substr(random() % text.size(), random() % 64)); break;
            case 3: text.resize(at); break;
            }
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
    EXPECT_GT(read, 0);
}

// Numbers at the edge of a double: what is read is finite, and Tetrax's SVG of it reads back the same.
TEST(SvgRead, NumbersNearTheLimitOfADoubleReadAsFiniteArt) {
    const char* files[] = {
        // the arc's radii overflow when scaled up to its ends (found by the fuzz target)
        "<svg width='-1e399' height='nan' viewBox='0 0(0 0'><path d='M1e308 1e308 L-1e308 -1e308 A1e3 8 5 0 0 0 1 0'/></svg>",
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
        EXPECT_EQ(written.find("nan"), std::string::npos) << written;
        EXPECT_EQ(written.find("inf"), std::string::npos) << written;
        SvgImport again;
        ASSERT_TRUE(read_svg(written, "plan.svg", &again, &error)) << error;
        EXPECT_EQ(document_svg(again.document), written);
    }
}

TEST(SvgRead, DeepNestingIsCutShortNotFollowedToTheEndOfTheStack) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    std::string defs = "<defs>" + deep;
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg'>" + deep + "<path d='M0 0 L1 1'/>" + defs;
    SvgImport in;
    std::string error;
    // Unclosed: refused by the XML parser; closed: read, the part past the limit left out.
    EXPECT_FALSE(read_svg(text, "profond.svg", &in, &error));
    std::string closed = text;
    for (int i = 0; i < 100000; ++i) closed += "</g>";
    closed += "</defs>";
    for (int i = 0; i < 100000; ++i) closed += "</g>";
    closed += "</svg>";
    ASSERT_TRUE(read_svg(closed, "profond.svg", &in, &error)) << error;
    EXPECT_EQ(in.skipped[static_cast<size_t>(Skipped::Other)], 1);
}
