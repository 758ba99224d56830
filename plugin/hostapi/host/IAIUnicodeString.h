// ai::UnicodeString, owner of one host Unicode string, and ai::Error, the exception of the host
// wrapper classes (caught once, in TetraxPlugIn::Message).
#pragma once

#include "AIUnicodeString.h"

#include <exception>
#include <string>
#include <type_traits>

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

// Runs call where plug-in code hands control back to the host: an escaping ai::Error becomes its
// code, anything else 'CANT'; nothing crosses into the host. A call that returns nothing gives 0.
template <typename F> ASErr Guarded(F&& call) noexcept {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            call();
            return kNoErr;
        } else {
            return call();
        }
    } catch (const Error& error) {
        return static_cast<ASErr>(static_cast<long>(error));
    } catch (...) {
        return kCantHappenErr;
    }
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
