// The session's undo history: the input log that rebuilds the session's state, cut into named steps,
// and the steps taken back that « Rétablir » brings again. Pure bookkeeping: the session replays.
//
// The log holds the lines that change what the user sees, in order, compacted as they come: of a run
// of mouse moves (or drags, or slides of one item) only the last is kept, since the plug-in's state
// after a move depends only on where the mouse is. A step is the log up to the line that committed
// it; lines after the last step are pending (they join the next step).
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
    size_t size() const { return lines_.size(); }

    // The pending lines become one step named `name`; the redo list is cleared (a new action after
    // « Annuler » starts a new branch, as users expect). false when nothing is pending.
    bool commit(std::string name);

    bool can_undo() const { return !steps_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    // Names of the step « Annuler » and « Rétablir » would take back and bring again; "" for none.
    const std::string& undo_name() const;
    const std::string& redo_name() const;

    // The log as it stands after taking back the last step (its lines are kept for redo); pending
    // lines are dropped. false when there is nothing to take back.
    bool undo();
    // The log after the step last taken back is done again; pending lines are dropped.
    bool redo();

    // The lines to replay, oldest first: everything from the start of the session.
    const std::vector<std::string>& lines() const { return lines_; }
    // Lines below the floor belong to the state the history starts from (before reset()): replayed
    // always, never taken back.
    size_t floor() const { return floor_; }

    // The history starts anew from the present state (a document opened, a new one): no step to
    // take back or bring again; the log so far becomes the floor.
    void reset();

    // Memory held by the log and the steps, in bytes (for the benchmark's figures).
    size_t bytes() const;
    size_t step_count() const { return steps_.size(); }

private:
    struct Step {
        std::string name;
        size_t end; // lines_[..end) is the state after the step
    };
    struct Undone {
        std::string name;
        std::vector<std::string> lines; // the step's own lines, in order
    };
    size_t committed_end() const { return steps_.empty() ? floor_ : steps_.back().end; }

    std::vector<std::string> lines_;
    std::string lastRunKey_; // run key of lines_.back(), when it is still pending
    std::vector<Step> steps_;
    std::vector<Undone> redo_; // the last taken back at the back
    size_t floor_ = 0;
};

} // namespace host
