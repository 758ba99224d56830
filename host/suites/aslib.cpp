// "AS Lib Suite": the host's string copy.
#include "ASLib.h"
#include "core/host.h"
#include "suites/misuse.h"
#include "suites/suites.h"

#include <cstring>

namespace host {
namespace {

constexpr const char* kSuite = kASLibSuiteName;

char* CopyString(char* dst, const char* src) {
    if (current().faults.check(kSuite, "CopyString")) return nullptr;
    if (!dst || !src) {
        report(kSuite, "CopyString", kBadParameterErr);
        return dst;
    }
    return std::strcpy(dst, src);
}

const ASLibSuite kTable = {CopyString};

} // namespace

void register_aslib_suite(SuiteRegistry& registry) { registry.add(kASLibSuiteName, kASLibSuiteVersion, &kTable); }

} // namespace host
