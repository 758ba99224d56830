// "AI Unicode String Suite": host-owned strings, Mac Roman at the interface.
#include "AIUnicodeString.h"
#include "core/host.h"
#include "suites/misuse.h"
#include "suites/suites.h"
#include "text/macroman.h"
#include "text/unicode_strings.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr const char* kSuite = kAIUnicodeStringSuiteName;
UnicodeStrings& strings() { return *current().strings; }

ASErr Initialize(AIUnicodeStringHandle* string) {
    HOST_FAULT(kSuite, "Initialize");
    if (!string) return report(kSuite, "Initialize", kBadParameterErr);
    *string = strings().make();
    return kNoErr;
}

ASErr InitializeFromPlatform(AIUnicodeStringHandle* string, const char* platformText) {
    HOST_FAULT(kSuite, "InitializeFromPlatform");
    if (!string) return report(kSuite, "InitializeFromPlatform", kBadParameterErr);
    *string = strings().make(platformText ? macroman_to_utf8(platformText) : std::string());
    return kNoErr;
}

ASErr Copy(AIUnicodeStringHandle dst, AIUnicodeStringHandle src) {
    HOST_FAULT(kSuite, "Copy");
    std::string* d = strings().find(dst);
    const std::string* s = strings().find(src);
    if (!d || !s) return report(kSuite, "Copy", kBadHandleErr);
    if (d != s) *d = *s;
    return kNoErr;
}

ASErr Destroy(AIUnicodeStringHandle string) {
    HOST_FAULT(kSuite, "Destroy");
    return strings().destroy(string) ? kNoErr : report(kSuite, "Destroy", kBadHandleErr);
}

// UTF-8 byte order is code-point order.
ASErr Compare(AIUnicodeStringHandle a, AIUnicodeStringHandle b, int32_t* result) {
    HOST_FAULT(kSuite, "Compare");
    const std::string* x = strings().find(a);
    const std::string* y = strings().find(b);
    if (!x || !y) return report(kSuite, "Compare", kBadHandleErr);
    if (!result) return report(kSuite, "Compare", kBadParameterErr);
    int c = x->compare(*y);
    *result = c < 0 ? -1 : c > 0 ? 1 : 0;
    return kNoErr;
}

ASErr GetPlatform(AIUnicodeStringHandle string, char* buffer, int32_t size, int32_t* length) {
    HOST_FAULT(kSuite, "GetPlatform");
    const std::string* s = strings().find(string);
    if (!s) return report(kSuite, "GetPlatform", kBadHandleErr);
    if ((!buffer && size > 0) || size < 0) return report(kSuite, "GetPlatform", kBadParameterErr);
    std::string text = utf8_to_macroman(*s);
    if (length) *length = static_cast<int32_t>(text.size());
    if (size > 0) {
        size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return kNoErr;
}

const AIUnicodeStringSuite kTable = {Initialize, InitializeFromPlatform, Copy, Destroy, Compare, GetPlatform};

} // namespace

void register_unicode_suite(SuiteRegistry& registry) {
    registry.add(kAIUnicodeStringSuiteName, kAIUnicodeStringSuiteVersion, &kTable);
}

} // namespace host
