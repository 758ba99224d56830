// "AI Preference Suite": the preference store, texts converted between Mac Roman and UTF-8.
#include "AIPreference.h"
#include "core/host.h"
#include "prefs/prefs.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "text/macroman.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// Reads and writes plug-in preferences in the current host's PrefStore, each addressed by a prefix
// and a suffix. Integers and reals go straight through, booleans are converted to and from
// ASBoolean, and strings are Mac Roman on the plug-in's side but UTF-8 in the store. The store's
// error codes are returned as they come.
constexpr const char* kSuite = kAIPreferenceSuiteName;
PrefStore& prefs() { return *current().prefs; }

ASErr GetBooleanPreference(const char* prefix, const char* suffix, ASBoolean* value) {
    return call(kSuite, "GetBooleanPreference", [&](Call&) -> ASErr {
        if (!value) return kBadParameterErr;
        bool b = false;
        ASErr err = prefs().get_bool(prefix, suffix, &b);
        // On error the caller's value is left alone, so a default set before the call survives.
        if (!err) *value = b ? kASTrue : kASFalse;
        return err;
    });
}

ASErr PutBooleanPreference(const char* prefix, const char* suffix, ASBoolean value) {
    return call(kSuite, "PutBooleanPreference", [&](Call&) { return prefs().put_bool(prefix, suffix, value != 0); });
}

ASErr GetIntegerPreference(const char* prefix, const char* suffix, int32_t* value) {
    return call(kSuite, "GetIntegerPreference", [&](Call&) { return prefs().get_int(prefix, suffix, value); });
}

ASErr PutIntegerPreference(const char* prefix, const char* suffix, int32_t value) {
    return call(kSuite, "PutIntegerPreference", [&](Call&) { return prefs().put_int(prefix, suffix, value); });
}

ASErr GetRealPreference(const char* prefix, const char* suffix, double* value) {
    return call(kSuite, "GetRealPreference", [&](Call&) { return prefs().get_real(prefix, suffix, value); });
}

ASErr PutRealPreference(const char* prefix, const char* suffix, double value) {
    return call(kSuite, "PutRealPreference", [&](Call&) { return prefs().put_real(prefix, suffix, value); });
}

ASErr GetStringPreference(const char* prefix, const char* suffix, char* buffer, int32_t size) {
    return call(kSuite, "GetStringPreference", [&](Call&) -> ASErr {
        // At least one byte is needed for the terminator. A size of 0 would also make the size - 1
        // below wrap to a huge unsigned number.
        if (!buffer || size <= 0) return kBadParameterErr;
        std::string utf8;
        // Returns before the buffer is touched, so a failed lookup leaves its contents as they
        // were.
        if (ASErr err = prefs().get_string(prefix, suffix, &utf8)) return err;
        // Converted before measuring, because lengths differ: é takes two bytes in UTF-8 and one
        // in Mac Roman. Cutting the one-byte form also cannot split a character.
        std::string text = utf8_to_macroman(utf8);
        // Longer text is cut and still answers kNoErr: with size 5 and 8 characters, n is 4 and
        // the terminator goes to buffer[4].
        size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return kNoErr;
    });
}

ASErr PutStringPreference(const char* prefix, const char* suffix, const char* value) {
    return call(kSuite, "PutStringPreference", [&](Call&) -> ASErr {
        // Null is an error here, not a way to clear the preference.
        if (!value) return kBadParameterErr;
        return prefs().put_string(prefix, suffix, macroman_to_utf8(value));
    });
}

// The order must follow the members of AIPreferenceSuite, as entries are matched by position.
const AIPreferenceSuite kTable = {GetBooleanPreference, PutBooleanPreference, GetIntegerPreference,
                                  PutIntegerPreference, GetRealPreference,    PutRealPreference,
                                  GetStringPreference,  PutStringPreference};

} // namespace

void register_preference_suite(SuiteRegistry& registry) {
    registry.add(kAIPreferenceSuiteName, kAIPreferenceSuiteVersion, &kTable);
}

} // namespace host
