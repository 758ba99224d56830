// The panel menu's shape entries: ticking and unticking them, what they do to the figure and to the
// panel's fields, and the name of the figure's group.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tetrax_test;

// The sides measure about 100, 63.2, 111.8 and 41.2 points, so no shape holds by chance and each
// must really be imposed by its menu entry.
struct Figure {
    Figure() : s(AvecEspaceDeTravail()) {
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        s.run_all({"click 0 0", "click 100 0", "click 120 60", "click 10 40"});
    }
    // Takes a new dump at each call, so the path is always the current one; at(0) throws when
    // there is no figure.
    json Chemin() { return Figures(s.dump()).at(0); }
    std::string Groupe() { return Groups(s.dump()["document"]["layers"][0]).at(0)["name"].get<std::string>(); }
    PluginSession s;
};

// The shape entries hold menu positions 0 to 3: square, rectangle, rhombus, parallelogram.
std::vector<bool> Coches(const json& d) {
    std::vector<bool> out;
    for (int i = 0; i < 4; ++i) out.push_back((*Dialog(d, "Tetrax"))["menu"]["entries"][i]["checked"].get<bool>());
    return out;
}

bool Actif(const json& d, int id) { return (*Item(d, "Tetrax", id))["enabled"].get<bool>(); }

// The modulo closes the figure: side 3 runs from the fourth vertex back to the first.
double Cote(const json& chemin, int i) {
    const Pt a = Anchor(chemin, i), b = Anchor(chemin, (i + 1) % 4);
    return std::hypot(a.h - b.h, a.v - b.v);
}

// The square takes its side from the first one drawn, 100 points, so only field 3 stays open:
// every other length follows from it.
TEST(ShapeMenu, TheSquareEntryTicksThenUnticks) {
    Figure f;
    PluginSession& s = f.s;
    EXPECT_EQ(f.Groupe(), "Quadrilatère");

    s.run_ok("menu Tetrax 0");
    json d = s.dump();
    EXPECT_EQ(Coches(d), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(f.Groupe(), "Carré");
    const json carre = f.Chemin();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Cote(carre, i), 100, 1e-3) << "side " << i + 1;
    EXPECT_TRUE(Actif(d, 3));
    for (int id : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 27, 28}) EXPECT_FALSE(Actif(d, id)) << id;

    // Choosing the ticked entry again removes the constraint without restoring the figure drawn
    // before it.
    s.run_ok("menu Tetrax 0");
    d = s.dump();
    EXPECT_EQ(Coches(d), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(f.Groupe(), "Quadrilatère");
    EXPECT_EQ(f.Chemin()["segments"], carre["segments"]) << "the square stays as it is";
    for (int id = 5; id <= 14; ++id) EXPECT_TRUE(Actif(d, id)) << id;
    EXPECT_FALSE(Actif(d, 27)) << "diagonal 1 is edited: its zone button stays closed";
    EXPECT_TRUE(Actif(d, 28));
}

// Each shape is chosen over the previous one without unticking it, and there must be a single tick
// each time.
TEST(ShapeMenu, TheRhombusTakesOverFromTheRectangle) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("menu Tetrax 1");
    EXPECT_EQ(f.Groupe(), "Rectangle");
    json d = s.dump();
    EXPECT_TRUE(Actif(d, 5));
    EXPECT_FALSE(Actif(d, 7));

    s.run_ok("menu Tetrax 2");
    d = s.dump();
    EXPECT_EQ(Coches(d), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(f.Groupe(), "Losange");
    const json chemin = f.Chemin();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Cote(chemin, i), 100, 1e-3) << "side " << i + 1;
    // A rhombus still has a free diagonal, so both diagonals' fields reopen, whereas sides 3 and 4
    // follow from the first two.
    for (int id : {5, 6, 11, 12, 13, 14}) EXPECT_TRUE(Actif(d, id)) << id;
    for (int id : {7, 8, 9, 10}) EXPECT_FALSE(Actif(d, id)) << id;
    EXPECT_FALSE(Actif(d, 27)) << "the zone buttons stay as the rectangle left them";
    EXPECT_FALSE(Actif(d, 28));

    s.run_ok("menu Tetrax 3");
    EXPECT_EQ(Coches(s.dump()), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(f.Groupe(), "Parallélogramme");
    EXPECT_TRUE(s.alerts().empty());
}

// Every choice ends by writing the figure at the horizontal position the panel shows, which also
// draws lengths typed while the Tracer button was on.
TEST(ShapeMenu, EveryChoiceWritesTheFigureAgain) {
    // Side 4 starts at about 41.2 points. The typed 2 cm waits in the panel after the first choice
    // of entry 5, and the second choice draws it, at about 56.7 points, with the first vertex
    // still at the origin.
    Figure f;
    PluginSession& s = f.s;
    const json avant = f.Chemin();
    s.run_ok("menu Tetrax 5");
    s.run_ok("item Tetrax 9 set \"2 cm\"");
    EXPECT_EQ(f.Chemin()["segments"], avant["segments"]);

    s.run_ok("menu Tetrax 5");
    const json apres = f.Chemin();
    EXPECT_NEAR(Cote(apres, 3), 2 * kPointsParCm, 1e-3);
    EXPECT_NEAR(Anchor(apres, 0).h, 0, 1e-3);
    EXPECT_NEAR(Anchor(apres, 0).v, 0, 1e-3);
    EXPECT_TRUE(s.alerts().empty());
}

} // namespace
