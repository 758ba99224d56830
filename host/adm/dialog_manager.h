// The host's dialogs and palettes, the dialog model: dialogs, items, lists, entries, icons, and the
// short-lived drawer, tracker and notifier records; the calls to the plug-in's procedures; modal
// runs, alerts and the about box; the dump's dialog part. The user's input on them, with its
// refusals, is adm/dialog_input.h.
//
// [SECTION] records   [SECTION] DialogManager: lookups, dialogs, items, lists and entries, icons,
// drawing, the plug-in's procedures, alerts, JSON
#pragma once

#include "ADMDialog.h"
#include "ADMItem.h"
#include "ASTypes.h"
#include "core/dump_value.h"
#include "core/handles.h"
#include "draw/display_list.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

class Host;

// ---------------------------------------------------------------------------------------------------
// [SECTION] records. Texts are kept in Mac Roman, as they cross the interface; JSON converts.

enum class ItemType : uint8_t {
    PictureStatic,
    PicturePushButton,
    PictureRadioButton,
    SpinEdit,
    Slider,
    TextStatic,
    TextStaticMultiLine,
    TextPushButton,
    TextCheckBox,
    PopupList,
    PopupMenu,
};
const char* item_type_name(ItemType type);
std::optional<ItemType> item_type_from_name(const char* name);

struct AdmEntry {
    HandleId list = 0;
    int32_t id = 0;
    std::string text;
    bool separator = false, enabled = true, checked = false, selected = false;
};

struct AdmList {
    HandleId self = 0, item = 0;
    std::vector<HandleId> entries; // in order: the index is the position
    HandleId active = 0;           // the entry last chosen (popup: the one shown)
};

struct AdmItem {
    HandleId self = 0, dialog = 0;
    int32_t id = 0;
    ItemType type = ItemType::TextStatic;
    ASRect rect{0, 0, 0, 0};
    ADMUserData userData = nullptr;
    ADMItemNotifyProc notify = nullptr;
    ADMItemDrawProc draw = nullptr;
    ADMItemTrackProc track = nullptr;

    std::string tip;
    bool tipEnabled = true;
    int32_t picture = 0, pressedPicture = 0;

    bool boolean = false;
    int32_t integer = 0;
    float value = 0;
    bool hasValue = false;  // no value set yet: the text stays as it is
    bool formatted = false; // the text is the value's, as format_value writes it
    float min = 0, max = 0;
    bool hasMin = false, hasMax = false;
    float smallStep = 1, largeStep = 10;
    int32_t precision = 2, units = kADMNoUnits, justify = kADMLeftJustify, font = kADMDefaultFont;
    std::string text;

    bool enabled = true, visible = true;
    bool pressed = false;   // the pressed look (default tracking)
    bool held = false;      // the user holds the button down (press without release yet)
    bool selectAll = false; // its whole text is selected
    bool customDraw = false;
    DisplayList display;   // its drawing procedure's output, item coordinates
    HandleId list = 0;     // popup lists and the flyout menu
    uint64_t revision = 0; // the manager's revision at its last change (its entries included)
};

struct AdmDialog {
    HandleId self = 0;
    SPPluginRef plugin = nullptr;
    std::string name;
    int32_t dialogID = 0, style = 0, options = 0;
    ADMUserData userData = nullptr;
    ADMDialogInitProc init = nullptr;
    ADMDialogDrawProc draw = nullptr;
    ADMDialogTrackProc track = nullptr;
    ADMDialogNotifyProc notify = nullptr;
    ADMDialogDestroyProc destroy = nullptr;

    std::string title;
    bool visible = false;
    bool modal = false; // run by Modal (until it ends)
    bool modalEnded = false;
    int32_t modalResult = 0;
    int16_t top = 0, left = 0;     // place on the screen
    int16_t width = 0, height = 0; // content size
    int32_t icons[2] = {0, 0};     // resource IDs of the two palette icons
    std::string groupName;
    int32_t groupCode = 0;
    bool hasGroup = false;

    std::vector<std::pair<int32_t, HandleId>> items; // (item ID, handle) in creation order
    HandleId focus = 0;
    bool invalid = true;
    bool drawing = false, destroying = false;
    DisplayList display;          // its drawing procedure's output, local coordinates
    uint64_t revision = 0;        // the manager's revision at its last change, its items' aside
    uint64_t displayRevision = 0; // the same, for its display list alone (redrawn at every move)

    ASRect bounds() const {
        return ASRect{top, left, static_cast<int16_t>(top + height), static_cast<int16_t>(left + width)};
    }
    bool palette() const {
        return !modal && (style == kADMFloatingDialogStyle || style == kADMTabbedFloatingDialogStyle);
    }
};

struct AdmIcon {
    SPPluginRef plugin = nullptr;
    int32_t resourceID = 0;
    int32_t type = 7; // kADMUnknownIconType
    int32_t width = 0, height = 0;
    int refs = 0; // GetFromResource hands the same icon out again; Destroy drops one
};

// A drawer records into its dialog's (item == 0) or item's display list, found anew at each call.
struct AdmDrawer {
    HandleId dialog = 0, item = 0;
};
struct AdmTracker {
    HandleId item = 0;
    int32_t action = 0;
    uint32_t modifiers = 0;
    ASPoint point{0, 0};
};
struct AdmNotifierRecord {
    HandleId item = 0, dialog = 0;
    const char* type = "";
};

// ---------------------------------------------------------------------------------------------------
// [SECTION] DialogManager
class DialogManager {
    uint64_t modalsRun_ = 0;
    uint64_t alertsShown_ = 0; // alerts and about boxes
    std::string lastModalTitle_;
    int32_t lastModalResult_ = 0;

public:
    // The host gives its options (screen size), resources, modal loop, record and log.
    explicit DialogManager(Host& host);
    ~DialogManager();
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;

    // --- Lookups: null for a null, stale or foreign handle. No allocation.
    AdmDialog* dialog(ADMDialogRef ref) { return dialogs_.find(ref); }
    AdmItem* item(ADMItemRef ref) { return items_.find(ref); }
    AdmList* list(ADMListRef ref) { return lists_.find(ref); }
    AdmEntry* entry(ADMEntryRef ref) { return entries_.find(ref); }
    AdmIcon* icon(ADMIconRef ref) { return icons_.find(ref); }
    AdmDrawer* drawer(ADMDrawerRef ref) { return drawers_.find(ref); }
    // The display list a live drawer records into; null for a null or stale drawer.
    DisplayList* drawer_target(ADMDrawerRef ref);
    AdmTracker* tracker(ADMTrackerRef ref) { return trackers_.find(ref); }
    AdmNotifierRecord* notifier(ADMNotifierRef ref) { return notifiers_.find(ref); }
    AdmDialog* dialog(HandleId id) { return dialogs_.find(id); }
    AdmItem* item(HandleId id) { return items_.find(id); }
    AdmList* list(HandleId id) { return lists_.find(id); }
    const AdmDialog* dialog(HandleId id) const { return dialogs_.find(id); }
    const AdmItem* item(HandleId id) const { return items_.find(id); }
    // The dialog by name (Mac Roman or UTF-8), then by title; "modal" is the innermost open modal.
    ADMDialogRef find(std::string_view nameOrModal) const;
    // Dialogs in creation order.
    const std::vector<HandleId>& dialog_order() const { return order_; }

    // --- Dialogs
    // Modeless dialog: built, initProc called (user data set first); hidden unless it shows itself.
    // Null (dialog destroyed) when initProc answers an error.
    ADMDialogRef create(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                        ADMDialogInitProc initProc, ADMUserData userData, int32_t options);
    // Modal run: create, init, show, the host's modal->run_until(ended), destroy; the ending
    // item's ID (EndModal's result), -1 when initProc fails. Nested runs are allowed.
    int32_t modal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style, ADMDialogInitProc initProc,
                  ADMUserData userData, int32_t options);
    void end_modal(AdmDialog& d, int32_t result);
    // Modal dialogs run so far, and the title (Mac Roman; the name when untitled) and result of the
    // last one that ended: the session names an undo step after the dialog it was made in.
    uint64_t modals_run() const { return modalsRun_; }
    // Modal dialogs, alerts and about boxes shown so far: a call that moves it ran a modal loop.
    uint64_t boxes_shown() const { return modalsRun_ + alertsShown_; }
    const std::string& last_modal_title() const { return lastModalTitle_; }
    int32_t last_modal_result() const { return lastModalResult_; }
    // Destroy procedure first, then the dialog, its items, lists and entries.
    void destroy(HandleId dialog);
    void show(AdmDialog& d, bool show);
    void set_title(AdmDialog& d, const char* text);
    void set_size(AdmDialog& d, int32_t width, int32_t height);
    void set_place(AdmDialog& d, int32_t top, int32_t left);
    // Moves the dialog as little as needed for all of it to lie on the screen (its top-left corner
    // when it is larger than the screen).
    void keep_on_screen(AdmDialog& d);
    void invalidate(AdmDialog& d) { d.invalid = true; }
    // Every dialog is drawn again at the next idle step (after user input that may change what
    // their drawing procedures show).
    void invalidate_all() {
        for (auto& [id, d] : dialogs_) d.invalid = true;
    }
    void update(AdmDialog& d);
    // Item by ID (the first created with it), or null. No allocation.
    ADMItemRef get_item(const AdmDialog& d, int32_t itemID) const;
    // Removes every dialog, icon and record of a plug-in without calling its procedures (its code
    // is about to be unloaded).
    void forget_plugin(SPPluginRef plugin);

    // --- Items
    // Null for an unknown type (logged as misuse by the caller). A second item may reuse an ID
    // (the About box gives its version line and its button ID 1); lookups find the first.
    ADMItemRef create_item(AdmDialog& d, int32_t itemID, const char* type, const ASRect& rect, ADMItemInitProc initProc,
                           ADMUserData userData, int32_t options);
    // Values: a numeric item's text follows its value, formatted without allocation when it fits.
    void set_float(AdmItem& it, float value);
    void set_integer(AdmItem& it, int32_t value);
    void set_boolean(AdmItem& it, bool value) { put(it, it.boolean, value); }
    void set_text(AdmItem& it, const char* text);
    void set_units(AdmItem& it, int32_t units);
    void set_precision(AdmItem& it, int32_t decimals);
    void activate(AdmItem& it, bool on);
    void select_all(AdmItem& it);
    void move(AdmItem& it, int32_t h, int32_t v);
    void set_draw_proc(AdmItem& it, ADMItemDrawProc proc);
    // The host's own handling.
    void default_notify(AdmItem& it);
    bool default_track(AdmItem& it, const AdmTracker& t);
    bool is_numeric(const AdmItem& it) const { return it.type == ItemType::SpinEdit || it.type == ItemType::Slider; }

    // --- Lists and entries
    // Menu resource of the dialog's plug-in; false (entries unchanged) when it has none.
    bool set_menu(AdmList& l, int32_t menuID);
    ADMEntryRef insert_entry(AdmList& l, int32_t index); // null when index is out of range
    bool remove_entry(AdmList& l, int32_t index);
    ADMEntryRef index_entry(const AdmList& l, int32_t index) const;
    ADMEntryRef find_entry(const AdmList& l, int32_t entryID) const;
    int32_t entry_index(const AdmEntry& e) const;
    void select_entry(AdmEntry& e, bool select);

    // --- Icons
    // Icon (then picture) iconID of the plug-in's resources; of type kADMUnknownIconType when
    // there is none. The same (plug-in, ID) gives the same handle, counted.
    ADMIconRef icon_from_resource(SPPluginRef plugin, int32_t iconID);
    void destroy_icon(ADMIconRef icon);
    // The resource ID of an icon handle (0 when null, stale or unknown): the tool palette's icons.
    int32_t icon_resource_id(ADMIconRef icon) const;
    void set_dialog_icon(AdmDialog& d, bool which, ADMIconRef icon);

    // --- Drawing: at idle, each invalid visible dialog's draw procedure (then its items' own) runs
    // with a recording drawer, valid only during that call.
    void redraw_invalid();

    // --- Alerts and the about box: recorded, shown, and the modal loop runs until dismissed.
    void error_alert(const char* macRomanText);
    void about_box(SPPluginRef plugin, const char* text1, const char* text2);
    bool alert_open() const { return !alerts_.empty(); }
    const std::string* open_alert() const { return alerts_.empty() ? nullptr : &alerts_.back(); }
    bool modal_open() const { return !modalStack_.empty(); }
    HandleId innermost_modal() const { return modalStack_.empty() ? 0 : modalStack_.back(); }
    // The innermost alert goes (the user dismissed it); false when none is open.
    bool close_alert();

    // --- The plug-in's procedures, with their short-lived records: the tracker's answer (true: go on
    // with the click), the item's or the dialog's notification (the default one when it has none).
    bool track(AdmItem& it, int32_t action, uint32_t modifiers);
    void notify_item(AdmItem& it, const char* type);
    void notify_dialog(AdmDialog& d, const char* type);
    // A notification of the plug-in's own asking (ADM Dialog SendNotify).
    void send_notify(AdmDialog& d, const char* type) { notify_dialog(d, type); }

    // --- The dump's part: {"dialogs": [...], "modal": ..., "alert": ..., "about": [...]}.
    nlohmann::json to_json() const;
    // One dialog's part without its items (they are in item_json), and one item's.
    nlohmann::json dialog_json(const AdmDialog& d) const;
    nlohmann::json item_json(const AdmItem& it, bool withDisplay = true) const;
    // The members of item_json but its display list and entries, one row each: the dump and the
    // publisher's patches read the same rows.
    struct ItemField {
        const char* key;
        DumpValue (*get)(const DialogManager&, const AdmItem&);
    };
    static std::span<const ItemField> item_fields();
    std::string_view shown_text(const AdmItem& it) const; // Mac Roman; a popup list shows its chosen entry
    nlohmann::json modal_json() const;
    nlohmann::json alert_json() const;
    nlohmann::json about_json() const;
    nlohmann::json entries_json(HandleId list) const;
    // Whether the dump lists the item among its dialog's "items" (the flyout menu is the dialog's).
    static bool listed(const AdmItem& it) { return it.type != ItemType::PopupMenu; }

    // --- Change counts. Every change of a dialog, an item (its list and entries included) or of the
    // open modals, alerts and about boxes moves revision(); the record changed carries it too.
    uint64_t revision() const { return revision_; }
    // Open modals, alerts, about boxes and the list of dialogs.
    uint64_t shell_revision() const { return shellRevision_; }
    void touch(AdmItem& it) { it.revision = ++revision_; }
    void touch(AdmDialog& d) { d.revision = ++revision_; }
    void touch_shell() { shellRevision_ = ++revision_; }
    void touch_list(const AdmList& l) {
        if (AdmItem* it = items_.find(l.item)) touch(*it);
    }
    void touch_entry(const AdmEntry& e) {
        if (const AdmList* l = lists_.find(e.list)) touch_list(*l);
    }
    // Writes a field of an item, counted when it changes.
    template <class T, class V> void put(AdmItem& it, T& field, const V& value) {
        if (field == value) return;
        field = value;
        touch(it);
    }

private:
    void draw_dialog(AdmDialog& d);
    void remove_item(HandleId item);
    void remove_list(HandleId list);
    HandleId make_list(HandleId item);
    void format_value(AdmItem& it);

    Host& host_;
    HandleTable<AdmDialog, Kind::Dialog> dialogs_;
    HandleTable<AdmItem, Kind::Item> items_;
    HandleTable<AdmList, Kind::List> lists_;
    HandleTable<AdmEntry, Kind::Entry> entries_;
    HandleTable<AdmIcon, Kind::Icon> icons_;
    HandleTable<AdmDrawer, Kind::Drawer> drawers_;
    HandleTable<AdmTracker, Kind::Tracker> trackers_;
    HandleTable<AdmNotifierRecord, Kind::NotifierRecord> notifiers_;

    std::vector<HandleId> order_;                             // dialogs in creation order
    std::vector<HandleId> modalStack_;                        // open modal dialogs, innermost last
    std::vector<HandleId> redrawIds_;                         // reused by redraw_invalid
    DisplayList lastDisplay_;                                 // reused by draw_dialog
    std::vector<std::string> alerts_;                         // open alerts (UTF-8), innermost last
    std::vector<std::pair<std::string, std::string>> abouts_; // about boxes shown (UTF-8)
    uint64_t revision_ = 0, shellRevision_ = 0;
};

} // namespace host
