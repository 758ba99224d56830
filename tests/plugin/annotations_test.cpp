// The dimension labels over the artwork: which ones show at each stage of each shape, their texts and
// rounding, their boxes centred on the segments in view pixels at any zoom, their colours, and the
// active diagonal's line on a finished figure.
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "prefs/prefs.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tetrax_test;

struct Label {
    std::string text;
    std::array<int, 4> rect; // l, t, r, b
    double cx() const { return (rect[0] + rect[2]) / 2.0; }
    double cy() const { return (rect[1] + rect[3]) / 2.0; }
};

std::vector<Label> Labels(const json& dump) {
    std::vector<Label> out;
    for (const json& op : dump["annotations"])
        if (op.value("op", "") == "textInRect") out.push_back({op["text"], op["rect"].get<std::array<int, 4>>()});
    return out;
}

std::vector<json> Lines(const json& dump) {
    std::vector<json> out;
    for (const json& op : dump["annotations"])
        if (op.value("op", "") == "line") out.push_back(op);
    return out;
}

// Document point to view pixel, as the dump's view describes it.
Pt ToView(const json& dump, Pt p) {
    const json& v = dump["view"];
    double zoom = v["zoom"].get<double>();
    return {(p.h - v["center"][0].get<double>()) * zoom + v["width"].get<double>() / 2,
            (v["center"][1].get<double>() - p.v) * zoom + v["height"].get<double>() / 2};
}

// Labels sit on these segments' midpoints, in this order.
void ExpectLabelsOn(const json& dump, std::initializer_list<std::pair<Pt, Pt>> segments) {
    std::vector<Label> labels = Labels(dump);
    ASSERT_EQ(labels.size(), segments.size()) << dump["annotations"].dump();
    size_t i = 0;
    for (auto [a, b] : segments) {
        Pt m = ToView(dump, {(a.h + b.h) / 2, (a.v + b.v) / 2});
        EXPECT_NEAR(labels[i].cx(), m.h, 1.01) << "label " << i << " " << labels[i].text;
        EXPECT_NEAR(labels[i].cy(), m.v, 1.01) << "label " << i << " " << labels[i].text;
        ++i;
    }
}

void Begin(PluginSession& s, int shape = -1) {
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    ShowPanel(s);
    if (shape >= 0) s.run_ok("menu Tetrax " + std::to_string(shape));
}

const Pt A{0, 0}, B{100, 0}, C{100, 50}, D{0, 50};

TEST(Annotations, AGeneralFigureGainsItsLabelsClickByClick) {
    PluginSession s;
    Begin(s);
    s.run_ok("move 40 40");
    EXPECT_TRUE(Labels(s.dump()).empty()) << "nothing before the first click";

    s.run_all({"click 0 0", "move 100 0"});
    ExpectLabelsOn(s.dump(), {{A, B}});
    s.run_all({"click 100 0", "move 100 50"});
    ExpectLabelsOn(s.dump(), {{A, B}, {B, C}});
    s.run_all({"click 100 50", "move 0 50"});
    ExpectLabelsOn(s.dump(), {{A, B}, {B, C}, {C, D}, {A, D}, {A, C}});
    EXPECT_TRUE(Lines(s.dump()).empty()) << "no diagonal line during the construction";

    s.run_ok("click 0 50");
    json d = s.dump();
    ExpectLabelsOn(d, {{A, B}, {B, C}, {C, D}, {A, D}, {A, C}});
    std::vector<json> lines = Lines(d);
    ASSERT_EQ(lines.size(), 1u);
    Pt a = ToView(d, A), c = ToView(d, C);
    EXPECT_NEAR(lines[0]["from"][0].get<double>(), a.h, 1);
    EXPECT_NEAR(lines[0]["from"][1].get<double>(), a.v, 1);
    EXPECT_NEAR(lines[0]["to"][0].get<double>(), c.h, 1);
    EXPECT_NEAR(lines[0]["to"][1].get<double>(), c.v, 1);
}

TEST(Annotations, TheOtherDiagonalOnceItIsTheActiveOne) {
    PluginSession s;
    Begin(s);
    const Pt d4{20, 80}; // not a parallelogram: the diagonals' midpoints differ
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 20 80"});
    s.run_ok("item Tetrax 28 click");
    // The zone button changes no art, so the labels are drawn again at the next change of the view.
    s.run_ok("view 1 300 400");
    json d = s.dump();
    ExpectLabelsOn(d, {{A, B}, {B, C}, {C, d4}, {A, d4}, {B, d4}});
    std::vector<json> lines = Lines(d);
    ASSERT_EQ(lines.size(), 1u);
    Pt b = ToView(d, B), dv = ToView(d, d4);
    EXPECT_NEAR(lines[0]["from"][0].get<double>(), b.h, 1);
    EXPECT_NEAR(lines[0]["from"][1].get<double>(), b.v, 1);
    EXPECT_NEAR(lines[0]["to"][0].get<double>(), dv.h, 1);
    EXPECT_NEAR(lines[0]["to"][1].get<double>(), dv.v, 1);
}

TEST(Annotations, ConstrainedShapesLabelTheDiagonalEarly) {
    struct Cas {
        const char* what;
        int shape;
        Pt c; // where C goes with the cursor at (100, 50)
    } cas[] = {{"rectangle", 1, C}, {"rhombus", 2, {100, 100}}, {"parallelogram", 3, C}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.what);
        PluginSession s;
        Begin(s, c.shape);
        s.run_all({"click 0 0", "move 100 0"});
        ExpectLabelsOn(s.dump(), {{A, B}});
        s.run_all({"click 100 0", "move 100 50"});
        ExpectLabelsOn(s.dump(), {{A, B}, {B, c.c}, {A, c.c}});
    }

    PluginSession s;
    Begin(s, 0);
    s.run_all({"click 0 0", "move 100 0"});
    ExpectLabelsOn(s.dump(), {{A, B}, {A, {100, 100}}}); // the square's diagonal from the first click
}

TEST(Annotations, TextsAreCentimetresRoundedToTheHundredth) {
    PluginSession s;
    Begin(s);
    s.run_ok("click 0 0");
    const struct {
        double cm;
        const char* text;
    } cas[] = {{3, "3,00 cm"}, {0, "0,00 cm"}, {1.234, "1,23 cm"}, {1.236, "1,24 cm"}, {12.5, "12,50 cm"}};
    for (const auto& c : cas) {
        s.run_ok("move " + std::to_string(c.cm * kPointsParCm) + " 0");
        std::vector<Label> labels = Labels(s.dump());
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].text, c.text) << c.cm;
    }
}

TEST(Annotations, TheBoxIsCentredOnTheMidpointAtAnyZoom) {
    PluginSession s;
    Begin(s);
    s.run_all({"click 100 200", "move 172 200"}); // 2,54 cm
    std::array<int, 2> size{};
    for (const char* view : {"view 1 150 220", "view 2.5 120 180"}) {
        SCOPED_TRACE(view);
        s.run_ok(view);
        json d = s.dump();
        std::vector<Label> labels = Labels(d);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].text, "2,54 cm");
        Pt m = ToView(d, {136, 200});
        EXPECT_NEAR(labels[0].cx(), m.h, 1.01);
        EXPECT_NEAR(labels[0].cy(), m.v, 1.01);
        // The box follows the text, not the zoom.
        std::array<int, 2> now{labels[0].rect[2] - labels[0].rect[0], labels[0].rect[3] - labels[0].rect[1]};
        if (size[0]) {
            EXPECT_EQ(now, size);
        }
        size = now;
        EXPECT_GT(size[0], 4 + 20) << "text width plus two pixels of margin on each side";
        EXPECT_GT(size[1], 4 + 5);
    }
}

// A view far from the figure, or zoomed so far in that the host's view pixels reach their extremes:
// the labels out of sight are skipped, and no box wraps around (the sanitizer build would stop on the
// overflow).
TEST(Annotations, LabelsFarOutOfTheViewAreSkipped) {
    PluginSession s;
    Begin(s);
    s.run_all({"click -16383 -16383", "click 16383 -16383", "click 16383 16383", "click -16383 16383"});
    struct Cas {
        const char* view;
        size_t labels;
    } cas[] = {
        {"view 1 1e12 -1e12", 0},
        {"view 1e9 16383 16383", 0}, // a corner: every midpoint is far away
        {"view 1e9 0 16383", 1},     // on side 3's midpoint
        {"view 0.01 0 0", 5},        // the whole figure in sight
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.view);
        s.run_ok(c.view);
        const std::vector<Label> labels = Labels(s.dump());
        EXPECT_EQ(labels.size(), c.labels);
        for (const Label& l : labels) {
            EXPECT_GT(l.rect[2] - l.rect[0], 4) << l.text;
            EXPECT_LT(l.rect[2] - l.rect[0], 200) << l.text;
            EXPECT_GT(l.rect[3] - l.rect[1], 4) << l.text;
            EXPECT_LT(l.rect[3] - l.rect[1], 100) << l.text;
        }
    }
}

TEST(Annotations, ALabelIsALightBoxWithTextInTheSmartGuideColour) {
    PluginSession s;
    Begin(s);
    s.run_all({"click 0 0", "move 100 0"});
    json ops = s.dump()["annotations"];
    // Find the box and what comes right before and after it.
    size_t box = 0;
    while (box < ops.size() && ops[box].value("op", "") != "fillRect") ++box;
    ASSERT_LT(box + 2, ops.size()) << ops.dump();
    ASSERT_GE(box, 1u);
    EXPECT_EQ(ops[box - 1], (json{{"op", "color"}, {"rgb", {65000, 65000, 65000}}}));
    EXPECT_EQ(ops[box + 1]["op"], "color");
    const json rgb = ops[box + 1]["rgb"];
    EXPECT_EQ(rgb, (json{static_cast<int>(host::PrefStore::kGuideRed * 65535),
                         static_cast<int>(host::PrefStore::kGuideGreen * 65535),
                         static_cast<int>(host::PrefStore::kGuideBlue * 65535)}));
    const json& text = ops[box + 2];
    EXPECT_EQ(text["op"], "textInRect");
    EXPECT_EQ(text["rect"], ops[box]["rect"]);
    EXPECT_EQ(text["h"], 1);
    EXPECT_EQ(text["v"], 1);
}

TEST(Annotations, NothingWhenAnnotationsAreOff) {
    PluginSession s;
    for (auto [key, value] :
         {std::pair{"Son", true}, {"MontreAnno", false}, {"Calque", false}, {"OutilsGroupe", false}})
        s.prefs().put_bool("MRVTetrax", key, value);
    Begin(s);
    for (const char* line : {"click 0 0", "move 100 0", "click 100 0", "click 100 50", "move 0 50", "click 0 50"}) {
        s.run_ok(line);
        EXPECT_TRUE(s.dump()["annotations"].empty()) << line;
    }
}

TEST(Annotations, NothingOnAFigureWaitingForTheTracerButtonNorOnceTheToolIsLeft) {
    PluginSession s;
    Begin(s);
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    ASSERT_FALSE(Labels(s.dump()).empty());
    s.run_ok("menu Tetrax 5"); // the Tracer button: drawing waits for it
    EXPECT_TRUE(s.dump()["annotations"].empty());
    s.run_ok("menu Tetrax 5");
    EXPECT_FALSE(s.dump()["annotations"].empty());
    s.run_ok("tool \"Outil Sélection\"");
    EXPECT_TRUE(s.dump()["annotations"].empty());
}

} // namespace

namespace {

std::string Cm(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", points / kPointsParCm);
    std::string s = text;
    s[s.find('.')] = ',';
    return s;
}

double Distance(Pt a, Pt b) { return std::hypot(a.h - b.h, a.v - b.v); }

// A figure that the host turns or scales stays a figure: its labels, its row of « Mesures » and the
// panel read its new vertices at once, and the next length typed starts from them instead of
// putting the figure back where the plug-in last wrote it.
TEST(Annotations, AFigureTurnedOrScaledByTheHostIsMeasuredOnItsNewVertices) {
    struct Cas {
        std::vector<std::string> lignes;
        bool etiquettes; // the tool stayed in hand: its labels show
    } cas[] = {
        {{"select 50 0", "transform rotate 30 bl"}, true},
        {{"select 50 0", "transform scale 1,5 0,5 tr"}, true},
        // The top-right handle of « Sélection », then the tool back.
        {{"select 50 0", "tool \"Outil Sélection\"", "down 130 80", "drag 150 90", "drag 160 100", "up 160 100",
          "tool \"Outil Tetrax\""},
         false},
    };
    for (const auto& [lignes, etiquettes] : cas) {
        SCOPED_TRACE(lignes[1]);
        PluginSession s;
        Begin(s);
        s.run_all({"click 0 0", "click 100 0", "click 130 80", "click 10 60"});
        const json avant = Figures(s.dump()).at(0);
        for (const std::string& l : lignes) s.run_ok(l);

        json d = s.dump();
        ASSERT_EQ(Figures(d).size(), 1u);
        std::vector<Pt> v;
        for (size_t i = 0; i < 4; ++i) v.push_back(Anchor(Figures(d)[0], i));
        ASSERT_NE(Figures(d)[0], avant) << "the figure has changed";
        if (etiquettes) ExpectLabelsOn(d, {{v[0], v[1]}, {v[1], v[2]}, {v[2], v[3]}, {v[0], v[3]}, {v[0], v[2]}});
        const json row = d["measures"]["figures"].at(0);
        EXPECT_EQ(row["sides"], json::array({Cm(Distance(v[0], v[1])), Cm(Distance(v[1], v[2])),
                                             Cm(Distance(v[2], v[3])), Cm(Distance(v[3], v[0]))}));
        EXPECT_EQ(row["diagonals"], json::array({Cm(Distance(v[0], v[2])), Cm(Distance(v[1], v[3]))}));
        const int cotes[] = {3, 5, 7, 9};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(PanelValue(d, cotes[i]), Distance(v[i], v[(i + 1) % 4]), 1e-2) << "side " << i + 1;

        s.run_ok("item Tetrax 5 set \"3 cm\"");
        EXPECT_TRUE(s.alerts().empty());
        const json apres = Figures(s.dump()).at(0);
        EXPECT_NEAR(Distance(Anchor(apres, 1), Anchor(apres, 2)), 3 * kPointsParCm, 1e-2);
        for (size_t i : {0u, 2u, 3u}) {
            EXPECT_NEAR(Anchor(apres, i).h, v[i].h, 1e-2) << "vertex " << i << " stays";
            EXPECT_NEAR(Anchor(apres, i).v, v[i].v, 1e-2) << "vertex " << i << " stays";
        }
    }
}

} // namespace
