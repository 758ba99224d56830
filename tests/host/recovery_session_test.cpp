// A running session keeps its recovery file behind each change without waiting for more input (the
// loop wakes itself), removes it once the document is saved, and a clean quit leaves none; the history it
// keeps, made from a copy off the host thread, is the session's own text.
#include "document/document.h"
#include "export/svg.h"
#include "files/recovery.h"
#include "session/session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The recovery file's document once it holds `want` (or the file's absence when want is empty),
// waiting at most 10 s; how long it took.
std::optional<double> wait_for(const fs::path& file, const std::string& want) {
    auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(10)) {
        auto r = host::Recovery::read(file);
        if (want.empty() ? !fs::exists(file) : r && r->svg.find(want) != std::string::npos)
            return std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

} // namespace

TEST(RecoverySession, EveryChangeReachesTheRecoveryFileAndASavedQuitLeavesNone) {
    fs::path dir = fs::temp_directory_path() / ("tetrax-recovery-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    host::SessionOptions o;
    o.host.workspace = false;
    o.host.recoveryFolder = dir / "state";
    o.host.documentsFolder = dir / "Documents";
    std::promise<host::Session*> made;
    std::thread host([&] {
        host::Session s(o);
        s.host().log.quiet = true;
        made.set_value(&s);
        s.run();
    });
    host::Session* s = made.get_future().get();
    const fs::path file = dir / "state" / ("recovery-" + std::to_string(::getpid()) + ".tetrax");

    s->post("layer 0 lock", nullptr);
    auto first = wait_for(file, "tetrax:locked=\"true\"");
    ASSERT_TRUE(first) << "no recovery file after a change";
    // A second change right after the first write waits out the pause, then is written with no
    // further input.
    auto posted = Clock::now();
    s->post("layer 0 unlock", nullptr);
    auto unlocked = wait_for(file, "tetrax:label=\"Calque 1\" transform");
    ASSERT_TRUE(unlocked) << "the last change never reached the recovery file";
    std::cout << "récupération écrite après " << *first << " s, puis "
              << std::chrono::duration<double>(Clock::now() - posted).count() << " s\n";

    s->post("document save-as plan", nullptr);
    EXPECT_TRUE(wait_for(file, "")) << "the saved document still has a recovery file";
    s->post("quit", nullptr);
    host.join();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(dir / "Documents" / "plan.svg"));
    fs::remove_all(dir);
}

namespace host {
struct SessionProbe {
    static std::string text(const Session& s) { return s.undo_state_text(); }
    static std::string copied(const Session& s) { return s.undo_state_copy()(); }
    static bool adopt(Session& s, const std::string& text) {
        std::string why;
        return s.adopt_undo_state(text, &why);
    }
};
} // namespace host

// The recovery file's history is made off the host thread from a copy: it must be the text the
// session reads back, with an opened document among its bases, steps, and pending lines alike.
TEST(RecoverySession, TheCopiedHistoryWritesTheSessionsOwnText) {
    fs::path dir = fs::temp_directory_path() / ("tetrax-recovery-copy-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Documents");
    std::ofstream(dir / "Documents" / "plan.svg") << host::document_svg(host::Document());
    host::SessionOptions o;
    o.host.workspace = false;
    o.host.documentsFolder = dir / "Documents";
    o.publish = false;
    host::Session s(o);
    s.host().log.quiet = true;
    s.start();
    EXPECT_EQ(host::SessionProbe::copied(s), host::SessionProbe::text(s));
    for (const char* line : {"document open plan.svg", "layer 0 lock", "layer new", "layer 0 rename « Plan » & co"})
        ASSERT_TRUE(s.execute(line).ok()) << line;
    const std::string text = host::SessionProbe::text(s);
    EXPECT_NE(text.find("<svg"), std::string::npos); // the opened document is one of its bases
    EXPECT_EQ(host::SessionProbe::copied(s), text);
    EXPECT_EQ(host::SessionProbe::copied(s), text); // a second copy shares the first's documents
    s.stop();
    fs::remove_all(dir);
}

// A history taken up by another session is replayed in the view its lines were given in, not in
// that session's: a press beyond a corner of the selection turns it at zoom 2 and would scale it at
// zoom 1.
TEST(RecoverySession, TheHistoryIsReplayedInTheViewOfItsStart) {
    host::SessionOptions o;
    o.host.workspace = false;
    o.publish = false;
    nlohmann::json turned;
    std::string text;
    {
        host::Session first(o);
        first.host().log.quiet = true;
        first.start();
        for (const char* line : {"view 2 300 400 800 800", "document new", "tool Outil Rectangle", "down 100 100",
                                 "drag 200 150", "up 200 150", "tool Outil Sélection", "down 204 154", "drag 300 200",
                                 "up 300 200", "transform move 10 0"})
            ASSERT_TRUE(first.execute(line).ok()) << line;
        ASSERT_EQ(first.state()["history"]["depth"], 3);
        ASSERT_TRUE(first.execute("undo").ok());
        turned = first.state()["document"];
        ASSERT_TRUE(first.execute("redo").ok());
        text = host::SessionProbe::text(first);
        first.stop();
    }

    host::Session second(o);
    second.host().log.quiet = true;
    second.start();
    ASSERT_TRUE(host::SessionProbe::adopt(second, text));
    ASSERT_TRUE(second.execute("undo").ok());
    EXPECT_EQ(second.state()["log"]["warnings"], nlohmann::json::array());
    EXPECT_EQ(second.state()["document"], turned);
    second.stop();
}
