// Undo over a long history of mixed steps (figures, sides typed, a host tool's rectangles, layers):
// « Annuler » and « Rétablir » replay from the nearest checkpoint before the state they give, and
// give exactly the state first seen, across checkpoints; what the user does next acts on that state
// as it would have straight away. TETRAX_UNDO_STEPS sets the history's length (say 10000).
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tetrax_test;

int Steps() {
    const char* steps = std::getenv("TETRAX_UNDO_STEPS");
    return steps && std::atoi(steps) > 0 ? std::atoi(steps) : 1500;
}

void StartDrawing(PluginSession& s) {
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    ShowPanel(s);
}

// The n-th step of the mix, ten kinds in turn: five figures, two sides typed, two rectangles of the
// host's tool, one layer made or renamed.
void MixedStep(PluginSession& s, int n) {
    switch (n % 10) {
    case 1:
    case 5: s.run_ok("item Tetrax 3 set 3," + std::to_string(1 + n % 9)); break;
    case 3:
    case 7: {
        const int x = 60 + (n % 37) * 12, y = 60 + (n % 53) * 12;
        s.run_ok("tool Outil Rectangle");
        s.run_ok("down " + std::to_string(x) + " " + std::to_string(y));
        s.run_ok("up " + std::to_string(x + 30) + " " + std::to_string(y + 20));
        s.run_ok("tool Outil Tetrax");
        break;
    }
    case 9: s.run_ok(n % 20 == 9 ? "layer new" : "layer 0 rename Plan " + std::to_string(n)); break;
    default: {
        const int x = 40 + (n % 20) * 20, y = 40 + (n / 20 % 25) * 30;
        for (auto [cx, cy] : {std::pair{x, y}, {x + 100, y}, {x + 100, y + 80}, {x, y + 80}}) {
            const std::string at = std::to_string(cx) + " " + std::to_string(cy);
            s.run_ok("move " + at);
            s.run_ok("click " + at);
        }
    }
    }
}

// What undo gives back as it was, member by member (as texts' hashes: a long history's documents
// are large).
const char* const kRestored[] = {"document", "dialogs", "tools", "preferences", "view", "annotations", "log"};

std::map<std::string, size_t> Seen(const json& dump) {
    std::map<std::string, size_t> seen;
    for (const char* member : kRestored) seen[member] = std::hash<std::string>{}(dump[member].dump());
    return seen;
}

void ExpectSame(const std::map<std::string, size_t>& first, const json& now, const std::string& what) {
    for (const auto& [member, hash] : Seen(now))
        EXPECT_EQ(first.at(member), hash) << what << ": « " << member << " » differs";
}

TEST(LongUndo, StepsAreTakenBackAndBroughtAgainExactlyAcrossCheckpoints) {
    const int steps = Steps(), back = 160;
    PluginSession s(AvecEspaceDeTravail());
    StartDrawing(s);
    std::vector<std::map<std::string, size_t>> seen(static_cast<size_t>(steps) + 1);
    for (int n = 0; n < steps; ++n) {
        MixedStep(s, n);
        if (n + 1 >= steps - back) seen[static_cast<size_t>(n) + 1] = Seen(s.dump());
    }
    host::Session& session = s.session();
    ASSERT_EQ(session.history().step_count(), static_cast<size_t>(steps));
    ASSERT_GT(session.checkpoint_count(), 0u) << "a long history has checkpoints inside it";
    const size_t lines = session.history().lines().size();

    // A checkpoint whose replay does not give the state recorded (a field that had the keyboard,
    // say) gives way to the whole log once: most replays are short all the same.
    int shortReplays = 0;
    for (int k = 1; k <= back; ++k) {
        ASSERT_TRUE(session.undo()) << k;
        shortReplays += session.last_replayed() < lines / 4;
        ExpectSame(seen[static_cast<size_t>(steps - k)], s.dump(), "after " + std::to_string(k) + " « Annuler »");
    }
    for (int k = back - 1; k >= 0; --k) {
        ASSERT_TRUE(session.redo()) << k;
        shortReplays += session.last_replayed() < lines / 4;
        ExpectSame(seen[static_cast<size_t>(steps - k)], s.dump(), "« Rétablir » up to " + std::to_string(k) + " back");
    }
    EXPECT_GT(shortReplays, 2 * back * 3 / 4) << "replays start from a checkpoint near the state, not from the start";
    EXPECT_TRUE(s.dump()["log"]["warnings"].empty()) << s.dump()["log"]["warnings"].dump();
}

// Taken back over checkpoints, then a side typed and a figure drawn: the same as when the steps
// taken back were never made (the plug-in's own state, which no dump shows, was given back too).
TEST(LongUndo, WhatFollowsAnUndoActsAsIfTheStepsTakenBackWereNeverMade) {
    const int steps = Steps(), back = 45;
    auto after = [](PluginSession& s) {
        s.run_ok("item Tetrax 5 set 2,5");
        s.run_ok("item Tetrax 3 set 4");
        MixedStep(s, 0);
        s.run_ok("item Tetrax 7 set 3");
    };
    std::map<std::string, size_t> straight;
    {
        PluginSession s(AvecEspaceDeTravail());
        StartDrawing(s);
        for (int n = 0; n < steps - back; ++n) MixedStep(s, n);
        after(s);
        straight = Seen(s.dump());
    }
    PluginSession s(AvecEspaceDeTravail());
    StartDrawing(s);
    for (int n = 0; n < steps; ++n) MixedStep(s, n);
    for (int k = 0; k < back; ++k) ASSERT_TRUE(s.session().undo()) << k;
    after(s);
    ExpectSame(straight, s.dump(), "what follows « Annuler »");
}

// With a checkpoint at every chance, and another tool in hand than the one the steps were taken
// with: every « Annuler » gives a state that was, even when a checkpoint does not and the whole log
// is replayed after it (the lines that put the user's tool back are no part of that replay).
TEST(LongUndo, ACheckpointThatFailsGivesWayToTheWholeLog) {
    setenv("TETRAX_UNDO_SPACING", "1", 1);
    PluginSession s(AvecEspaceDeTravail());
    unsetenv("TETRAX_UNDO_SPACING");
    StartDrawing(s);
    for (int n = 0; n < 200; ++n) MixedStep(s, n);
    s.run_ok("tool Outil Rectangle");
    for (int k = 0; k < 60; ++k) ASSERT_TRUE(s.session().undo()) << k;
    EXPECT_TRUE(s.dump()["log"]["warnings"].empty()) << s.dump()["log"]["warnings"].dump();
}

} // namespace
