// Moving and turning the last figure from the panel: the position fields, the rotation slider and
// the two angle buttons beside it, with and without Shift.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <cmath>
#include <string>

namespace {

using namespace tetrax_test;

constexpr double kPi = 3.14159265358979;

// The tool selected and the rectangle (10, 20) (110, 20) (110, 70) (10, 70) drawn.
struct Figure {
    Figure() : s(AvecEspaceDeTravail()) {
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        s.run_all({"click 10 20", "click 110 20", "click 110 70", "click 10 70"});
    }
    json Chemin() { return Figures(s.dump()).at(0); }
    double AngleAD() {
        const json c = Chemin();
        const Pt a = Anchor(c, 0), d = Anchor(c, 3);
        return std::atan2(d.v - a.v, d.h - a.h) * 180 / kPi;
    }
    PluginSession s;
};

// The same angle, whole turns apart.
double Ecart(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(PositionRotation, PositionFieldsTranslateTheWholeFigure) {
    Figure f;
    PluginSession& s = f.s;
    json d = s.dump();
    EXPECT_EQ((*Item(d, "Tetrax", 23))["text"], "10");
    EXPECT_EQ((*Item(d, "Tetrax", 25))["text"], "20");

    s.run_ok("item Tetrax 25 set 100");
    ExpectSegments(f.Chemin(), {{10, 100}, {110, 100}, {110, 150}, {10, 150}});
    s.run_ok("item Tetrax 23 set -30");
    ExpectSegments(f.Chemin(), {{-30, 100}, {70, 100}, {70, 150}, {-30, 150}});
    s.run_ok("item Tetrax 23 set -30"); // the same place again: nothing moves
    ExpectSegments(f.Chemin(), {{-30, 100}, {70, 100}, {70, 150}, {-30, 150}});
    EXPECT_TRUE(s.alerts().empty());
}

// Positions are document points: a length in another unit is converted, a point beyond the pasteboard
// is refused as a value, and a figure it would push off the pasteboard as a construction.
TEST(PositionRotation, PositionFieldsTakeTheUnitsOfLengthsAndStayOnThePasteboard) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 23 set \"5 cm\"");
    s.run_ok("item Tetrax 25 set \"1 in\"");
    const double cinq = 5 * 72 / 2.54;
    ExpectSegments(f.Chemin(), {{cinq, 72}, {cinq + 100, 72}, {cinq + 100, 122}, {cinq, 122}});
    EXPECT_EQ((*Item(s.dump(), "Tetrax", 23))["text"], "142");

    for (const char* typed : {"20000", "-600 cm", "5 kg"}) {
        host::Outcome o = s.run(std::string("item Tetrax 25 set \"") + typed + "\"");
        EXPECT_EQ(o.status, host::Outcome::Refused) << typed;
        EXPECT_EQ(o.text.rfind("Valeur incorrecte", 0), 0u) << o.text;
    }
    ExpectSegments(f.Chemin(), {{cinq, 72}, {cinq + 100, 72}, {cinq + 100, 122}, {cinq, 122}});
    EXPECT_TRUE(s.alerts().empty());

    // A can go to 16383, but the rest of the figure would not fit.
    s.then("alert ok");
    s.run_ok("item Tetrax 25 set 16383");
    EXPECT_EQ(s.alerts(), (std::vector<std::string>{"Construction impossible !"}));
    EXPECT_EQ((*Item(s.dump(), "Tetrax", 25))["text"], "72");
    ExpectSegments(f.Chemin(), {{cinq, 72}, {cinq + 100, 72}, {cinq + 100, 122}, {cinq, 122}});
}

// A turn that would carry a vertex off the pasteboard is refused; the slider goes back to the angle the
// figure has.
TEST(PositionRotation, ATurnOffThePasteboardIsRefused) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    s.run_all({"click 0 0", "click 16000 0", "click 16000 16000", "click 0 16000"});
    ASSERT_TRUE(s.alerts().empty());
    s.then("alert ok");
    s.run_ok("item Tetrax 15 slide 45 final");
    EXPECT_EQ(s.alerts(), (std::vector<std::string>{"Construction impossible !"}));
    EXPECT_NEAR(PanelValue(s.dump(), 15), 90, 1e-3);
    ExpectSegments(Figures(s.dump()).at(0), {{0, 0}, {16000, 0}, {16000, 16000}, {0, 16000}});
}

TEST(PositionRotation, TheSliderTurnsTheFigureAboutA) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 15 slide 30 final");
    const json c = f.Chemin();
    EXPECT_NEAR(Anchor(c, 0).h, 10, 1e-3);
    EXPECT_NEAR(Anchor(c, 0).v, 20, 1e-3);
    EXPECT_NEAR(f.AngleAD(), 30, 1e-3);
    // The shape is unchanged.
    EXPECT_NEAR(std::hypot(Anchor(c, 1).h - 10, Anchor(c, 1).v - 20), 100, 1e-3);
    EXPECT_EQ((*Item(s.dump(), "Tetrax", 23))["text"], "10");
}

TEST(PositionRotation, AngleButtonsStepByOneOrToTheTens) {
    struct Cas {
        double depart;
        int bouton; // 16 increase, 17 decrease
        bool shift;
        double attendu;
    };
    const Cas kCas[] = {
        {23, 16, false, 24}, {23, 17, false, 22}, {23, 16, true, 30}, {23, 17, true, 10},   {20, 16, true, 30},
        {20, 17, true, 10},  {-5, 17, true, -20}, {-5, 16, true, 0},  {175, 16, true, 180}, {179.5, 16, false, 180.5},
    };
    for (const Cas& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.depart << "° button " << c.bouton << (c.shift ? " shift" : ""));
        Figure f;
        PluginSession& s = f.s;
        s.run_ok("item Tetrax 15 slide " + std::to_string(c.depart) + " final");
        s.run_ok("item Tetrax " + std::to_string(c.bouton) + " click" + (c.shift ? " shift" : ""));
        EXPECT_NEAR(PanelValue(s.dump(), 15), c.attendu, 1e-3);
        EXPECT_NEAR(Ecart(f.AngleAD(), c.attendu), 0, 1e-3);
    }
}

TEST(PositionRotation, AngleButtonsGoPastTheSlidersRange) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 15 slide 175 final");
    s.run_ok("item Tetrax 16 click shift");
    s.run_ok("item Tetrax 16 click shift");
    EXPECT_NEAR(PanelValue(s.dump(), 15), 190, 1e-3) << "no wrap-around, no clamping";
    EXPECT_NEAR(Ecart(f.AngleAD(), 190), 0, 1e-3);
}

TEST(PositionRotation, HoldingAnAngleButtonWaitsForTheRelease) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 16 press");
    EXPECT_NEAR(PanelValue(s.dump(), 15), 90, 1e-3);
    EXPECT_NEAR(f.AngleAD(), 90, 1e-3);
    s.run_ok("item Tetrax 16 release");
    EXPECT_NEAR(PanelValue(s.dump(), 15), 91, 1e-3);
    EXPECT_NEAR(f.AngleAD(), 91, 1e-3);
}

} // namespace
