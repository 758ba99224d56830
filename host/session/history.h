// The session's undo history: the input log that rebuilds the session's state from its checkpoint
// (the session's start, or the last document that took the place of another), cut into named steps,
// and the steps taken back that « Rétablir » brings again. Pure bookkeeping: the session replays.
//
// The log holds the lines that change what the user sees, in order, compacted as they come: of a run
// of mouse moves (or drags, or slides of one item) only the last is kept, since the plug-in's state
// after a move depends only on where the mouse is. A step is the log up to the line that committed
// it; lines after the last step are pending (they join the next step). Each step keeps the
// fingerprint of the state it left, and so does the checkpoint: a replay that gives another state
// than the one recorded is not a state that was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class History {
public:
    // Compaction classes of a logged line: a line replaces the one before it when both have the same
    // non-empty run key and nothing lies between them (consecutive moves, consecutive slides of one
    // item...).
    void record(std::string_view line, std::string_view runKey = {});
    // Takes the last recorded line back (a line that failed and changed nothing).
    void drop_last();
    // Takes back the lines after the last step.
    void drop_pending();
    size_t size() const { return lines_.size(); }

    // The pending lines become one step named `name`, which left the state of that fingerprint; the
    // redo list is cleared (a new action after « Annuler » starts a new branch, as users expect).
    // false when nothing is pending.
    bool commit(std::string name, uint64_t fingerprint = 0);

    bool can_undo() const { return !steps_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    // Names of the step « Annuler » and « Rétablir » would take back and bring again; "" for none.
    const std::string& undo_name() const;
    const std::string& redo_name() const;

    // The fingerprints of the states « Annuler » and « Rétablir » would give, recorded when they were
    // first reached (for « Annuler », the step before or the checkpoint).
    uint64_t undo_target() const;
    uint64_t redo_target() const;
    size_t committed_end() const { return steps_.empty() ? 0 : steps_.back().end; }

    // The log as it stands after taking back the last step (its lines are kept for redo); pending
    // lines are dropped. false when there is nothing to take back.
    bool undo();
    // The log after the step last taken back is done again; pending lines are dropped.
    bool redo();

    // The lines to replay after the checkpoint, oldest first.
    const std::vector<std::string>& lines() const { return lines_; }

    // The history starts anew from the present state, of that fingerprint (a document opened, a new
    // one): no line, no step to take back or bring again.
    void reset(uint64_t fingerprint);
    uint64_t checkpoint_fingerprint() const { return floorFingerprint_; }

    // Bumped whenever the committed steps change (a commit, an undo, a redo, a reset); pending
    // lines (a mouse that moves) leave it alone.
    uint64_t version() const { return version_; }

    // The log, the steps and the checkpoint's fingerprint as they stand, and a history taken up from
    // them (a session recovered after a crash); the redo list is not kept. restore() refuses steps
    // that do not fit the lines (ends in order, within the log).
    struct StepRecord {
        std::string name;
        size_t end; // lines()[..end) is the state after the step
        uint64_t fingerprint;
    };
    std::vector<StepRecord> steps() const;
    bool restore(std::vector<std::string> lines, std::vector<StepRecord> steps, uint64_t checkpointFingerprint);

    // Memory held by the log and the steps, in bytes (for the benchmark's figures).
    size_t bytes() const;
    size_t step_count() const { return steps_.size(); }

private:
    struct Undone {
        std::string name;
        std::vector<std::string> lines; // the step's own lines, in order
        uint64_t fingerprint;
    };

    std::vector<std::string> lines_;
    std::string lastRunKey_; // run key of lines_.back(), when it is still pending
    std::vector<StepRecord> steps_;
    std::vector<Undone> redo_; // the last taken back at the back
    uint64_t floorFingerprint_ = 0;
    uint64_t version_ = 0;
};

} // namespace host
