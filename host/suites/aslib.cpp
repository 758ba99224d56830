// "AS Lib Suite": the host's string copy.
#include "ASLib.h"
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"

#include <cstring>

namespace host {
namespace {

// Offers plug-ins one string copy that checks its pointers first.
constexpr const char* kSuite = kASLibSuiteName;

// If either pointer is null, misuse is logged and dst comes back with nothing copied; an armed
// fault answers null instead.
char* CopyString(char* dst, const char* src) {
    return call_value(kSuite, "CopyString", static_cast<char*>(nullptr),
                      [&](Call& c) { return c.need(dst && src) ? std::strcpy(dst, src) : dst; });
}

const ASLibSuite kTable = {CopyString};

} // namespace

void register_aslib_suite(SuiteRegistry& registry) { registry.add(kASLibSuiteName, kASLibSuiteVersion, &kTable); }

} // namespace host
