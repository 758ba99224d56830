// Retyping the sides and diagonals of the last figure in the panel: regular shapes keep their shape,
// an arbitrary figure moves one vertex about the fixed diagonal, an impossible length is refused with
// one alert and leaves figure, fields and document as they were, with the Tracer button the document
// waits, and with no figure yet the panel's choices wait for the next one.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tetrax_test;

constexpr double kPi = 3.14159265358979;

// A session with the tool selected and one figure drawn by four clicks.
struct Figure {
    explicit Figure(std::initializer_list<Pt> sommets) : s(AvecEspaceDeTravail()) {
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        for (const Pt& p : sommets) s.run_ok("click " + std::to_string(p.h) + " " + std::to_string(p.v));
        EXPECT_TRUE(s.alerts().empty());
    }
    json Chemin() {
        std::vector<json> f = Figures(s.dump());
        return f.empty() ? json() : f.back();
    }
    PluginSession s;
};

double Dist(Pt a, Pt b) { return std::hypot(a.h - b.h, a.v - b.v); }
double AngleDe(Pt a, Pt b) { return std::atan2(b.v - a.v, b.h - a.h); }
// Which side of the line PQ the point X lies on.
double Cote(Pt p, Pt q, Pt x) { return (q.h - p.h) * (x.v - p.v) - (q.v - p.v) * (x.h - p.h); }

std::string Texte(const json& d, int id) { return (*Item(d, "Tetrax", id))["text"].get<std::string>(); }

void ExpectTextes(const json& d, std::initializer_list<std::pair<int, const char*>> attendus) {
    for (auto [id, texte] : attendus) EXPECT_EQ(Texte(d, id), texte) << "field " << id;
}

TEST(Editing, SquareSideOneTypedAsThreeCentimetres) {
    // A tilted figure whose AD is a quarter turn from AB, as a square's is.
    const Pt a{100, 100}, b{100 + 60 * std::cos(kPi / 6), 100 + 60 * std::sin(kPi / 6)};
    const Pt dd{100 + 40 * std::cos(2 * kPi / 3), 100 + 40 * std::sin(2 * kPi / 3)};
    Figure f({a, b, {b.h + dd.h - a.h, b.v + dd.v - a.v}, dd});
    PluginSession& s = f.s;
    s.run_ok("menu Tetrax 0");
    s.run_ok("item Tetrax 3 set \"3 cm\"");

    const json d = s.dump();
    ExpectTextes(d, {{3, "3,00 cm"}, {5, "3,00 cm"}, {7, "3,00 cm"}, {9, "3,00 cm"}, {11, "4,24 cm"}, {13, "4,24 cm"}});
    const json chemin = f.Chemin();
    const double cote = 3 * kPointsParCm;
    EXPECT_NEAR(Anchor(chemin, 0).h, a.h, 1e-3);
    EXPECT_NEAR(Anchor(chemin, 0).v, a.v, 1e-3);
    EXPECT_NEAR(AngleDe(Anchor(chemin, 0), Anchor(chemin, 1)), kPi / 6, 1e-5) << "AB keeps its direction";
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Dist(Anchor(chemin, i), Anchor(chemin, (i + 1) % 4)), cote, 1e-3);
    EXPECT_NEAR(Dist(Anchor(chemin, 0), Anchor(chemin, 2)), cote * std::sqrt(2.0), 1e-3);
    EXPECT_TRUE(s.alerts().empty());
}

TEST(Editing, RectangleSideTwoTypedKeepsTheOppositeSidesEqual) {
    const double l = 4 * kPointsParCm, h = 2 * kPointsParCm;
    Figure f({{0, 0}, {l, 0}, {l, h}, {0, h}});
    PluginSession& s = f.s;
    s.run_ok("menu Tetrax 1");
    s.run_ok("item Tetrax 5 set \"3 cm\"");

    const json d = s.dump();
    ExpectTextes(d, {{3, "4,00 cm"}, {5, "3,00 cm"}, {7, "4,00 cm"}, {9, "3,00 cm"}, {11, "5,00 cm"}, {13, "5,00 cm"}});
    ExpectSegments(f.Chemin(), {{0, 0}, {l, 0}, {l, 3 * kPointsParCm}, {0, 3 * kPointsParCm}});
}

TEST(Editing, RhombusSideTwoSetsEverySide) {
    Figure f({{0, 0}, {100, 0}, {130, 40}, {30, 40}});
    PluginSession& s = f.s;
    s.run_ok("menu Tetrax 2");
    s.run_ok("item Tetrax 5 set \"5 cm\"");
    ExpectTextes(s.dump(), {{3, "5,00 cm"}, {5, "5,00 cm"}, {7, "5,00 cm"}, {9, "5,00 cm"}});
    const json chemin = f.Chemin();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Dist(Anchor(chemin, i), Anchor(chemin, (i + 1) % 4)), 5 * kPointsParCm, 1e-3) << "side " << i + 1;
}

TEST(Editing, AnImpossibleSideIsRefusedOnceAndChangesNothing) {
    Figure f({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    PluginSession& s = f.s;
    const json avant = s.dump();
    // Side 1 longer than side 2 plus diagonal 1 (50 + 111.8 points): B cannot be placed.
    s.then("alert ok");
    s.run_ok("item Tetrax 3 set \"6 cm\"");

    const json d = s.dump();
    EXPECT_EQ(s.alerts(), (std::vector<std::string>{"Construction impossible !"}));
    ExpectSegments(f.Chemin(), {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    EXPECT_EQ(Texte(d, 13), Texte(avant, 13)) << "BD measured on the unchanged figure";
    EXPECT_EQ(Texte(d, 3), Texte(avant, 3)) << "the field shows the side the figure has";
}

std::vector<Pt> Sommets(const json& chemin) {
    std::vector<Pt> out;
    for (int i = 0; i < 4; ++i) out.push_back(Anchor(chemin, i));
    return out;
}

// Whatever part of the construction fails (either vertex of a diagonal, the triangles, a zero length,
// a vertex off the pasteboard), the change is refused whole: one alert, the document's figure, the
// panel's fields and the figure the next edit starts from are all as they were.
TEST(Editing, ARefusedChangeLeavesTheFigureTheFieldsAndTheDocumentAsTheyWere) {
    const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
    const std::initializer_list<Pt> carre = {{100, 100},
                                             {100 + 60 * c30, 100 + 60 * s30},
                                             {100 + 60 * c30 - 60 * s30, 100 + 60 * s30 + 60 * c30},
                                             {100 - 60 * s30, 100 + 60 * c30}};
    const std::initializer_list<Pt> quelconque = {{0, 0}, {100, 0}, {100, 50}, {-100, 20}};
    struct Cas {
        const char* what;
        std::initializer_list<Pt> sommets;
        const char* forme; // a panel menu line first, or null
        const char* ligne;
    } cas[] = {
        // AC 200 pt: B's circles (100 and 50 about A and C) cannot meet, D's can.
        {"diagonal 1: B cannot be placed, D can", quelconque, nullptr, "item Tetrax 11 set \"7,06 cm\""},
        // AC 60 pt: B can be placed, D's circles (102 and 202 about A and C) cannot meet.
        {"diagonal 1: B can be placed, D cannot", quelconque, nullptr, "item Tetrax 11 set \"2,12 cm\""},
        {"a side of a square typed as 0", carre, "menu Tetrax 0", "item Tetrax 3 set 0"},
        {"a diagonal typed as 0", quelconque, nullptr, "item Tetrax 11 set 0"},
        {"a square side beyond the pasteboard", carre, "menu Tetrax 0", "item Tetrax 3 set \"600 cm\""},
        {"a position that takes B off the pasteboard", quelconque, nullptr, "item Tetrax 23 set 16350"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.what);
        Figure f(c.sommets);
        PluginSession& s = f.s;
        if (c.forme) s.run_ok(c.forme);
        const json avant = s.dump();
        const std::vector<Pt> document = Sommets(f.Chemin());

        s.then("alert ok");
        s.run_ok(c.ligne);
        EXPECT_EQ(s.alerts(), (std::vector<std::string>{"Construction impossible !"}));
        const json apres = s.dump();
        for (int id : {3, 5, 7, 9, 11, 13, 18, 23, 25}) EXPECT_EQ(Texte(apres, id), Texte(avant, id)) << "field " << id;
        const std::vector<Pt> refuse = Sommets(f.Chemin());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(refuse[i].h, document[i].h) << "vertex " << i;
            EXPECT_EQ(refuse[i].v, document[i].v) << "vertex " << i;
        }

        // The next change starts from the figure as it was: the same position again draws it unchanged.
        s.run_ok("item Tetrax 23 set \"" + Texte(avant, 23) + " pt\"");
        EXPECT_EQ(s.alerts().size(), 1u);
        const std::vector<Pt> redessine = Sommets(f.Chemin());
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(redessine[i].h, document[i].h, 1e-3) << "vertex " << i;
            EXPECT_NEAR(redessine[i].v, document[i].v, 1e-3) << "vertex " << i;
        }
    }
}

// Before any figure a shape choice waits for the next figure, without an alert; the fields that
// would edit a figure are empty and take nothing, whatever the shape menu enables.
TEST(Editing, WithNoFigureYetThePanelsChoicesWaitForTheNextOne) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    s.run_all({"menu Tetrax 2", "menu Tetrax 3"});
    EXPECT_TRUE(s.alerts().empty());
    const json d = s.dump();
    for (int id : {3, 5, 7, 9, 11, 13, 23, 25}) {
        EXPECT_EQ(Texte(d, id), "") << "field " << id;
        EXPECT_FALSE((*Item(d, "Tetrax", id))["enabled"].get<bool>()) << "field " << id;
    }
    for (const char* ligne : {"item Tetrax 3 set \"4 cm\"", "item Tetrax 5 set \"4 cm\"", "item Tetrax 23 set 50",
                              "item Tetrax 15 slide 20 final"})
        EXPECT_FALSE(s.run(ligne).ok()) << ligne;
    EXPECT_TRUE(Figures(s.dump()).empty());

    s.run_all({"click 0 0", "click 100 0", "click 130 40"});
    EXPECT_TRUE(s.alerts().empty());
    const std::vector<json> figures = Figures(s.dump());
    ASSERT_EQ(figures.size(), 1u);
    ExpectSegments(figures[0], {{0, 0}, {100, 0}, {130, 40}, {30, 40}});
    EXPECT_EQ(Groups(s.dump()["document"]["layers"][0])[0]["name"], "Parallélogramme");
}

TEST(Editing, DiagonalOneMovesCAlongACWithAFixed) {
    Figure f({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    PluginSession& s = f.s;
    const json avant = s.dump();
    s.run_ok("item Tetrax 11 set \"5 cm\"");

    const json d = s.dump();
    EXPECT_TRUE(s.alerts().empty());
    const json chemin = f.Chemin();
    const Pt A = Anchor(chemin, 0), B = Anchor(chemin, 1), C = Anchor(chemin, 2), D = Anchor(chemin, 3);
    EXPECT_NEAR(A.h, 0, 1e-3);
    EXPECT_NEAR(A.v, 0, 1e-3);
    EXPECT_NEAR(Dist(A, C), 5 * kPointsParCm, 1e-3);
    // The sides keep their lengths and B and D stay on their sides of AC; the figure is then turned
    // about A so that AD keeps its direction.
    EXPECT_NEAR(Dist(A, B), 100, 1e-3);
    EXPECT_NEAR(Dist(B, C), 50, 1e-3);
    EXPECT_NEAR(Dist(C, D), 100, 1e-3);
    EXPECT_NEAR(Dist(D, A), 50, 1e-3);
    EXPECT_LT(Cote(A, C, B), 0);
    EXPECT_GT(Cote(A, C, D), 0);
    EXPECT_NEAR(AngleDe(A, D), kPi / 2, 1e-5);

    for (int id : {3, 5, 7, 9}) EXPECT_EQ(Texte(d, id), Texte(avant, id)) << "field " << id;
    EXPECT_EQ(Texte(d, 11), "5,00 cm");
    EXPECT_NEAR(PanelValue(d, 13), Dist(B, D), 1e-3) << "the other diagonal is measured again";
    EXPECT_NE(Texte(d, 13), Texte(avant, 13));
}

TEST(Editing, WithTheTracerButtonTheDocumentWaits) {
    Figure f({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    PluginSession& s = f.s;
    s.run_ok("menu Tetrax 5");
    json d = s.dump();
    EXPECT_TRUE((*Item(d, "Tetrax", 19))["enabled"].get<bool>());
    EXPECT_EQ((*Dialog(d, "Tetrax"))["menu"]["entries"][5]["text"], "Bouton Tracer inactif");

    s.run_ok("item Tetrax 7 set \"4 cm\"");
    s.run_ok("item Tetrax 9 set \"2 cm\"");
    EXPECT_EQ(Texte(s.dump(), 7), "4,00 cm");
    ExpectSegments(f.Chemin(), {{0, 0}, {100, 0}, {100, 50}, {0, 50}});

    s.run_ok("item Tetrax 19 click");
    const json chemin = f.Chemin();
    EXPECT_NEAR(Dist(Anchor(chemin, 2), Anchor(chemin, 3)), 4 * kPointsParCm, 1e-3);
    EXPECT_NEAR(Dist(Anchor(chemin, 3), Anchor(chemin, 0)), 2 * kPointsParCm, 1e-3);
    EXPECT_TRUE(s.alerts().empty());

    // An impossible length waits like any other edit; the button reports it and writes nothing.
    const json drawn = f.Chemin();
    s.run_ok("item Tetrax 3 set \"50 cm\"");
    EXPECT_TRUE(s.alerts().empty());
    EXPECT_EQ(Texte(s.dump(), 3), "50,00 cm");
    s.run_ok("item Tetrax 19 click");
    EXPECT_EQ(s.alerts(), std::vector<std::string>{"Construction impossible !"});
    EXPECT_EQ(f.Chemin(), drawn);

    // Back to immediate redrawing: the button closes again.
    s.run_ok("menu Tetrax 5");
    d = s.dump();
    EXPECT_FALSE((*Item(d, "Tetrax", 19))["enabled"].get<bool>());
    EXPECT_EQ((*Dialog(d, "Tetrax"))["menu"]["entries"][5]["text"], "Bouton Tracer actif");
}

TEST(Editing, ZoneButtonsChooseTheEditedDiagonal) {
    Figure f({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 28 click");
    json d = s.dump();
    for (auto [id, visible, enabled] : {std::tuple{13, true, true},
                                        {14, true, true},
                                        {11, false, false},
                                        {12, false, false},
                                        {27, true, true},
                                        {28, true, false}}) {
        EXPECT_EQ((*Item(d, "Tetrax", id))["visible"].get<bool>(), visible) << id;
        EXPECT_EQ((*Item(d, "Tetrax", id))["enabled"].get<bool>(), enabled) << id;
    }

    // Diagonal 2 fixed: side 1 now moves A about B and D.
    s.run_ok("item Tetrax 3 set \"3 cm\"");
    const json chemin = f.Chemin();
    EXPECT_NEAR(Dist(Anchor(chemin, 0), Anchor(chemin, 1)), 3 * kPointsParCm, 1e-3);
    EXPECT_NEAR(Dist(Anchor(chemin, 1), Anchor(chemin, 3)), std::hypot(100, 50), 1e-3) << "BD stays";
}

} // namespace
