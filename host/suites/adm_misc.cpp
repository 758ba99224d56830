// "ADM Notifier Suite" 2, "ADM Tracker Suite" 2, "ADM Icon Suite" 1 and 2 (one table) and
// "ADM Drawer Suite" 7: the records handed to procedures, icons, and the recording drawer.
#include "ADMDrawer.h"
#include "ADMIcon.h"
#include "ADMNotifier.h"
#include "ADMTracker.h"

#include "adm/dialog_manager.h"
#include "core/host.h"
#include "suites/suites.h"
#include "text/macroman.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

DialogManager& adm() {
    return *current().adm;
}
bool faulted(const char* suite, const char* op) {
    return current().faults.check(suite, op) != kNoErr;
}

// ---------------------------------------------------------------------------------------------------
// Notifier suite

constexpr const char* kNotifier = kADMNotifierSuiteName;

AdmNotifierRecord* checked(ADMNotifierRef ref, const char* op) {
    AdmNotifierRecord* n = adm().notifier(ref);
    if (!n) current().log.misuse(kNotifier, op, "notifier used outside its notification");
    return n;
}

ASBoolean IsNotifierType(ADMNotifierRef notifier, const char* type) {
    if (faulted(kNotifier, "IsNotifierType")) return false;
    AdmNotifierRecord* n = checked(notifier, "IsNotifierType");
    return n && type && std::strcmp(n->type, type) == 0;
}

void GetNotifierType(ADMNotifierRef notifier, char* type, int32_t maxLength) {
    if (type && maxLength > 0) type[0] = 0;
    if (faulted(kNotifier, "GetNotifierType")) return;
    AdmNotifierRecord* n = checked(notifier, "GetNotifierType");
    if (!n || !type || maxLength <= 0) return;
    const size_t len = std::min(std::strlen(n->type), static_cast<size_t>(maxLength - 1));
    std::memcpy(type, n->type, len);
    type[len] = 0;
}

ADMItemRef GetNotifierItem(ADMNotifierRef notifier) {
    if (faulted(kNotifier, "GetItem")) return nullptr;
    AdmNotifierRecord* n = checked(notifier, "GetItem");
    return n ? to_handle<ADMItemRef>(n->item) : nullptr;
}

ADMDialogRef GetNotifierDialog(ADMNotifierRef notifier) {
    if (faulted(kNotifier, "GetDialog")) return nullptr;
    AdmNotifierRecord* n = checked(notifier, "GetDialog");
    return n ? to_handle<ADMDialogRef>(n->dialog) : nullptr;
}

const ADMNotifierSuite kNotifierTable = {&IsNotifierType, &GetNotifierType, &GetNotifierItem, &GetNotifierDialog};

// ---------------------------------------------------------------------------------------------------
// Tracker suite

constexpr const char* kTracker = kADMTrackerSuiteName;

AdmTracker* checked(ADMTrackerRef ref, const char* op) {
    AdmTracker* t = adm().tracker(ref);
    if (!t) current().log.misuse(kTracker, op, "tracker used outside its tracking call");
    return t;
}

int32_t GetAction(ADMTrackerRef tracker) {
    if (faulted(kTracker, "GetAction")) return kADMNoAction;
    AdmTracker* t = checked(tracker, "GetAction");
    return t ? t->action : kADMNoAction;
}

uint32_t GetModifiers(ADMTrackerRef tracker) {
    if (faulted(kTracker, "GetModifiers")) return 0;
    AdmTracker* t = checked(tracker, "GetModifiers");
    return t ? t->modifiers : 0;
}

ASBoolean TestModifier(ADMTrackerRef tracker, uint32_t modifier) {
    if (faulted(kTracker, "TestModifier")) return false;
    AdmTracker* t = checked(tracker, "TestModifier");
    return t && (t->modifiers & modifier) != 0;
}

void GetPoint(ADMTrackerRef tracker, ASPoint* point) {
    if (faulted(kTracker, "GetPoint")) return;
    AdmTracker* t = checked(tracker, "GetPoint");
    if (t && point) *point = t->point;
}

const ADMTrackerSuite kTrackerTable = {&GetAction, &GetModifiers, &TestModifier, &GetPoint};

// ---------------------------------------------------------------------------------------------------
// Icon suite

constexpr const char* kIcon = kADMIconSuiteName;

AdmIcon* checked(ADMIconRef ref, const char* op) {
    AdmIcon* ic = adm().icon(ref);
    if (!ic) current().log.misuse(kIcon, op, ref ? "stale or foreign icon handle" : "null icon handle");
    return ic;
}

ADMIconRef GetFromResource(SPPluginRef plugin, int32_t iconID, int32_t) {
    if (faulted(kIcon, "GetFromResource")) return nullptr;
    return adm().icon_from_resource(plugin, iconID);
}

int32_t GetType(ADMIconRef icon) {
    if (faulted(kIcon, "GetType")) return kADMUnknownIconType;
    AdmIcon* ic = checked(icon, "GetType");
    return ic ? ic->type : kADMUnknownIconType;
}

int32_t GetWidth(ADMIconRef icon) {
    if (faulted(kIcon, "GetWidth")) return 0;
    AdmIcon* ic = checked(icon, "GetWidth");
    return ic ? ic->width : 0;
}

int32_t GetHeight(ADMIconRef icon) {
    if (faulted(kIcon, "GetHeight")) return 0;
    AdmIcon* ic = checked(icon, "GetHeight");
    return ic ? ic->height : 0;
}

void DestroyIcon(ADMIconRef icon) {
    if (faulted(kIcon, "Destroy")) return;
    if (checked(icon, "Destroy")) adm().destroy_icon(icon);
}

const ADMIconSuite kIconTable = {&GetFromResource, &GetType, &GetWidth, &GetHeight, &DestroyIcon};

// ---------------------------------------------------------------------------------------------------
// Drawer suite: every operation appends one command to the drawer's display list.

constexpr const char* kDrawer = kADMDrawerSuiteName;

DisplayList* target(ADMDrawerRef drawer, const char* op) {
    if (faulted(kDrawer, op)) return nullptr;
    DisplayList* list = adm().drawer_target(drawer);
    if (!list) current().log.misuse(kDrawer, op, "drawer used outside its drawing call");
    return list;
}

void push_rect(DisplayList& list, DrawCommand::Op op, const ASRect& r) {
    DrawCommand& c = list.emplace_back();
    c.op = op;
    c.x0 = r.left;
    c.y0 = r.top;
    c.x1 = r.right;
    c.y1 = r.bottom;
}

bool has_rect(const ASRect* rect, const char* op) {
    if (rect) return true;
    current().log.misuse(kDrawer, op, "null rectangle");
    return false;
}

void ClearRect(ADMDrawerRef drawer, const ASRect* rect) {
    if (DisplayList* l = target(drawer, "ClearRect"); l && has_rect(rect, "ClearRect"))
        push_rect(*l, DrawCommand::Op::Erase, *rect);
}

void SetFont(ADMDrawerRef drawer, int32_t font) {
    if (DisplayList* l = target(drawer, "SetFont")) {
        DrawCommand& c = l->emplace_back();
        c.op = DrawCommand::Op::Font;
        c.code = font;
    }
}

void SetADMColor(ADMDrawerRef drawer, int32_t color) {
    if (DisplayList* l = target(drawer, "SetADMColor")) {
        DrawCommand& c = l->emplace_back();
        c.op = DrawCommand::Op::AdmColor;
        c.code = color;
    }
}

void FillRect(ADMDrawerRef drawer, const ASRect* rect) {
    if (DisplayList* l = target(drawer, "FillRect"); l && has_rect(rect, "FillRect"))
        push_rect(*l, DrawCommand::Op::FillRect, *rect);
}

void FrameRect(ADMDrawerRef drawer, const ASRect* rect) {
    if (DisplayList* l = target(drawer, "FrameRect"); l && has_rect(rect, "FrameRect"))
        push_rect(*l, DrawCommand::Op::FrameRect, *rect);
}

void DrawLine(ADMDrawerRef drawer, const ASPoint* start, const ASPoint* end) {
    DisplayList* l = target(drawer, "DrawLine");
    if (!l) return;
    if (!start || !end) {
        current().log.misuse(kDrawer, "DrawLine", "null point");
        return;
    }
    DrawCommand& c = l->emplace_back();
    c.op = DrawCommand::Op::Line;
    c.x0 = start->h;
    c.y0 = start->v;
    c.x1 = end->h;
    c.y1 = end->v;
}

void DrawIcon(ADMDrawerRef drawer, ADMIconRef icon, const ASPoint* point) {
    DisplayList* l = target(drawer, "DrawIcon");
    if (!l) return;
    AdmIcon* ic = adm().icon(icon);
    if (!ic || !point) {
        current().log.misuse(kDrawer, "DrawIcon", ic ? "null point" : "stale or foreign icon handle");
        return;
    }
    if (ic->type == kADMUnknownIconType) return; // draws nothing
    DrawCommand& c = l->emplace_back();
    c.op = DrawCommand::Op::Icon;
    c.code = ic->resourceID;
    c.x0 = point->h;
    c.y0 = point->v;
}

void DrawTextInRect(ADMDrawerRef drawer, const char* text, const ASRect* rect) {
    DisplayList* l = target(drawer, "DrawTextInRect");
    if (!l || !has_rect(rect, "DrawTextInRect")) return;
    push_rect(*l, DrawCommand::Op::TextInRect, *rect);
    DrawCommand& c = l->back();
    c.hAlign = 1;
    c.vAlign = 1;
    c.text = macroman_to_utf8(text ? text : "");
}

void DrawText(ADMDrawerRef drawer, const char* text, const ASPoint* point) {
    DisplayList* l = target(drawer, "DrawText");
    if (!l) return;
    if (!point) {
        current().log.misuse(kDrawer, "DrawText", "null point");
        return;
    }
    DrawCommand& c = l->emplace_back();
    c.op = DrawCommand::Op::TextAt;
    c.x0 = point->h;
    c.y0 = point->v;
    c.text = macroman_to_utf8(text ? text : "");
}

const ADMDrawerSuite kDrawerTable = {&ClearRect, &SetFont,  &SetADMColor,    &FillRect, &FrameRect,
                                     &DrawLine,  &DrawIcon, &DrawTextInRect, &DrawText};

} // namespace

void register_adm_misc_suites(SuiteRegistry& registry) {
    registry.add(kADMNotifierSuiteName, kADMNotifierSuiteVersion, &kNotifierTable);
    registry.add(kADMTrackerSuiteName, kADMTrackerSuiteVersion, &kTrackerTable);
    registry.add(kADMIconSuiteName, kADMIconSuiteVersion, &kIconTable);
    registry.add(kADMIconSuiteName, kADMIconSuiteVersion2, &kIconTable);
    registry.add(kADMDrawerSuiteName, kADMDrawerSuiteVersion, &kDrawerTable);
}

} // namespace host
