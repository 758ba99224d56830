// What a user of `tetrax run` relies on, end to end through the real program: the dump's members and
// its UTF-8 texts, the four-click figure with and without sound, and settings kept between runs.
#include "program.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tetrax_cli_test;
using nlohmann::json;

namespace {

class Acceptance : public ProgramTest {
protected:
    // Runs `tetrax run` on the script text.
    int run(const std::string& text) {
        return ProgramTest::run({"run", script(text).string(), "--prefs", prefs.string(), "--no-workspace"});
    }
    json dump() { return json::parse(out()); }
};

// Every text of the dump, with where it sits, for the encoding check.
void Texts(const json& j, const std::string& at, std::vector<std::pair<std::string, std::string>>& out) {
    if (j.is_string()) out.emplace_back(at, j.get<std::string>());
    else if (j.is_object())
        for (auto& [k, v] : j.items()) Texts(v, at + "." + k, out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) Texts(j[i], at + "[" + std::to_string(i) + "]", out);
}

TEST_F(Acceptance, TheStartedSessionsDumpHoldsEveryMemberWithUtf8Texts) {
    ASSERT_EQ(run("dump\n"), 0) << err();
    json d = dump(); // the parser itself refuses bytes that are not UTF-8
    for (const char* member : {"document", "dialogs", "menus", "tools", "alerts", "sounds", "cursor", "urls", "stderr",
                               "preferences", "annotations", "plugins"})
        EXPECT_TRUE(d.contains(member)) << member;
    EXPECT_EQ(d["plugins"][0]["state"], "started");
    EXPECT_EQ(d["alerts"], json::array());

    // A Mac Roman byte passed through as Latin-1 would show as a C1 control (U+0080 to U+009F).
    std::vector<std::pair<std::string, std::string>> texts;
    Texts(d, "", texts);
    for (const auto& [at, text] : texts)
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (static_cast<unsigned char>(text[i]) == 0xC2) {
                unsigned char next = static_cast<unsigned char>(text[i + 1]);
                EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << at << ": " << text;
            }

    // Texts that cross the interface as Mac Roman come out as the French the user reads.
    std::string all = d.dump();
    for (const char* seen : {"Carré", "Préférences…", "Éch. Perso…", "Longueur de la diagonale 1.", "MRV•Outils",
                             "Afficher MRV•Tetrax", "Outil Tetrax 2.3", "Calque 1"})
        EXPECT_NE(all.find(seen), std::string::npos) << seen;
}

TEST_F(Acceptance, FourClicksMakeOneClosedFigureAndTheSoundFollowsTheSetting) {
    struct Case {
        const char* prefsText;
        size_t clicks;
    } cases[] = {{"", 4}, {"MRVTetrax/Son\tbool\tfalse\n", 0}};
    for (const Case& c : cases) {
        std::ofstream(prefs, std::ios::trunc) << c.prefsText;
        ASSERT_EQ(run("tool Outil Tetrax\nclick 0 0\nclick 100 0\nclick 100 50\nclick 0 50\ndump\n"), 0) << err();
        json d = dump();
        SCOPED_TRACE(c.prefsText);
        EXPECT_EQ(d["alerts"], json::array());
        EXPECT_EQ(d["sounds"], json(std::vector<int>(c.clicks, 9001)));
        ASSERT_EQ(d["document"]["layers"].size(), 1u);
        const json& art = d["document"]["layers"][0]["art"];
        ASSERT_EQ(art.size(), 1u) << "one group and no guide left: " << art.dump();
        EXPECT_EQ(art[0]["kind"], "group");
        EXPECT_EQ(art[0]["name"], "Quadrilatère");
        ASSERT_EQ(art[0]["children"].size(), 1u);
        const json& path = art[0]["children"][0];
        EXPECT_TRUE(path["closed"].get<bool>());
        EXPECT_FALSE(path["guide"].get<bool>());
        const float anchors[4][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
        ASSERT_EQ(path["segments"].size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            for (const char* part : {"p", "in", "out"}) {
                EXPECT_NEAR(path["segments"][i][part][0].get<double>(), anchors[i][0], 1e-3) << i << part;
                EXPECT_NEAR(path["segments"][i][part][1].get<double>(), anchors[i][1], 1e-3) << i << part;
            }
    }
}

TEST_F(Acceptance, ACorruptFileStartsWithTheFactorySettingsAndAChoiceSurvivesTheProgram) {
    std::ofstream(prefs) << "{ ceci n'est pas un fichier de préférences\n";
    ASSERT_EQ(run("dump\n"), 0) << err();
    EXPECT_NE(err().find("ligne 1 ignorée"), std::string::npos) << err();
    json first = dump();
    EXPECT_EQ(first["preferences"]["MRVTetrax/Son"]["value"], true);
    EXPECT_EQ(first["preferences"]["MRVTetrax/MontreAnno"]["value"], true);
    EXPECT_EQ(first["preferences"]["MRVTetrax/Calque"]["value"], false);

    // Sound off in the preferences dialog (the tool's options), confirmed with OK.
    ASSERT_EQ(run("tool Outil Tetrax\ntool-options\nitem modal 89 click\nitem modal 1 click\n"), 0) << err();
    ASSERT_EQ(run("dump\n"), 0) << err();
    EXPECT_EQ(err(), "");
    json later = dump();
    EXPECT_EQ(later["preferences"]["MRVTetrax/Son"]["value"], false);
    EXPECT_EQ(later["preferences"]["MRVTetrax/MontreAnno"]["value"], true);
}

} // namespace
