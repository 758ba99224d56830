// "ADM Basic Suite" 10 and 11 (one table): alerts, string lists, the about box, the main screen and
// the platform cursor, over the dialog manager and the resources.
#include "ADMBasic.h"

#include "adm/dialog_manager.h"
#include "core/host.h"
#include "resources/resources.h"
#include "suites/call.h"
#include "suites/suites.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// Gives plug-ins alerts, string lookup, an about box, the screen size and the platform cursor
// through one table of function pointers. Each function runs its body through call or call_void
// under the suite's name and its own, and reaches the host through the Call it is handed. Alerts
// and the about box go on to the dialog manager, strings and cursors are looked up in the
// resources, and the chosen cursor is kept in the host's record.
constexpr const char* kSuite = kADMBasicSuiteName;

void ErrorAlert(const char* text) {
    call_void(kSuite, "ErrorAlert", [&](Call& c) { c.host().adm->error_alert(text); });
}

ASErr GetIndexString(SPPluginRef plugin, int16_t stringID, int16_t index, char* buffer, int16_t maxLength) {
    return call(kSuite, "GetIndexString", [&](Call& c) -> Status {
        if (!buffer || maxLength <= 0) return {kBadParameterErr, "pas de tampon"};
        // Emptied before the lookup, so a missing string leaves an empty text rather than old
        // bytes.
        buffer[0] = 0;
        const Resources* res = c.host().resources.get();
        const std::string* s = res ? res->string_entry(plugin, stringID, index) : nullptr;
        if (!s) return kNotFoundErr;
        // One byte is kept for the terminator: with maxLength 5, a 12-byte string is cut to 4
        // bytes and the zero lands in buffer[4]. A cut string still returns kNoErr.
        const size_t n = std::min(s->size(), static_cast<size_t>(maxLength - 1));
        std::memcpy(buffer, s->data(), n);
        buffer[n] = 0;
        return kNoErr;
    });
}

void AboutBox(SPPluginRef plugin, const char* text1, const char* text2) {
    call_void(kSuite, "AboutBox", [&](Call& c) { c.host().adm->about_box(plugin, text1, text2); });
}

ASErr GetMainScreenBounds(ASRect* bounds) {
    return call(kSuite, "GetMainScreenBounds", [&](Call& c) -> Status {
        if (!bounds) return {kBadParameterErr, "rectangle nul"};
        const HostOptions& o = c.host().options;
        *bounds = ASRect{0, 0, static_cast<int16_t>(o.screenHeight), static_cast<int16_t>(o.screenWidth)};
        return kNoErr;
    });
}

ASErr SetPlatformCursor(SPPluginRef plugin, int32_t cursorID) {
    return call(kSuite, "SetPlatformCursor", [&](Call& c) -> ASErr {
        Host& h = c.host();
        const Resources* res = h.resources.get();
        // Checked before the record is written, so an unknown cursor leaves the previous one in
        // place.
        if (!res || !res->cursor(plugin, cursorID)) return kNotFoundErr;
        // Choosing the cursor already recorded does not touch the record, so repeated calls count
        // as no change.
        if (h.record.cursor != cursorID) {
            h.record.cursor = cursorID;
            h.record.touch();
        }
        return kNoErr;
    });
}

const ADMBasicSuite kTable = {&ErrorAlert, &GetIndexString, &AboutBox, &GetMainScreenBounds, &SetPlatformCursor};

} // namespace

void register_adm_basic_suite(SuiteRegistry& registry) {
    registry.add(kADMBasicSuiteName, kADMBasicSuiteVersion, &kTable);
    registry.add(kADMBasicSuiteName, kADMBasicSuiteVersion11, &kTable);
}

} // namespace host
