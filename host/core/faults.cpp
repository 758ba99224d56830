// Fault injection rules.
#include "core/faults.h"

#include <cstring>

namespace host {

// Keeps fault rules and withheld suites in two lists. A checked call scans the rules in order and
// the first live match gives its code; counting shares that slow path, so armed_ covers both.
void Faults::fail(std::string suite, std::string op, ASErr code, int times, int skip) {
    rules_.push_back({std::move(suite), std::move(op), code, times, skip});
    armed_ = true;
}

void Faults::withhold(std::string suite, int32_t version) { holds_.push_back({std::move(suite), version}); }

void Faults::clear() {
    rules_.clear();
    holds_.clear();
    // Counting outlives a clear, so checks must stay armed while a counter is set.
    armed_ = calls_ != nullptr;
}

bool Faults::withheld(const char* suite, int32_t version) const {
    if (calls_) ++(*calls_)[{suite, ""}];
    for (const Hold& h : holds_)
        if (h.suite == suite && (h.version < 0 || h.version == version)) return true;
    return false;
}

ASErr Faults::check_slow(const char* suite, const char* op) {
    if (calls_) ++(*calls_)[{suite, op}];
    for (Rule& r : rules_) {
        if (r.times == 0 || r.suite != suite || r.op != op) continue;
        // With skip 1 and times 2, a rule lets call 1 by, fails calls 2 and 3, then is spent.
        if (r.skip > 0) {
            --r.skip;
            continue;
        }
        if (r.times > 0) --r.times;
        return r.code;
    }
    return kNoErr;
}

} // namespace host
