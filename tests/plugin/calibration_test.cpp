// Calibrating the scale through the real plug-in: the line dragged in « Étalonner l'échelle… », the
// length typed, the panel reading real sizes through its own custom scale, the document's scale in
// step with the panel's popup, saved and given back on opening; undo; the scale bar.
#include "dump_reading.h"
#include "plugin_fixture.h"
#include "../host/test_images.h"

#include "images/image_info.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using namespace tetrax_test;

const std::string kCm7 = std::to_string(7 * kPointsParCm);

// The panel on screen, the tool selected, one figure whose side 1 is 7 cm (AB along x) and side 2
// 100 pt.
struct Figure {
    explicit Figure(PluginSessionOptions o = AvecEspaceDeTravail()) : s(std::move(o)) {
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        ShowPanel(s);
        s.run_all({"click 0 0", "click " + kCm7 + " 0", "click " + kCm7 + " 100", "click 0 100", "move 300 300"});
    }
    PluginSession s;
};

std::string Text(const json& d, int id) { return (*Item(d, "Tetrax", id))["text"]; }

std::string Checked(const json& d) {
    for (const json& e : (*Item(d, "Tetrax", 21))["entries"])
        if (e["checked"] == true) return e["text"];
    return "<none>";
}

json Scale(const json& d) { return d["document"]["scale"]; }
json Terms(double drawing, double real) { return {{"drawing", drawing}, {"real", real}}; }

TEST(Calibrate, DragTypeAndThePanelReadsRealSizes) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("command Étalonner l'échelle…");
    json d = s.dump();
    EXPECT_EQ(d["calibration"]["phase"], "waiting");
    EXPECT_EQ(d["tools"]["selected"], "Outil Tetrax") << "the mode holds the mouse, the tool stays";
    // A door 200 pt wide on the plan, 90 cm in reality; at zoom 1, 200 view pixels.
    s.run_all({"down 100 400", "drag 200 400"});
    EXPECT_EQ(s.dump()["calibration"]["phase"], "dragging");
    EXPECT_EQ(s.dump()["calibration"]["to"], json::array({200, 400})) << "the line follows the drag";
    s.run_ok("up 300 400");
    d = s.dump();
    EXPECT_EQ(d["calibration"]["phase"], "asking");
    EXPECT_EQ(d["calibration"]["length"], 200);
    EXPECT_EQ(d["calibration"]["over"], "view");
    EXPECT_EQ(d["calibration"]["precision"], "± 0,5 %");
    EXPECT_EQ(Figures(d).size(), 1u) << "the drag drew nothing";

    host::Outcome check = s.run("calibrate-check 90 cm");
    EXPECT_EQ(json::parse(check.text)["message"], "Échelle 1/12,7559 (± 0,5 %)");
    host::Outcome bad = s.run("calibrate 100 400 300 400 90 pieds");
    EXPECT_EQ(bad.status, host::Outcome::Refused);
    EXPECT_NE(bad.text.find("Unité inconnue"), std::string::npos) << bad.text;
    EXPECT_EQ(s.dump()["calibration"]["phase"], "asking") << "a refused length keeps the question open";

    host::Outcome done = s.run("calibrate 100 400 300 400 90 cm");
    ASSERT_TRUE(done.ok()) << done.text;
    json answer = json::parse(done.text); // as a script reads it
    EXPECT_EQ(answer["message"], "Échelle du dessin : 1/12,7559 (± 0,5 %)");
    EXPECT_EQ(answer["scale"], Terms(1, 12.7559));
    EXPECT_EQ(answer["pixels"], 200);
    EXPECT_EQ(answer["over"], "view");
    EXPECT_EQ(answer["precision"], "± 0,5 %");
    d = s.dump();
    EXPECT_FALSE(d.contains("calibration"));
    EXPECT_EQ(Scale(d), Terms(1, 12.7559));
    EXPECT_EQ(Checked(d), "1/12.7559") << "the panel's own custom entry, as the user would set it";
    // 7 cm on the drawing is 89,29 cm at 1/12,7559.
    EXPECT_EQ(Text(d, 3), "89,29 cm");
    EXPECT_TRUE((*Item(d, "Tetrax", 20))["visible"].get<bool>()) << "the indicator: the scale is not 1";
    EXPECT_EQ(d["history"]["undo"], "Étalonnage de l'échelle");
    EXPECT_EQ(d["tools"]["selected"], "Outil Tetrax");
    EXPECT_TRUE(s.auto_closed().empty());
    EXPECT_EQ(d["modal"], nullptr);
}

TEST(Calibrate, UndoAndRedoKeepThePanelAndTheDocumentInStep) {
    Figure f;
    PluginSession& s = f.s;
    json before = s.dump();
    s.run_all({"command Étalonner l'échelle…", "down 100 400", "up 300 400", "calibrate 100 400 300 400 4 m"});
    json after = s.dump();
    ASSERT_EQ(Scale(after), Terms(1, 56.6929));

    s.run_ok("undo");
    json undone = s.dump();
    EXPECT_EQ(Scale(undone), Terms(1, 1));
    EXPECT_EQ(Checked(undone), "1");
    EXPECT_EQ(Text(undone, 3), Text(before, 3));
    EXPECT_EQ(undone["dialogs"], before["dialogs"]);
    EXPECT_EQ(undone["preferences"], before["preferences"]) << "the custom terms as they were";
    EXPECT_EQ(undone["history"]["redo"], "Étalonnage de l'échelle");

    s.run_ok("redo");
    json redone = s.dump();
    EXPECT_EQ(Scale(redone), Terms(1, 56.6929));
    EXPECT_EQ(redone["dialogs"], after["dialogs"]);
    EXPECT_EQ(redone["document"], after["document"]);
    EXPECT_EQ(s.dump()["log"]["warnings"], json::array()) << "the replay gave the same effects";

    // A scale then chosen in the popup: the document follows, and both go back together.
    s.run_ok("item Tetrax 21 choose 1");
    EXPECT_EQ(Scale(s.dump()), Terms(1, 50));
    s.run_ok("undo");
    EXPECT_EQ(Scale(s.dump()), Terms(1, 56.6929));
    EXPECT_EQ(Checked(s.dump()), "1/56.6929");
}

TEST(Calibrate, ThePopupLeadsTheDocument) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 21 choose 3");
    EXPECT_EQ(Scale(s.dump()), Terms(1, 10));
    // « Éch. Perso… » confirmed only redefines the custom entry: nothing changes yet.
    for (const char* line : {"item modal 10 set 3", "item modal 12 set 7", "item modal 1 click"}) s.then(line);
    s.run_ok("item Tetrax 21 choose 20");
    EXPECT_EQ(Scale(s.dump()), Terms(1, 10));
    s.run_ok("item Tetrax 21 choose 21");
    EXPECT_EQ(Scale(s.dump()), Terms(3, 7));
    // A new document takes the panel's scale, without unsaved changes.
    s.run_ok("document new");
    json d = s.dump();
    EXPECT_EQ(Scale(d), Terms(3, 7));
    EXPECT_EQ(d["file"]["dirty"], false);
}

// The custom terms in force are read from what the dialog stored; should that write fail, from the
// entry's own text.
TEST(Calibrate, ACustomScaleWhoseTermsCouldNotBeStored) {
    Figure f;
    PluginSession& s = f.s;
    s.fail("AI Preference Suite", "PutRealPreference", TX_FOURCC('F', 'I', 'L', 'E'));
    for (const char* line : {"item modal 10 set 2.5", "item modal 12 set 4", "item modal 1 click"}) s.then(line);
    s.run_all({"item Tetrax 21 choose 20", "item Tetrax 21 choose 21"});
    EXPECT_EQ(s.dump()["preferences"]["MRVTetrax/EchelleNumPersoReal"]["value"], 3) << "the factory term stays stored";
    EXPECT_EQ(Scale(s.dump()), Terms(2.5, 4));
}

// A panel that starts at a stored default scale: the first document takes it, without unsaved changes,
// whether a fixed ratio or not; an undo's replay starts from the same.
TEST(Calibrate, TheFirstDocumentTakesThePanelsStartingScale) {
    struct Case {
        const char* prefs;
        json scale;
    };
    const Case cases[] = {
        {"MRVTetrax/EchelleNum\treal\t2\nMRVTetrax/EchelleDen\treal\t1\n", Terms(2, 1)},
        {"MRVTetrax/EchelleNum\treal\t1\nMRVTetrax/EchelleDen\treal\t7.5\n", Terms(1, 7.5)}, // no fixed ratio
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefs);
        PluginSessionOptions o = AvecEspaceDeTravail();
        o.prefsText = c.prefs;
        PluginSession s(o);
        s.start();
        json d = s.dump();
        EXPECT_EQ(Scale(d), c.scale);
        EXPECT_EQ(d["file"]["dirty"], false);
        s.run_ok("tool \"Outil Tetrax\"");
        s.run_all({"click 0 0", "click 100 0", "click 100 50", "click 0 50", "undo"});
        EXPECT_EQ(Scale(s.dump()), c.scale);
    }
}

// A panel that is hidden, and another tool in the hand: the host shows the panel as a user would,
// picks the plug-in's tool to give the scale, then gives the user's tool back.
TEST(Calibrate, HiddenPanelIsShownAndTheToolGivenBack) {
    PluginSession s; // no workspace: the plug-in's own choice, the panel hidden
    s.start();
    ASSERT_FALSE((*Dialog(s.dump(), "Tetrax"))["visible"].get<bool>());
    s.run_ok("tool Outil Rectangle");
    s.run_all({"command Étalonner l'échelle…", "down 0 0", "up 0 300"});
    host::Outcome done = s.run("calibrate 0 0 0 300 15 m");
    ASSERT_TRUE(done.ok()) << done.text;
    json d = s.dump();
    EXPECT_TRUE((*Dialog(d, "Tetrax"))["visible"].get<bool>()) << "left shown: it reads the new scale";
    EXPECT_EQ(d["tools"]["selected"], "Outil Rectangle");
    EXPECT_EQ(Scale(d), Terms(1, 141.732));
    EXPECT_EQ(Checked(d), "1/141.732");
    EXPECT_EQ(d["history"]["undo"], "Étalonnage de l'échelle");
    // Exactly a fixed ratio: that entry is chosen, the custom one is left alone.
    s.run_all({"command Étalonner l'échelle…", "down 0 0", "up 0 300"});
    ASSERT_TRUE(s.run("calibrate 0 0 0 300 " + std::to_string(300 / kPointsParCm * 25) + " cm").ok());
    d = s.dump();
    EXPECT_EQ(Scale(d), Terms(1, 25));
    EXPECT_EQ(Checked(d), "1/25");
    EXPECT_EQ((*Item(d, "Tetrax", 21))["entries"][21]["text"], "1/141.732");
}

TEST(Calibrate, RefusedLinesChangeNothing) {
    Figure f;
    PluginSession& s = f.s;
    json before = s.dump();
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"calibrate 0 0 5 0 1 m", "trop courte"},             // 5 view pixels
        {"calibrate 0 0 0 500 0,001 mm", "sort des limites"}, // 1 mm drawn for 0,001 mm
        {"calibrate 0 0 0 500 100 km", "sort des limites"},
        {"calibrate 0 0 0 500 deux mètres", "n'est pas une longueur"},
        {"calibrate 0 0 0 500", "Tapez la longueur réelle"},
        {"calibrate 0 0 0", "s'écrit"},
        {"calibrate-check 90 cm", "aucune ligne"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        host::Outcome o = s.run(c.line);
        EXPECT_FALSE(o.ok());
        EXPECT_NE(o.text.find(c.says), std::string::npos) << o.text;
    }
    json after = s.dump();
    EXPECT_EQ(after["document"], before["document"]);
    EXPECT_EQ(after["dialogs"], before["dialogs"]);
    EXPECT_EQ(after["history"], before["history"]);
    // Escape leaves the calibration; so does another tool.
    s.run_all({"command Étalonner l'échelle…", "key escape"});
    EXPECT_FALSE(s.dump().contains("calibration"));
    s.run_all({"command Étalonner l'échelle…", "tool Outil Main"});
    EXPECT_FALSE(s.dump().contains("calibration"));
}

// A scanned plan placed as `document import-image` places it, with a scale bar 250 px long drawn on
// it: the precision counts the plan's pixels, not the view's.
TEST(Calibrate, OnAPlanImageWithAScaleBar) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("document upload " + host::base64_encode(testimg::png(1000, 800, {255, 255, 255}, 150)));
    s.run_ok("document import-image plan.png");
    json d = s.dump();
    const json& plan = d["document"]["layers"].back()["art"][0];
    ASSERT_EQ(plan["kind"], "image");
    const json m = plan["matrix"]; // kept: d is taken again below
    auto at = [&](double x, double y) {
        return std::to_string(m[0].get<double>() * x + m[2].get<double>() * y + m[4].get<double>()) + " " +
               std::to_string(m[1].get<double>() * x + m[3].get<double>() * y + m[5].get<double>());
    };
    // Zoomed in: the bar covers 1000 view pixels, but 250 of the plan.
    s.run_ok("view 4 297 420 900 700");
    s.run_all({"command Étalonner l'échelle…", "down " + at(100, 700), "up " + at(350, 700)});
    d = s.dump();
    EXPECT_EQ(d["calibration"]["over"], "image");
    EXPECT_EQ(d["calibration"]["pixels"], 250);
    EXPECT_EQ(d["calibration"]["precision"], "± 0,4 %");
    // 250 px at 150 dpi (as the file's pHYs rounds it) is 120 pt; the bar says 5 m.
    host::Outcome done = s.run("calibrate " + at(100, 700) + " " + at(350, 700) + " 5 m");
    ASSERT_TRUE(done.ok()) << done.text;
    const double real = 500 * kPointsParCm / (250 * m[0].get<double>());
    EXPECT_NEAR(real, 118.11, 0.02);
    d = s.dump();
    EXPECT_EQ(Scale(d)["drawing"], 1);
    EXPECT_NEAR(Scale(d)["real"].get<double>(), real, 1e-3);
    const std::string said = json::parse(done.text)["message"];
    EXPECT_TRUE(said.starts_with("Échelle du dessin : 1/118,1") && said.ends_with(" (± 0,4 %)")) << said;
    EXPECT_EQ(json::parse(done.text)["over"], "image");
    std::string side = Text(d, 3); // 7 cm on the plan
    EXPECT_NEAR(std::stod(side.replace(side.find(','), 1, ".")), 7 * real, 0.01) << Text(d, 3);
}

TEST(Calibrate, SavedWithTheDocumentAndGivenBackOnOpening) {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("calibre-" + std::to_string(::getpid()) + ".svg");
    {
        Figure f;
        f.s.run_all({"command Étalonner l'échelle…", "down 100 400", "up 300 400", "calibrate 100 400 300 400 4 m"});
        f.s.run_ok("save " + file.string());
    }
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    ASSERT_EQ(Checked(s.dump()), "1");
    s.run_ok("open " + file.string());
    json d = s.dump();
    EXPECT_EQ(Scale(d), Terms(1, 56.6929));
    EXPECT_EQ(Checked(d), "1/56.6929") << "the panel takes the document's scale";
    EXPECT_EQ(d["file"]["dirty"], false);
    EXPECT_EQ(d["history"]["undo"], "") << "giving it is no step to take back";
    EXPECT_EQ(d["tools"]["selected"], "Outil Sélection") << "the user's tool";
    EXPECT_TRUE((*Dialog(d, "Tetrax"))["visible"].get<bool>());
    // Then a document without a scale: the panel goes back to 1.
    s.run_ok("document new");
    EXPECT_EQ(Scale(s.dump()), Terms(1, 56.6929)) << "a new document takes the panel's scale";
    std::filesystem::remove(file);
}

TEST(ScaleBar, PlacedAsOneStep) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 21 choose 0");
    json before = s.dump();
    s.run_ok("command Placer une barre d'échelle");
    json d = s.dump();
    const json& top = d["document"]["layers"][0]["art"][0];
    EXPECT_EQ(top["name"], "Barre d'échelle 5 m");
    EXPECT_EQ(d["history"]["undo"], "Barre d'échelle");
    EXPECT_EQ(d["edit"]["selection"].size(), 1u);
    s.run_ok("undo");
    EXPECT_EQ(s.dump()["document"], before["document"]);
}

} // namespace
