// The undo history's bookkeeping: compaction of the log, steps, undo and redo lists.
#include "session/history.h"

namespace host {

namespace {
// Gives undo_name() and redo_name() something lasting to refer to when their list is empty; a
// temporary would leave the caller a dangling reference.
const std::string kNone;
}

void History::record(std::string_view line, std::string_view runKey) {
    // Only a pending line can be replaced: a committed step keeps its lines as they were.
    if (!runKey.empty() && lines_.size() > committed_end() && runKey == lastRunKey_) {
        lines_.back().assign(line);
        return;
    }
    lines_.emplace_back(line);
    lastRunKey_.assign(runKey);
}

// Forgetting the run key keeps the next line from replacing whatever line is now last, which the
// key no longer describes.
void History::drop_last() {
    if (lines_.size() > committed_end()) lines_.pop_back();
    lastRunKey_.clear();
}

bool History::commit(std::string name) {
    // Returning here leaves the redo list alone, so a commit with nothing pending does not cost
    // the user what was undone.
    if (lines_.size() <= committed_end()) return false;
    steps_.push_back(Step{std::move(name), lines_.size()});
    redo_.clear();
    lastRunKey_.clear();
    return true;
}

const std::string& History::undo_name() const { return steps_.empty() ? kNone : steps_.back().name; }
const std::string& History::redo_name() const { return redo_.empty() ? kNone : redo_.back().name; }

bool History::undo() {
    if (steps_.empty()) return false;
    Step step = std::move(steps_.back());
    steps_.pop_back();
    size_t begin = committed_end();
    Undone undone{std::move(step.name), {}};
    undone.lines.assign(std::make_move_iterator(lines_.begin() + static_cast<std::ptrdiff_t>(begin)),
                        std::make_move_iterator(lines_.begin() + static_cast<std::ptrdiff_t>(step.end)));
    lines_.resize(begin);
    redo_.push_back(std::move(undone));
    lastRunKey_.clear();
    return true;
}

bool History::redo() {
    if (redo_.empty()) return false;
    Undone undone = std::move(redo_.back());
    redo_.pop_back();
    lines_.resize(committed_end());
    for (std::string& line : undone.lines) lines_.push_back(std::move(line));
    // The end is computed afresh from the log: 5 committed lines plus the 4 brought back give 9,
    // as before the undo.
    steps_.push_back(Step{std::move(undone.name), lines_.size()});
    lastRunKey_.clear();
    return true;
}

void History::reset() {
    // Pending lines fall below the floor as well, since it is set to the whole length of the log.
    floor_ = lines_.size();
    steps_.clear();
    redo_.clear();
    lastRunKey_.clear();
}

size_t History::bytes() const {
    auto line_bytes = [](const std::string& s) {
        // Short texts live inside the string object itself.
        return sizeof(std::string) + (s.capacity() > 15 ? s.capacity() + 1 : 0);
    };
    size_t n = lines_.capacity() * sizeof(std::string);
    // The vector's capacity has already counted the string objects, so only their heap part is
    // added.
    for (const std::string& s : lines_) n += line_bytes(s) - sizeof(std::string);
    n += steps_.capacity() * sizeof(Step);
    for (const Step& s : steps_) n += line_bytes(s.name) - sizeof(std::string);
    for (const Undone& u : redo_) {
        n += sizeof(Undone) + line_bytes(u.name) - sizeof(std::string);
        for (const std::string& s : u.lines) n += line_bytes(s);
    }
    return n;
}

} // namespace host
