// The host's log and its misbehaviour policy: a plug-in that misuses the interface (stale handle,
// bad value, wrong phase) gets an error code and a line here. Strict mode (tests) makes such a line
// a failure that the test checks.
#pragma once

#include <string>
#include <vector>

namespace host {

class Log {
public:
    // "host: misuse: <suite> <op>: <what>" on standard error, and kept.
    void misuse(const char* suite, const char* op, const std::string& what);
    // A warning of the host's own (corrupt preferences line, missing resource...).
    void warning(const std::string& what);

    const std::vector<std::string>& misuses() const { return misuses_; }
    const std::vector<std::string>& warnings() const { return warnings_; }
    void clear() {
        misuses_.clear();
        warnings_.clear();
        ++revision_;
    }
    uint64_t revision() const { return revision_; }
    // Back to the first `misuses` and `warnings` lines (a rebuilt session's replay repeats lines
    // already kept).
    void truncate(size_t misuses, size_t warnings) {
        if (misuses < misuses_.size()) misuses_.resize(misuses);
        if (warnings < warnings_.size()) warnings_.resize(warnings);
        ++revision_;
    }
    bool quiet = false; // tests that provoke misuse on purpose silence standard error

private:
    std::vector<std::string> misuses_;
    std::vector<std::string> warnings_;
    uint64_t revision_ = 0;
};

} // namespace host
