// The custom scale: the small dialog behind "Éch. Perso…", its preview, OK and Annuler, and the
// popup's last entry that applies the ratio it defines.
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "prefs/prefs.h"

#include <fstream>
#include <string>

namespace {

using namespace tetrax_test;

// The tool selected, one figure whose side 1 is 7 cm, and a place for dumps taken inside the dialog.
struct Session {
    // Draws a rectangle 7 cm wide and 100 points high. Clicks are given in points, so the 7 cm is
    // converted through kPointsParCm, and the panel's field 3 then reads "7,00 cm" at scale 1.
    Session() : s(AvecEspaceDeTravail()) {
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        const std::string l = std::to_string(7 * kPointsParCm);
        s.run_all({"click 0 0", "click " + l + " 0", "click " + l + " 100", "click 0 100"});
        instantane = s.prefs_file().parent_path() / "modal.json";
    }
    // Opens the dialog from the popup with `lines` as the user's input while it is open.
    void Ouvre(std::initializer_list<std::string> lines) {
        // The input has to be queued before the popup choice, because the dialog is open while
        // that command runs. The last queued line should click item 1 or 2 to end it. A test that
        // expects a refused line cannot use this helper, which requires none.
        for (const std::string& line : lines) s.then(line);
        s.run_ok("item Tetrax 21 choose 20");
        EXPECT_TRUE(s.auto_closed().empty());
        EXPECT_TRUE(s.then_refusals().empty());
    }
    // The suffix gives each dump its own file, so one opening can be recorded at several moments;
    // without it a later dump replaces the earlier one.
    std::string Dump(const std::string& suffixe = "") { return "dump " + instantane.string() + suffixe; }
    // The open dialog as the dump taken inside it shows it.
    json Modal(const std::string& suffixe = "") {
        std::ifstream in(instantane.string() + suffixe);
        json d = json::parse(in);
        for (const json& dl : d["dialogs"])
            if (dl["modal"] == true) return dl;
        // Becomes a JSON null, which callers can test with is_null() before reading any key.
        return nullptr;
    }
    PluginSession s;
    std::filesystem::path instantane;
};

// The reference points into `d`, so a dump passed as a temporary may only be used within the same
// statement.
const json& Entree(const json& d, int i) { return (*Item(d, "Tetrax", 21))["entries"][i]; }

std::string Apercu(const json& modal) {
    for (const json& c : modal["display"])
        if (c["op"] == "textAt" && c["text"].get<std::string>().rfind("1 mm", 0) == 0) return c["text"];
    return "<none>";
}

TEST(CustomScale, OkDefinesTheLastEntryWhichThenAppliesIt) {
    Session t;
    // The first dump is taken before any edit, the second after both terms are set. Item 10 is the
    // numerator and item 12 the denominator. The preview is denominator over numerator: 7/3 =
    // 2,33333, then 1/2.5 = 0,4.
    t.Ouvre({t.Dump(), "item modal 10 set 2.5", "item modal 12 set 1", t.Dump("2"), "item modal 1 click"});
    json modal = t.Modal();
    ASSERT_FALSE(modal.is_null());
    EXPECT_EQ(modal["title"], "Échelle personnalisée.");
    // Bounds run top, left, bottom, right, so the dialog is 200 wide and 120 high: (1280 - 200) /
    // 2 = 540 and (800 - 120) / 3 = 226 once truncated.
    EXPECT_EQ(modal["bounds"], json::array({226, 540, 346, 740})) << "a third down a 1280 × 800 screen";
    EXPECT_EQ(Apercu(modal), "1 mm -> 2,33333 mm") << "the factory 3/7";
    EXPECT_EQ(Apercu(t.Modal("2")), "1 mm -> 0,4 mm") << "redrawn at each change";

    PluginSession& s = t.s;
    json d = s.dump();
    EXPECT_EQ(Entree(d, 21)["text"], "2.5/1");
    EXPECT_TRUE(Entree(d, 9)["checked"].get<bool>()) << "the scale in force is still 1";
    EXPECT_EQ((*Item(d, "Tetrax", 3))["text"], "7,00 cm");
    EXPECT_EQ(d["preferences"]["MRVTetrax/EchelleNumPersoReal"]["value"], 2.5);
    EXPECT_EQ(d["preferences"]["MRVTetrax/EchelleDenPersoReal"]["value"], 1.0);

    // OK only stores the ratio; choosing entry 21 puts it in force, and 7 cm then reads 7 / 2.5 =
    // 2,80 cm.
    s.run_ok("item Tetrax 21 choose 21");
    d = s.dump();
    EXPECT_TRUE(Entree(d, 21)["checked"].get<bool>());
    EXPECT_EQ((*Item(d, "Tetrax", 3))["text"], "2,80 cm");
    EXPECT_TRUE((*Item(d, "Tetrax", 20))["visible"].get<bool>());
}

// The custom terms stay within 0,0001 and 10000, typed or stored: through the smallest scale they
// allow, the largest figure the pasteboard holds still has finite lengths and area (strict mode fails
// on the host's refusal of a non-finite field value).
TEST(CustomScale, TermsAreBoundedSoThatEveryLengthStaysFinite) {
    {
        PluginSession s(AvecEspaceDeTravail());
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        s.run_all({"click 0 0", "click 16383 0", "click 16383 16383", "click 0 16383"});
        // 100000 is refused and the dialog stays open for the lines after it. The accepted terms
        // multiply lengths by 10000 / 0,0001 = 1e8, and areas by 1e16.
        for (const char* line :
             {"item modal 12 set 100000", "item modal 10 set 0,0001", "item modal 12 set 10000", "item modal 1 click"})
            s.then(line);
        s.run_ok("item Tetrax 21 choose 20");
        ASSERT_EQ(s.then_refusals().size(), 1u);
        EXPECT_EQ(s.then_refusals()[0].text.rfind("Valeur hors limites", 0), 0u) << s.then_refusals()[0].text;
        s.run_ok("item Tetrax 21 choose 21");
        const json d = s.dump();
        EXPECT_EQ(Entree(d, 21)["text"], "0.0001/10000");
        for (int id : {3, 5, 7, 9, 11, 13}) EXPECT_TRUE((*Item(d, "Tetrax", id))["value"].is_number()) << id;
        EXPECT_EQ((*Item(d, "Tetrax", 18))["text"].get<std::string>().find("340282"), std::string::npos);
    }

    PluginSessionOptions o;
    // Only the denominator is stored, yet the entry reads "1/1": the numerator is then 1 too, not
    // the factory 3.
    o.prefsText = "MRVTetrax/EchelleDenPersoReal\treal\t1e35\n";
    PluginSession stored(o);
    stored.start();
    EXPECT_EQ(Entree(stored.dump(), 21)["text"], "1/1") << "a stored term out of bounds reads as 1";
}

TEST(CustomScale, TheFactoryThreeSeventhsApplies) {
    Session t;
    t.s.run_ok("item Tetrax 21 choose 21");
    const json d = t.s.dump();
    EXPECT_EQ(Entree(d, 21)["text"], "3/7");
    EXPECT_TRUE(Entree(d, 21)["checked"].get<bool>());
    // 7 cm × 7/3 = 16,33 cm.
    EXPECT_EQ((*Item(d, "Tetrax", 3))["text"], "16,33 cm");
}

TEST(CustomScale, ACustomTwoToOneIsMarkedOnTheFixedEntry) {
    Session t;
    t.Ouvre({"item modal 10 set 2", "item modal 12 set 1", "item modal 1 click"});
    t.s.run_ok("item Tetrax 21 choose 21");
    const json d = t.s.dump();
    // A ratio equal to a fixed entry checks that entry alone, even though entry 21 was the one
    // chosen.
    EXPECT_TRUE(Entree(d, 11)["checked"].get<bool>());
    EXPECT_FALSE(Entree(d, 21)["checked"].get<bool>());
    EXPECT_EQ((*Item(d, "Tetrax", 3))["text"], "3,50 cm");
}

TEST(CustomScale, AnnulerKeepsTheRatioAndThePlaceIsRemembered) {
    Session t;
    // The numerator is changed before Annuler so that a leaked edit would show: 9/7 would give
    // 5,44 cm below instead of 16,33.
    t.Ouvre({"dialog modal move 100 200", "item modal 10 set 9", "item modal 2 click"});
    json d = t.s.dump();
    EXPECT_EQ(Entree(d, 21)["text"], "3/7");
    EXPECT_TRUE(Entree(d, 9)["checked"].get<bool>());
    EXPECT_EQ(d["preferences"]["MRVTetrax/EchelleNumPersoReal"]["value"], 3.0);

    t.s.run_ok("item Tetrax 21 choose 21");
    EXPECT_EQ((*Item(t.s.dump(), "Tetrax", 3))["text"], "16,33 cm") << "3/7 as before, not 9/7";

    t.Ouvre({t.Dump(), "item modal 2 click"});
    EXPECT_EQ(t.Modal()["bounds"], json::array({100, 200, 220, 400})) << "where it was left, same size";
}

TEST(CustomScale, LabelZonesFocusTheirField) {
    Session t;
    // Item 12 is focused first, so finding the focus on item 10 afterwards can only come from the
    // second label click.
    t.Ouvre({"item modal 13 click", t.Dump("1"), "item modal 11 click", t.Dump(), "item modal 2 click"});
    EXPECT_EQ(t.Modal("1")["focus"], 12);
    EXPECT_EQ(t.Modal()["focus"], 10);
}

} // namespace
