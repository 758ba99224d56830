// What the host knows of this plug-in (its panel, the scale popup's positions, the custom scale
// dialog's items, its menu commands, its tool, its preferences' prefix, its figures' names) is what
// the running plug-in really has: read back from it, so that a renamed item cannot leave the
// calibration or « Mesures » looking for something that is gone.
#include "core/tetrax_facts.h"
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "prefs/prefs.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace tetrax_test;
namespace tx = host::tetrax;

std::string Text(std::string_view s) { return std::string(s); }

TEST(HostKnowledge, ThePanelItsScalePopupAndTheCustomScaleDialog) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool " + std::string("\"") + Text(tx::kToolTitle) + "\"");
    json d = s.dump();
    ASSERT_NE(Dialog(d, tx::kPanel), nullptr);
    const json* popup = Item(d, tx::kPanel, tx::kScalePopup);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ((*popup)["entries"][tx::kCustomScaleDialogEntry]["text"], "Éch. Perso…");

    const std::string choose = "item " + Text(tx::kPanel) + " " + std::to_string(tx::kScalePopup) + " choose ";
    s.then("item modal " + std::to_string(tx::kCustomDrawingTerm) + " set 2");
    s.then("item modal " + std::to_string(tx::kCustomRealTerm) + " set 3");
    s.then("item modal " + std::to_string(tx::kCustomOk) + " click");
    s.run_ok(choose + std::to_string(tx::kCustomScaleDialogEntry));
    EXPECT_TRUE(s.then_refusals().empty());
    s.run_ok(choose + std::to_string(tx::kCustomScaleEntry));
    EXPECT_EQ((*Item(s.dump(), tx::kPanel, tx::kScalePopup))["entries"][tx::kCustomScaleEntry]["text"], "2/3");
}

TEST(HostKnowledge, TheMenuCommandsHideAndShowThePanelAndThePreferencesHaveTheirPrefix) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    ASSERT_TRUE((*Dialog(s.dump(), tx::kPanel))["visible"].get<bool>());
    s.run_ok("command " + Text(tx::kHidePanel));
    EXPECT_FALSE((*Dialog(s.dump(), tx::kPanel))["visible"].get<bool>());
    s.run_ok("command " + Text(tx::kShowPanel));
    EXPECT_TRUE((*Dialog(s.dump(), tx::kPanel))["visible"].get<bool>());
    s.stop();
    std::ifstream in(s.prefs_file());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(std::string(tx::kPreferencePrefix) + "/"), std::string::npos) << text.str();
}

TEST(HostKnowledge, TheFiguresAreNamedAfterTheirShape) {
    // The shape menu's four entries in order, then no shape at all.
    for (int shape = 0; shape <= 4; ++shape) {
        PluginSession s(AvecEspaceDeTravail());
        s.start();
        s.run_ok("tool \"" + Text(tx::kToolTitle) + "\"");
        s.run_all({"click 0 0", "click 100 0", "click 120 60", "click 10 40"});
        if (shape < 4) s.run_ok("menu " + Text(tx::kPanel) + " " + std::to_string(shape));
        EXPECT_EQ(Groups(s.dump()["document"]["layers"][0]).at(0)["name"], Text(tx::kFigureNames[shape]));
    }
}

} // namespace
