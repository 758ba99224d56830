// Recovery files that are not what this session's own would be: a history with lines that the log
// never keeps (each of them writes a file), a drawing cut short, a file where neither can be read.
// What can be read comes back, what cannot is said, nothing outside runs, and a file stays until the
// user drops it.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include "files/recovery.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace tetrax_test;
namespace fs = std::filesystem;

const std::string kCm7 = std::to_string(7 * kPointsParCm);

class Recovered : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tetrax-recovered-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        options.recoveryFolder = dir / "state";
        // A session with a figure drawn and a side typed, ended with its changes unsaved: its
        // recovery file, under another session's number (one process runs both here).
        {
            PluginSession s(options);
            s.start();
            s.run_ok("tool \"Outil Tetrax\"");
            ShowPanel(s);
            s.run_all({"click 0 0", "click " + kCm7 + " 0", "click " + kCm7 + " 100", "click 0 100", "move 300 300"});
            s.run_ok("item Tetrax 3 set 5");
            typed = s.dump();
        }
        fs::path own = dir / "state" / ("recovery-" + std::to_string(::getpid()) + ".tetrax");
        auto kept = host::Recovery::read(own);
        ASSERT_TRUE(kept && !kept->undo.empty());
        undo = json::parse(kept->undo);
        svg = kept->svg;
        fs::remove(own);
    }
    void TearDown() override { fs::remove_all(dir); }

    void leave(const json& history, const std::string& drawing) {
        std::string u = history.dump();
        std::ofstream(dead(), std::ios::binary) << "Tetrax recovery 2\ndocument: \nundo: " << u.size() << "\n\n"
                                                << u << drawing;
    }
    // The history with one more line at its end (the steps still fit it).
    json with_line(const std::string& line) const {
        json h = undo;
        h["lines"].push_back(line);
        return h;
    }
    bool warned(const json& dump, const std::string& what) {
        for (const auto& w : dump["log"]["warnings"])
            if (w.get<std::string>().find(what) != std::string::npos) return true;
        return false;
    }

    fs::path dir;
    fs::path dead() const { return dir / "state" / "recovery-4000021.tetrax"; }
    PluginSessionOptions options;
    json typed, undo;
    std::string svg;
};

// A history read back from a file runs with the log's rights: a line the page cannot send and the
// log never keeps stops it before anything runs, and the document is the file's drawing.
TEST_F(Recovered, AHistoryWithALineTheLogNeverKeepsIsNotReplayed) {
    const fs::path victim = dir / "victim.svg";
    const std::vector<std::string> planted = {
        "dump " + (dir / "written.json").string(),
        "save " + victim.string(),
        "measures " + (dir / "written.csv").string(),
        "export " + (dir / "written.pdf").string(),
        "open " + victim.string(),
        "undo",
    };
    for (const std::string& line : planted) {
        SCOPED_TRACE(line);
        std::ofstream(victim) << "<svg>à garder</svg>";
        leave(with_line(line), svg);
        PluginSession s(options);
        s.start();
        host::Outcome o = s.run("document recover");
        ASSERT_TRUE(o.ok()) << o.text;
        EXPECT_NE(o.text.find("l'historique n'est pas rejoué"), std::string::npos) << o.text;
        json now = s.dump();
        EXPECT_TRUE(warned(now, "n'est pas de celles qu'un historique garde")) << now["log"];
        EXPECT_EQ(now["document"], typed["document"]) << "the document is the file's drawing";
        EXPECT_EQ(now["history"]["undo"], "") << "its history starts here";
        for (const char* name : {"written.json", "written.csv", "written.pdf"})
            EXPECT_FALSE(fs::exists(dir / name)) << name;
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<svg>à garder</svg>");
        EXPECT_FALSE(fs::exists(dead()));
    }
}

// The drawing cut short, the history whole: offered, saying so, and the document comes back from
// the history, with its steps.
TEST_F(Recovered, ACutDrawingComesBackFromTheHistory) {
    leave(undo, svg.substr(0, svg.size() / 2));
    PluginSession s(options);
    s.start();
    json offer = s.dump()["file"]["recovery"];
    ASSERT_TRUE(offer.is_object());
    EXPECT_NE(offer["damage"].get<std::string>().find("refait à partir de l'historique"), std::string::npos) << offer;
    host::Outcome o = s.run("document recover");
    ASSERT_TRUE(o.ok()) << o.text;
    EXPECT_NE(o.text.find("refait à partir de son historique"), std::string::npos) << o.text;
    json now = s.dump();
    EXPECT_EQ(now["document"], typed["document"]);
    EXPECT_EQ(now["history"]["undo"], "Saisie de longueur");
    EXPECT_TRUE(now["file"]["dirty"].get<bool>());
    EXPECT_FALSE(fs::exists(dead()));
}

// Neither the drawing nor the history can be read: offered all the same (the user learns that the
// work is lost), « Récupérer » is refused saying why and leaves the file, « Ignorer » drops it.
TEST_F(Recovered, AFileWhereNothingCanBeReadStaysUntilTheUserDropsIt) {
    const std::string cut = svg.substr(0, svg.size() / 2);
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } kCases[] = {
        {"the drawing cut, a line the log never keeps", "", "n'est pas de celles qu'un historique garde"},
        {"the drawing cut, a history of no form", "", "illisible"},
        {"cut within the history", "Tetrax recovery 2\ndocument: \nundo: 90000\n\n{\"lines\":[", "ni son dessin ni"},
        {"cut within the header", "Tetrax recovery 2\ndocu", "ni son dessin ni"},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].name);
        if (i == 0) leave(with_line("dump " + (dir / "written.json").string()), cut);
        else if (i == 1)
            std::ofstream(dead(), std::ios::binary) << "Tetrax recovery 2\ndocument: \nundo: 3\n\n{[}" << cut;
        else std::ofstream(dead(), std::ios::binary) << kCases[i].text;
        PluginSession s(options);
        s.start();
        json offer = s.dump()["file"]["recovery"];
        ASSERT_TRUE(offer.is_object());
        EXPECT_NE(offer["damage"], "");
        host::Outcome o = s.run("document recover");
        EXPECT_EQ(o.status, host::Outcome::Refused);
        EXPECT_NE(o.text.find(kCases[i].why), std::string::npos) << o.text;
        EXPECT_TRUE(fs::exists(dead())) << "removed without the user's word";
        EXPECT_TRUE(s.dump()["file"]["recovery"].is_object()) << "no longer offered";
        EXPECT_EQ(Figures(s.dump()).size(), 0u);
        EXPECT_FALSE(fs::exists(dir / "written.json"));
        s.run_ok("document decline-recovery");
        EXPECT_FALSE(fs::exists(dead()));
    }
}

} // namespace
