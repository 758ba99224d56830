// The undo history's bookkeeping: compaction of the log, steps, undo and redo lists.
#include "session/history.h"

namespace host {

namespace {
// undo_name() and redo_name() return references, so the empty name has to be an object that
// outlives the call.
const std::string kNone;
}

void History::record(std::string_view line, std::string_view runKey) {
    // Only a pending line can be replaced: a committed step keeps its lines as they were.
    if (!runKey.empty() && lines_.size() > committed_end() && runKey == lastRunKey_) {
        lines_.back().assign(line);
        return;
    }
    // An empty run key is stored too and ends the run: a move, a line without a key and another
    // move stay three lines.
    lines_.emplace_back(line);
    lastRunKey_.assign(runKey);
}

// Clearing the run key makes the next line an added one; otherwise it could replace a line it does
// not follow in its run.
void History::drop_last() {
    if (lines_.size() > committed_end()) lines_.pop_back();
    lastRunKey_.clear();
}

void History::drop_pending() {
    lines_.resize(committed_end());
    lastRunKey_.clear();
}

bool History::commit(std::string name, uint64_t fingerprint) {
    if (lines_.size() <= committed_end()) return false;
    steps_.push_back(StepRecord{std::move(name), lines_.size(), fingerprint});
    redo_.clear();
    lastRunKey_.clear();
    ++version_;
    return true;
}

const std::string& History::undo_name() const { return steps_.empty() ? kNone : steps_.back().name; }
const std::string& History::redo_name() const { return redo_.empty() ? kNone : redo_.back().name; }

uint64_t History::undo_target() const {
    return steps_.size() < 2 ? floorFingerprint_ : steps_[steps_.size() - 2].fingerprint;
}

// 0 is also commit()'s default fingerprint, so can_redo() is what tells whether there is a step to
// bring again.
uint64_t History::redo_target() const { return redo_.empty() ? 0 : redo_.back().fingerprint; }

bool History::undo() {
    if (steps_.empty()) return false;
    StepRecord step = std::move(steps_.back());
    steps_.pop_back();
    size_t begin = committed_end();
    Undone undone{std::move(step.name), {}, step.fingerprint};
    undone.lines.assign(std::make_move_iterator(lines_.begin() + static_cast<std::ptrdiff_t>(begin)),
                        std::make_move_iterator(lines_.begin() + static_cast<std::ptrdiff_t>(step.end)));
    lines_.resize(begin);
    redo_.push_back(std::move(undone));
    lastRunKey_.clear();
    ++version_;
    return true;
}

bool History::redo() {
    if (redo_.empty()) return false;
    Undone undone = std::move(redo_.back());
    redo_.pop_back();
    // Pending lines go first, since the step's lines must directly follow the committed ones for
    // its new end to be right.
    lines_.resize(committed_end());
    for (std::string& line : undone.lines) lines_.push_back(std::move(line));
    steps_.push_back(StepRecord{std::move(undone.name), lines_.size(), undone.fingerprint});
    lastRunKey_.clear();
    ++version_;
    return true;
}

void History::reset(uint64_t fingerprint) {
    // What came before is the checkpoint's now: nothing of it stays in the log.
    std::vector<std::string>().swap(lines_);
    steps_.clear();
    redo_.clear();
    lastRunKey_.clear();
    floorFingerprint_ = fingerprint;
    ++version_;
}

std::vector<History::StepRecord> History::steps() const { return steps_; }

// The check comes before any change, so a refusal leaves the history as it was. With six lines,
// ends 3 and 5 pass and the last line is pending; 3 and 3, a first end of 0, or 7 are refused.
bool History::restore(std::vector<std::string> lines, std::vector<StepRecord> steps, uint64_t checkpointFingerprint) {
    size_t last = 0;
    for (const StepRecord& s : steps) {
        if (s.end <= last || s.end > lines.size()) return false;
        last = s.end;
    }
    lines_ = std::move(lines);
    steps_ = std::move(steps);
    redo_.clear();
    lastRunKey_.clear();
    floorFingerprint_ = checkpointFingerprint;
    ++version_;
    return true;
}

size_t History::bytes() const {
    auto line_bytes = [](const std::string& s) {
        // Short texts live inside the string object itself.
        return sizeof(std::string) + (s.capacity() > 15 ? s.capacity() + 1 : 0);
    };
    size_t n = lines_.capacity() * sizeof(std::string);
    // The capacity above already counts the string objects, so only their separate text is added
    // here.
    for (const std::string& s : lines_) n += line_bytes(s) - sizeof(std::string);
    n += steps_.capacity() * sizeof(StepRecord);
    for (const StepRecord& s : steps_) n += line_bytes(s.name) - sizeof(std::string);
    for (const Undone& u : redo_) {
        n += sizeof(Undone) + line_bytes(u.name) - sizeof(std::string);
        for (const std::string& s : u.lines) n += line_bytes(s);
    }
    return n;
}

} // namespace host
