// Undo and redo through the real plug-in: every kind of step taken back and brought again, the
// rebuilt state compared with the state first seen, member by member, and what the next edit of the
// panel acts on after « Annuler ».
#include "dump_reading.h"
#include "plugin_fixture.h"

#include "../host/test_images.h"
#include "images/image_info.h"
#include "files/recovery.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace tetrax_test;

const std::string kCm7 = std::to_string(7 * kPointsParCm);

// The tool selected, the panel shown, one 7 × 100 pt figure drawn.
struct Figure {
    Figure() : s(AvecEspaceDeTravail()) {
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        ShowPanel(s);
        s.run_all({"move 0 0", "click 0 0", "move " + kCm7 + " 0", "click " + kCm7 + " 0", "click " + kCm7 + " 100",
                   "move 0 100", "click 0 100", "move 300 300"});
    }
    PluginSession s;
};

// The members a user sees that undo gives back as they were; the records of what was shown
// (sounds, URLs, alerts) are history and stay, the cursor follows the mouse that has not moved.
const char* const kRestored[] = {"document", "dialogs",     "modal", "alert",   "annotations",
                                 "tools",    "preferences", "view",  "plugins", "log"};

void ExpectSameMembers(const json& seen, const json& now, const std::string& what) {
    for (const char* member : kRestored) {
        if (seen[member] == now[member]) continue;
        // Around the first difference: the members are long.
        std::string a = seen[member].dump(), b = now[member].dump();
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        size_t from = at > 200 ? at - 200 : 0;
        ADD_FAILURE() << what << ": « " << member << " » differs\nfirst seen: …" << a.substr(from, 400)
                      << "\nnow:        …" << b.substr(from, 400);
    }
}

// One kind of step: the lines that make it (with the lines answering a modal it opens), its name.
struct StepCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> modal;      // queued for the modal dialog the step opens
    std::vector<std::string> setup = {}; // steps of their own before it
};

TEST(Undo, EveryKindOfStepIsTakenBackAndBroughtAgainExactly) {
    const StepCase cases[] = {
        {"Tracé",
         {"move 200 200", "click 200 200", "move 260 200", "click 260 200", "click 260 250", "click 200 250"},
         {}},
        {"Saisie de longueur", {"item Tetrax 3 set 5"}, {}},
        {"Saisie de valeur", {"item Tetrax 23 set 120"}, {}},
        {"Pas de longueur", {"item Tetrax 5 step 1 shift"}, {}},
        {"Réglage du curseur",
         {"item Tetrax 15 slide 20", "item Tetrax 15 slide 40", "item Tetrax 15 slide 45 final"},
         {}},
        {"Augmenter l'angle", {"item Tetrax 16 click shift"}, {}},
        {"Tracer", {"item Tetrax 19 click"}, {}, {"menu Tetrax 5", "item Tetrax 3 set 5"}},
        {"Choix de 1/10", {"item Tetrax 21 choose 3"}, {}},
        {"Choix de Carré", {"menu Tetrax 0"}, {}},
        {"Échelle personnalisée",
         {"item Tetrax 21 choose 20"},
         {"item modal 10 set 2.5", "item modal 12 set 1", "item modal 1 click"}},
        {"Préférences (MRV•Tetrax)", {"menu Tetrax 7"}, {"item modal 3 click", "item modal 1 click"}},
        {"Verrouillage du calque", {"layer 0 lock"}, {}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Figure f;
        PluginSession& s = f.s;
        for (const std::string& line : c.setup) s.run_ok(line);
        json before = s.dump();
        for (const std::string& line : c.modal) s.then(line);
        for (const std::string& line : c.lines) s.run_ok(line);
        EXPECT_TRUE(s.auto_closed().empty());
        json after = s.dump();
        EXPECT_EQ(after["history"]["undo"], c.name);
        EXPECT_NE(before["document"].dump() + before["dialogs"].dump(),
                  after["document"].dump() + after["dialogs"].dump())
            << "the step changes what the user sees";

        s.run_ok("undo");
        json undone = s.dump();
        ExpectSameMembers(before, undone, "after « Annuler »");
        EXPECT_EQ(undone["history"]["redo"], c.name);
        EXPECT_EQ(undone["history"]["undo"], before["history"]["undo"]) << "the step before it is next";
        EXPECT_EQ(undone["sounds"], after["sounds"]) << "history: neither replayed nor erased";
        EXPECT_EQ(undone["alerts"], after["alerts"]);

        s.run_ok("redo");
        json redone = s.dump();
        ExpectSameMembers(after, redone, "after « Rétablir »");
        EXPECT_EQ(redone["history"]["undo"], c.name);
        EXPECT_EQ(redone["history"]["redo"], "");
    }
}

// Type a side, take it back, type another: it acts on the figure as it was, not on the undone one;
// the new step clears what « Rétablir » would have brought back.
TEST(Undo, TheNextEditActsOnTheStateGivenBack) {
    json straight; // the same edit, made straight after drawing (one session at a time)
    {
        Figure g;
        g.s.run_ok("item Tetrax 5 set 3");
        straight = g.s.dump();
    }
    Figure f;
    PluginSession& s = f.s;
    json drawn = s.dump();
    s.run_ok("item Tetrax 3 set 5");
    s.run_ok("undo");
    s.run_ok("item Tetrax 5 set 3");
    json edited = s.dump();
    ExpectSameMembers(straight, edited, "the edit after « Annuler »");
    EXPECT_NEAR(PanelValue(edited, 3), PanelValue(drawn, 3), 1e-4) << "side 1 as drawn, not the undone 5 cm";

    EXPECT_EQ(edited["history"]["redo"], "");
    EXPECT_FALSE(s.run("redo").ok()) << "a new step clears the redo list";
    s.run_ok("undo");
    s.run_ok("undo");
    EXPECT_FALSE(s.run("undo").ok()) << "nothing left to take back";
    EXPECT_TRUE(Figures(s.dump()).empty());
    s.run_ok("redo");
    s.run_ok("redo");
    ExpectSameMembers(edited, s.dump(), "both steps brought again");
}

// Moves, tools, views and palettes are not steps; undo keeps the user's view, palette places and
// tool, and writes nothing to the preferences file.
TEST(Undo, WhatIsNotAStepStaysAsTheUserLeftIt) {
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("item Tetrax 3 set 5");
    auto file_text = [&] {
        std::ifstream in(s.prefs_file());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::string stored = file_text();
    s.run_all({"move 40 40", "move 50 60", "view 2 100 100", "dialog Tetrax move 300 400", "tool Outil Sélection"});
    json moved = s.dump();
    EXPECT_EQ(moved["history"]["undo"], "Saisie de longueur") << "none of these is a step";

    s.run_ok("undo");
    json d = s.dump();
    EXPECT_EQ(d["view"], moved["view"]);
    EXPECT_EQ((*Dialog(d, "Tetrax"))["bounds"], (*Dialog(moved, "Tetrax"))["bounds"]);
    EXPECT_EQ(d["tools"]["selected"], "Outil Sélection");
    EXPECT_EQ(file_text(), stored) << "the replay writes no preference";
    EXPECT_EQ(d["history"]["undo"], "Tracé");
}

// The « Édition » menu names the steps, is disabled with nothing to take back, and runs them.
TEST(Undo, TheEditMenuNamesTheStepsAndRunsThem) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    auto entries = [&] {
        std::vector<std::pair<std::string, bool>> out;
        json d = s.dump();
        for (const json& g : d["menus"])
            if (g["menu"] == "Édition")
                for (const json& it : g["items"]) out.emplace_back(it["text"], it["enabled"]);
        // The commands of the host's tools follow these two.
        out.resize(std::min<size_t>(out.size(), 2));
        return out;
    };
    using E = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(entries(), (E{{"Annuler", false}, {"Rétablir", false}}));
    s.run_ok("tool \"Outil Tetrax\"");
    s.run_all({"click 0 0", "click 100 0", "click 100 80", "click 0 80"});
    EXPECT_EQ(entries(), (E{{"Annuler Tracé", true}, {"Rétablir", false}}));
    EXPECT_FALSE(s.run("command Rétablir").ok()) << "disabled";
    s.run_ok("command Annuler Tracé");
    EXPECT_EQ(entries(), (E{{"Annuler", false}, {"Rétablir Tracé", true}}));
    EXPECT_TRUE(Figures(s.dump()).empty());
    s.run_ok("command Rétablir Tracé");
    EXPECT_EQ(Figures(s.dump()).size(), 1u);
    EXPECT_EQ(s.session().history().undo_name(), "Tracé") << "the menu lines are not steps themselves";
}

// A figure half drawn is no step; « Annuler » gives back the state after the last finished one.
TEST(Undo, AnUnfinishedClickSequenceIsNoStep) {
    Figure f;
    PluginSession& s = f.s;
    json drawn = s.dump();
    s.run_all({"click 200 200", "click 260 200"});
    EXPECT_EQ(s.dump()["history"]["undo"], "Tracé");
    s.run_ok("undo");
    EXPECT_TRUE(Figures(s.dump()).empty()) << "the first figure's step is taken back, the unfinished one with it";
    s.run_ok("redo");
    ExpectSameMembers(drawn, s.dump(), "the first figure again");
}

TEST(Undo, AnOpenedDocumentIsWhereTheHistoryStartsAndIsNotReadAgain) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tetrax-undo-open-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "plan.svg").string();
    Figure f;
    PluginSession& s = f.s;
    s.run_ok("save \"" + file + "\"");
    s.run_all({"click 300 300", "click 360 300", "click 360 360", "click 300 360"}); // not in the file
    s.run_ok("open \"" + file + "\"");
    const json opened = s.dump();
    EXPECT_EQ(opened["history"]["undo"], "") << "the history starts at the opened document";
    fs::remove(file); // a replay takes the document from the log, not from the disk

    s.run_all({"click 200 200", "click 260 200", "click 260 260", "click 200 260"});
    ASSERT_EQ(s.dump()["history"]["undo"], "Tracé");
    s.run_ok("undo");
    const json back = s.dump();
    EXPECT_EQ(back["document"], opened["document"]);
    EXPECT_EQ(back["file"]["name"], "plan.svg");
    EXPECT_TRUE(back["file"]["dirty"].get<bool>());
    EXPECT_EQ(s.run("undo").status, host::Outcome::Refused) << "nothing before the opened document";
    fs::remove_all(dir);
}

// A session that ended with unsaved changes, as a crash leaves it (its recovery file, no lock held
// for it), is taken up by the next one with its history: the same document, panel and plug-in state,
// and « Annuler » takes back the dead session's last step. A file written before recovery files kept
// a history gives its document alone.
TEST(Undo, ARecoveredDocumentComesBackWithItsHistory) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tetrax-undo-recover-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    PluginSessionOptions o;
    o.recoveryFolder = dir;
    // Another session's file: one process runs both here, and its own file is never offered.
    const fs::path dead = dir / "recovery-4000009.tetrax";
    auto leave_file = [&] { fs::rename(dir / ("recovery-" + std::to_string(::getpid()) + ".tetrax"), dead); };
    json drawn, typed;
    {
        PluginSession s(o);
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        ShowPanel(s);
        s.run_all({"click 0 0", "click " + kCm7 + " 0", "click " + kCm7 + " 100", "click 0 100", "move 300 300"});
        s.run_all({"click 200 200", "click 260 200", "click 260 250", "click 200 250"});
        drawn = s.dump();
        s.run_ok("item Tetrax 3 set 5");
        typed = s.dump();
        ASSERT_EQ(typed["history"]["undo"], "Saisie de longueur");
    }
    leave_file();
    auto kept = host::Recovery::read(dead);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->undo.empty());
    std::cout << "fichier de récupération : " << fs::file_size(dead) << " octets, dont " << kept->undo.size()
              << " d'historique\n";
    const std::string svg = kept->svg;
    {
        PluginSession s(o);
        s.start();
        ASSERT_TRUE(s.dump()["file"]["recovery"].is_object());
        auto began = std::chrono::steady_clock::now();
        s.run_ok("document recover");
        std::cout << "récupéré en "
                  << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count()
                  << " ms\n";
        json recovered = s.dump();
        ExpectSameMembers(typed, recovered, "recovered");
        EXPECT_EQ(recovered["history"]["undo"], "Saisie de longueur");
        EXPECT_TRUE(recovered["file"]["dirty"].get<bool>());
        EXPECT_EQ(recovered["file"]["recovery"], nullptr);
        EXPECT_FALSE(fs::exists(dead));

        s.run_ok("undo");
        ExpectSameMembers(drawn, s.dump(), "the typed side taken back");
        s.run_ok("item Tetrax 5 set 3"); // the panel acts on the figure given back
        EXPECT_NEAR(PanelValue(s.dump(), 3), PanelValue(drawn, 3), 1e-4);
        s.run_ok("undo");
        s.run_ok("undo");
        EXPECT_EQ(Figures(s.dump()).size(), 1u) << "the dead session's steps, one by one";
    }
    {
        std::ofstream(dead, std::ios::binary) << "Tetrax recovery 1\ndocument: \n\n" << svg;
        PluginSession s(o);
        s.start();
        s.run_ok("document recover");
        json recovered = s.dump();
        EXPECT_EQ(recovered["document"], typed["document"]);
        EXPECT_EQ(recovered["history"]["undo"], "") << "no history to take up";
    }
    fs::remove_all(dir);
}

// Whatever came before a document took the place of another (a preference, a construction under
// way, a modal answered, layers made), « Annuler » takes back exactly the last step after it and
// « Rétablir » brings exactly it back. Indented lines answer the modal that the line above opens.
TEST(Undo, AfterADocumentChangeTheLastStepAndOnlyItIsTakenBack) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tetrax-undo-change-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = "\"" + (dir / "a.svg").string() + "\"";
    const std::vector<std::string> figure = {"click 300 400", "click 440 410", "click 460 260", "click 310 250"};
    const std::vector<std::string> other = {"click 100 100", "click 200 100", "click 200 200", "click 100 200"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<std::string> before; // up to the state that « Annuler » must give back
        std::vector<std::string> step;   // the last step
        size_t figuresBefore;
    };
    const Case cases[] = {
        {"the sound switched off, then « Nouveau »",
         join({"tool \"Outil Tetrax\"", "key return", "  item modal 89 click", "  item modal 1 click", "document new",
               "tool \"Outil Tetrax\""},
              figure),
         {"tool \"Outil Rectangle\"", "down 100 100", "up 200 200"},
         1},
        {"one vertex clicked, then « Nouveau »", join({"tool \"Outil Tetrax\"", "click 50 50", "document new"}, figure),
         other, 1},
        {"an opened document, its preferences dismissed, then « Nouveau »",
         join(join({"tool \"Outil Tetrax\""}, other),
              {"save " + file, "open " + file, "menu Tetrax 7", "  key escape", "document new"}),
         figure, 0},
        {"layers made, then « Nouveau »", {"layer new", "layer new", "document new", "layer new"}, {"layer new"}, 0},
        {"an opened document", join(join({"tool \"Outil Tetrax\""}, other), {"save " + file, "open " + file}), figure,
         1},
    };
    auto run_lines = [](PluginSession& s, const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].starts_with("  ")) continue;
            for (size_t j = i + 1; j < lines.size() && lines[j].starts_with("  "); ++j) s.then(lines[j].substr(2));
            s.run_ok(lines[i]);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginSession s;
        s.start();
        s.run_ok("tool \"Outil Tetrax\"");
        ShowPanel(s);
        run_lines(s, c.before);
        const json before = s.dump();
        ASSERT_EQ(Figures(before).size(), c.figuresBefore);
        run_lines(s, c.step);
        const json after = s.dump();
        ASSERT_NE(after["document"], before["document"]);

        s.run_ok("undo");
        const json undone = s.dump();
        EXPECT_EQ(undone["document"], before["document"]);
        EXPECT_EQ(undone["history"], (json{{"undo", before["history"]["undo"]},
                                           {"redo", after["history"]["undo"]},
                                           {"depth", before["history"]["depth"]}}));
        EXPECT_TRUE(undone["log"]["warnings"].empty()) << undone["log"]["warnings"].dump();
        s.run_ok("redo");
        const json redone = s.dump();
        EXPECT_EQ(redone["document"], after["document"]);
        EXPECT_EQ(redone["history"], after["history"]);
        EXPECT_EQ(redone["dialogs"], after["dialogs"]);

        // What is saved now is what is shown, whatever file came before.
        s.run_ok("save " + file);
        std::ifstream in(dir / "a.svg");
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), s.run("svg").text);
    }
    fs::remove_all(dir);
}

// A new document keeps what the user set in the panel and the preferences; the figure of the
// document that went goes with it.
TEST(Undo, ANewDocumentKeepsThePanelsSettings) {
    PluginSession s;
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    ShowPanel(s);
    s.run_all({"item Tetrax 28 click", "menu Tetrax 2", "menu Tetrax 5", "menu Tetrax 9", "item Tetrax 81 click",
               "item Tetrax 21 choose 3"});
    s.then("item modal 89 click").then("item modal 1 click");
    s.run_ok("key return");
    const json set = s.dump();
    s.run_ok("document new");
    const json fresh = s.dump();
    EXPECT_EQ(fresh["preferences"], set["preferences"]);
    EXPECT_EQ(fresh["tools"]["selected"], "Outil Tetrax");
    EXPECT_FALSE(fresh["file"]["dirty"].get<bool>()) << "a new document has nothing to save";
    const json& was = *Dialog(set, "Tetrax");
    const json& now = *Dialog(fresh, "Tetrax");
    EXPECT_EQ(now["menu"], was["menu"]) << "shape, Tracer mode and help as they were";
    EXPECT_EQ(now["bounds"], was["bounds"]);
    for (int id : {13, 19, 21, 136}) {
        SCOPED_TRACE(id);
        auto item = [&](const json& d) {
            for (const json& it : d["items"])
                if (it["id"] == id) return json{it["visible"], it["enabled"], it["text"], it.value("entries", json())};
            return json();
        };
        EXPECT_EQ(item(now), item(was));
    }
}

// What a document leaves behind when another takes its place is not kept: neither its images nor
// the lines that made it, in the history or in the recovery file.
TEST(Undo, ADocumentThatGoesLeavesNothingBehind) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tetrax-undo-leaves-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    PluginSessionOptions o;
    o.recoveryFolder = dir;
    const std::string image = testimg::png(600, 600, {90, 120, 150}); // 1 MiB, stored as it is
    const std::string text = host::base64_encode(image);
    {
        PluginSession s(o);
        s.start();
        for (int round = 0; round < 3; ++round) {
            for (size_t at = 0; at < text.size(); at += 48000) s.run_ok("document upload " + text.substr(at, 48000));
            s.run_ok("document import-image plan.png");
            s.run_ok("layer 1 delete"); // the image's own layer
            s.run_ok("document new");
        }
        s.run_ok("tool \"Outil Tetrax\"");
        s.run_all({"click 100 100", "click 200 100", "click 200 200", "click 100 200"});
        ASSERT_EQ(s.dump()["history"]["undo"], "Tracé");
        EXPECT_LT(s.session().history().bytes(), 16u << 10);
    }
    const fs::path file = dir / ("recovery-" + std::to_string(::getpid()) + ".tetrax");
    ASSERT_TRUE(fs::exists(file));
    std::cout << "fichier de récupération : " << fs::file_size(file) << " octets\n";
    EXPECT_LT(fs::file_size(file), image.size() / 8);
    fs::remove_all(dir);
}

} // namespace
