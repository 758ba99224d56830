// The panel as a session starts it: every item where it belongs with its tip and first value, the
// scale popup's entries, and the inactive state that selecting the tool lifts.
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "prefs/prefs.h"

#include <string>
#include <vector>

namespace {

using namespace tetrax_test;

// A started session whose panel is on screen, as the host's workspace shows a palette it has never
// seen; given reals are stored over the factory settings, as a previous session would have left them.
struct Panneau {
    // Writes every setting it relies on before the session starts, so a test depends on these
    // values alone. A caller names only what it changes: {"EchelleDen", 2.0} gives a scale of 1/2,
    // because EchelleNum keeps the 1.0 set below.
    explicit Panneau(std::initializer_list<std::pair<const char*, double>> reels = {}) : s(AvecEspaceDeTravail()) {
        for (const char* key : {"Son", "MontreAnno"}) s.prefs().put_bool("MRVTetrax", key, true);
        for (const char* key : {"OutilsGroupe", "Calque"}) s.prefs().put_bool("MRVTetrax", key, false);
        // Scale 1/1 is in force, and 3/7 is kept apart as the custom scale. The popup test expects
        // exactly these: entry 9 checked and "3/7" as the text of entry 21.
        for (auto [key, value] : {std::pair{"EchelleNum", 1.0},
                                  {"EchelleDen", 1.0},
                                  {"EchelleNumPersoReal", 3.0},
                                  {"EchelleDenPersoReal", 7.0}})
            s.prefs().put_real("MRVTetrax", key, value);
        // Runs after the defaults so that a caller's value replaces the one just written for the
        // same key.
        for (auto [key, value] : reels) s.prefs().put_real("MRVTetrax", key, value);
        // Must stay last: the panel takes its scale and popup texts from the stored settings at
        // start, so a value written later would miss the first dump.
        s.start();
    }
    PluginSession s;
};

// One expected item. The rect reads top, left, bottom, right: items 136, 137 and 138 share 194 to
// 208 and follow one another from 278 to 328, so they stand side by side on one line.
struct Attendu {
    int id;
    const char* type;
    std::vector<int> rect;
    const char* tip; // null: no tip
};

// The items in the order the panel makes them.
const Attendu kItems[] = {
    {30, "ADM Picture Static Type", {0, 0, 206, 206}, "Cliquez sur le panneau pour activer l'outil."},
    {1, "ADM Picture Push Button Type", {4, 182, 24, 202}, "Mesures & Repères Visuels — 04 78 62 19 35"},
    {2, "ADM Picture Static Type", {12, 170, 24, 182}, "https://www.mrv-outils.fr/tetrax"},
    {3, "ADM Spin Edit Type", {134, 0, 153, 60}, "Longueur du côté 1."},
    {4, "ADM Picture Radio Button Type", {134, 61, 153, 81}, "Longueur du côté 1."},
    {5, "ADM Spin Edit Type", {66, 72, 85, 132}, "Longueur du côté 2."},
    {6, "ADM Picture Radio Button Type", {66, 51, 85, 71}, "Longueur du côté 2."},
    {7, "ADM Spin Edit Type", {134, 142, 153, 202}, "Longueur du côté 3."},
    {8, "ADM Picture Radio Button Type", {134, 121, 153, 141}, "Longueur du côté 3."},
    {9, "ADM Spin Edit Type", {188, 72, 207, 132}, "Longueur du côté 4."},
    {10, "ADM Picture Radio Button Type", {188, 51, 207, 71}, "Longueur du côté 4."},
    {11, "ADM Spin Edit Type", {101, 110, 120, 170}, "Longueur de la diagonale 1."},
    {12, "ADM Picture Radio Button Type", {101, 90, 120, 110}, "Longueur de la diagonale 1."},
    {27, "ADM Picture Push Button Type", {101, 110, 120, 170}, "Cliquer pour activer la zone."},
    {13, "ADM Spin Edit Type", {101, 35, 120, 95}, "Longueur de la diagonale 2."},
    {14, "ADM Picture Radio Button Type", {101, 15, 120, 35}, "Longueur de la diagonale 2."},
    {28, "ADM Picture Push Button Type", {101, 35, 120, 95}, "Cliquer pour activer la zone."},
    {15, "ADM Slider Type", {50, 25, 57, 170}, "Angle de rotation du quadrilatère."},
    {16, "ADM Picture Push Button Type", {42, 0, 50, 24}, "Augmenter l'angle (shift pour augmenter de 10° en 10°)."},
    {17, "ADM Picture Push Button Type", {58, 0, 66, 24}, "Diminuer l'angle (shift pour Diminuer de 10° en 10°)."},
    {18, "ADM Text Static Type", {28, 20, 48, 202}, nullptr},
    {19, "ADM Text Push Button Type", {163, 77, 177, 123}, "Trace le quadrilatère."},
    {21, "ADM Popup List Type", {5, 110, 22, 168}, "Échelle du dessin"},
    {20, "ADM Picture Static Type", {4, 172, 12, 180}, "Indique que l'échelle n'est pas 1."},
    {23, "ADM Spin Edit Type", {5, 20, 24, 60}, "Position horizontale du quadrilatère."},
    {24, "ADM Picture Radio Button Type", {5, 0, 24, 20}, "Position horizontale du quadrilatère."},
    {25, "ADM Spin Edit Type", {5, 70, 24, 110}, "Position verticale du quadrilatère."},
    {26, "ADM Picture Radio Button Type", {5, 50, 24, 70}, "Position verticale du quadrilatère."},
    {80, "ADM Text Static Multi Line Type", {2, 206, 192, 408}, "Texte de l'aide."},
    {81, "ADM Picture Push Button Type", {194, 375, 205, 388}, "Page suivante de l'aide."},
    {82, "ADM Picture Push Button Type", {194, 214, 205, 227}, "Première page de l'aide."},
    {136, "ADM Text Static Type", {194, 278, 208, 298}, "Numéro de page de l'aide."},
    {137, "ADM Text Static Type", {194, 298, 208, 308}, nullptr},
    {138, "ADM Text Static Type", {194, 308, 208, 328}, nullptr},
};

// The result points into the dump passed in, so callers keep that dump in a named variable for as
// long as they read the entries. Item 21 must exist, as the pointer is dereferenced unchecked.
const json& Entrees(const json& dump) { return (*Item(dump, "Tetrax", 21))["entries"]; }

// Compares by position as well as by id, so an item created in another order fails even when its
// own properties are right. A new item needs its row in kItems at the place where the panel
// creates it.
TEST(Panel, HoldsEveryItemInItsPlaceWithItsTip) {
    Panneau p;
    const json d = p.s.dump();
    const json* panel = Dialog(d, "Tetrax");
    // An assertion that ends the test here, since every line after it dereferences the pointer.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ((*panel)["id"], 16400);
    EXPECT_EQ((*panel)["style"], 3);
    EXPECT_EQ((*panel)["title"], "Zavivevevevov 2.3");
    EXPECT_EQ((*panel)["size"], json::array({206, 206}));
    EXPECT_EQ((*panel)["icons"], json::array({1010, 1011}));
    EXPECT_EQ((*panel)["group"]["name"], "SDK Dialogs");
    EXPECT_EQ((*panel)["group"]["code"], 7168);

    const json& items = (*panel)["items"];
    // The sizes must match before the loop, which uses the table's length to index the dump's
    // array.
    ASSERT_EQ(items.size(), std::size(kItems)) << "no item 22 or 29, nothing else";
    for (size_t i = 0; i < std::size(kItems); ++i) {
        const Attendu& a = kItems[i];
        SCOPED_TRACE(testing::Message() << "item " << a.id);
        const json& it = items[i];
        EXPECT_EQ(it["id"], a.id);
        EXPECT_EQ(it["type"], a.type);
        EXPECT_EQ(it["rect"], json(a.rect));
        // The dump gives an empty string for an item with no tip, so a null in the table is
        // compared as "".
        EXPECT_EQ(it["tip"], a.tip ? a.tip : "");
    }
}

// Before any figure the length fields show no number (the starting lengths are no figure's); the
// first figure's lengths then show in centimetres.
TEST(Panel, FieldsStartEmptyAndShowTheFirstFigureInCentimetres) {
    Panneau p;
    const json d = p.s.dump();
    // The six length fields: four sides, then the two diagonals. Their label zones have the even
    // ids between them.
    for (int id : {3, 5, 7, 9, 11, 13}) {
        SCOPED_TRACE(testing::Message() << "field " << id);
        const json& it = *Item(d, "Tetrax", id);
        EXPECT_EQ(it["text"], "");
        EXPECT_EQ(it["units"], 4);
        EXPECT_EQ(it["precision"], 2);
        EXPECT_EQ(it["min"], 0);
        // Steps are held in points whatever unit is displayed: 72 / 25.4 = 2.8346457 is one
        // millimetre, and ten times that is one centimetre.
        EXPECT_NEAR(it["smallStep"].get<double>(), 2.8346457, 1e-6);
        EXPECT_NEAR(it["largeStep"].get<double>(), 28.346457, 1e-5);
    }
    // The value is read apart from the text: field 7 shows an empty string in the loop above and
    // yet already holds 50.
    EXPECT_DOUBLE_EQ(PanelValue(d, 7), 50.0) << "side 3 starts at 50 points, not 0.3 cm";

    const json& slider = *Item(d, "Tetrax", 15);
    EXPECT_EQ(slider["min"], -180);
    EXPECT_EQ(slider["max"], 180);
    EXPECT_EQ(slider["value"], 0);
    for (int id : {23, 25}) {
        const json& it = *Item(d, "Tetrax", id);
        EXPECT_EQ(it["units"], 1) << "document points: a length typed there is converted";
        EXPECT_EQ(it["precision"], 0);
        EXPECT_EQ(it["smallStep"], 1);
        EXPECT_EQ(it["largeStep"], 10);
    }
    EXPECT_EQ((*Item(d, "Tetrax", 18))["text"], "Aire=");
    EXPECT_EQ((*Item(d, "Tetrax", 19))["text"], "Tracer");
    EXPECT_EQ((*Item(d, "Tetrax", 136))["text"], "1");
    EXPECT_EQ((*Item(d, "Tetrax", 137))["text"], "/");
    EXPECT_EQ((*Item(d, "Tetrax", 138))["text"], "6");
    EXPECT_FALSE((*Item(d, "Tetrax", 82))["enabled"].get<bool>()) << "no page before the first";
    EXPECT_EQ((*Item(d, "Tetrax", 80))["text"], "") << "the help text comes when the help is shown";

    p.s.run_ok("tool \"Outil Tetrax\"");
    // A 100 by 50 point rectangle. At 28.346457 points to the centimetre its sides give 3,53 and
    // 1,76, its diagonals 111.80 / 28.346 = 3,94, and its area 5000 / 803.52 = 6,22 cm2.
    p.s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    // A second dump is needed because d is a copy of the state from before the figure.
    const json f = p.s.dump();
    struct {
        int id;
        const char* text;
    } kChamps[] = {
        {3, "3,53 cm"},  {5, "1,76 cm"}, {7, "3,53 cm"}, {9, "1,76 cm"},        {11, "3,94 cm"},
        {13, "3,94 cm"}, {23, "0"},      {25, "0"},      {18, "Aire=6,22 cm2"},
    };
    for (auto [id, text] : kChamps) EXPECT_EQ((*Item(f, "Tetrax", id))["text"], text) << "field " << id;
}

TEST(Panel, ScalePopupHasItsTwentyTwoEntriesWithTheCustomScaleLast) {
    Panneau p;
    const json d = p.s.dump();
    const json& entrees = Entrees(d);
    // The index in this table is the entry's position, and null marks a separator: 8, 10 and 19.
    const char* kTextes[] = {"1/100", "1/50", "1/25",  "1/10",  "1/5",         "1/4", "1/3", "1/2",
                             nullptr, "1",    nullptr, "2/1",   "3/1",         "4/1", "5/1", "10/1",
                             "25/1",  "50/1", "100/1", nullptr, "Éch. Perso…", "3/7"};
    // Stops the test before the loop indexes 22 entries in a list of another length.
    ASSERT_EQ(entrees.size(), 22u);
    for (int i = 0; i < 22; ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        const json& e = entrees[i];
        if (kTextes[i] == nullptr) {
            EXPECT_TRUE(e["separator"].get<bool>());
            EXPECT_EQ(e["id"], 0) << "separators have no ID of their own";
            continue;
        }
        EXPECT_FALSE(e["separator"].get<bool>());
        // Separators take up a number although their own id is 0, so "2/1" after the second one is
        // 11, not 9. Commands that choose a scale by number depend on this: 7 is 1/2 and 20 opens
        // the custom scale.
        EXPECT_EQ(e["id"], i);
        EXPECT_EQ(e["text"], kTextes[i]);
        EXPECT_TRUE(e["enabled"].get<bool>());
        // Checked for each entry, so a second tick left on another scale fails too.
        EXPECT_EQ(e["checked"].get<bool>(), i == 9) << "the scale in force is 1";
        EXPECT_EQ(e["selected"].get<bool>(), i == 9);
    }
    EXPECT_FALSE((*Item(d, "Tetrax", 20))["visible"].get<bool>()) << "scale 1: no indicator";
}

TEST(Panel, StoredScalesShapeThePopupAndTheIndicator) {
    // Only the denominator of the scale in force changes, making it 1/2. The custom 2.5/4 must
    // appear as the last entry's text without becoming the current scale.
    Panneau p({{"EchelleDen", 2.0}, {"EchelleNumPersoReal", 2.5}, {"EchelleDenPersoReal", 4.0}});
    const json d = p.s.dump();
    const json& entrees = Entrees(d);
    // A whole number loses its decimals, and the separator here is a point, whereas the length
    // fields use a comma.
    EXPECT_EQ(entrees[21]["text"], "2.5/4");
    EXPECT_TRUE(entrees[7]["checked"].get<bool>()) << "the default scale 1/2";
    EXPECT_FALSE(entrees[9]["checked"].get<bool>());
    EXPECT_TRUE((*Item(d, "Tetrax", 20))["visible"].get<bool>());
}

// Follows one session through four states: inactive, tool selected with no figure, figure drawn,
// and another tool selected. Each state starts from the one before, so the steps cannot be
// reordered.
TEST(Panel, StartsInactiveAndComesAliveWithTheTool) {
    Panneau p;
    PluginSession& s = p.s;
    json d = s.dump();
    for (int id = 1; id <= 28; ++id) {
        const json* it = Item(d, "Tetrax", id);
        // Skips the gap in the numbering: there is no item 22.
        if (it == nullptr) continue;
        SCOPED_TRACE(testing::Message() << "item " << id);
        EXPECT_FALSE((*it)["tipEnabled"].get<bool>()) << "the cover's tip is the one shown";
        // These three are left out of the enabled check, so the test says nothing about their
        // state either way.
        const bool laisse = id == 20 || id == 24 || id == 26;
        if (!laisse) {
            EXPECT_FALSE((*it)["enabled"].get<bool>());
        }
    }
    // While inactive, both diagonals stay visible. Once the tool is selected only one of them
    // does, which is checked further down.
    for (int id : {11, 12, 13, 14}) EXPECT_TRUE((*Item(d, "Tetrax", id))["visible"].get<bool>());
    EXPECT_EQ((*Item(d, "Tetrax", 30))["rect"], json::array({0, 0, 206, 206}));
    // The help can be used without the tool. Item 82 is missing from the list because it is
    // disabled on the first page.
    for (int id : {80, 81, 136, 137, 138}) EXPECT_TRUE((*Item(d, "Tetrax", id))["enabled"].get<bool>());

    // A click on the cover selects the tool, which makes the panel active.
    s.run_ok("item Tetrax 30 click");
    d = s.dump();
    EXPECT_EQ(d["tools"]["selected"], "Outil Tetrax");
    // The cover keeps its size of 206 and moves 412 to the side, beyond the help text, whose right
    // edge is at 408.
    EXPECT_EQ((*Item(d, "Tetrax", 30))["rect"], json::array({0, 412, 206, 618})) << "moved out of the way";
    // One diagonal is in use at a time. Diagonal 1 has its label 12 enabled, and button 28, which
    // has the same rect as the hidden field 13, is there to switch to diagonal 2.
    for (int id : {1, 2, 4, 6, 8, 10, 12, 18, 21, 28})
        EXPECT_TRUE((*Item(d, "Tetrax", id))["enabled"].get<bool>()) << id;
    // Button 27 covers the rect of field 11, so it stays disabled while diagonal 1 is the one in
    // use.
    for (int id : {13, 14, 27, 19}) EXPECT_FALSE((*Item(d, "Tetrax", id))["enabled"].get<bool>()) << id;
    for (int id : {13, 14}) EXPECT_FALSE((*Item(d, "Tetrax", id))["visible"].get<bool>()) << id;
    EXPECT_TRUE((*Item(d, "Tetrax", 3))["tipEnabled"].get<bool>());
    // No figure to edit yet: the fields that show and move one wait for the first.
    for (int id : {3, 5, 7, 9, 11, 15, 16, 17, 23, 25})
        EXPECT_FALSE((*Item(d, "Tetrax", id))["enabled"].get<bool>()) << id;
    s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50"});
    d = s.dump();
    // The same ids as in the loop before the clicks, now expected enabled: the figure alone makes
    // the difference.
    for (int id : {3, 5, 7, 9, 11, 15, 16, 17, 23, 25})
        EXPECT_TRUE((*Item(d, "Tetrax", id))["enabled"].get<bool>()) << id;
    // A figure does not open the other diagonal's field, nor the draw button.
    for (int id : {13, 19}) EXPECT_FALSE((*Item(d, "Tetrax", id))["enabled"].get<bool>()) << id;

    // Another tool: inactive again, both diagonal fields shown but closed.
    s.run_ok("tool \"Outil Sélection\"");
    d = s.dump();
    EXPECT_EQ((*Item(d, "Tetrax", 30))["rect"], json::array({0, 0, 206, 206}));
    for (int id : {11, 12, 13, 14}) {
        EXPECT_TRUE((*Item(d, "Tetrax", id))["visible"].get<bool>()) << id;
        EXPECT_FALSE((*Item(d, "Tetrax", id))["enabled"].get<bool>()) << id;
    }
}

TEST(Panel, LabelZonesFocusTheirFieldWithItsTextSelected) {
    Panneau p;
    PluginSession& s = p.s;
    s.run_ok("tool \"Outil Tetrax\"");
    struct {
        // Each zone's id is one above its field's. The pair 14 and 13 is left out because
        // selecting the tool hides and disables both.
        int zone, champ;
    } kZones[] = {{4, 3}, {6, 5}, {8, 7}, {10, 9}, {12, 11}, {24, 23}, {26, 25}};
    for (auto [zone, champ] : kZones) {
        s.run_ok("item Tetrax " + std::to_string(zone) + " click");
        // Dumped again after each click, since focus moves from field to field.
        const json d = s.dump();
        EXPECT_EQ((*Dialog(d, "Tetrax"))["focus"], champ) << "zone " << zone;
        EXPECT_TRUE((*Dialog(d, "Tetrax"))["selectAll"].get<bool>()) << "zone " << zone;
    }
}

TEST(Panel, WithoutThePaletteMenuThePanelIsStillBuilt) {
    // Panneau cannot be used here: its constructor starts the session, and the failure has to be
    // set up before that.
    PluginSession s(AvecEspaceDeTravail());
    s.fail("ADM Dialog Suite", "GetItem", kNotFoundErr, 1); // the first lookup is the palette's menu
    s.start();
    const json d = s.dump();
    EXPECT_EQ((*Dialog(d, "Tetrax"))["items"].size(), std::size(kItems));
    EXPECT_TRUE((*Dialog(d, "Tetrax"))["menu"]["entries"].empty()) << "no entries loaded";
    // The scale popup fills its own list, so losing the palette's menu must not empty it.
    EXPECT_EQ((*Item(d, "Tetrax", 21))["entries"].size(), 22u);
}

TEST(Panel, TheWebButtonOpensTheMakersPage) {
    Panneau p;
    // Item 2 is disabled until the tool is selected, so this has to come before the click.
    p.s.run_ok("tool \"Outil Tetrax\"");
    p.s.run_ok("item Tetrax 2 click");
    // Comparing the whole list also catches a page opened twice or at start.
    EXPECT_EQ(p.s.urls(), (std::vector<std::string>{"https://www.mrv-outils.fr/tetrax"}));
}

} // namespace
