// "ADM Notifier Suite" 2, "ADM Tracker Suite" 2, "ADM Icon Suite" 1 and 2 (one table) and
// "ADM Drawer Suite" 7: the records handed to procedures, icons, and the recording drawer.
#include "ADMDrawer.h"
#include "ADMIcon.h"
#include "ADMNotifier.h"
#include "ADMTracker.h"

#include "adm/dialog_manager.h"
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "text/macroman.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// Answers plug-in queries about the current notification, tracking call and icons, and turns
// drawing calls into display-list commands. The handle-taking operations pass through on(),
// directly or by a with_ helper, which asks the DialogManager for the record behind the handle and
// runs a small lambda on it. The manager is fetched from the current host at each use, so no state
// is kept here besides the constant tables. Notifier, tracker and drawer handles resolve only
// while the manager still knows them, so a failed lookup is logged and answered with a fallback.
DialogManager& adm() { return *current().adm; }
// One operation on a record found by lookup(): the armed fault, the check (null: misuse with
// `what`), then f(record[, call]); fallback when either stops it.
template <class R, class Lookup, class F>
R on(const char* suite, const char* op, Lookup&& lookup, const char* what, R fallback, F&& f) {
    // The armed fault is tested before the lookup runs, so an injected failure returns the
    // fallback without a misuse line even when the handle is bad too.
    return call_value(suite, op, fallback, [&](Call& c) -> R {
        // The lookup runs inside the call, once per operation, and its pointer is used only for
        // the length of f. The cast to R lets a lambda answer a plain bool where the suite wants
        // an ASBoolean.
        auto* found = c.check(lookup(), what);
        return found ? static_cast<R>(apply_to(f, *found, c)) : fallback;
    });
}
template <class Lookup, class F> void on(const char* suite, const char* op, Lookup&& lookup, const char* what, F&& f) {
    // Chosen when no fallback is passed. With nothing to return, a failed lookup shows only as the
    // log line.
    call_void(suite, op, [&](Call& c) {
        if (auto* found = c.check(lookup(), what)) apply_to(f, *found, c);
    });
}

// ---------------------------------------------------------------------------------------------------
// Notifier suite

constexpr const char* kNotifier = kADMNotifierSuiteName;

// The fallback also fixes R, the type the operation returns, which is why callers spell it out, as
// in ASBoolean{false}.
template <class R, class F> R with_notifier(ADMNotifierRef ref, const char* op, R fallback, F&& f) {
    return on(
        kNotifier, op, [&] { return adm().notifier(ref); }, "notifier used outside its notification", fallback, f);
}

ASBoolean IsNotifierType(ADMNotifierRef notifier, const char* type) {
    // The comparison is exact and case-sensitive. A null type answers false without a misuse line.
    return with_notifier(notifier, "IsNotifierType", ASBoolean{false},
                         [&](AdmNotifierRecord& n) { return type && std::strcmp(n.type, type) == 0; });
}

void GetNotifierType(ADMNotifierRef notifier, char* type, int32_t maxLength) {
    // Emptied before the lookup, so the caller reads a terminated string even when a fault or a
    // bad notifier stops the call.
    if (type && maxLength > 0) type[0] = 0;
    // The 0 is there only because with_notifier needs a value type; the result is dropped.
    with_notifier(notifier, "GetNotifierType", 0, [&](AdmNotifierRecord& n) {
        if (!type || maxLength <= 0) return 0;
        // maxLength counts the terminator. With a six-character type and maxLength 4, len is
        // min(6, 3) = 3, so three characters are copied and type[3] gets the zero. The test above
        // keeps maxLength - 1 from going negative before the cast to size_t.
        const size_t len = std::min(std::strlen(n.type), static_cast<size_t>(maxLength - 1));
        std::memcpy(type, n.type, len);
        type[len] = 0;
        return 0;
    });
}

ADMItemRef GetNotifierItem(ADMNotifierRef notifier) {
    return with_notifier(notifier, "GetItem", ADMItemRef{},
                         [&](AdmNotifierRecord& n) { return to_handle<ADMItemRef>(n.item); });
}

ADMDialogRef GetNotifierDialog(ADMNotifierRef notifier) {
    return with_notifier(notifier, "GetDialog", ADMDialogRef{},
                         [&](AdmNotifierRecord& n) { return to_handle<ADMDialogRef>(n.dialog); });
}

// The initialisers are positional, so their order has to follow the members of the suite struct;
// the same holds for the other tables here.
const ADMNotifierSuite kNotifierTable = {&IsNotifierType, &GetNotifierType, &GetNotifierItem, &GetNotifierDialog};

// ---------------------------------------------------------------------------------------------------
// Tracker suite

constexpr const char* kTracker = kADMTrackerSuiteName;

// A tracker handle kept past its tracking call no longer resolves, and the operation then answers
// its fallback.
template <class R, class F> R with_tracker(ADMTrackerRef ref, const char* op, R fallback, F&& f) {
    return on(
        kTracker, op, [&] { return adm().tracker(ref); }, "tracker used outside its tracking call", fallback, f);
}

int32_t GetAction(ADMTrackerRef tracker) {
    // The fallback is the no-action code, so a failed call reads as nothing having happened.
    return with_tracker(tracker, "GetAction", int32_t{kADMNoAction}, [](AdmTracker& t) { return t.action; });
}

uint32_t GetModifiers(ADMTrackerRef tracker) {
    return with_tracker(tracker, "GetModifiers", uint32_t{0}, [](AdmTracker& t) { return t.modifiers; });
}

ASBoolean TestModifier(ADMTrackerRef tracker, uint32_t modifier) {
    // True when at least one requested bit is set, not when all are: modifiers 6 tested with 3
    // leaves 2, hence true. A modifier of 0 gives false.
    return with_tracker(tracker, "TestModifier", ASBoolean{false},
                        [&](AdmTracker& t) { return (t.modifiers & modifier) != 0; });
}

void GetPoint(ADMTrackerRef tracker, ASPoint* point) {
    with_tracker(tracker, "GetPoint", 0, [&](AdmTracker& t) {
        // A null point is accepted silently. When the tracker does not resolve, the caller's point
        // stays as it was.
        if (point) *point = t.point;
        return 0;
    });
}

const ADMTrackerSuite kTrackerTable = {&GetAction, &GetModifiers, &TestModifier, &GetPoint};

// ---------------------------------------------------------------------------------------------------
// Icon suite

constexpr const char* kIcon = kADMIconSuiteName;

template <class R, class F> R with_icon(ADMIconRef ref, const char* op, R fallback, F&& f) {
    // Null gets its own wording in the log, apart from a handle that was once valid or came from
    // elsewhere.
    return on(
        kIcon, op, [&] { return adm().icon(ref); }, ref ? "poignée d'icône périmée ou étrangère" : "null icon handle",
        fallback, f);
}

ADMIconRef GetFromResource(SPPluginRef plugin, int32_t iconID, int32_t) {
    // There is no handle to check yet, so this goes straight to call_value; an armed fault yields
    // a null icon. The third argument is ignored.
    return call_value(kIcon, "GetFromResource", ADMIconRef{},
                      [&](Call&) { return adm().icon_from_resource(plugin, iconID); });
}

int32_t GetType(ADMIconRef icon) {
    // A bad handle reads as the unknown type, the same type DrawIcon declines to draw.
    return with_icon(icon, "GetType", int32_t{kADMUnknownIconType}, [](AdmIcon& ic) { return ic.type; });
}

int32_t GetWidth(ADMIconRef icon) {
    return with_icon(icon, "GetWidth", 0, [](AdmIcon& ic) { return ic.width; });
}

int32_t GetHeight(ADMIconRef icon) {
    return with_icon(icon, "GetHeight", 0, [](AdmIcon& ic) { return ic.height; });
}

void DestroyIcon(ADMIconRef icon) {
    with_icon(icon, "Destroy", 0, [&](AdmIcon&) {
        // The manager is given the handle, not the record, and the record must not be touched
        // after this call. The lookup made first is what logs a handle that does not resolve.
        adm().destroy_icon(icon);
        return 0;
    });
}

const ADMIconSuite kIconTable = {&GetFromResource, &GetType, &GetWidth, &GetHeight, &DestroyIcon};

// ---------------------------------------------------------------------------------------------------
// Drawer suite: every operation appends one command to the drawer's display list.

constexpr const char* kDrawer = kADMDrawerSuiteName;

// Nothing is painted here. The lambda receives the display list the manager ties to this drawer,
// and commands stay in the order of the calls.
template <class F> void with_drawer(ADMDrawerRef drawer, const char* op, F&& f) {
    on(
        kDrawer, op, [&] { return adm().drawer_target(drawer); }, "drawer used outside its drawing call", f);
}

DrawRect rect_of(const ASRect& r) { return DrawRect{r.left, r.top, r.right, r.bottom}; }

// A drawing of a rectangle: f(list, rect) once the rectangle is there.
template <class F> void with_rect(ADMDrawerRef drawer, const char* op, const ASRect* rect, F&& f) {
    // The drawer is checked before the rectangle, so a call with both bad logs the drawer alone,
    // and no command is recorded.
    with_drawer(drawer, op, [&](DisplayList& l, Call& c) {
        if (!rect) c.misuse(kBadParameterErr, "rectangle nul");
        else f(l, rect_of(*rect));
    });
}

void ClearRect(ADMDrawerRef drawer, const ASRect* rect) {
    with_rect(drawer, "ClearRect", rect, [](DisplayList& l, const DrawRect& r) { l.erase(r); });
}

void SetFont(ADMDrawerRef drawer, int32_t font) {
    with_drawer(drawer, "SetFont", [&](DisplayList& l) { l.font(font); });
}

void SetADMColor(ADMDrawerRef drawer, int32_t color) {
    with_drawer(drawer, "SetADMColor", [&](DisplayList& l) { l.adm_color(color); });
}

void FillRect(ADMDrawerRef drawer, const ASRect* rect) {
    with_rect(drawer, "FillRect", rect, [](DisplayList& l, const DrawRect& r) { l.fill_rect(r); });
}

void FrameRect(ADMDrawerRef drawer, const ASRect* rect) {
    with_rect(drawer, "FrameRect", rect, [](DisplayList& l, const DrawRect& r) { l.frame_rect(r); });
}

void DrawLine(ADMDrawerRef drawer, const ASPoint* start, const ASPoint* end) {
    with_drawer(drawer, "DrawLine", [&](DisplayList& l, Call& c) {
        if (!start || !end) c.misuse(kBadParameterErr, "point nul");
        else l.line(start->h, start->v, end->h, end->v);
    });
}

void DrawIcon(ADMDrawerRef drawer, ADMIconRef icon, const ASPoint* point) {
    with_drawer(drawer, "DrawIcon", [&](DisplayList& l, Call& c) {
        // Looked up directly instead of through with_icon, which would open a second Call with its
        // own fault check and its own log line.
        AdmIcon* ic = adm().icon(icon);
        // The icon is judged before the point, so when both are bad the message names the icon.
        // The code passed to misuse goes nowhere, as the operation returns nothing.
        if (!ic || !point) {
            c.misuse(ic ? kBadParameterErr : kBadHandleErr, ic ? "point nul" : "poignée d'icône périmée ou étrangère");
            return;
        }
        if (ic->type != kADMUnknownIconType) l.icon(ic->resourceID, point->h, point->v); // unknown: nothing
    });
}

void DrawTextInRect(ADMDrawerRef drawer, const char* text, const ASRect* rect) {
    // The plug-in's text is Mac Roman and the list keeps UTF-8. Null text is recorded as an empty
    // string, not treated as misuse.
    with_rect(drawer, "DrawTextInRect", rect,
              [&](DisplayList& l, const DrawRect& r) { l.text_in_rect(macroman_to_utf8(text ? text : ""), r); });
}

void DrawText(ADMDrawerRef drawer, const char* text, const ASPoint* point) {
    with_drawer(drawer, "DrawText", [&](DisplayList& l, Call& c) {
        // Unlike the text, the point has no usable default, so a null one is logged and nothing is
        // recorded.
        if (!point) c.misuse(kBadParameterErr, "point nul");
        else l.text_at(macroman_to_utf8(text ? text : ""), point->h, point->v);
    });
}

const ADMDrawerSuite kDrawerTable = {&ClearRect, &SetFont,  &SetADMColor,    &FillRect, &FrameRect,
                                     &DrawLine,  &DrawIcon, &DrawTextInRect, &DrawText};

} // namespace

void register_adm_misc_suites(SuiteRegistry& registry) {
    registry.add(kADMNotifierSuiteName, kADMNotifierSuiteVersion, &kNotifierTable);
    registry.add(kADMTrackerSuiteName, kADMTrackerSuiteVersion, &kTrackerTable);
    registry.add(kADMIconSuiteName, kADMIconSuiteVersion, &kIconTable);
    // Both icon versions get the same table, so a change to kIconTable reaches plug-ins that ask
    // for either.
    registry.add(kADMIconSuiteName, kADMIconSuiteVersion2, &kIconTable);
    registry.add(kADMDrawerSuiteName, kADMDrawerSuiteVersion, &kDrawerTable);
}

} // namespace host
