// A model's answer to an operation: an error code and, for a refusal, why. Models never log nor
// name a suite; the suite trampoline that called them turns a misuse code into the log's line.
#pragma once

#include "ASTypes.h"

namespace host {

struct Status {
    ASErr code = kNoErr;
    const char* why = nullptr; // static text for the misuse line; null: the code's usual text
    bool answer = false;       // the code is an ordinary answer here, however it reads elsewhere

    constexpr Status(ASErr c = kNoErr, const char* reason = nullptr) : code(c), why(reason) {}
    constexpr operator ASErr() const { return code; }
    // A refusal that is no misuse of the interface (a bad address from the user, say).
    static constexpr Status refusal(ASErr c) {
        Status s(c);
        s.answer = true;
        return s;
    }
};

} // namespace host
