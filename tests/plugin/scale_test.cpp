// The drawing scale from the panel's popup: the lengths and the area shown are real-world ones, the
// drawing keeps its size, the check mark and the indicator follow the scale in force.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <cmath>
#include <string>

namespace {

using namespace tetrax_test;

constexpr double kL = 10 * kPointsParCm, kH = 5 * kPointsParCm;

// The tool selected and a 10 × 5 cm rectangle drawn at scale 1.
struct Figure {
    Figure() : s(AvecEspaceDeTravail()) {
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        const std::string l = std::to_string(kL), h = std::to_string(kH);
        s.run_all({"click 0 0", "click " + l + " 0", "click " + l + " " + h, "click 0 " + h});
    }
    PluginSession s;
};

std::string Texte(const json& d, int id) { return (*Item(d, "Tetrax", id))["text"].get<std::string>(); }

int Coche(const json& d) {
    const json& entrees = (*Item(d, "Tetrax", 21))["entries"];
    int coche = -1;
    for (size_t i = 0; i < entrees.size(); ++i)
        if (entrees[i]["checked"].get<bool>()) {
            EXPECT_EQ(coche, -1) << "one check mark only";
            coche = static_cast<int>(i);
        }
    return coche;
}

TEST(Scale, HalfScaleDoublesTheLengthsAndQuadruplesTheArea) {
    Figure f;
    PluginSession& s = f.s;
    json d = s.dump();
    EXPECT_EQ(Texte(d, 3), "10,00 cm");
    EXPECT_EQ(Texte(d, 18), "Aire=50,00 cm2");
    const json dessin = Figures(d).at(0);

    s.run_ok("item Tetrax 21 choose 7");
    d = s.dump();
    EXPECT_EQ(Coche(d), 7);
    EXPECT_TRUE((*Item(d, "Tetrax", 20))["visible"].get<bool>());
    for (auto [id, texte] : {std::pair{3, "20,00 cm"},
                             {5, "10,00 cm"},
                             {7, "20,00 cm"},
                             {9, "10,00 cm"},
                             {11, "22,36 cm"},
                             {13, "22,36 cm"}})
        EXPECT_EQ(Texte(d, id), texte) << "field " << id;
    EXPECT_EQ(Texte(d, 18), "Aire=200,00 cm2");
    EXPECT_EQ(Figures(d).at(0), dessin) << "the drawing keeps its size";

    // Back to 1: the indicator goes and the lengths come back.
    s.run_ok("item Tetrax 21 choose 9");
    d = s.dump();
    EXPECT_EQ(Coche(d), 9);
    EXPECT_FALSE((*Item(d, "Tetrax", 20))["visible"].get<bool>());
    EXPECT_EQ(Texte(d, 3), "10,00 cm");
    EXPECT_EQ(Texte(d, 18), "Aire=50,00 cm2");
    EXPECT_EQ(Figures(d).at(0), dessin);
}

TEST(Scale, ATypedLengthIsLaidOutAtTheScale) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 21 choose 7");
    s.run_ok("item Tetrax 3 set \"30 cm\""); // 15 cm on the drawing
    const json d = s.dump();
    const json chemin = Figures(d).at(0);
    const Pt a = Anchor(chemin, 0), b = Anchor(chemin, 1);
    EXPECT_NEAR(std::hypot(a.h - b.h, a.v - b.v), 15 * kPointsParCm, 1e-2);
    EXPECT_TRUE(s.alerts().empty());
    // The refreshed diagonal is a real-world length too.
    const Pt dd = Anchor(chemin, 3);
    EXPECT_NEAR(PanelValue(d, 13), std::hypot(b.h - dd.h, b.v - dd.v) * 2, 1e-2);
}

TEST(Scale, ChoosingTheCheckedEntryChangesNothing) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 21 choose 15");
    const json avant = s.dump();
    EXPECT_EQ(Coche(avant), 15);
    EXPECT_EQ(Texte(avant, 3), "1,00 cm");
    s.run_ok("item Tetrax 21 choose 15");
    const json apres = s.dump();
    for (int id : {3, 5, 7, 9, 11, 13, 18}) EXPECT_EQ(Texte(apres, id), Texte(avant, id)) << id;
}

} // namespace
