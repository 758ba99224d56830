// ai::UnicodeString: one host Unicode string owned by the object; host failures throw ai::Error.
#include "IAIUnicodeString.h"

#include "TetraxSuites.h"

#include <vector>

namespace ai {

namespace {

// Each host call except the destructor's goes through here, so a missing suite becomes an
// ai::Error instead of a null dereference.
AIUnicodeStringSuite& Suite() {
    if (sAIUnicodeString == nullptr) throw Error(kBadParameterErr);
    return *sAIUnicodeString;
}

} // namespace

UnicodeString::UnicodeString() : fString(nullptr) { check_result(Suite().Initialize(&fString)); }

UnicodeString::UnicodeString(const char* platformText) : fString(nullptr) {
    check_result(Suite().InitializeFromPlatform(&fString, platformText));
}

UnicodeString::UnicodeString(const UnicodeString& other) : fString(nullptr) {
    AIUnicodeStringSuite& suite = Suite();
    check_result(suite.Initialize(&fString));
    ASErr error = suite.Copy(fString, other.fString);
    // A constructor that throws never gets its destructor run, so the string initialised above
    // must be destroyed here before the error leaves.
    if (error != kNoErr) {
        suite.Destroy(fString);
        fString = nullptr;
        throw Error(error);
    }
}

UnicodeString& UnicodeString::operator=(const UnicodeString& other) {
    if (this != &other) {
        if (fString == nullptr) check_result(Suite().Initialize(&fString));
        check_result(Suite().Copy(fString, other.fString));
    }
    return *this;
}

UnicodeString::~UnicodeString() {
    // Tests the suite pointer itself because Suite() would throw, and an exception leaving a
    // destructor ends the program.
    if (fString != nullptr && sAIUnicodeString != nullptr) sAIUnicodeString->Destroy(fString);
}

int UnicodeString::compare(const UnicodeString& other) const {
    int32_t result = 0;
    check_result(Suite().Compare(fString, other.fString, &result));
    return result;
}

std::string UnicodeString::as_Platform() const {
    char small[256];
    int32_t length = 0;
    check_result(Suite().GetPlatform(fString, small, sizeof small, &length));
    // length is taken as the whole text's length without its terminator, even when small could not
    // hold it: 255 fits with the zero, while 256 allocates 257 bytes and asks again.
    if (length < static_cast<int32_t>(sizeof small)) return std::string(small);
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    check_result(Suite().GetPlatform(fString, large.data(), length + 1, &length));
    return std::string(large.data());
}

} // namespace ai
