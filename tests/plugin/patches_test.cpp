// A tab that applies every patch from the first state on holds exactly what the dump shows, after
// each line of sessions that draw, edit, open dialogs and alerts, switch tools, scale and fill the
// document with figures, paint paths, and undo.
#include "dump_reading.h"
#include "patch_ops.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tetrax_test {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> lines; // "then:LINE" queues LINE for the next modal or alert
};

std::vector<std::string> ManyFigures(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        const std::string x = std::to_string(10 + (i % 8) * 60), y = std::to_string(10 + (i / 8) * 60);
        const std::string x2 = std::to_string(10 + (i % 8) * 60 + 40), y2 = std::to_string(10 + (i / 8) * 60 + 30);
        for (std::string p : {x + " " + y, x2 + " " + y, x2 + " " + y2, x + " " + y2}) {
            lines.push_back("move " + p);
            lines.push_back("click " + p);
        }
    }
    return lines;
}

// A document of another size and scale, opened over a drawing and then drawn in.
std::vector<std::string> OpenADocument() {
    const std::string path = testing::TempDir() + "patches_open.svg";
    std::ofstream(path) << "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' "
                           "xmlns:tetrax='urn:x-tetrax:document' width='300pt' height='200pt' viewBox='0 0 300 200' "
                           "tetrax:scale='1 50'><path d='M 10 10 L 90 10 L 90 60 Z' stroke='#ff0000'/></svg>";
    return {"click 0 0",  "click 100 0", "click 100 50", "click 0 50", "open " + path,
            "move 20 20", "click 20 20", "click 60 20",  "undo"};
}

// Shapes with fills, a rule, dashes and caps, whose strokes are then set, copied and taken back.
std::vector<std::string> PaintADocument() {
    const std::string path = testing::TempDir() + "patches_paint.svg";
    std::ofstream(path) << "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' width='300pt' height='200pt' "
                           "viewBox='0 0 300 200'><path fill='#c8320a' fill-rule='evenodd' "
                           "d='M10 10 H90 V60 H10 Z M20 20 H80 V50 H20 Z'/><rect x='150' y='10' width='50' height='40' "
                           "fill='none' stroke='#000' stroke-dasharray='4 2' stroke-linecap='round'/></svg>";
    return {"open " + path,
            "command Contour",
            "tool \"Outil Sélection\"",
            "edit all",
            "stroke ff0000 2 dash",
            "stroke - 0",
            "undo",
            "edit none",
            "select 150 190",
            "stroke 00ff00 - dot",
            "tool \"Outil Pipette\"",
            "click 10 190",
            "undo",
            "redo",
            "command Contour"};
}

// The page's wire form read back as the page reads it: "pts" [h, v, ...] are corners.
void Unpack(json& j, int* packed) {
    if (j.is_array())
        for (json& x : j) Unpack(x, packed);
    if (!j.is_object()) return;
    if (auto pts = j.find("pts"); pts != j.end()) {
        json segments = json::array();
        for (size_t i = 0; i + 1 < pts->size(); i += 2) {
            json p = {(*pts)[i], (*pts)[i + 1]};
            segments.push_back({{"p", p}, {"in", p}, {"out", p}});
        }
        j.erase("pts");
        j["segments"] = std::move(segments);
        ++*packed;
    }
    for (auto& [key, value] : j.items()) Unpack(value, packed);
}

class Patches : public testing::TestWithParam<Case> {};

TEST_P(Patches, ATabThatAppliesEveryPatchHoldsTheDump) {
    PluginSessionOptions o = AvecEspaceDeTravail();
    o.publish = true;
    PluginSession s(o);
    json tab;
    uint64_t held = 0;
    int patches = 0;
    // As the page does: the whole state first, then each publication's patch on the one before.
    int id = s.session().subscribe([&](std::shared_ptr<const std::string>, uint64_t seq) {
        auto delta = s.session().delta(seq);
        if (held == 0 || !delta || held + 1 != seq) {
            tab = json::parse(*s.session().snapshot());
        } else {
            tab = tab.patch(AsJsonPatch(delta->patch));
            tab["seq"] = seq;
            ++patches;
        }
        held = seq;
    });
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    for (const std::string& line : GetParam().lines) {
        if (line.rfind("then:", 0) == 0) {
            s.then(line.substr(5));
            continue;
        }
        SCOPED_TRACE(line);
        s.run(line);
        json shown = tab;
        shown.erase("seq");
        ASSERT_EQ(shown, s.session().state()) << json::diff(shown, s.session().state()).dump();
    }
    s.session().unsubscribe(id);
    EXPECT_GT(patches, 0);
    json full = json::parse(*s.session().snapshot());
    full.erase("seq");
    EXPECT_EQ(full, s.session().state());
    // A new tab's whole state in the page's form reads back as the same.
    json page = json::parse(*s.session().page_snapshot());
    int packed = 0;
    Unpack(page, &packed);
    page.erase("seq");
    EXPECT_EQ(page, s.session().state()) << json::diff(page, s.session().state()).dump();
}

// The figures' paths are all corners: a new tab gets their points packed, the guide under way too.
TEST(PageSnapshot, CornersGoAsPackedPoints) {
    PluginSessionOptions o = AvecEspaceDeTravail();
    o.publish = true;
    PluginSession s(o);
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    for (const std::string& line : ManyFigures(3)) s.run(line);
    s.run("click 400 400");
    s.run("move 450 420");
    s.session().idle();
    json page = json::parse(*s.session().page_snapshot());
    int packed = 0;
    Unpack(page, &packed);
    EXPECT_GE(packed, 4);
    EXPECT_LT(s.session().page_snapshot()->size(), s.session().snapshot()->size());
}

const Case kCases[] = {
    {"drawing",
     {"move 10 10", "click 0 0", "move 50 5", "click 100 0", "move 100 40", "click 100 50", "move 20 60", "click 0 50",
      "move 300 300", "click 200 200", "move 260 210"}},
    {"editing",
     {"layer 0 lock", "then:alert ok", "click 0 0", "layer 0 unlock", "click 0 0", "click 100 0", "click 100 50",
      "click 0 50", "item Tetrax 3 set \"3 cm\"", "item Tetrax 21 choose 7", "menu Tetrax 5", "click 40 40 option",
      "move 45 45", "down 100 0", "drag 110 10", "up 110 10"}},
    {"dialogs",
     {"click 0 0", "click 200 0", "click 200 100", "click 0 100", "then:item modal 10 set 2.5",
      "then:item modal 12 set 1", "then:item modal 1 click", "item Tetrax 21 choose 20", "then:key escape",
      "menu Tetrax 7", "then:item modal 1 click", "tool-options", "dialog Tetrax move 100 500"}},
    {"tools and view",
     {"tool \"Outil Plume\"", "click 10 10", "tool \"Outil Tetrax\"", "view 2 100 100 640 480", "move 50 50",
      "click 0 0", "view 0.5 300 400", "move 90 10", "command \"Rien\"", "dialog Tetrax close", "click 5 5 option",
      "screen 800 600", "dialog Tetrax move 500 700"}},
    {"many figures", ManyFigures(30)},
    {"open a document", OpenADocument()},
    {"paint", PaintADocument()},
    {"host tools and layers",
     {"click 0 0",
      "click 100 0",
      "click 100 50",
      "click 0 50",
      "tool \"Outil Rectangle\"",
      "down 200 200",
      "drag 260 240",
      "up 260 240",
      "tool \"Outil Sélection\"",
      "select 50 25",
      "select 230 220 shift",
      "key right",
      "key shift+down",
      "edit duplicate",
      "layer new",
      "layer 1 selection",
      "layer 0 rename Plan 2",
      "layer 0 move 1",
      "marquee -10 -10 400 400",
      "edit delete",
      "undo",
      "layer 1 hide",
      "edit none",
      "tool \"Outil Plume\"",
      "click 10 300",
      "click 60 300",
      "click 60 350",
      "tool \"Outil Pipette\"",
      "click 60 320"}},
    {"measures",
     {"command Mesures", "click 0 0", "click 100 0", "click 100 50", "click 0 50", "move 30 30", "click 200 200",
      "click 300 200", "click 300 260", "click 200 260", "figures select 1", "figures unit m",
      "item Tetrax 3 set \"3 cm\"", "figures select 2 shift", "edit delete", "undo", "figures unit mm", "edit none",
      "command Mesures"}},
    // Undo builds the models anew: their counts start again and their handles are new.
    {"undo",
     {"click 0 0", "click 100 0", "click 100 50", "click 0 50", "click 200 200", "click 300 200", "click 300 260",
      "click 200 260", "undo", "move 20 20", "undo", "redo", "item Tetrax 3 set \"3 cm\"", "undo", "move 40 40"}},
    // The calibration's member comes and goes; its line follows the drag; the scale reaches the panel.
    {"calibration",
     {"click 0 0", "click 100 0", "click 100 50", "click 0 50", "command Étalonner l'échelle…", "down 10 400",
      "drag 100 420", "drag 200 400", "up 210 400", "view 2 100 100 640 480", "calibrate 10 400 210 400 4 m",
      "command Placer une barre d'échelle", "undo", "undo", "redo"}},
};

INSTANTIATE_TEST_SUITE_P(Sessions, Patches, testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
});

} // namespace
} // namespace tetrax_test
