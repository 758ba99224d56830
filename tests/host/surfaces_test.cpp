// The rooms and closed paths of « Mesures » beside the figures: which art is listed, its measures,
// cut-outs deducted from the room they lie in (and one in no room refused, named), categories and
// wall heights with their totals, and the workbook read back by openpyxl with its formulas worked
// out from its cells.
#include "document/document.h"
#include "measure/figures.h"
#include "session/session.h"
#include "tools/editor.h"
#include "AIArt.h"
#include "patch_ops.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr float kCm = 72 / 2.54f;

class SurfacesTest : public ::testing::Test {
protected:
    explicit SurfacesTest(bool publish = false) : session(options(publish)) {
        session.host().log.quiet = true;
        session.start();
    }
    static host::SessionOptions options(bool publish) {
        host::SessionOptions o;
        o.host.workspace = false;
        o.publish = publish;
        o.host.documentsFolder = folder();
        return o;
    }
    static fs::path folder() {
        fs::path d = fs::temp_directory_path() / ("tetrax-surfaces-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }
    ~SurfacesTest() override {
        session.stop();
        fs::remove_all(folder());
    }
    host::Document& doc() { return *session.host().document; }
    AIArtHandle top(int layer = 0) { return host::to_handle<AIArtHandle>(doc().layer_group(layer)); }
    AIArtHandle group(const char* name, AIArtHandle into) {
        AIArtHandle g = nullptr;
        EXPECT_EQ(doc().new_art(kGroupArt, kPlaceInsideOnTop, into, &g), kNoErr);
        doc().set_art_name(g, name);
        return g;
    }
    // A closed path through the points, in centimetres.
    AIArtHandle path(std::vector<std::array<float, 2>> cm, AIArtHandle into) {
        AIArtHandle p = nullptr;
        EXPECT_EQ(doc().new_art(kPathArt, kPlaceInsideOnTop, into, &p), kNoErr);
        std::vector<AIPathSegment> segs;
        for (auto [x, y] : cm) {
            const AIRealPoint q{x * kCm, y * kCm};
            segs.push_back({q, q, q, true});
        }
        doc().set_segments(p, 0, static_cast<int16_t>(segs.size()), segs.data());
        doc().set_closed(p, true);
        return p;
    }
    AIArtHandle square(float x, float y, float s, AIArtHandle into) {
        return path({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}, into);
    }
    // A room as the room tool makes it: a group « NAME » noted room="1" holding its path.
    AIArtHandle room(const char* name, std::vector<std::array<float, 2>> cm) {
        AIArtHandle g = group(name, top());
        doc().set_note(g, "room", "1");
        path(std::move(cm), g);
        return g;
    }
    void select(std::vector<AIArtHandle> arts) {
        bool shift = false;
        for (AIArtHandle a : arts) session.host().editor->select_art(host::from_handle(a), std::exchange(shift, true));
    }
    json measures() { return session.state()["measures"]; }
    std::string info() { return session.state()["edit"]["info"]; }
    void run_ok(const std::string& line) {
        host::Outcome o = session.execute(line);
        ASSERT_TRUE(o.ok()) << line << ": " << o.text;
    }
    host::Session session;
};

TEST_F(SurfacesTest, RoomsAndClosedPathsAreListedWithTheirMeasures) {
    room("Pièce 1", {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    square(20, 0, 2, top()); // a rectangle: « Tracé »
    path({{0, 10}, {1, 10}, {2, 11}, {3, 10}, {4, 11}, {5, 10}, {6, 11}, {7, 10}, {8, 12}}, top()); // 9 sides
    AIArtHandle open = square(30, 0, 1, top());
    doc().set_closed(open, false);           // open: not listed
    AIArtHandle fig = group("Carré", top()); // the drawing tool's: a figure row
    square(40, 0, 1, fig);
    AIArtHandle bar = group("Barre d'échelle 1 m", top()); // glyphs and blocks of a scale bar
    square(50, 0, 1, bar);
    // A plan's layer: its polygons only once « Mesurer comme pièce ».
    AILayerHandle plan = nullptr;
    ASSERT_EQ(doc().insert_layer(nullptr, kPlaceBelowAll, &plan), kNoErr);
    doc().set_layer_title(plan, "Plan p. 1");
    AIArtHandle polygon = square(0, 20, 3, host::to_handle<AIArtHandle>(doc().find(plan)->group));
    json m = measures();
    ASSERT_EQ(m["figures"].size(), 1u);
    ASSERT_EQ(m["surfaces"].size(), 3u) << m["surfaces"].dump();
    const json& r = m["surfaces"][0];
    EXPECT_EQ(r["name"], "Pièce 1");
    EXPECT_EQ(r["kind"], "room");
    EXPECT_EQ(r["area"], "50,00");
    EXPECT_EQ(r["net"], "50,00");
    EXPECT_EQ(r["perimeter"], "30,00");
    EXPECT_EQ(r["sides"], json({"10,00", "5,00", "10,00", "5,00"}));
    EXPECT_EQ(m["surfaces"][1]["name"], "Tracé");
    EXPECT_EQ(m["surfaces"][1]["kind"], "path");
    EXPECT_EQ(m["surfaces"][1]["area"], "4,00");
    EXPECT_EQ(m["surfaces"][2]["sideCount"], 9);
    EXPECT_EQ(m["surfaces"][2]["sides"], json::array()); // more than 8: their count only
    // The document's scale: 1:100 makes the room 10 m × 5 m.
    ASSERT_EQ(doc().set_scale({1, 100}), kNoErr);
    run_ok("figures unit m");
    EXPECT_EQ(measures()["surfaces"][0]["area"], "50,0000");
    EXPECT_EQ(measures()["surfaces"][0]["perimeter"], "30,000");

    doc().set_layer_editable(plan, true);
    select({polygon});
    run_ok("command Mesurer comme pièce");
    m = measures();
    ASSERT_EQ(m["surfaces"].size(), 4u);
    EXPECT_EQ(m["surfaces"][3]["kind"], "room");
    EXPECT_EQ(m["surfaces"][3]["layer"], "Plan p. 1");
    EXPECT_EQ(m["surfaces"][3]["area"], "9,0000");
}

TEST_F(SurfacesTest, CutOutsAreDeductedOnceAndOnlyInsideTheRoom) {
    room("Pièce 1", {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    AIArtHandle a = square(1, 1, 2, top()), b = square(2, 2, 2, top()); // overlapping by 1 cm²
    AIArtHandle edge = square(9, 2, 2, top());                          // half out: 2 cm² inside
    AIArtHandle away = square(30, 30, 2, top());
    doc().set_art_name(away, "Placard");
    select({a, b, edge, away});
    run_ok("command Déduire de la pièce");
    EXPECT_NE(info().find("« Placard » n'est dans aucune pièce"), std::string::npos) << info();
    EXPECT_EQ(doc().note(away, "deduct"), "");
    json m = measures();
    ASSERT_EQ(m["surfaces"].size(), 2u) << m["surfaces"].dump(); // the room and « Placard »
    EXPECT_EQ(m["surfaces"][0]["net"], "41,00");
    EXPECT_EQ(m["surfaces"][0]["cutouts"], 3);
    ASSERT_EQ(m["deductions"].size(), 3u);
    EXPECT_EQ(m["deductions"][0]["room"], "Pièce 1");
    // A cut-out moved out of the room no longer counts; back in, it does.
    doc().transform(edge, {1, 0, 0, 1, 100 * kCm, 0}, 0);
    EXPECT_EQ(measures()["surfaces"][0]["net"], "43,00");
    doc().transform(edge, {1, 0, 0, 1, -100 * kCm, 0}, 0);
    EXPECT_EQ(measures()["surfaces"][0]["net"], "41,00");
    // A curved room: a circle of 4 cm as four cubics, a square cut-out inside.
    AIArtHandle round = group("Pièce 2", top());
    doc().set_note(round, "room", "1");
    AIArtHandle circle = path({{24, 20}, {20, 24}, {16, 20}, {20, 16}}, round);
    std::vector<AIPathSegment> s(4);
    doc().segments(circle, 0, 4, s.data());
    const float k = 0.5522847f * 4 * kCm;
    const float t[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        s[i].in = {s[i].p.h - k * t[i][0], s[i].p.v - k * t[i][1]};
        s[i].out = {s[i].p.h + k * t[i][0], s[i].p.v + k * t[i][1]};
        s[i].corner = false;
    }
    doc().set_segments(circle, 0, 4, s.data());
    AIArtHandle inner = square(19, 19, 2, top());
    select({inner});
    run_ok("command Déduire de la pièce");
    m = measures();
    EXPECT_EQ(m["surfaces"][2]["area"], "50,28");      // π · 4², nearly (the cubics' own area)
    EXPECT_EQ(m["surfaces"][2]["perimeter"], "25,14"); // on the curve, not the 22,63 of its chords
    EXPECT_EQ(m["surfaces"][2]["net"], "46,28");
}

TEST_F(SurfacesTest, CategoriesHeightsAndTheirTotals) {
    room("Séjour", {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    room("Chambre", {{20, 0}, {23, 0}, {23, 3}, {20, 3}});
    square(40, 0, 2, top());
    AIArtHandle fig = group("Carré", top());
    square(50, 0, 1, fig);
    run_ok("figures category 1 Séjour");
    run_ok("figures category 2 \"Chambre d'amis\"");
    run_ok("figures category 3 Séjour");
    run_ok("figures height 1 \"2,5 m\"");
    json m = measures();
    EXPECT_EQ(m["surfaces"][0]["category"], "Séjour");
    EXPECT_EQ(m["surfaces"][0]["height"], "250,00");
    EXPECT_EQ(m["surfaces"][0]["wall"], "7500,00"); // 30 cm × 250 cm
    const json expected = json::parse(R"([
        {"category": "Chambre d'amis", "count": 1, "net": "9,00", "wall": "0,00"},
        {"category": "Séjour", "count": 2, "net": "54,00", "wall": "7500,00"},
        {"category": "Sans catégorie", "count": 1, "net": "1,00", "wall": "0,00"}])");
    EXPECT_EQ(m["categories"], expected);
    EXPECT_EQ(m["grandTotal"], json({{"count", 4}, {"net", "64,00"}, {"wall", "7500,00"}}));
    // The notes are the document's: saved with it, and each change one step.
    EXPECT_EQ(
        doc().note(host::to_handle<AIArtHandle>(session.host().figures->surfaces().rows(host::LengthUnit::Cm)[0].art),
                   "category"),
        "Séjour");
    struct Bad {
        const char* line;
        const char* says;
    };
    for (const Bad& b :
         {Bad{"figures category 9 Séjour", "pas de surface n° 9"},
          Bad{"figures height 3 \"2 m\"", "n'est pas une pièce"}, Bad{"figures height 1 \"deux mètres\"", ""},
          Bad{"figures category 1 \"a\nb\"", ""}, Bad{"figures category 1 \"a\x01b\"", "catégorie incorrecte"}}) {
        host::Outcome o = session.execute(b.line);
        EXPECT_FALSE(o.ok()) << b.line;
        EXPECT_NE(o.text.find(b.says), std::string::npos) << b.line << ": " << o.text;
    }
    EXPECT_EQ(measures()["categories"], expected);
}

// « Outil Comptage »: each click a numbered marker of the current category, counted by category in
// « Mesures »; markers are art like any other (moved, deleted, the steps undone), and no surface.
TEST_F(SurfacesTest, CountingMarkersByCategory) {
    run_ok("tool Outil Comptage");
    run_ok("click 300 300");
    run_ok("click 340 300");
    run_ok("figures count Porte");
    run_ok("click 380 300");
    json m = measures();
    EXPECT_EQ(m["counts"], json({{"Porte", 1}, {"Prise", 2}}));
    EXPECT_EQ(m["countCategory"], "Porte");
    EXPECT_EQ(m["surfaces"], json::array()); // a marker's ring is no closed path to measure
    const json art = session.state()["document"]["layers"][0]["art"];
    ASSERT_EQ(art.size(), 3u);
    std::vector<std::string> names;
    for (const json& a : art) names.push_back(a["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Porte 1", "Prise 2", "Prise 1"})) << art.dump(); // front-most first
    // Selected as it is placed: deleted, then the deletion and the last marker undone.
    run_ok("key delete");
    EXPECT_EQ(measures()["counts"], json({{"Prise", 2}}));
    run_ok("undo");
    run_ok("undo");
    EXPECT_EQ(measures()["counts"], json({{"Prise", 2}}));
    run_ok("redo");
    EXPECT_EQ(measures()["counts"], json({{"Porte", 1}, {"Prise", 2}}));
    // The next of a category follows its highest number.
    run_ok("figures count Prise");
    run_ok("click 420 300");
    EXPECT_EQ(session.state()["document"]["layers"][0]["art"][0]["name"], "Prise 3");
    for (const char* bad : {"figures count \"\"", "figures count \"a\tb\""})
        EXPECT_FALSE(session.execute(bad).ok()) << bad;
}

// A tab that applies every patch holds what the dump shows: rows of rooms and paths come, change
// (a cut-out moved, a category, the unit) and go one by one.
class PublishedSurfacesTest : public SurfacesTest {
protected:
    PublishedSurfacesTest() : SurfacesTest(true) {}
};

TEST_F(PublishedSurfacesTest, PatchesKeepTheTabsRowsAsTheDumpShowsThem) {
    run_ok("command Mesures");
    session.idle();
    uint64_t seq = 0;
    json shown = json::parse(*session.snapshot(&seq));
    AIArtHandle room1 = nullptr, cut = nullptr, other = nullptr;
    const std::function<void()> changes[] = {
        [&] {
            room1 = room("Pièce 1", {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
        },
        [&] { other = square(20, 0, 2, top()); },
        [&] { cut = square(1, 1, 2, top()); },
        [&] {
            select({cut});
            run_ok("command Déduire de la pièce");
        },
        [&] { run_ok("figures category 2 Séjour"); },
        [&] {
            doc().transform(cut, {1, 0, 0, 1, 2 * kCm, 0}, 0);
        },
        [&] { run_ok("figures unit mm"); },
        [&] { doc().dispose(room1); },
        [&] { doc().dispose(other); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        session.idle();
        uint64_t now = 0;
        (void)session.snapshot(&now);
        const json state = session.state(); // the dump, made afresh
        if (now == seq) continue;           // nothing to publish
        auto delta = session.delta(now);
        ASSERT_TRUE(delta);
        shown = shown.patch(tetrax_test::AsJsonPatch(delta->patch));
        shown["seq"] = now;
        ASSERT_EQ(shown["measures"], state["measures"]) << json::diff(shown["measures"], state["measures"]).dump();
        seq = now;
    }
    EXPECT_EQ(shown["measures"]["surfaces"], json::array());
    EXPECT_EQ(shown["measures"]["deductions"][0]["room"], ""); // marked still, in no room now
}

// openpyxl reads the workbook back: numbers are numbers, names keep their guard, and each total's
// SUBTOTAL formula, worked out from the cells it names, gives the palette's figure.
TEST_F(SurfacesTest, WorkbookReadBackWithItsFormulasWorkedOut) {
    room("=HYPERLINK(\"x\")", {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    room("Chambre", {{20, 0}, {23, 0}, {23, 3}, {20, 3}});
    AIArtHandle cut = square(1, 1, 2, top());
    square(40, 0, 2, top());
    select({cut});
    run_ok("command Déduire de la pièce");
    run_ok("figures category 1 Séjour");
    run_ok("figures category 3 Séjour");
    run_ok("figures height 2 \"2,5 m\"");
    const fs::path file = folder() / "mesures.xlsx";
    run_ok("measures " + file.string() + " m");
    const json m = [&] {
        run_ok("figures unit m");
        return measures();
    }();
    const fs::path script = folder() / "read.py";
    std::ofstream(script) << R"PY(
import json, re, sys
from openpyxl import load_workbook
ws = load_workbook(sys.argv[1]).active
rows = list(ws.iter_rows(values_only=True))
head = rows[0]
col = {h: i for i, h in enumerate(head)}
def evaluate(f):
    m = re.fullmatch(r"=SUBTOTAL\(9,([A-Z])(\d+):([A-Z])(\d+)\)", f)
    assert m, f
    c, a, b = m.group(1), int(m.group(2)), int(m.group(4))
    total = 0.0
    for r in range(a, b + 1):
        v = ws[f"{c}{r}"].value
        if isinstance(v, str) and v.startswith("=SUBTOTAL"):
            continue
        if v is not None:
            assert isinstance(v, (int, float)), (c, r, v)
            total += v
    return total
out = {"head": list(head), "lines": [], "totals": []}
for r, row in enumerate(rows[1:], start=2):
    name = row[col["Nom"]]
    net = ws.cell(row=r, column=col["Aire nette (m²)"] + 1)
    if isinstance(net.value, str):
        out["totals"].append({"name": name, "net": evaluate(net.value),
                              "wall": evaluate(ws.cell(row=r, column=col["Surface murale (m²)"] + 1).value),
                              "format": net.number_format})
    else:
        out["lines"].append({"name": name, "category": row[col["Catégorie"]], "net": net.value,
                             "area": row[col["Aire (m²)"]], "sides": row[col["Côtés"]],
                             "side1": row[col["Côté 1 (m)"]], "format": net.number_format})
print(json.dumps(out))
)PY";
    // Debian's interpreter, the one python3-openpyxl installs for (another on the PATH may lack it).
    const std::string command = "/usr/bin/python3 " + script.string() + " " + file.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string text;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
    ASSERT_EQ(WEXITSTATUS(::pclose(pipe)), 0) << text;
    const json got = json::parse(text);
    ASSERT_EQ(got["lines"].size(), 3u) << text;
    // Grouped by category: the two of « Séjour » first, then those of none.
    EXPECT_EQ(got["lines"][0]["name"], "'=HYPERLINK(\"x\")");
    EXPECT_EQ(got["lines"][0]["category"], "Séjour");
    EXPECT_NEAR(got["lines"][0]["area"].get<double>(), 50 * 1e-4, 1e-9);
    EXPECT_NEAR(got["lines"][0]["net"].get<double>(), 46 * 1e-4, 1e-9);
    EXPECT_NEAR(got["lines"][0]["side1"].get<double>(), 0.1, 1e-9);
    EXPECT_EQ(got["lines"][0]["sides"], 4);
    EXPECT_EQ(got["lines"][0]["format"], "0.0000");
    EXPECT_EQ(got["lines"][2]["name"], "Chambre");
    // Each subtotal and the total against the palette's texts of the same unit.
    ASSERT_EQ(got["totals"].size(), 3u) << text;
    const json& cats = m["categories"];
    ASSERT_EQ(cats.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(
            host::area_text(got["totals"][i]["net"].get<double>() * 72 / 0.0254 * 72 / 0.0254, host::LengthUnit::M),
            cats[i]["net"]);
        EXPECT_EQ(
            host::area_text(got["totals"][i]["wall"].get<double>() * 72 / 0.0254 * 72 / 0.0254, host::LengthUnit::M),
            cats[i]["wall"]);
    }
    EXPECT_EQ(got["totals"][2]["name"], "Total");
    EXPECT_EQ(host::area_text(got["totals"][2]["net"].get<double>() * 72 / 0.0254 * 72 / 0.0254, host::LengthUnit::M),
              m["grandTotal"]["net"]);
    EXPECT_EQ(m["grandTotal"]["net"], "0,0059"); // 46 + 4 + 9 cm²
}

} // namespace
