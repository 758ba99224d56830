// What the panel and the labels draw, whole, against golden display lists (tests/golden/): the panel
// at rest (no figure yet), with the other diagonal edited and with an angle set; the labels during a construction,
// of a finished figure and at another zoom.
#include "dump_reading.h"
#include "golden.h"
#include "plugin_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace tetrax_test;

struct Case {
    const char* golden;
    std::vector<std::string> lines; // after the start and the choice of the tool
    bool panel;                     // the panel's display list, else the labels
};

TEST(GoldenDrawing, PanelAndLabels) {
    const Case cases[] = {
        {"panel_rest.txt", {}, true},
        {"panel_other_diagonal.txt",
         {"click 0 0", "click 100 0", "click 100 50", "click 20 80", "item Tetrax 28 click"},
         true},
        {"panel_angle.txt",
         {"click 0 0", "click 100 0", "click 100 50", "click 0 50", "item Tetrax 15 slide 28.6478897 final"},
         true},
        {"labels_construction.txt", {"click 0 0", "click 100 0", "move 100 50"}, false},
        {"labels_figure.txt", {"click 0 0", "click 100 0", "click 100 50", "click 0 50"}, false},
        {"labels_zoom.txt", {"click 0 0", "click 100 0", "click 100 50", "click 0 50", "view 2 300 400"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        PluginSession s(AvecEspaceDeTravail());
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        for (const std::string& line : c.lines) s.run_ok(line);
        const json d = s.dump();
        const json& list = c.panel ? (*Dialog(d, "Tetrax"))["display"] : d["annotations"];
        ASSERT_FALSE(list.empty());
        ExpectGolden(c.golden, DisplayText(list));
    }
}

} // namespace
