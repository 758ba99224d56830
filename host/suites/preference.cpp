// "AI Preference Suite": the preference store, texts converted between Mac Roman and UTF-8.
#include "AIPreference.h"
#include "core/host.h"
#include "prefs/prefs.h"
#include "suites/misuse.h"
#include "suites/suites.h"
#include "text/macroman.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr const char* kSuite = kAIPreferenceSuiteName;
PrefStore& prefs() { return *current().prefs; }

ASErr GetBooleanPreference(const char* prefix, const char* suffix, ASBoolean* value) {
    HOST_FAULT(kSuite, "GetBooleanPreference");
    if (!value) return report(kSuite, "GetBooleanPreference", kBadParameterErr);
    bool b = false;
    ASErr err = prefs().get_bool(prefix, suffix, &b);
    if (!err) *value = b ? kASTrue : kASFalse;
    return report(kSuite, "GetBooleanPreference", err);
}

ASErr PutBooleanPreference(const char* prefix, const char* suffix, ASBoolean value) {
    HOST_FAULT(kSuite, "PutBooleanPreference");
    return report(kSuite, "PutBooleanPreference", prefs().put_bool(prefix, suffix, value != 0));
}

ASErr GetIntegerPreference(const char* prefix, const char* suffix, int32_t* value) {
    HOST_FAULT(kSuite, "GetIntegerPreference");
    return report(kSuite, "GetIntegerPreference", prefs().get_int(prefix, suffix, value));
}

ASErr PutIntegerPreference(const char* prefix, const char* suffix, int32_t value) {
    HOST_FAULT(kSuite, "PutIntegerPreference");
    return report(kSuite, "PutIntegerPreference", prefs().put_int(prefix, suffix, value));
}

ASErr GetRealPreference(const char* prefix, const char* suffix, double* value) {
    HOST_FAULT(kSuite, "GetRealPreference");
    return report(kSuite, "GetRealPreference", prefs().get_real(prefix, suffix, value));
}

ASErr PutRealPreference(const char* prefix, const char* suffix, double value) {
    HOST_FAULT(kSuite, "PutRealPreference");
    return report(kSuite, "PutRealPreference", prefs().put_real(prefix, suffix, value));
}

ASErr GetStringPreference(const char* prefix, const char* suffix, char* buffer, int32_t size) {
    HOST_FAULT(kSuite, "GetStringPreference");
    if (!buffer || size <= 0) return report(kSuite, "GetStringPreference", kBadParameterErr);
    std::string utf8;
    ASErr err = prefs().get_string(prefix, suffix, &utf8);
    if (err) return report(kSuite, "GetStringPreference", err);
    std::string text = utf8_to_macroman(utf8);
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return kNoErr;
}

ASErr PutStringPreference(const char* prefix, const char* suffix, const char* value) {
    HOST_FAULT(kSuite, "PutStringPreference");
    if (!value) return report(kSuite, "PutStringPreference", kBadParameterErr);
    return report(kSuite, "PutStringPreference", prefs().put_string(prefix, suffix, macroman_to_utf8(value)));
}

const AIPreferenceSuite kTable = {GetBooleanPreference, PutBooleanPreference, GetIntegerPreference,
                                  PutIntegerPreference, GetRealPreference,    PutRealPreference,
                                  GetStringPreference,  PutStringPreference};

} // namespace

void register_preference_suite(SuiteRegistry& registry) {
    registry.add(kAIPreferenceSuiteName, kAIPreferenceSuiteVersion, &kTable);
}

} // namespace host
