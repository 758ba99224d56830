// "ADM Item Suite" 7, "ADM List Suite" 1 and "ADM Entry Suite" 2: trampolines over the dialog
// manager. A null item (GetItem of a missing ID) is quietly nothing; a stale one is misuse.
#include "ADMEntry.h"
#include "ADMItem.h"
#include "ADMList.h"

#include "adm/dialog_manager.h"
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {
namespace {

// Lets plug-ins build and drive the controls of a dialog, the lists some of them carry and the
// entries of those lists. Each suite has a checked lookup, a wrapper for operations without a
// result and one for those with a result; the wrappers resolve the handle, then run a short body
// on the live object. Changes to items are mostly made through the manager's put and its setters,
// whereas the list and entry wrappers touch their object themselves after a write. A plug-in goes
// from item to list with GetList, then to entries with InsertEntry, IndexEntry or FindEntry, each
// step giving a handle checked again on its next use.
DialogManager& adm() { return *current().adm; }

// Returns the full length, not the number of bytes copied, so a caller can measure with a null
// buffer or notice a cut. maxLength includes the terminator: "Bonjour" with maxLength 4 writes
// "Bon" and a zero, and returns 7.
int32_t copy_text(const std::string& s, char* buffer, int32_t maxLength) {
    if (buffer && maxLength > 0) {
        const size_t n = std::min(s.size(), static_cast<size_t>(maxLength - 1));
        std::memcpy(buffer, s.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int32_t>(s.size());
}

// ---------------------------------------------------------------------------------------------------
// Item suite

constexpr const char* kItem = kADMItemSuiteName;

// A null ref returns before c.check and so goes unreported, which lets a plug-in chain calls on
// the result of GetItem without testing it. Lists and entries below do report a null handle.
AdmItem* checked(Call& c, ADMItemRef ref) {
    if (!ref) return nullptr;
    return c.check(adm().item(ref), "stale or foreign item handle");
}

// One operation on an item: the injected fault, the handle check, then f(item[, call]).
template <class F> void with_item(ADMItemRef item, const char* op, F&& f) {
    // apply_to lets f take the item alone or the item and the call. Nothing is touched after f,
    // unlike in with_list and with_entry, so a body that changes what is shown must go through a
    // manager function.
    call_void(kItem, op, [&](Call& c) {
        if (AdmItem* it = checked(c, item)) apply_to(f, *it, c);
    });
}
template <class R, class F> R item_value(ADMItemRef item, const char* op, R fallback, F&& f) {
    // R is deduced from the fallback and f's result is cast to it. A null item gives the fallback
    // quietly, a stale one gives it after the report.
    return call_value(kItem, op, fallback, [&](Call& c) -> R {
        AdmItem* it = checked(c, item);
        return it ? static_cast<R>(apply_to(f, *it, c)) : fallback;
    });
}

// Callers test this before storing anything, so a NaN or an infinity is reported and the item
// keeps its previous value.
bool finite(Call& c, float v) {
    if (std::isfinite(v)) return true;
    c.misuse(kNotFiniteErr, "valeur non finie refusée");
    return false;
}

ADMItemRef Create(ADMDialogRef dialog, int32_t itemID, const char* itemType, const ASRect* boundsRect,
                  ADMItemInitProc initProc, ADMUserData userData, int32_t options) {
    return call_value(kItem, "Create", ADMItemRef{}, [&](Call& c) -> ADMItemRef {
        // The handle checked is the parent dialog's, since the item does not exist yet; that is
        // why item_value is not used.
        AdmDialog* d = c.check(adm().dialog(dialog), "stale or foreign dialog handle");
        if (!d) return nullptr;
        if (!boundsRect) {
            c.misuse(kBadParameterErr, "rectangle nul");
            return nullptr;
        }
        ADMItemRef ref = adm().create_item(*d, itemID, itemType, *boundsRect, initProc, userData, options);
        // A null result alone does not tell the cause. The type name is looked up again so that
        // only an unknown or null type is reported here as a bad parameter; a null result for a
        // known type is returned without a report from this function.
        if (!ref && !item_type_from_name(itemType))
            c.misuse(kBadParameterErr, std::string("type d'élément inconnu ") + (itemType ? itemType : "(nul)"));
        return ref;
    });
}

ADMDialogRef GetDialog(ADMItemRef item) {
    return item_value(item, "GetDialog", ADMDialogRef{},
                      [&](AdmItem& it) { return to_handle<ADMDialogRef>(it.dialog); });
}
int32_t GetID(ADMItemRef item) {
    return item_value(item, "GetID", 0, [&](AdmItem& it) { return it.id; });
}

void SetNotifyProc(ADMItemRef item, ADMItemNotifyProc proc) {
    with_item(item, "SetNotifyProc", [&](AdmItem& it) { it.notify = proc; });
}
void SetDrawProc(ADMItemRef item, ADMItemDrawProc proc) {
    // The drawing proc goes through the manager, while the notify and track procs are plain field
    // writes.
    with_item(item, "SetDrawProc", [&](AdmItem& it) { adm().set_draw_proc(it, proc); });
}
void SetTrackProc(ADMItemRef item, ADMItemTrackProc proc) {
    with_item(item, "SetTrackProc", [&](AdmItem& it) { it.track = proc; });
}

void DefaultNotify(ADMItemRef item, ADMNotifierRef notifier) {
    with_item(item, "DefaultNotify", [&](AdmItem& it, Call& c) {
        // The notifier is optional: the default action needs only the item, and null skips the
        // check.
        if (notifier) c.check(adm().notifier(notifier), "notifier used outside its notification");
        adm().default_notify(it);
    });
}

ASBoolean DefaultTrack(ADMItemRef item, ADMTrackerRef tracker) {
    return item_value(item, "DefaultTrack", ASBoolean{false}, [&](AdmItem& it, Call& c) {
        AdmTracker* t = c.check(adm().tracker(tracker), "tracker used outside its tracking call");
        // The order matters: a tracker that failed its check is null and must not be dereferenced,
        // so the answer is then false without any tracking.
        return t && adm().default_track(it, *t);
    });
}

void DefaultDraw(ADMItemRef item, ADMDrawerRef drawer) {
    // Only the drawer's validity is checked; nothing is drawn here.
    with_item(item, "DefaultDraw",
              [&](AdmItem&, Call& c) { c.check(adm().drawer(drawer), "drawer used outside its drawing call"); });
}

void SetTipString(ADMItemRef item, const char* tip) {
    // A null tip is stored as an empty one. The explicit std::string gives put a value of the
    // field's own type.
    with_item(item, "SetTipString", [&](AdmItem& it) { adm().put(it, it.tip, std::string(tip ? tip : "")); });
}
void EnableTip(ADMItemRef item, ASBoolean enable) {
    // Any non-zero ASBoolean becomes true, here and in the other setters that compare with 0.
    with_item(item, "EnableTip", [&](AdmItem& it) { adm().put(it, it.tipEnabled, enable != 0); });
}
void SetPictureID(ADMItemRef item, int32_t id) {
    with_item(item, "SetPictureID", [&](AdmItem& it) { adm().put(it, it.picture, id); });
}
void SetSelectedPictureID(ADMItemRef item, int32_t id) {
    with_item(item, "SetSelectedPictureID", [&](AdmItem& it) { adm().put(it, it.pressedPicture, id); });
}

void SetBooleanValue(ADMItemRef item, ASBoolean value) {
    with_item(item, "SetBooleanValue", [&](AdmItem& it) { adm().set_boolean(it, value != 0); });
}
ASBoolean GetBooleanValue(ADMItemRef item) {
    // The plain false makes R a bool, which is converted to ASBoolean on return.
    return item_value(item, "GetBooleanValue", false, [&](AdmItem& it) { return it.boolean; });
}
void SetIntegerValue(ADMItemRef item, int32_t value) {
    with_item(item, "SetIntegerValue", [&](AdmItem& it) { adm().set_integer(it, value); });
}
int32_t GetIntegerValue(ADMItemRef item) {
    return item_value(item, "GetIntegerValue", 0, [&](AdmItem& it) { return it.integer; });
}

void SetFloatValue(ADMItemRef item, AIReal value) {
    with_item(item, "SetFloatValue", [&](AdmItem& it, Call& c) {
        // The check comes first because the manager would otherwise be handed a value that
        // compares oddly or not at all.
        if (finite(c, value)) adm().set_float(it, value);
    });
}
AIReal GetFloatValue(ADMItemRef item) {
    return item_value(item, "GetFloatValue", 0.0f, [&](AdmItem& it) { return it.value; });
}

void SetMinFloatValue(ADMItemRef item, AIReal value) {
    with_item(item, "SetMinFloatValue", [&](AdmItem& it, Call& c) {
        // Leaving before both writes keeps the limit and its flag in step: a refused value neither
        // replaces an earlier minimum nor switches one on.
        if (!finite(c, value)) return;
        adm().put(it, it.min, value);
        // The flag tells a minimum of 0 from no minimum at all. The item's present value is not
        // adjusted in this function.
        adm().put(it, it.hasMin, true);
    });
}
void SetMaxFloatValue(ADMItemRef item, AIReal value) {
    with_item(item, "SetMaxFloatValue", [&](AdmItem& it, Call& c) {
        // Same rule as for the minimum. The two limits are not compared with each other here, so
        // they can be set in either order.
        if (!finite(c, value)) return;
        adm().put(it, it.max, value);
        adm().put(it, it.hasMax, true);
    });
}
void SetSmallIncrement(ADMItemRef item, AIReal v) {
    with_item(item, "SetSmallIncrement", [&](AdmItem& it, Call& c) {
        // Increments have no flag beside them, unlike the limits: the step is simply replaced.
        if (finite(c, v)) adm().put(it, it.smallStep, v);
    });
}
void SetLargeIncrement(ADMItemRef item, AIReal v) {
    with_item(item, "SetLargeIncrement", [&](AdmItem& it, Call& c) {
        if (finite(c, v)) adm().put(it, it.largeStep, v);
    });
}
void SetPrecision(ADMItemRef item, int32_t decimals) {
    // Precision and units have setters of their own in the manager, unlike justification and font,
    // which are plain puts. Keep them on that path rather than writing the fields.
    with_item(item, "SetPrecision", [&](AdmItem& it) { adm().set_precision(it, decimals); });
}
void SetUnits(ADMItemRef item, int32_t units) {
    with_item(item, "SetUnits", [&](AdmItem& it) { adm().set_units(it, units); });
}
void SetJustify(ADMItemRef item, int32_t justify) {
    with_item(item, "SetJustify", [&](AdmItem& it) { adm().put(it, it.justify, justify); });
}
void SetFont(ADMItemRef item, int32_t font) {
    with_item(item, "SetFont", [&](AdmItem& it) { adm().put(it, it.font, font); });
}
void SetText(ADMItemRef item, const char* text) {
    with_item(item, "SetText", [&](AdmItem& it) { adm().set_text(it, text); });
}
int32_t GetText(ADMItemRef item, char* text, int32_t maxLength) {
    // Cleared before the handle check, so that a null or stale item leaves the caller an empty
    // text and not whatever the buffer held. The result is then 0.
    if (text && maxLength > 0) text[0] = 0;
    return item_value(item, "GetText", 0, [&](AdmItem& it) { return copy_text(it.text, text, maxLength); });
}

void Enable(ADMItemRef item, ASBoolean enable) {
    with_item(item, "Enable", [&](AdmItem& it) { adm().put(it, it.enabled, enable != 0); });
}
ASBoolean IsEnabled(ADMItemRef item) {
    return item_value(item, "IsEnabled", false, [&](AdmItem& it) { return it.enabled; });
}
void Show(ADMItemRef item, ASBoolean show) {
    with_item(item, "Show", [&](AdmItem& it) { adm().put(it, it.visible, show != 0); });
}
ASBoolean IsVisible(ADMItemRef item) {
    return item_value(item, "IsVisible", false, [&](AdmItem& it) { return it.visible; });
}
void Move(ADMItemRef item, int32_t h, int32_t v) {
    with_item(item, "Move", [&](AdmItem& it) { adm().move(it, h, v); });
}
void GetBoundsRect(ADMItemRef item, ASRect* rect) {
    with_item(item, "GetBoundsRect", [&](AdmItem& it) {
        // Copies the item's stored rectangle. With a null or stale item, rect keeps what the
        // caller had in it.
        if (rect) *rect = it.rect;
    });
}
void Activate(ADMItemRef item, ASBoolean activate) {
    with_item(item, "Activate", [&](AdmItem& it) { adm().activate(it, activate != 0); });
}
void SelectAll(ADMItemRef item) {
    with_item(item, "SelectAll", [&](AdmItem& it) { adm().select_all(it); });
}
void Invalidate(ADMItemRef item) {
    with_item(item, "Invalidate", [&](AdmItem& it) {
        // Items are not invalidated singly: the whole dialog is. The item holds its dialog as a
        // handle, so the lookup may give null, and then nothing happens.
        if (AdmDialog* d = adm().dialog(it.dialog)) adm().invalidate(*d);
    });
}
void Update(ADMItemRef item) {
    with_item(item, "Update", [&](AdmItem& it) {
        // As with Invalidate, the request is passed to the owning dialog as a whole.
        if (AdmDialog* d = adm().dialog(it.dialog)) adm().update(*d);
    });
}
ADMListRef GetList(ADMItemRef item) {
    // The item keeps its list as a handle value, turned back into the suite's reference type here.
    // It is checked when the plug-in uses it in a list call.
    return item_value(item, "GetList", ADMListRef{}, [&](AdmItem& it) { return to_handle<ADMListRef>(it.list); });
}

// Matched by position with the suite's struct. Many entries share a signature, for example
// SetPictureID, SetIntegerValue and SetFont, so a swapped pair would compile and misroute calls:
// add or move lines only as the struct does.
const ADMItemSuite kItemTable = {
    &Create,
    &GetDialog,
    &GetID,
    &SetNotifyProc,
    &SetDrawProc,
    &SetTrackProc,
    &DefaultNotify,
    &DefaultTrack,
    &DefaultDraw,
    &SetTipString,
    &EnableTip,
    &SetPictureID,
    &SetSelectedPictureID,
    &SetBooleanValue,
    &GetBooleanValue,
    &SetIntegerValue,
    &GetIntegerValue,
    &SetFloatValue,
    &GetFloatValue,
    &SetMinFloatValue,
    &SetMaxFloatValue,
    &SetSmallIncrement,
    &SetLargeIncrement,
    &SetPrecision,
    &SetUnits,
    &SetJustify,
    &SetFont,
    &SetText,
    &GetText,
    &Enable,
    &IsEnabled,
    &Show,
    &IsVisible,
    &Move,
    &GetBoundsRect,
    &Activate,
    &SelectAll,
    &Invalidate,
    &Update,
    &GetList,
};

// ---------------------------------------------------------------------------------------------------
// List suite

constexpr const char* kList = kADMListSuiteName;

// Null is reported here with its own message, so a caller must test the list it was given before
// using it.
AdmList* checked_list(Call& c, ADMListRef ref) {
    return c.check(adm().list(ref), ref ? "stale or foreign list handle" : "null list handle");
}

template <class F> void with_list(ADMListRef list, const char* op, F&& f) {
    call_void(kList, op, [&](Call& c) {
        // The touch follows f so that it covers what f wrote. It happens for any live list, even
        // when the body refused the request, as RemoveEntry does for a bad index.
        if (AdmList* l = checked_list(c, list)) {
            apply_to(f, *l, c);
            adm().touch_list(*l);
        }
    });
}
template <class R, class F> R list_value(ADMListRef list, const char* op, R fallback, F&& f) {
    // Meant for reading: the list is not touched. A body that also writes, such as InsertEntry's,
    // has to call touch_list itself.
    return call_value(kList, op, fallback, [&](Call& c) -> R {
        AdmList* l = checked_list(c, list);
        return l ? static_cast<R>(apply_to(f, *l, c)) : fallback;
    });
}

ASErr SetMenuID(ADMListRef list, int32_t menuID) {
    return call(kList, "SetMenuID", [&](Call& c) -> ASErr {
        // Neither wrapper fits, as the plug-in expects an error code that tells a bad handle from
        // an unknown menu.
        AdmList* l = checked_list(c, list);
        if (!l) return kBadHandleErr;
        bool found = adm().set_menu(*l, menuID);
        // Done whether or not the menu was found.
        adm().touch_list(*l);
        return found ? kNoErr : kNotFoundErr;
    });
}
int32_t NumberOfEntries(ADMListRef list) {
    return list_value(list, "NumberOfEntries", 0, [&](AdmList& l) { return static_cast<int32_t>(l.entries.size()); });
}
ADMEntryRef InsertEntry(ADMListRef list, int32_t index) {
    return list_value(list, "InsertEntry", ADMEntryRef{}, [&](AdmList& l, Call& c) {
        ADMEntryRef e = adm().insert_entry(l, index);
        // A null entry is taken to mean an index outside the list; it is reported, and null is
        // also what the plug-in receives.
        if (!e) c.misuse(kOutOfRangeErr, "indice hors limites");
        // list_value does not touch the list, so the insertion is signalled here.
        adm().touch_list(l);
        return e;
    });
}
void RemoveEntry(ADMListRef list, int32_t index) {
    with_list(list, "RemoveEntry", [&](AdmList& l, Call& c) {
        // The manager answers false for an index it cannot remove, which is reported with the same
        // error as in InsertEntry.
        if (!adm().remove_entry(l, index)) c.misuse(kOutOfRangeErr, "indice hors limites");
    });
}
ADMEntryRef IndexEntry(ADMListRef list, int32_t index) {
    // Looks up by position, FindEntry by the entry's ID. Neither reports a miss as misuse; the
    // manager's result is returned as it is.
    return list_value(list, "IndexEntry", ADMEntryRef{}, [&](AdmList& l) { return adm().index_entry(l, index); });
}
ADMEntryRef FindEntry(ADMListRef list, int32_t entryID) {
    return list_value(list, "FindEntry", ADMEntryRef{}, [&](AdmList& l) { return adm().find_entry(l, entryID); });
}
ADMEntryRef GetActiveEntry(ADMListRef list) {
    // The list stores its active entry as a handle value, converted here without checking that the
    // entry is live. The check comes with the next entry call.
    return list_value(list, "GetActiveEntry", ADMEntryRef{},
                      [&](AdmList& l) { return to_handle<ADMEntryRef>(l.active); });
}

// Positional like the item table; IndexEntry and FindEntry share a signature and must not trade
// places.
const ADMListSuite kListTable = {&SetMenuID,  &NumberOfEntries, &InsertEntry,   &RemoveEntry,
                                 &IndexEntry, &FindEntry,       &GetActiveEntry};

// ---------------------------------------------------------------------------------------------------
// Entry suite

constexpr const char* kEntry = kADMEntrySuiteName;

// Null and stale handles are both reported, with different messages. An entry handle taken from a
// failed lookup therefore has to be tested before use.
AdmEntry* checked_entry(Call& c, ADMEntryRef ref) {
    return c.check(adm().entry(ref), ref ? "stale or foreign entry handle" : "null entry handle");
}

// Entries change rarely (menus built once, a choice now and then): every write counts as a change.
template <class F> void with_entry(ADMEntryRef entry, const char* op, F&& f) {
    call_void(kEntry, op, [&](Call& c) {
        // Because the touch comes after f for every write, the bodies below can set fields
        // directly. The price is that writing an equal value also counts as a change.
        if (AdmEntry* e = checked_entry(c, entry)) {
            apply_to(f, *e, c);
            adm().touch_entry(*e);
        }
    });
}
template <class R, class F> R entry_value(ADMEntryRef entry, const char* op, R fallback, F&& f) {
    // The reading counterpart of with_entry: no touch, and the fallback when the handle fails.
    return call_value(kEntry, op, fallback, [&](Call& c) -> R {
        AdmEntry* e = checked_entry(c, entry);
        return e ? static_cast<R>(apply_to(f, *e, c)) : fallback;
    });
}

int32_t GetIndex(ADMEntryRef entry) {
    // An entry does not answer for its own position; the manager is asked for it. A bad handle
    // gives -1.
    return entry_value(entry, "GetIndex", -1, [&](AdmEntry& e) { return adm().entry_index(e); });
}
void SetID(ADMEntryRef entry, int32_t id) {
    with_entry(entry, "SetID", [&](AdmEntry& e) { e.id = id; });
}
int32_t GetEntryID(ADMEntryRef entry) {
    // This and the other functions with Entry in their name are kept apart from the item functions
    // of the same namespace. The string passed on is the suite's own name for the operation, here
    // GetID.
    return entry_value(entry, "GetID", 0, [&](AdmEntry& e) { return e.id; });
}
void SetEntryText(ADMEntryRef entry, const char* text) {
    // A null text is stored as an empty one.
    with_entry(entry, "SetText", [&](AdmEntry& e) { e.text = text ? text : ""; });
}
int32_t GetEntryText(ADMEntryRef entry, char* text, int32_t maxLength) {
    // Emptied before the handle check, as for items, so a bad entry leaves an empty text and a
    // result of 0.
    if (text && maxLength > 0) text[0] = 0;
    return entry_value(entry, "GetText", 0, [&](AdmEntry& e) { return copy_text(e.text, text, maxLength); });
}
void MakeSeparator(ADMEntryRef entry, ASBoolean separator) {
    with_entry(entry, "MakeSeparator", [&](AdmEntry& e) { e.separator = separator != 0; });
}
ASBoolean IsSeparator(ADMEntryRef entry) {
    return entry_value(entry, "IsSeparator", false, [&](AdmEntry& e) { return e.separator; });
}
void EnableEntry(ADMEntryRef entry, ASBoolean enable) {
    with_entry(entry, "Enable", [&](AdmEntry& e) { e.enabled = enable != 0; });
}
ASBoolean IsEntryEnabled(ADMEntryRef entry) {
    return entry_value(entry, "IsEnabled", false, [&](AdmEntry& e) { return e.enabled; });
}
void Check(ADMEntryRef entry, ASBoolean check) {
    with_entry(entry, "Check", [&](AdmEntry& e) { e.checked = check != 0; });
}
ASBoolean IsChecked(ADMEntryRef entry) {
    return entry_value(entry, "IsChecked", false, [&](AdmEntry& e) { return e.checked; });
}
void Select(ADMEntryRef entry, ASBoolean select) {
    // Selection goes through the manager instead of writing e.selected, the field IsSelected
    // reads. Keep it so: the list also records an active entry, which a plain field write would
    // not reach.
    with_entry(entry, "Select", [&](AdmEntry& e) { adm().select_entry(e, select != 0); });
}
ASBoolean IsSelected(ADMEntryRef entry) {
    return entry_value(entry, "IsSelected", false, [&](AdmEntry& e) { return e.selected; });
}

// Positional again: MakeSeparator, EnableEntry, Check and Select share a signature, as do their
// four getters.
const ADMEntrySuite kEntryTable = {&GetIndex,      &SetID,       &GetEntryID,  &SetEntryText,   &GetEntryText,
                                   &MakeSeparator, &IsSeparator, &EnableEntry, &IsEntryEnabled, &Check,
                                   &IsChecked,     &Select,      &IsSelected};

} // namespace

// Each suite is registered under its own name and version, so a plug-in can acquire one without
// the others.
void register_adm_item_suites(SuiteRegistry& registry) {
    registry.add(kADMItemSuiteName, kADMItemSuiteVersion, &kItemTable);
    registry.add(kADMListSuiteName, kADMListSuiteVersion, &kListTable);
    registry.add(kADMEntrySuiteName, kADMEntrySuiteVersion, &kEntryTable);
}

} // namespace host
