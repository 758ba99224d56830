// "AI Unicode String Suite": host-owned strings, Mac Roman at the interface.
#include "AIUnicodeString.h"
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "text/macroman.h"
#include "text/unicode_strings.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// Manages text that plug-ins hold by handle while the host's UnicodeStrings table owns it. Strings
// are stored as UTF-8 and converted from Mac Roman on the way in and back again in GetPlatform. A
// plug-in makes a handle with one of the Initialize functions, uses it, and gives it back through
// Destroy. Handles are looked up on each use, and a failed lookup answers kBadHandleErr.
constexpr const char* kSuite = kAIUnicodeStringSuiteName;
UnicodeStrings& strings() { return *current().strings; }

ASErr Initialize(AIUnicodeStringHandle* string) {
    return call(kSuite, "Initialize", [&](Call&) -> ASErr {
        if (!string) return kBadParameterErr;
        *string = strings().make();
        return kNoErr;
    });
}

// A null platformText is accepted and gives an empty string; a null result pointer is not.
ASErr InitializeFromPlatform(AIUnicodeStringHandle* string, const char* platformText) {
    return call(kSuite, "InitializeFromPlatform", [&](Call&) -> ASErr {
        if (!string) return kBadParameterErr;
        *string = strings().make(platformText ? macroman_to_utf8(platformText) : std::string());
        return kNoErr;
    });
}

ASErr Copy(AIUnicodeStringHandle dst, AIUnicodeStringHandle src) {
    return call(kSuite, "Copy", [&](Call&) -> ASErr {
        std::string* d = strings().find(dst);
        const std::string* s = strings().find(src);
        // Both handles are resolved before anything is written, so a bad source leaves the
        // destination unchanged.
        if (!d || !s) return kBadHandleErr;
        if (d != s) *d = *s;
        return kNoErr;
    });
}

ASErr Destroy(AIUnicodeStringHandle string) {
    return call(kSuite, "Destroy", [&](Call&) { return strings().destroy(string) ? kNoErr : kBadHandleErr; });
}

// UTF-8 byte order is code-point order.
ASErr Compare(AIUnicodeStringHandle a, AIUnicodeStringHandle b, int32_t* result) {
    return call(kSuite, "Compare", [&](Call&) -> ASErr {
        const std::string* x = strings().find(a);
        const std::string* y = strings().find(b);
        if (!x || !y) return kBadHandleErr;
        if (!result) return kBadParameterErr;
        // std::string::compare promises a sign, not a size, so the next line reduces it to -1, 0
        // or 1. Bytes compare as unsigned: "a" (0x61) sorts before "é" (0xC3 first) and gives -1.
        int c = x->compare(*y);
        *result = c < 0 ? -1 : c > 0 ? 1 : 0;
        return kNoErr;
    });
}

ASErr GetPlatform(AIUnicodeStringHandle string, char* buffer, int32_t size, int32_t* length) {
    return call(kSuite, "GetPlatform", [&](Call&) -> ASErr {
        const std::string* s = strings().find(string);
        if (!s) return kBadHandleErr;
        // A null buffer is allowed with size 0, which lets a caller ask for the length alone.
        if ((!buffer && size > 0) || size < 0) return kBadParameterErr;
        std::string text = utf8_to_macroman(*s);
        // This is the full length without the terminator, even if the copy is cut. If it reports
        // 10, a buffer of 11 holds everything.
        if (length) *length = static_cast<int32_t>(text.size());
        if (size > 0) {
            // With "Layer" and size 4, n is 3: the buffer gets "Lay" and a terminator, while
            // length says 5.
            size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
            std::memcpy(buffer, text.data(), n);
            buffer[n] = '\0';
        }
        return kNoErr;
    });
}

// Matched by position to the members of AIUnicodeStringSuite.
const AIUnicodeStringSuite kTable = {Initialize, InitializeFromPlatform, Copy, Destroy, Compare, GetPlatform};

} // namespace

void register_unicode_suite(SuiteRegistry& registry) {
    registry.add(kAIUnicodeStringSuiteName, kAIUnicodeStringSuiteVersion, &kTable);
}

} // namespace host
