// Snapping through the real plug-in: a figure whose clicks land a few pixels from another figure's
// corners gets its vertices exactly on them (the plug-in itself unchanged: the host moved the pointer),
// and keeps them through « Annuler » and « Rétablir ».
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace tetrax_test;

const float kCm7 = static_cast<float>(7 * kPointsParCm);

std::string At(const char* verb, double h, double v, const std::string& mods = "") {
    return std::string(verb) + " " + std::to_string(h) + " " + std::to_string(v) + mods;
}

// The figure with a vertex near (300, …): the second one drawn.
json Second(const json& dump) {
    for (const json& f : Figures(dump))
        if (std::abs(Anchor(f, 1).h - 300) < 10) return f;
    return json::object();
}

TEST(Snap, AFiguresClicksNearAnotherFiguresCornersPutItsVerticesOnThem) {
    struct Case {
        const char* what;
        std::string mods;
        bool snapped;
    } cases[] = {{"snapping", "", true}, {"Ctrl held", " control", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginSession s(AvecEspaceDeTravail());
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        ShowPanel(s);
        s.run_all({"click 0 0", At("click", kCm7, 0), At("click", kCm7, 100), "click 0 100", "move 300 300"});
        s.run_ok("command Magnétisme");
        ASSERT_TRUE(s.dump()["snap"]["on"].get<bool>());
        // Each click 5 pixels (at 100 %) off A's right-hand corners.
        const Pt near[4] = {{kCm7 + 4, -3}, {300, 0}, {300, 100}, {kCm7 - 3, 104}};
        for (const Pt& p : near) s.run_all({At("move", p.h, p.v, c.mods), At("click", p.h, p.v, c.mods)});
        s.run_ok("move 400 400");
        const json b = Second(s.dump());
        ASSERT_FALSE(b.empty()) << s.dump()["document"].dump();
        const Pt first = Anchor(b, 0), last = Anchor(b, 3);
        json a;
        for (const json& f : Figures(s.dump()))
            if (f != b) a = f;
        ASSERT_FALSE(a.empty());
        if (c.snapped) {
            // Exactly A's corners, as floats.
            EXPECT_EQ(b["segments"][0]["p"], a["segments"][1]["p"]);
            EXPECT_EQ(b["segments"][3]["p"], a["segments"][2]["p"]);
        } else {
            EXPECT_NEAR(first.h, kCm7 + 4, 1e-3);
            EXPECT_NEAR(last.v, 104, 1e-3);
        }
        // The log holds the points the plug-in was given: undo and redo bring the same figure back.
        const json before = s.dump()["document"];
        s.run_ok("undo");
        EXPECT_TRUE(Second(s.dump()).empty());
        s.run_ok("redo");
        EXPECT_EQ(s.dump()["document"], before);
    }
}

} // namespace
