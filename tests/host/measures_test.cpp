// Every figure's measures: a table of figures with known sides, diagonals, angles and areas at
// several scales; their French texts per unit; the document's figures as the dump lists them (and
// art that is no figure, left out), following the document and the selection; the CSV's bytes; the
// verbs' refusals.
#include "document/document.h"
#include "measure/figures.h"
#include "measure/measures.h"
#include "session/session.h"
#include "AIArt.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using host::LengthUnit;
using host::Quad;
using nlohmann::json;

constexpr double kCm = 72 / 2.54; // points per centimetre

TEST(Measures, KnownFiguresAtSeveralScales) {
    struct Case {
        const char* what;
        Quad q;
        double factor; // document length / real length
        // Expected real values, in points; angles in degrees.
        double sides[4], diagonals[2], angles[4], area;
    };
    const double r2 = std::sqrt(2.0);
    const double a53 = std::atan2(80.0, 60.0) * 180 / std::numbers::pi;
    const Case cases[] = {
        {"square at 1/1",
         {{{0, 0}, {72, 0}, {72, 72}, {0, 72}}},
         1,
         {72, 72, 72, 72},
         {72 * r2, 72 * r2},
         {90, 90, 90, 90},
         5184},
        {"rectangle at 1/50, drawn clockwise",
         {{{0, 0}, {0, 72}, {144, 72}, {144, 0}}},
         1.0 / 50,
         {3600, 7200, 3600, 7200},
         {std::hypot(3600, 7200), std::hypot(3600, 7200)},
         {90, 90, 90, 90},
         3600.0 * 7200},
        {"rhombus at 3/7",
         {{{0, 0}, {100, 0}, {160, 80}, {60, 80}}},
         3.0 / 7,
         {700.0 / 3, 700.0 / 3, 700.0 / 3, 700.0 / 3},
         {std::hypot(160, 80) * 7 / 3, std::hypot(40, 80) * 7 / 3},
         {a53, 180 - a53, a53, 180 - a53},
         8000.0 * 49 / 9},
        {"general convex",
         {{{0, 0}, {4, 0}, {3, 3}, {0, 2}}},
         1,
         {4, std::sqrt(10.0), std::sqrt(10.0), 2},
         {std::sqrt(18.0), std::sqrt(20.0)},
         {90, std::atan(3.0) * 180 / std::numbers::pi, 90, 180 - std::atan(3.0) * 180 / std::numbers::pi},
         9},
        // The hollow corner C is a reflex angle; the angles still add up to 360°.
        {"concave",
         {{{0, 0}, {4, 0}, {1, 1}, {0, 4}}},
         1,
         {4, std::sqrt(10.0), std::sqrt(10.0), 4},
         {std::sqrt(2.0), std::sqrt(32.0)},
         {90, std::atan(1.0 / 3) * 180 / std::numbers::pi, 360 - 90 - 2 * std::atan(1.0 / 3) * 180 / std::numbers::pi,
          std::atan(1.0 / 3) * 180 / std::numbers::pi},
         4},
        // Crossed (AB across CD): the shoelace sum is 0; the figure encloses two triangles of 1.
        {"crossed", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, 1, {2 * r2, 2, 2 * r2, 2}, {2, 2}, {45, 45, 45, 45}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::QuadMeasures m = host::measure_quad(c.q, c.factor);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.sides[i], c.sides[i], 1e-9 * c.sides[i]) << "side " << i;
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(m.diagonals[i], c.diagonals[i], 1e-9 * c.diagonals[i]) << "diagonal " << i;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(m.angles[i].has_value()) << "angle " << i;
            EXPECT_NEAR(*m.angles[i], c.angles[i], 1e-9) << "angle " << i;
        }
        EXPECT_NEAR(m.area, c.area, 1e-9 * c.area);
    }
    // Two vertices at one place: no angle where a side has no length.
    host::QuadMeasures flat = host::measure_quad({{{0, 0}, {0, 0}, {10, 10}, {0, 10}}}, 1);
    EXPECT_EQ(flat.sides[0], 0);
    EXPECT_FALSE(flat.angles[0]);
    EXPECT_FALSE(flat.angles[1]);
    EXPECT_TRUE(flat.angles[2]);
    EXPECT_NEAR(flat.area, 50, 1e-12);
}

TEST(Measures, FrenchTextsPerUnit) {
    // A real length of 72 pt (2,54 cm), an area of 72 × 72 pt² (6,4516 cm²).
    struct Case {
        LengthUnit unit;
        const char *length, *area;
    };
    for (const Case& c : {Case{LengthUnit::Mm, "25,4", "645"}, Case{LengthUnit::Cm, "2,54", "6,45"},
                          Case{LengthUnit::M, "0,025", "0,0006"}}) {
        EXPECT_EQ(host::length_text(72, c.unit), c.length);
        EXPECT_EQ(host::area_text(5184, c.unit), c.area);
    }
    EXPECT_EQ(host::length_text(1234.5 * kCm, LengthUnit::Cm), "1234,50");
    EXPECT_EQ(host::angle_text(90), "90,00");
    EXPECT_EQ(host::angle_text(std::nullopt), "—");
    EXPECT_EQ(host::french_decimal(1.005, 2), "1,01");  // the decimal the user reads, half up
    EXPECT_EQ(host::french_decimal(-0.001, 2), "0,00"); // never "-0,00"
    EXPECT_EQ(host::french_decimal(2.5, 0), "3");
    EXPECT_EQ(host::parse_length_unit("m"), LengthUnit::M);
    for (const char* bad : {"km", "CM", "", "cm²", "in"}) EXPECT_FALSE(host::parse_length_unit(bad)) << bad;
}

// A session of the host alone, whose figures are made as the tool makes them: a group named after
// the shape holding one closed path of four segments.
class FiguresTest : public ::testing::Test {
protected:
    FiguresTest() : session(options()) {
        session.host().log.quiet = true;
        session.start();
    }
    static host::SessionOptions options() {
        host::SessionOptions o;
        o.host.workspace = false;
        o.publish = false;
        o.host.documentsFolder = folder();
        return o;
    }
    static fs::path folder() {
        fs::path d = fs::temp_directory_path() / ("tetrax-measures-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }
    ~FiguresTest() override {
        session.stop();
        fs::remove_all(folder());
    }

    host::Document& doc() { return *session.host().document; }
    AIArtHandle layer_group(int layer) { return host::to_handle<AIArtHandle>(doc().layer_group(layer)); }
    // A group named `name` in `into`, holding a path through the points (closed unless said).
    AIArtHandle figure(const char* name, std::vector<std::array<float, 2>> points, AIArtHandle into = nullptr,
                       bool closed = true) {
        AIArtHandle group = nullptr, path = nullptr;
        EXPECT_EQ(doc().new_art(kGroupArt, kPlaceInsideOnTop, into ? into : layer_group(0), &group), kNoErr);
        doc().set_art_name(group, name);
        EXPECT_EQ(doc().new_art(kPathArt, kPlaceInsideOnTop, group, &path), kNoErr);
        std::vector<AIPathSegment> segs;
        for (auto [h, v] : points) segs.push_back({{h, v}, {h, v}, {h, v}, false});
        doc().set_segments(path, 0, static_cast<int16_t>(segs.size()), segs.data());
        doc().set_closed(path, closed);
        return group;
    }
    json measures() { return session.state()["measures"]; }
    host::Outcome run(const std::string& line) { return session.execute(line); }
    void run_ok(const std::string& line) {
        host::Outcome o = run(line);
        ASSERT_TRUE(o.ok()) << line << ": " << o.text;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    host::Session session;
};

TEST_F(FiguresTest, OnlyTheToolsFiguresAreListedInTheOrderTheyWereMade) {
    const std::vector<std::array<float, 2>> square = {{0, 0}, {72, 0}, {72, 72}, {0, 72}};
    figure("Carré", square);
    // Not figures: a plain path, a group of something else, a figure's name on five segments, on an
    // open path, on two paths, a guide.
    AIArtHandle plain = nullptr;
    doc().new_art(kPathArt, kPlaceInsideOnTop, layer_group(0), &plain);
    AIPathSegment s[4] = {{{0, 0}, {0, 0}, {0, 0}, false},
                          {{9, 0}, {9, 0}, {9, 0}, false},
                          {{9, 9}, {9, 9}, {9, 9}, false},
                          {{0, 9}, {0, 9}, {0, 9}, false}};
    doc().set_segments(plain, 0, 4, s);
    doc().set_closed(plain, true);
    figure("Groupe", square);
    figure("Rectangle", {{0, 0}, {50, 0}, {50, 20}, {25, 20}, {0, 20}});
    figure("Losange", square, nullptr, false);
    AIArtHandle two = figure("Parallélogramme", square), extra = nullptr;
    doc().new_art(kPathArt, kPlaceInsideOnTop, two, &extra);
    AIArtHandle guide = figure("Quadrilatère", square);
    AIArtHandle guidePath = nullptr;
    doc().first_child(guide, &guidePath);
    doc().set_guide(guidePath, true);
    // A figure inside another group (an SVG from elsewhere), and the survey's.
    AIArtHandle outer = nullptr;
    doc().new_art(kGroupArt, kPlaceInsideOnTop, layer_group(0), &outer);
    figure("Quadrilatère", {{0, 0}, {144, 0}, {144, 72}, {0, 72}}, outer);
    figure("Relevé", square);

    json m = measures();
    ASSERT_EQ(m["figures"].size(), 3u) << m.dump(1);
    EXPECT_EQ(m["figures"][0], json::parse(R"({"name": "Carré", "layer": "Calque 1",
        "sides": ["2,54", "2,54", "2,54", "2,54"], "diagonals": ["3,59", "3,59"],
        "angles": ["90,00", "90,00", "90,00", "90,00"], "area": "6,45", "selected": false})"));
    EXPECT_EQ(m["figures"][1]["name"], "Quadrilatère");
    EXPECT_EQ(m["figures"][1]["area"], "12,90");
    EXPECT_EQ(m["figures"][2]["name"], "Relevé");
    EXPECT_EQ(m["total"], json::parse(R"({"of": "all", "count": 3, "area": "25,81"})"));
    EXPECT_EQ(m["unit"], "cm");
    EXPECT_EQ(m["shown"], false);
}

TEST_F(FiguresTest, TheListFollowsTheDocumentItsScaleTheUnitAndTheSelection) {
    AIArtHandle a = figure("Carré", {{0, 0}, {72, 0}, {72, 72}, {0, 72}});
    AIArtHandle b = figure("Rectangle", {{100, 0}, {244, 0}, {244, 72}, {100, 72}});
    ASSERT_EQ(measures()["figures"].size(), 2u);

    // A side typed in the panel rewrites the path: the row follows, the other stays as it was.
    AIArtHandle path = nullptr;
    doc().first_child(a, &path);
    AIPathSegment wide[2] = {{{144, 0}, {144, 0}, {144, 0}, false}, {{144, 72}, {144, 72}, {144, 72}, false}};
    doc().set_segments(path, 1, 2, wide);
    json m = measures();
    EXPECT_EQ(m["figures"][0]["sides"], json::parse(R"(["5,08", "2,54", "5,08", "2,54"])"));
    EXPECT_EQ(m["figures"][0]["area"], "12,90");
    EXPECT_EQ(m["total"]["area"], "25,81");

    // At 1/50 in metres, a square of 72 pt is 1,27 m a side.
    ASSERT_EQ(doc().set_scale({1, 50}), kNoErr);
    run_ok("figures unit m");
    m = measures();
    EXPECT_EQ(m["unit"], "m");
    EXPECT_EQ(m["figures"][1]["sides"], json::parse(R"(["2,540", "1,270", "2,540", "1,270"])"));
    EXPECT_EQ(m["figures"][1]["area"], "3,2258");
    ASSERT_EQ(doc().set_scale({1, 1}), kNoErr);
    run_ok("figures unit cm");

    // A row clicked: the figure becomes the selection, the total is the selection's.
    run_ok("figures select 2");
    m = measures();
    EXPECT_EQ(session.state()["edit"]["selection"].size(), 1u);
    EXPECT_EQ(m["figures"][1]["selected"], true);
    EXPECT_EQ(m["figures"][0]["selected"], false);
    EXPECT_EQ(m["total"], json::parse(R"({"of": "selection", "count": 1, "area": "12,90"})"));
    run_ok("figures select 1 shift");
    EXPECT_EQ(measures()["total"]["count"], 2);
    run_ok("figures select 2 shift");
    EXPECT_EQ(measures()["total"], json::parse(R"({"of": "selection", "count": 1, "area": "12,90"})"));
    // Deleted, its row goes; the total is every figure's again.
    run_ok("edit delete");
    m = measures();
    ASSERT_EQ(m["figures"].size(), 1u);
    EXPECT_EQ(m["figures"][0]["name"], "Rectangle");
    EXPECT_EQ(m["total"]["of"], "all");
    (void)b;

    // A figure on a locked layer is listed, but a click on its row is refused as on the artboard.
    run_ok("layer 0 lock");
    host::Outcome o = run("figures select 1");
    EXPECT_EQ(o.status, host::Outcome::Refused);
    EXPECT_EQ(o.text, "la figure est sur le calque « Calque 1 », masqué ou verrouillé");
    EXPECT_EQ(run("figures select 3").text, "il n'y a pas de figure n° 3");
    EXPECT_EQ(run("figures select x").status, host::Outcome::Invalid);
    EXPECT_EQ(run("figures unit km").text, "unité inconnue : « km » (mm, cm ou m)");
}

// A row names its layer's title: a rename takes every row of the layer again, a lock or a hidden
// layer none (over a large document each would send every row to the page again).
TEST_F(FiguresTest, OnlyARenamedLayerTakesItsRowsAgain) {
    figure("Carré", {{0, 0}, {72, 0}, {72, 72}, {0, 72}});
    figure("Rectangle", {{100, 0}, {244, 0}, {244, 72}, {100, 72}});
    host::Figures& f = *session.host().figures;
    bool all = false;
    (void)f.take_changed_rows(&all);
    struct Case {
        const char* line;
        bool rows;
    };
    for (const Case c : {Case{"layer 0 lock", false},
                         {"layer 0 unlock", false},
                         {"layer 0 hide", false},
                         {"layer 0 show", false},
                         {"layer 0 rename Murs", true}}) {
        SCOPED_TRACE(c.line);
        run_ok(c.line);
        std::vector<host::HandleId> changed = f.take_changed_rows(&all);
        EXPECT_EQ(all || !changed.empty(), c.rows);
    }
    EXPECT_EQ(measures()["figures"][1]["layer"], "Murs");
}

TEST_F(FiguresTest, TheCsvOfASmallDocument) {
    figure("Carré", {{0, 0}, {72, 0}, {72, 72}, {0, 72}});
    run_ok("layer new");
    run_ok("layer 0 rename \"Étage; nord\"");
    figure("Quadrilatère", {{0, 0}, {4 * kCm, 0}, {3 * kCm, 3 * kCm}, {0, 2 * kCm}});
    // A layer whose name a spreadsheet would take for a formula.
    run_ok("layer 0 rename =SOMME(A1)");

    const fs::path file = folder() / "mesures.csv";
    run_ok("measures " + file.string());
    EXPECT_EQ(read(file), "\xEF\xBB\xBF"
                          "N°;Figure;Calque;AB (cm);BC (cm);CD (cm);DA (cm);AC (cm);BD (cm);"
                          "Angle A (°);Angle B (°);Angle C (°);Angle D (°);Aire (cm²)\r\n"
                          "1;Carré;Calque 1;2,54;2,54;2,54;2,54;3,59;3,59;90,00;90,00;90,00;90,00;6,45\r\n"
                          "2;Quadrilatère;'=SOMME(A1);4,00;3,16;3,16;2,00;4,24;4,47;90,00;71,57;90,00;108,43;9,00\r\n"
                          "Total;;;;;;;;;;;;;15,45\r\n");
    run_ok("layer 0 rename \"Étage; nord\"");
    run_ok("measures " + file.string() + " mm");
    const std::string mm = read(file);
    EXPECT_NE(mm.find(";AB (mm);"), std::string::npos);
    EXPECT_NE(mm.find("2;Quadrilatère;\"Étage; nord\";40,0;31,6;31,6;20,0;42,4;44,7;"), std::string::npos) << mm;
    EXPECT_NE(mm.find("Total;;;;;;;;;;;;;1545\r\n"), std::string::npos) << mm;

    // The palette's export, in its unit, inside the documents folder only; replaced only when asked.
    run_ok("figures unit m");
    run_ok("figures export plan");
    EXPECT_NE(read(folder() / "plan.csv").find(";Aire (m²)\r\n"), std::string::npos);
    EXPECT_EQ(run("figures export plan.csv").text, "« plan.csv » existe déjà");
    run_ok("figures export plan.csv replace");
    EXPECT_EQ(run("figures export ../dehors.csv").status, host::Outcome::Refused);
    EXPECT_FALSE(fs::exists(folder().parent_path() / "dehors.csv"));
}

TEST_F(FiguresTest, BadUnitsAndUnwritablePlacesAreRefusedClearly) {
    figure("Carré", {{0, 0}, {72, 0}, {72, 72}, {0, 72}});
    const fs::path file = folder() / "m.csv";
    host::Outcome o = run("measures " + file.string() + " km");
    EXPECT_EQ(o.status, host::Outcome::Invalid);
    EXPECT_EQ(o.text, "unité inconnue : « km » (mm, cm ou m)");
    EXPECT_FALSE(fs::exists(file));

    o = run("measures " + (folder() / "absent" / "m.csv").string());
    EXPECT_EQ(o.status, host::Outcome::Refused);
    EXPECT_EQ(o.text.rfind("Impossible d'exporter « m.csv » : ", 0), 0u) << o.text;
    o = run("measures " + folder().string());
    EXPECT_EQ(o.status, host::Outcome::Refused);
    EXPECT_NE(o.text.find("est un dossier"), std::string::npos) << o.text;

    // An existing file stays whole when the new one cannot be written.
    std::ofstream(file) << "ancien";
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
    o = run("measures " + file.string());
    fs::permissions(folder(), fs::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_EQ(o.status, host::Outcome::Refused) << o.text;
        EXPECT_EQ(read(file), "ancien");
    }
    // The page may not name a file of this machine.
    EXPECT_EQ(session.execute("measures " + file.string(), host::Source::Page).status, host::Outcome::Refused);
}

} // namespace
