// ai::UnicodeString, owner of one host Unicode string, and ai::Error, the exception of the host
// wrapper classes (caught once, in TetraxPlugIn::Message).
#pragma once

#include "AIUnicodeString.h"

#include <exception>
#include <string>

namespace ai {

class Error : public std::exception {
public:
    explicit Error(ASErr error) : fError(error) {}
    operator long() const { return fError; }
    const char* what() const noexcept override { return "ai::Error"; }

private:
    ASErr fError;
};

// Throws ai::Error for a non-zero code.
inline void check_result(ASErr error) {
    if (error != kNoErr) throw Error(error);
}

class UnicodeString {
public:
    UnicodeString();
    // From zero-terminated text in the platform encoding (Mac Roman).
    explicit UnicodeString(const char* platformText);
    UnicodeString(const UnicodeString& other);
    UnicodeString& operator=(const UnicodeString& other);
    ~UnicodeString();

    AIUnicodeStringHandle handle() const { return fString; }
    // < 0, 0, > 0 as the host compares them.
    int compare(const UnicodeString& other) const;
    // The text back in the platform encoding.
    std::string as_Platform() const;

private:
    AIUnicodeStringHandle fString;
};

} // namespace ai
