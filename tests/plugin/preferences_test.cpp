// The preferences dialog from the panel menu: its boxes on provisional copies, Annuler that stores
// nothing, Défaut and OK, the note about the tool's grouping, and the place it reopens at.
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "prefs/prefs.h"

#include <fstream>
#include <map>
#include <string>

namespace {

using namespace tetrax_test;

using Reglages = std::map<std::string, bool>;

// A session started over stored settings (a previous session's), the tool selected.
struct Session {
    // The settings go into the store before start(), so the session begins over them. Everything
    // after start() sees them as already saved.
    explicit Session(const Reglages& reglages) : s(AvecEspaceDeTravail()) {
        for (const auto& [key, value] : reglages) s.prefs().put_bool("MRVTetrax", key.c_str(), value);
        // Only the first entry spells out std::pair: it fixes the element type of the list, and
        // the bare braces after it are converted to that type.
        for (auto [key, value] : {std::pair{"EchelleNum", 1.0},
                                  {"EchelleDen", 1.0},
                                  {"EchelleNumPersoReal", 3.0},
                                  {"EchelleDenPersoReal", 7.0}})
            s.prefs().put_real("MRVTetrax", key, value);
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        // A path prefix rather than a folder: Dump and Modal append their suffix to it, so "1"
        // names the file prefs1 beside the preferences file.
        instantane = s.prefs_file().parent_path() / "prefs";
    }
    // The lines are queued before the menu command because the dialog is modal: they play while it
    // is open, and run_ok comes back once it has closed. The last line must therefore close it,
    // with OK (1) or Annuler (2).
    void Ouvre(std::initializer_list<std::string> lines) {
        for (const std::string& line : lines) s.then(line);
        s.run_ok("menu Tetrax 7");
        EXPECT_TRUE(s.auto_closed().empty());
        EXPECT_TRUE(s.then_refusals().empty());
        EXPECT_EQ(s.dialog("modal"), nullptr) << "closed";
    }
    std::string Dump(const std::string& n) { return "dump " + instantane.string() + n; }
    // Reads back the snapshot that a queued Dump with the same suffix wrote while the dialog was
    // open; after Ouvre there is no modal dialog left to look at. A missing file makes the parse
    // throw.
    json Modal(const std::string& n) {
        std::ifstream in(instantane.string() + n);
        json d = json::parse(in);
        for (const json& dl : d["dialogs"])
            if (dl["modal"] == true) return dl;
        // A null value tells the caller that no modal dialog was open when the snapshot was taken.
        return nullptr;
    }
    // Reads the store itself, not the dialog, so it tells what was really saved. A key that cannot
    // be read fails the test and counts as false.
    Reglages Stockes() {
        Reglages out;
        for (const char* key : {"Son", "MontreAnno", "Calque", "OutilsGroupe"}) {
            bool v = false;
            EXPECT_EQ(s.prefs().get_bool("MRVTetrax", key, &v), kNoErr) << key;
            out[key] = v;
        }
        return out;
    }
    PluginSession s;
    std::filesystem::path instantane;
};

const Reglages kTousEteints{{"Son", false}, {"MontreAnno", false}, {"Calque", false}, {"OutilsGroupe", false}};
const Reglages kUsine{{"Son", true}, {"MontreAnno", true}, {"Calque", false}, {"OutilsGroupe", false}};

// The result points into the given snapshot, so a temporary one serves only within the same full
// expression. It is null for an unknown id, and callers dereference it directly.
const json* ItemDe(const json& modal, int id) {
    for (const json& it : modal["items"])
        if (it["id"] == id) return &it;
    return nullptr;
}

// Text and position must both match: a note drawn elsewhere counts as absent.
bool Note(const json& modal) {
    bool note = false, asterisque = false;
    for (const json& c : modal["display"]) {
        if (c["op"] != "textAt") continue;
        note |= c["text"] == "* Au prochain lancement de l'application." && c["at"] == json::array({24, 106});
        asterisque |= c["text"] == "*" && c["at"] == json::array({226, 88});
    }
    EXPECT_EQ(note, asterisque) << "the note and its mark come together";
    return note;
}

TEST(Preferences, TheDialogShowsTheSettingsInForce) {
    Session t({{"Son", true}, {"MontreAnno", false}, {"Calque", true}, {"OutilsGroupe", false}});
    t.Ouvre({t.Dump("0"), "item modal 2 click"});
    const json m = t.Modal("0");
    ASSERT_FALSE(m.is_null());
    EXPECT_EQ(m["title"], "Préférences (MRV•Tetrax)");
    // Bounds run top, left, bottom, right. The size is 172 high by 294 wide, so left is (1280 -
    // 294) / 2 = 493 and top is (800 - 172) / 3, cut to 209.
    EXPECT_EQ(m["bounds"], json::array({209, 493, 381, 787})) << "a third down a 1280 × 800 screen";

    struct {
        int id;
        const char* type;
        std::vector<int> rect;
        const char* text;
        bool value;
    } kItems[] = {
        {97, "ADM Text Check Box Type", {16, 10, 32, 204}, "Affiche les annotations.", false},
        {89, "ADM Text Check Box Type", {16, 220, 32, 274}, "Son", true},
        {88, "ADM Text Check Box Type", {57, 10, 73, 267}, "Tracés sur un calque séparé.", true},
        {94, "ADM Text Check Box Type", {79, 10, 95, 223}, "Associer l'outil à l'outil Plume.", false},
        {2, "ADM Text Push Button Type", {114, 10, 134, 78}, "Annuler", false},
        {3, "ADM Text Push Button Type", {114, 109, 134, 191}, "Défaut", false},
        {1, "ADM Text Push Button Type", {114, 225, 134, 283}, "OK", false},
    };
    ASSERT_EQ(m["items"].size(), std::size(kItems));
    // Compared by index, so the order of the items is checked as well as their content.
    for (size_t i = 0; i < std::size(kItems); ++i) {
        const json& it = m["items"][i];
        SCOPED_TRACE(testing::Message() << "item " << kItems[i].id);
        EXPECT_EQ(it["id"], kItems[i].id);
        EXPECT_EQ(it["type"], kItems[i].type);
        EXPECT_EQ(it["rect"], json(kItems[i].rect));
        EXPECT_EQ(it["text"], kItems[i].text);
        // Only the first four items are check boxes; the value listed for the push buttons is not
        // compared.
        if (i < 4) {
            EXPECT_EQ(it["boolean"].get<bool>(), kItems[i].value);
        }
    }
    EXPECT_EQ((*ItemDe(m, 88))["tip"], "Les tracés seront sur un nouveau calque (MRV•Tetrax).");
    EXPECT_FALSE(Note(m));
}

TEST(Preferences, AnnulerStoresNothing) {
    Session t(kTousEteints);
    // Ticks the sound box, then cancels: the tick must reach neither the store nor the running
    // tool.
    t.Ouvre({"item modal 89 click", "item modal 2 click"});
    EXPECT_EQ(t.Stockes(), kTousEteints);
    // The sound stays off for the clicks.
    t.s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    EXPECT_TRUE(t.s.sounds().empty());
}

TEST(Preferences, DefautThenOkStoresTheFactorySettings) {
    // Each setting starts at the opposite of its factory value, so one that Défaut missed would
    // show.
    Session t({{"Son", false}, {"MontreAnno", false}, {"Calque", true}, {"OutilsGroupe", true}});
    t.Ouvre({"item modal 3 click", t.Dump("1"), "item modal 1 click"});
    const json m = t.Modal("1");
    EXPECT_FALSE((*ItemDe(m, 88))["boolean"].get<bool>());
    EXPECT_TRUE((*ItemDe(m, 89))["boolean"].get<bool>());
    EXPECT_EQ((*ItemDe(m, 88))["tip"], "Les tracés seront sur un nouveau calque (MRV•Tetrax).")
        << "Défaut leaves the tip as it was";
    EXPECT_FALSE(Note(m));
    EXPECT_EQ(t.Stockes(), kUsine);
    // In force at once: the next clicks sound.
    t.s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    EXPECT_EQ(t.s.sounds().size(), 4u);
}

TEST(Preferences, TheGroupingNoteFollowsItsBox) {
    Session t(kUsine);
    // The third click on 94 ticks the box again so that Défaut has something to untick. Box 88
    // starts unticked and is clicked only before the last snapshot, which is where its tip
    // changes.
    t.Ouvre({"item modal 94 click", t.Dump("1"), "item modal 94 click", t.Dump("2"), "item modal 94 click",
             "item modal 3 click", t.Dump("3"), "item modal 88 click", t.Dump("4"), "item modal 2 click"});
    EXPECT_TRUE(Note(t.Modal("1")));
    EXPECT_FALSE(Note(t.Modal("2")));
    EXPECT_FALSE(Note(t.Modal("3"))) << "Défaut unticks it";
    EXPECT_EQ((*ItemDe(t.Modal("4"), 88))["tip"], "Les tracés seront sur un nouveau calque (MRV•Tetrax).");
    EXPECT_EQ((*ItemDe(t.Modal("3"), 88))["tip"], "Les tracés créés seront sur le calque actif.");
    EXPECT_EQ(t.Stockes(), kUsine) << "Annuler";
}

TEST(Preferences, ReopensWhereItWasLeft) {
    Session t(kUsine);
    t.Ouvre({"dialog modal move 50 60", "item modal 1 click"});
    t.Ouvre({t.Dump("1"), "item modal 2 click"});
    // The move gives top, then left: 50 + 172 = 222 and 60 + 294 = 354.
    EXPECT_EQ(t.Modal("1")["bounds"], json::array({50, 60, 222, 354}));
}

// The dialog (294 × 172) is kept wholly on the 1280 × 800 screen, while open and when it reopens at
// the place it was left: a move beyond the screen, or beyond the 16-bit range, stops at its edge.
TEST(Preferences, MovesStopAtTheEdgesOfTheScreen) {
    struct {
        const char* move;
        std::vector<int> bounds;
    } kCas[] = {
        {"40000 40000", {628, 986, 800, 1280}},
        {"-40000 -3", {0, 0, 172, 294}},
        {"700 100", {628, 100, 800, 394}},
    };
    int n = 0;
    for (const auto& c : kCas) {
        Session t(kUsine);
        // Both snapshots are read after the second opening, so each needs its own suffix, such as
        // 1o and 1r.
        const std::string open = std::to_string(++n) + "o", reopened = std::to_string(n) + "r";
        t.Ouvre({std::string("dialog modal move ") + c.move, t.Dump(open), "item modal 1 click"});
        t.Ouvre({t.Dump(reopened), "item modal 2 click"});
        EXPECT_EQ(t.Modal(open)["bounds"], json(c.bounds)) << c.move;
        EXPECT_EQ(t.Modal(reopened)["bounds"], json(c.bounds)) << c.move << ", reopened";
    }
}

} // namespace
