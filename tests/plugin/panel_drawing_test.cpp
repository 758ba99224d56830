// The panel's own drawing as the host records it: the sketch, the three icons, the angle in whole
// degrees and the box with the length of the diagonal that is not edited.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace tetrax_test;

const json& Affichage(const json& dump) { return (*Dialog(dump, "Tetrax"))["display"]; }

std::vector<json> Ops(const json& display, const std::string& op) {
    std::vector<json> out;
    for (const json& c : display)
        if (c["op"] == op) out.push_back(c);
    return out;
}

// The texts drawn in a rectangle [left, top, right, bottom].
std::string TexteDans(const json& dump, std::vector<int> rect) {
    for (const json& c : Ops(Affichage(dump), "textInRect"))
        if (c["rect"] == json(rect)) return c["text"].get<std::string>();
    return "<none>";
}

const std::vector<int> kBoiteAngle{170, 47, 206, 57};
const std::vector<int> kBoiteDiagoDeux{36, 102, 94, 119}; // the diagonal 2 place, less its frame
const std::vector<int> kBoiteDiagoUn{111, 102, 169, 119};

TEST(PanelDrawing, SketchIconsAngleAndTheOtherDiagonal) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    const json d = s.dump();
    const json& display = Affichage(d);

    const std::vector<json> lignes = Ops(display, "line");
    const int kLignes[12][4] = {{20, 75, 72, 75},  {130, 75, 184, 75},  {20, 197, 72, 197},  {130, 197, 184, 197},
                                {20, 75, 20, 134}, {20, 152, 20, 197},  {184, 75, 184, 134}, {184, 152, 184, 197},
                                {20, 75, 57, 102}, {78, 118, 184, 197}, {184, 75, 147, 102}, {126, 118, 20, 197}};
    ASSERT_EQ(lignes.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(lignes[i]["from"], json::array({kLignes[i][0], kLignes[i][1]})) << "line " << i + 1;
        EXPECT_EQ(lignes[i]["to"], json::array({kLignes[i][2], kLignes[i][3]})) << "line " << i + 1;
    }

    const std::vector<json> icones = Ops(display, "icon");
    ASSERT_EQ(icones.size(), 3u);
    EXPECT_EQ(icones[0]["id"], 1032);
    EXPECT_EQ(icones[0]["at"], json::array({2, 11}));
    EXPECT_EQ(icones[1]["id"], 1033);
    EXPECT_EQ(icones[1]["at"], json::array({61, 8}));
    EXPECT_EQ(icones[2]["id"], 1031);
    EXPECT_EQ(icones[2]["at"], json::array({4, 44}));

    // No figure yet: no angle and no length. Diagonal 1 is edited: its field shows, diagonal 2 is a
    // framed box.
    EXPECT_EQ(TexteDans(d, kBoiteAngle), "<none>");
    EXPECT_EQ(TexteDans(d, kBoiteDiagoDeux), "<none>");
    const std::vector<json> cadres = Ops(display, "frameRect");
    ASSERT_EQ(cadres.size(), 1u);
    EXPECT_EQ(cadres[0]["rect"], json(kBoiteDiagoDeux));
    ASSERT_EQ(Ops(display, "fillRect").size(), 1u);
    EXPECT_EQ(Ops(display, "fillRect")[0]["rect"], json::array({35, 101, 95, 120}));
}

TEST(PanelDrawing, TheAngleIsRoundedDownToWholeDegrees) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    struct {
        const char* degres;
        const char* texte;
    } kCas[] = {
        {"28.6478897", "28°"}, // 0.5 radian
        {"-5.7295780", "-6°"}, // -0.1 radian
        {"-0.5", "-1°"},
        {"90", "90°"},
    };
    for (auto [degres, texte] : kCas) {
        s.run_ok(std::string("item Tetrax 15 slide ") + degres + " final");
        EXPECT_EQ(TexteDans(s.dump(), kBoiteAngle), texte) << degres;
    }
}

TEST(PanelDrawing, TheBoxFollowsTheDiagonalThatIsNotEdited) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    // BD = 28.3 points (0.998 cm, shown 1 cm); AC = 100 points (3.5277 cm, shown 3,53 cm).
    s.run_all({"click 0 0", "click 20.0225 0", "click 60 80", "click 0 20"});
    json d = s.dump();
    ASSERT_TRUE(d["alerts"].empty()) << d["alerts"];
    EXPECT_EQ(TexteDans(d, kBoiteDiagoDeux), "1 cm");

    // The zone button over the diagonal 2 field makes diagonal 2 the edited one.
    s.run_ok("item Tetrax 28 click");
    d = s.dump();
    EXPECT_EQ(TexteDans(d, kBoiteDiagoUn), "3,53 cm");
    EXPECT_EQ(TexteDans(d, kBoiteDiagoDeux), "<none>");
}

// A length as the panel writes it ("16,5 cm", "7,07 cm"), in centimetres.
double Cm(const std::string& text) {
    std::string t = text;
    for (char& c : t)
        if (c == ',') c = '.';
    return std::stod(t);
}

// The panel is drawn again after every input to it and every menu choice: the box always shows the
// diagonal that its field holds, whatever changed it.
TEST(PanelDrawing, TheBoxFollowsEveryInputAndMenuChoice) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    s.run_all({"click 0 0", "click 200 0", "click 260 150", "click 20 120"});
    for (const char* line : {"menu Tetrax 0", "item Tetrax 21 choose 7", "item Tetrax 21 choose 21",
                             "item Tetrax 23 set 150", "item Tetrax 25 set 40", "menu Tetrax 0"}) {
        s.run_ok(line);
        const json d = s.dump();
        ASSERT_TRUE(d["alerts"].empty()) << line << ": " << d["alerts"];
        const std::string box = TexteDans(d, kBoiteDiagoDeux);
        ASSERT_NE(box, "<none>") << line;
        EXPECT_NEAR(Cm(box), Cm((*Item(d, "Tetrax", 13))["text"]), 0.006)
            << line << ": the box shows " << box << ", the field " << (*Item(d, "Tetrax", 13))["text"];
    }
}

} // namespace
