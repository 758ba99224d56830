// Which figure the panel edits: the last one drawn, as the document holds it whatever changed it since,
// and none when there is none (its fields then empty and closed).
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tetrax_test;

constexpr int kChamps[] = {3, 5, 7, 9, 11, 13, 23, 25}; // lengths and position

std::string Texte(const json& d, int id) { return (*Item(d, "Tetrax", id))["text"]; }
bool Actif(const json& d, int id) { return (*Item(d, "Tetrax", id))["enabled"].get<bool>(); }

double Dist(Pt a, Pt b) { return std::hypot(a.h - b.h, a.v - b.v); }

std::vector<Pt> Sommets(const json& chemin) {
    std::vector<Pt> out;
    for (size_t i = 0; i < 4; ++i) out.push_back(Anchor(chemin, i));
    return out;
}

// The texts drawn by the panel itself (the angle box, the other diagonal's box).
std::vector<std::string> TextesDessines(const json& d) {
    std::vector<std::string> out;
    for (const json& op : (*Dialog(d, "Tetrax"))["display"])
        if (op.value("op", "") == "textInRect") out.push_back(op["text"]);
    return out;
}

void ExpectPanneauVide(const json& d) {
    for (int id : kChamps) {
        EXPECT_EQ(Texte(d, id), "") << "field " << id;
        EXPECT_FALSE(Actif(d, id)) << "field " << id;
    }
    for (int id : {15, 16, 17}) EXPECT_FALSE(Actif(d, id)) << "rotation item " << id;
    EXPECT_EQ(Texte(d, 18), "Aire=");
    EXPECT_TRUE(TextesDessines(d).empty()) << (*Dialog(d, "Tetrax"))["display"].dump();
    EXPECT_TRUE(d["annotations"].empty()) << "no labels of a figure that is not there: " << d["annotations"].dump();
}

PluginSession& Outil(PluginSession& s) {
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    ShowPanel(s);
    return s;
}

// A construction left half-way (Escape, or another tool and back) is no figure: the panel edits the
// figure drawn before it, in its group, and a length typed then changes that figure only.
TEST(CurrentFigure, AnAbandonedConstructionGivesTheLastFigureBack) {
    for (std::vector<std::string> abandon :
         {std::vector<std::string>{"key escape"}, {"tool \"Outil Sélection\"", "tool \"Outil Tetrax\""}}) {
        SCOPED_TRACE(abandon[0]);
        PluginSession s(AvecEspaceDeTravail());
        Outil(s);
        s.run_all({"menu Tetrax 3", "click 0 0", "click 100 0", "click 130 80"}); // a parallelogram
        const json trace = s.dump();
        s.run_all({"move 300 300", "click 300 300", "click 390 300", "move 400 380"});
        for (const std::string& l : abandon) s.run_ok(l);

        json d = s.dump();
        for (int id : kChamps) {
            EXPECT_EQ(Texte(d, id), Texte(trace, id)) << "field " << id;
            EXPECT_TRUE(Actif(d, id) || id == 13) << "field " << id;
        }
        s.run_ok("item Tetrax 3 set \"4\"");
        d = s.dump();
        EXPECT_TRUE(s.alerts().empty());
        const std::vector<json> figures = Figures(d);
        ASSERT_EQ(figures.size(), 1u) << d["document"].dump();
        const std::vector<Pt> v = Sommets(figures[0]);
        // Diagonal AC is the fixed one: B moves, A, C and D stay.
        EXPECT_NEAR(v[0].h, 0, 1e-3);
        EXPECT_NEAR(v[0].v, 0, 1e-3);
        EXPECT_NEAR(Dist(v[0], v[1]), 4 * kPointsParCm, 1e-3);
        EXPECT_NEAR(v[2].h, 130, 1e-3);
        EXPECT_NEAR(v[2].v, 80, 1e-3);
        EXPECT_NEAR(v[3].h, 30, 1e-3);
        EXPECT_NEAR(v[3].v, 80, 1e-3);

        // Its group is the one the shape menu names.
        s.run_ok("menu Tetrax 0");
        EXPECT_EQ(Groups(s.dump()["document"]["layers"][0]).at(0)["name"], "Carré");
    }
}

TEST(CurrentFigure, AFirstConstructionAbandonedLeavesThePanelEmpty) {
    PluginSession s(AvecEspaceDeTravail());
    Outil(s);
    s.run_all({"click 0 0", "click 100 0", "move 100 60"});
    // The lengths being measured show, in fields that wait for the figure to be done.
    const json d = s.dump();
    EXPECT_EQ(Texte(d, 3), "3,53 cm");
    for (int id : kChamps) EXPECT_FALSE(Actif(d, id)) << "field " << id;
    s.run_ok("key escape");
    ExpectPanneauVide(s.dump());
}

// Another tool moves the figure, or one of its vertices: the panel shows the figure as it now is, and
// a length typed then starts from there rather than putting the vertex back.
TEST(CurrentFigure, TheNextLengthStartsFromTheFigureAsAnotherToolLeftIt) {
    struct Cas {
        const char* what;
        std::vector<std::string> lignes;
        std::vector<Pt> apres;
    } cas[] = {
        {"a vertex dragged with the direct selection",
         {"tool \"Outil Sélection directe\"", "down 100 50", "drag 150 80", "up 150 80", "tool \"Outil Tetrax\""},
         {{0, 0}, {100, 0}, {150, 80}, {0, 50}}},
        // The tool stays in hand: the panel hears of the change from the host.
        {"the figure nudged, the tool in hand",
         {"select 50 0", "key shift+right"},
         {{10, 0}, {110, 0}, {110, 50}, {10, 50}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.what);
        PluginSession s(AvecEspaceDeTravail());
        Outil(s);
        s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
        for (const std::string& l : c.lignes) s.run_ok(l);

        json d = s.dump();
        const std::vector<Pt>& p = c.apres;
        EXPECT_NEAR(PanelValue(d, 5), Dist(p[1], p[2]), 1e-3) << "side 2";
        EXPECT_NEAR(PanelValue(d, 7), Dist(p[2], p[3]), 1e-3) << "side 3";
        EXPECT_NEAR(PanelValue(d, 11), Dist(p[0], p[2]), 1e-3) << "diagonal 1";
        EXPECT_EQ(Texte(d, 23), std::to_string(static_cast<int>(p[0].h)));

        s.run_ok("item Tetrax 3 set \"4 cm\"");
        d = s.dump();
        EXPECT_TRUE(s.alerts().empty());
        const std::vector<Pt> v = Sommets(Figures(d).at(0));
        EXPECT_NEAR(Dist(v[0], v[1]), 4 * kPointsParCm, 1e-3);
        for (int i : {0, 2, 3}) {
            EXPECT_NEAR(v[i].h, p[i].h, 1e-3) << "vertex " << i;
            EXPECT_NEAR(v[i].v, p[i].v, 1e-3) << "vertex " << i;
        }
    }
}

// With no figure to edit the panel shows no figure's numbers and takes no value, and no label is
// drawn: at the first start, in a new or opened document, once the figure is deleted, after a
// calibration made before any figure. The next figure fills it.
TEST(CurrentFigure, WithNoFigureToEditThePanelIsEmpty) {
    const std::filesystem::path dossier =
        std::filesystem::path(testing::TempDir()) / ("tetrax-figure-" + std::to_string(getpid()));
    std::filesystem::create_directories(dossier);
    const std::string vide = (dossier / "vide.svg").string();
    const std::vector<std::string> figure = {"click 0 0", "click 100 0", "click 100 50", "click 0 50"};
    struct Cas {
        const char* what;
        std::vector<std::string> avant, lignes;
    } cas[] = {
        {"the first start", {}, {}},
        {"a new document", figure, {"document new"}},
        {"an opened document", figure, {"open \"" + vide + "\""}},
        {"the figure deleted", figure, {"select 50 0", "key delete"}},
        {"a calibration before any figure",
         {},
         {"command Étalonner l'échelle…", "down 100 400", "drag 200 400", "up 300 400",
          "calibrate 100 400 300 400 90 cm"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.what);
        PluginSession s(AvecEspaceDeTravail());
        Outil(s);
        s.run_ok("save \"" + vide + "\"");
        for (const std::string& l : c.avant) s.run_ok(l);
        for (const std::string& l : c.lignes) s.run_ok(l);
        s.run_ok("tool \"Outil Tetrax\"");
        ShowPanel(s);
        const json d = s.dump();
        ExpectPanneauVide(d);
        EXPECT_FALSE(s.run("item Tetrax 3 set \"4 cm\"").ok());

        for (const std::string& l : figure) s.run_ok(l);
        const json f = s.dump();
        for (int id : kChamps) {
            EXPECT_NE(Texte(f, id), "") << "field " << id;
            EXPECT_EQ(Actif(f, id), id != 13) << "field " << id;
        }
        EXPECT_NE(Texte(f, 18), "Aire=");
        EXPECT_EQ(TextesDessines(f).size(), 2u);
    }
    std::filesystem::remove_all(dossier);
}

} // namespace
