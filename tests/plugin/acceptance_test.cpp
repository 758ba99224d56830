// What the user reads and reaches on the panel: items beyond its visible width (the help column of the
// narrow panel, the wake-up cover moved aside) take no input; the angle buttons and the sketch's angle
// agree with the slider on whole degrees.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <string>

namespace {

using namespace tetrax_test;

std::string Page(const json& d) { return (*Item(d, "Tetrax", 136))["text"]; }

// The angle the panel's sketch shows (its box left of the rotation slider).
std::string AngleDessine(const json& d) {
    for (const json& op : (*Dialog(d, "Tetrax"))["display"])
        if (op.value("op", "") == "textInRect" && op["rect"] == json::array({170, 47, 206, 57})) return op["text"];
    return "<none>";
}

TEST(Acceptance, ItemsBeyondTheVisiblePanelTakeNoInput) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    // Narrow panel: the next-page arrow is enabled and shown, yet off the panel's 206 pixels.
    EXPECT_EQ(s.run("item Tetrax 81 click").status, host::Outcome::Refused);
    EXPECT_EQ(Page(s.dump()), "1");

    s.run_ok("tool \"Outil Tetrax\"");
    // The active panel has moved its wake-up cover to the right of the widest panel.
    EXPECT_EQ(s.run("item Tetrax 30 click").status, host::Outcome::Refused);

    s.run_ok("menu Tetrax 9"); // the help widens the panel to 412
    s.run_ok("item Tetrax 81 click");
    EXPECT_EQ(Page(s.dump()), "2");
    EXPECT_EQ(s.run("item Tetrax 30 click").status, host::Outcome::Refused);

    s.run_ok("menu Tetrax 9"); // narrow again: the arrows are out of reach once more
    EXPECT_EQ(s.run("item Tetrax 82 click").status, host::Outcome::Refused);
}

// Whole angles whose radians, as a 32-bit float, come back just below them (23, 29, 46, -11, 170).
TEST(Acceptance, TheAngleButtonsAndTheSketchStayOnWholeDegrees) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_all({"tool \"Outil Tetrax\"", "click 0 0", "click 100 0", "click 120 60", "click 10 50"});
    struct {
        const char *depart, *bouton;
        const char* degres; // the slider's text and the sketch's angle afterwards
    } kCas[] = {
        {"22", "16 click", "23"},         {"23", "16 click", "24"},       {"29", "17 click", "28"},
        {"45", "16 click", "46"},         {"-12", "16 click", "-11"},     {"170", "16 click shift", "180"},
        {"170", "17 click shift", "160"}, {"29", "16 click shift", "30"},
    };
    for (auto c : kCas) {
        s.run_ok(std::string("item Tetrax 15 slide ") + c.depart + " final");
        s.run_ok(std::string("item Tetrax ") + c.bouton);
        json d = s.dump();
        EXPECT_EQ((*Item(d, "Tetrax", 15))["text"], std::string(c.degres) + ",00") << c.depart << " " << c.bouton;
        EXPECT_EQ(AngleDessine(d), std::string(c.degres) + "°") << c.depart << " " << c.bouton;
    }
    EXPECT_TRUE(s.alerts().empty());
}

} // namespace
