// Fault injection for tests: withhold a suite, or make a host operation answer an error code.
// Nothing is armed in normal runs, and the check is then a single branch (no allocation).
#pragma once

#include "ASTypes.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {

class Faults {
public:
    // Make operation `op` of suite `suite` (its name constant in the api header, kAIArtSuiteName
    // say; op as named in the api header, e.g. "NewArt") answer `code`. times < 0: every call;
    // otherwise the next `times` calls, then it heals. `skip` calls pass before the fault starts.
    void fail(std::string suite, std::string op, ASErr code, int times = -1, int skip = 0);
    // The suite (any version when version < 0) is not supplied: AcquireSuite answers
    // kSuiteNotFoundErr.
    void withhold(std::string suite, int32_t version = -1);
    void clear();
    // Counts every checked call by (suite, op) into *calls while set (null: off), so that a test
    // learns which operations a session reaches, and how often, before it makes them fail. An
    // acquisition of the suite counts under an empty op.
    using Calls = std::map<std::pair<std::string, std::string>, int>;
    void count_calls(Calls* calls) {
        calls_ = calls;
        armed_ = !rules_.empty() || calls_;
    }

    bool withheld(const char* suite, int32_t version) const;
    // 0, or the injected code for this call (consuming one of its `times`).
    ASErr check(const char* suite, const char* op) {
        return __builtin_expect(armed_, false) ? check_slow(suite, op) : kNoErr;
    }

private:
    struct Rule {
        std::string suite, op;
        ASErr code;
        int times;
        int skip;
    };
    struct Hold {
        std::string suite;
        int32_t version;
    };
    ASErr check_slow(const char* suite, const char* op);
    std::vector<Rule> rules_;
    std::vector<Hold> holds_;
    Calls* calls_ = nullptr;
    bool armed_ = false; // a rule or a count: every operation's check is this one branch
};

} // namespace host
