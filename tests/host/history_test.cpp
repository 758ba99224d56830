// The undo history's bookkeeping on its own: which lines the log keeps, how steps are cut, taken
// back and brought again, and where a new history starts.
#include "session/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Lines recorded with their run keys ("" for none): what the log keeps.
TEST(History, RunsOfMovesKeepTheirLastLineButNeverReachIntoAStep) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> lines; // line, run key; "|" commits a step
        Lines kept;
    };
    // A line replaces the one before it only when both carry the same non-empty key and no commit
    // lies between them. In the second case "down 1 1" has no key, so "move 1 1" stays, and "move
    // 3 3" then replaces "move 2 2".
    const Case cases[] = {
        {"a run of moves keeps its last",
         {{"move 1 1", "move"}, {"move 2 2", "move"}, {"click 2 2", ""}},
         {"move 2 2", "click 2 2"}},
        {"a press between moves splits the run",
         {{"move 1 1", "move"}, {"down 1 1", ""}, {"move 2 2", "move"}, {"move 3 3", "move"}},
         {"move 1 1", "down 1 1", "move 3 3"}},
        {"slides of two items are two runs",
         {{"item P 15 slide 1", "item P 15"}, {"item P 15 slide 2", "item P 15"}, {"item P 16 slide 3", "item P 16"}},
         {"item P 15 slide 2", "item P 16 slide 3"}},
        {"a committed move stays as it was",
         {{"move 1 1", "move"}, {"|", ""}, {"move 2 2", "move"}},
         {"move 1 1", "move 2 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh history, so a run left open by one case cannot swallow the first
        // line of the next.
        host::History h;
        for (const auto& [line, key] : c.lines) {
            if (line == "|") h.commit("Pas");
            else h.record(line, key);
        }
        // The log holds pending lines as well as committed ones: the first three cases never
        // commit, yet their lines are expected here.
        EXPECT_EQ(h.lines(), c.kept);
    }
}

TEST(History, StepsAreTakenBackAndBroughtAgainAndANewStepClearsRedo) {
    host::History h;
    EXPECT_FALSE(h.commit("Vide")) << "nothing pending: no empty step";
    h.record("click 0 0");
    h.commit("Tracé");
    h.record("move 5 5", "move");
    // Two lines with different keys go into one step, so a single undo or redo must move both
    // together.
    h.record("item T 3 set 5");
    h.commit("Saisie de longueur");
    h.record("move 9 9", "move"); // pending when « Annuler » comes: dropped

    // Four lines are in the log here; the pending move goes along with the two of the last step,
    // leaving one.
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(h.lines(), (Lines{"click 0 0"}));
    EXPECT_EQ(h.undo_name(), "Tracé");
    EXPECT_EQ(h.redo_name(), "Saisie de longueur");
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(h.lines(), (Lines{"click 0 0", "move 5 5", "item T 3 set 5"}));
    EXPECT_FALSE(h.can_redo());

    ASSERT_TRUE(h.undo());
    h.record("item T 5 set 4");
    h.commit("Saisie de longueur");
    EXPECT_FALSE(h.can_redo()) << "a new branch";
    // The new step goes first, then "Tracé"; the third call finds nothing and reports it.
    ASSERT_TRUE(h.undo());
    ASSERT_TRUE(h.undo());
    EXPECT_FALSE(h.undo());
    EXPECT_TRUE(h.lines().empty());

    // A failed line leaves the log; a committed one cannot be dropped.
    h.record("click 1 1");
    h.drop_last();
    EXPECT_TRUE(h.lines().empty());
}

TEST(History, AResetStartsAnEmptyLogAndEachStepKeepsTheStateItLeft) {
    host::History h;
    h.record("click 0 0");
    h.commit("Tracé", 11);
    h.undo();
    h.redo();
    h.reset(7);
    EXPECT_FALSE(h.can_undo());
    EXPECT_FALSE(h.can_redo());
    EXPECT_TRUE(h.lines().empty()) << "what came before belongs to the checkpoint";
    h.record("item T 3 set 5");
    h.commit("Saisie de longueur", 21);
    h.record("item T 5 set 4");
    h.commit("Saisie de longueur", 22);
    // Undoing the step that left 22 returns to the state left by the step before it, hence 21.
    EXPECT_EQ(h.undo_target(), 21u);
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(h.redo_target(), 22u);
    EXPECT_EQ(h.undo_target(), 7u) << "before the first step: the checkpoint's state";
    ASSERT_TRUE(h.undo());
    EXPECT_TRUE(h.lines().empty());
    EXPECT_FALSE(h.undo());
    ASSERT_TRUE(h.redo());
    // The redone step comes back with the fingerprint it was committed with, not the checkpoint's
    // 7.
    EXPECT_EQ(h.steps().back().fingerprint, 21u);
}

} // namespace
