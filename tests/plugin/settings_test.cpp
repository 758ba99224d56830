// The stored settings: the factory settings a new user gets on the first start, what a second
// session reads back, the bounds on stored scale values, and a store that refuses writes.
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "prefs/prefs.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tetrax_test;

// Returns a reference into the dump, or a shared null when the key is absent, so the result must
// not outlive the dump passed in. The contains check has to come first, because operator[] on a
// const json needs the key to exist.
const json& Pref(const json& dump, const std::string& key) {
    static const json none;
    const json& prefs = dump["preferences"];
    return prefs.contains(key) ? prefs[key]["value"] : none;
}

// Clicks a figure and tells whether the clicks were heard.
bool Heard(PluginSession& s) {
    // Four clicks complete a general figure of 100 by 50 points, which stays in the document
    // afterwards. A caller that compares documents has to dump before calling.
    s.run_all({"tool \"Outil Tetrax\"", "click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    return !s.sounds().empty();
}

TEST(Settings, TheFirstStartWritesTheFactorySettings) {
    PluginSession s;
    s.start();
    json d = s.dump();
    // Numbers compare by value in this json type, so 1.0 here would also match a stored integer 1.
    // A boolean never equals a number, so the true and false rows do check the kind.
    const struct {
        const char* key;
        json value;
    } factory[] = {
        {"MRVTetrax/OutilsGroupe", false},      {"MRVTetrax/Son", true},
        {"MRVTetrax/MontreAnno", true},         {"MRVTetrax/Calque", false},
        {"MRVTetrax/EchelleNum", 1.0},          {"MRVTetrax/EchelleDen", 1.0},
        {"MRVTetrax/EchelleNumPersoReal", 3.0}, {"MRVTetrax/EchelleDenPersoReal", 7.0},
        {"MRVTetrax/kADM_DPVisibleStr", true},  {"MRVTetrax/TaillePalette", 1},
    };
    for (const auto& f : factory) EXPECT_EQ(Pref(d, f.key), f.value) << f.key;
    EXPECT_TRUE(Heard(s)) << "sound is on for a new user";
    // A fresh dump is needed: d was read before Heard clicked its figure, and the annotations are
    // looked for with that figure drawn.
    EXPECT_FALSE(s.dump()["annotations"].empty()) << "and so are the annotations";
}

// The store is not empty here, but neither key is in the factory table above, so the start still
// counts as a first one and writes Son.
TEST(Settings, OtherKeysDoNotMakeItASecondStart) {
    PluginSession s;
    s.prefs().put_bool("MRVTetrax", "PanneauVisible", true);
    s.prefs().put_int("Tetrax", "kADM_DPDockCodeStr", 7168);
    s.start();
    EXPECT_EQ(Pref(s.dump(), "MRVTetrax/Son"), true);
    EXPECT_TRUE(Heard(s));
}

TEST(Settings, ASecondSessionReadsWhatTheFirstStoredAndWritesNothingOver) {
    PluginSessionOptions options;
    // Both sessions must get this same path. The seed and the address in the name help keep runs
    // side by side from sharing a file.
    options.prefsFile = std::filesystem::temp_directory_path() /
                        ("tetrax-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                         std::to_string(reinterpret_cast<uintptr_t>(&options)));
    {
        // The inner block destroys the first session before the second one opens the file, so the
        // values can only come from what was stored.
        PluginSession first(options);
        first.start();
        // What the preferences dialog's OK stores.
        first.prefs().put_bool("MRVTetrax", "Son", false);
        // Like Son set to false, 2.5 differs from its factory value (3.0), so factory settings
        // written again at the second start would show.
        first.prefs().put_real("MRVTetrax", "EchelleNumPersoReal", 2.5);
    }
    {
        PluginSession second(options);
        second.start();
        json d = second.dump();
        EXPECT_EQ(Pref(d, "MRVTetrax/Son"), false);
        EXPECT_EQ(Pref(d, "MRVTetrax/MontreAnno"), true);
        EXPECT_EQ(Pref(d, "MRVTetrax/EchelleNumPersoReal"), 2.5);
        EXPECT_FALSE(Heard(second));
    }
    // The checks above are EXPECTs, which do not leave the test on failure, so the file is removed
    // even when one of them fails.
    std::filesystem::remove(options.prefsFile);
}

TEST(Settings, AStoreWithSomeSettingsIsReadAsItIs) {
    // Not a first start: what is absent stays off (the booleans) or 1 (the scale terms).
    PluginSession s;
    // One key from the factory table is enough, even holding its factory value: Son is then
    // neither written nor taken as on.
    s.prefs().put_bool("MRVTetrax", "Calque", false);
    s.start();
    EXPECT_TRUE(Pref(s.dump(), "MRVTetrax/Son").is_null()) << "nothing written";
    EXPECT_FALSE(Heard(s));
}

// The scale terms as the panel shows them: a 72-point side at the drawing scale, and the custom
// scale's entry of the scale popup.
struct Bound {
    std::vector<std::pair<const char*, double>> stored;
    // The side is 72 times EchelleDen over EchelleNum, an absent term counting as 1: a numerator
    // of 2.5 gives 72 / 2.5 = 28.8, a denominator of 4 gives 72 * 4 = 288.
    double side; // points shown for 72 document points
    const char* custom;
};

class SettingsBounds : public ::testing::TestWithParam<Bound> {};

TEST_P(SettingsBounds, StoredScaleTermsAreBounded) {
    const Bound& b = GetParam();
    PluginSession s;
    // Stored before the start, so the terms are there when the plug-in reads its settings. They
    // also make the store a used one: rows without custom terms expect 1/1, not the factory 3/7.
    for (auto [key, value] : b.stored) s.prefs().put_real("MRVTetrax", key, value);
    s.start();
    // One click and a move are enough: field 3 already shows the length of the side under way,
    // from the first corner to the pointer.
    s.run_all({"tool \"Outil Tetrax\"", "click 0 0", "move 72 0"});
    json d = s.dump();
    EXPECT_NEAR(PanelValue(d, 3), b.side, 1e-3);

    const json* popup = Item(d, "Tetrax", 21);
    ASSERT_NE(popup, nullptr);
    bool found = false;
    for (const json& e : (*popup)["entries"]) found = found || e.value("text", "") == b.custom;
    EXPECT_TRUE(found) << "no entry " << b.custom << " in " << (*popup)["entries"].dump();
}

// A term below its bound is replaced by 1, not raised to the bound: 0.00005 gives 1/7 and -2 gives
// 3/1. The custom value 0.5 is kept and shown as 0.5/7, while the same 0.5 as EchelleNum becomes 1
// and leaves the side at 72.
INSTANTIATE_TEST_SUITE_P(
    Scale, SettingsBounds,
    ::testing::Values(Bound{{{"EchelleNum", 0.5}}, 72, "1/1"}, // below 1: 1
                      Bound{{{"EchelleNum", 1.0}}, 72, "1/1"}, Bound{{{"EchelleNum", 2.5}}, 28.8, "1/1"},
                      Bound{{{"EchelleDen", 0.5}}, 72, "1/1"}, Bound{{{"EchelleDen", 4}}, 288, "1/1"},
                      // the custom terms' bound is 0.0001, not 1
                      Bound{{{"EchelleNumPersoReal", 0.5}, {"EchelleDenPersoReal", 7}}, 72, "0.5/7"},
                      Bound{{{"EchelleNumPersoReal", 0.00005}, {"EchelleDenPersoReal", 7}}, 72, "1/7"},
                      Bound{{{"EchelleNumPersoReal", 3}, {"EchelleDenPersoReal", 0.25}}, 72, "3/0.25"},
                      Bound{{{"EchelleNumPersoReal", 3}, {"EchelleDenPersoReal", -2}}, 72, "3/1"}));

// The write order matters here: OutilsGroupe goes before the scale terms and Son after them. The
// error on a real number therefore also loses Son, a boolean, and the session stays silent.
TEST(Settings, AFailedScaleWriteEndsTheFactoryWrite) {
    PluginSession s;
    s.fail("AI Preference Suite", "PutRealPreference", TX_FOURCC('F', 'I', 'L', 'E'), 1);
    s.start();
    json d = s.dump();
    EXPECT_EQ(Pref(d, "MRVTetrax/OutilsGroupe"), false) << "written before the failing one";
    EXPECT_TRUE(Pref(d, "MRVTetrax/EchelleDen").is_null());
    EXPECT_TRUE(Pref(d, "MRVTetrax/Son").is_null());
    EXPECT_FALSE(Heard(s));
}

// Unlike a failed scale write, this failure leaves the sound and the custom scale stored. Only
// Calque and the panel's two keys, kADM_DPVisibleStr and TaillePalette, are missing.
TEST(Settings, AFailedLayerWriteSkipsOnlyThePanelKeys) {
    PluginSession s;
    // OutilsGroupe, Son and MontreAnno pass; Calque fails.
    s.fail("AI Preference Suite", "PutBooleanPreference", TX_FOURCC('F', 'I', 'L', 'E'), 1, 3);
    s.start();
    json d = s.dump();
    EXPECT_EQ(Pref(d, "MRVTetrax/Son"), true);
    EXPECT_EQ(Pref(d, "MRVTetrax/EchelleDenPersoReal"), 7.0);
    EXPECT_TRUE(Pref(d, "MRVTetrax/Calque").is_null());
    EXPECT_TRUE(Pref(d, "MRVTetrax/kADM_DPVisibleStr").is_null());
    EXPECT_TRUE(Pref(d, "MRVTetrax/TaillePalette").is_null());
    EXPECT_TRUE(Heard(s));
}

} // namespace
