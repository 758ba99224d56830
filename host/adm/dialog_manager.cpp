// Dialogs, items, lists, entries, icons, drawing and modal runs of the dialog manager.
//
// [SECTION] helpers  [SECTION] dialogs  [SECTION] items  [SECTION] lists and entries
// [SECTION] icons  [SECTION] drawing  [SECTION] the plug-in's procedures  [SECTION] alerts
#include "adm/dialog_manager.h"

#include "adm/number_text.h"
#include "adm/plugin_call.h"
#include "core/host.h"
#include "resources/resources.h"
#include "text/macroman.h"

#include "ADMIcon.h"
#include "ADMNotifier.h"
#include "ADMTracker.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace host {

// ---------------------------------------------------------------------------------------------------
// [SECTION] helpers

namespace {

// Keeps the dialogs, items, lists and icons that plug-ins create, and runs the plug-ins'
// procedures on them. Objects live in tables and are named by handles; a procedure may destroy
// what it was called for, so code that goes on after such a call looks the handle up again. create
// builds a dialog and runs its init procedure, and modal adds a blocking run that end_modal
// finishes. User actions reach the plug-in through track and notify_item, with defaults when it
// has set no procedure. Drawing is asked for by the invalid flag or update, and draw_dialog
// records it into display lists.
struct TypeName {
    ItemType type;
    const char* name;
};
// The one mapping between types and their ADM names, read in both directions. create_item refuses
// a name that is not in it.
constexpr TypeName kTypes[] = {
    {ItemType::PictureStatic, kADMPictureStaticType},
    {ItemType::PicturePushButton, kADMPicturePushButtonType},
    {ItemType::PictureRadioButton, kADMPictureRadioButtonType},
    {ItemType::SpinEdit, kADMSpinEditType},
    {ItemType::Slider, kADMSliderType},
    {ItemType::TextStatic, kADMTextStaticType},
    {ItemType::TextStaticMultiLine, kADMTextStaticMultiLineType},
    {ItemType::TextPushButton, kADMTextPushButtonType},
    {ItemType::TextCheckBox, kADMTextCheckBoxType},
    {ItemType::PopupList, kADMPopupListType},
    {ItemType::PopupMenu, kADMPopupMenuType},
};

// The types whose number is also written out as their text; for the others format_value does
// nothing.
bool shows_value(ItemType t) {
    return t == ItemType::SpinEdit || t == ItemType::Slider || t == ItemType::TextStatic ||
           t == ItemType::TextStaticMultiLine;
}

} // namespace

const char* item_type_name(ItemType type) {
    for (const TypeName& t : kTypes)
        if (t.type == type) return t.name;
    return "";
}

// The match is exact, including case. Null is turned away first because strcmp may not be given a
// null pointer.
std::optional<ItemType> item_type_from_name(const char* name) {
    if (!name) return std::nullopt;
    for (const TypeName& t : kTypes)
        if (std::strcmp(t.name, name) == 0) return t.type;
    return std::nullopt;
}

DialogManager::DialogManager(Host& host) : host_(host) {
    install_platform(true);
    order_.reserve(16);
    modalStack_.reserve(8);
    redrawIds_.reserve(16);
}

DialogManager::~DialogManager() = default;

// "modal" is reserved and means the innermost modal, even if a dialog bears that name. All names
// are tried before any title, so a later dialog's name wins over an earlier dialog's title. Among
// equals the oldest dialog wins.
ADMDialogRef DialogManager::find(std::string_view word) const {
    if (word == "modal") return modalStack_.empty() ? nullptr : to_handle<ADMDialogRef>(modalStack_.back());
    const std::string mac = utf8_to_macroman(word);
    for (HandleId id : order_)
        if (const AdmDialog* d = dialog(id); d && (d->name == mac || d->name == word))
            return to_handle<ADMDialogRef>(id);
    for (HandleId id : order_)
        if (const AdmDialog* d = dialog(id); d && !d->title.empty() && (d->title == mac || d->title == word))
            return to_handle<ADMDialogRef>(id);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] dialogs

namespace {
// A call that could not be completed is turned into an error code, so the caller handles it just
// like an init procedure that refused.
ASErr run_init(Host& host, AdmDialog& d, ADMDialogInitProc init) {
    ASErr err = kNoErr;
    ADMDialogRef ref = to_handle<ADMDialogRef>(d.self);
    if (!call_plugin(host, d.plugin, "dialog init procedure", [&] { err = init(ref); })) err = kCantHappenErr;
    return err;
}
} // namespace

// The dialog is already in order_ while its init procedure runs, so the procedure can find it and
// add items. If the procedure fails, the dialog is taken down again and the caller gets null.
ADMDialogRef DialogManager::create(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                                   ADMDialogInitProc initProc, ADMUserData userData, int32_t options) {
    auto [hid, d] = dialogs_.emplace();
    d->self = hid;
    d->plugin = plugin;
    d->name = name ? name : "";
    d->dialogID = dialogID;
    d->style = style;
    d->options = options;
    d->userData = userData;
    d->init = initProc;
    const HostOptions& opt = host_.options;
    if (style == kADMFloatingDialogStyle || style == kADMTabbedFloatingDialogStyle) {
        // Palettes open along the right edge, with room for the panel's widest form.
        d->top = 80;
        // On a screen 1920 wide the left edge is 1480; on one narrower than 440 it stays at 0
        // instead of going negative.
        d->left = static_cast<int16_t>(std::max(0, opt.screenWidth - 440));
    } else {
        d->top = static_cast<int16_t>(opt.screenHeight / 4);
        d->left = static_cast<int16_t>(opt.screenWidth / 4);
    }
    d->display.reserve(64);
    order_.push_back(hid);
    touch(*d);
    touch_shell();
    // The menu item is made before the init procedure runs, so that the procedure can already
    // fetch it by kADMMenuItemID and fill it.
    if (style == kADMTabbedFloatingDialogStyle) {
        ASRect none{0, 0, 0, 0};
        create_item(*d, kADMMenuItemID, kADMPopupMenuType, none, nullptr, nullptr, 0);
    }
    if (initProc) {
        ASErr err = run_init(host_, *dialog(hid), initProc);
        if (err != kNoErr) {
            // Never built: its destroy procedure is not called (the plug-in's object would be
            // deleted from inside its own construction).
            if (AdmDialog* dd = dialog(hid)) dd->destroy = nullptr;
            destroy(hid);
            return nullptr;
        }
    }
    return to_handle<ADMDialogRef>(hid);
}

// Blocks until the dialog is ended and returns the ending item's ID. -1 means the dialog never
// opened. The dialog is destroyed before the return, so its handle is of no use to the caller
// afterwards.
int32_t DialogManager::modal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                             ADMDialogInitProc initProc, ADMUserData userData, int32_t options) {
    ADMDialogRef ref = create(plugin, name, dialogID, style, initProc, userData, options);
    if (!ref) return -1;
    const HandleId hid = from_handle(ref);
    // The init procedure may have destroyed its own dialog and still reported success, so the
    // handle is checked again.
    AdmDialog* d = dialog(hid);
    if (!d) return -1;
    d->modal = true;
    d->modalEnded = false;
    d->visible = true;
    d->invalid = true;
    // Done after create because the init procedure is what sets the size that the screen limits
    // depend on.
    keep_on_screen(*d);
    modalStack_.push_back(hid);
    touch(*d);
    touch_shell();

    Host& h = host_;
    // Captures the handle and not the pointer: plug-in code runs inside the loop and may destroy
    // the dialog. A dialog that is gone counts as ended, or the loop would wait forever.
    auto ended = [this, hid] {
        const AdmDialog* dd = dialog(hid);
        return !dd || dd->modalEnded;
    };
    if (h.modal) {
        h.modal->run_until(ended);
    } else {
        h.log.warning("pas de boucle modale : la boîte « " + macroman_to_utf8(d->name) + " » est annulée aussitôt");
    }
    // Cancel is the answer whenever nobody ended the dialog: it was destroyed, there is no modal
    // loop, or the loop stopped early.
    int32_t result = kADMCancelItemID;
    if (AdmDialog* dd = dialog(hid)) {
        if (dd->modalEnded) {
            result = dd->modalResult;
        } else if (h.modal) {
            h.log.warning("la boucle modale s'est arrêtée avant la boîte « " + macroman_to_utf8(dd->name) +
                          " » : annulée");
        }
    } else {
        result = kADMCancelItemID;
    }
    // Removed by value, not with pop_back, because destroy or forget_plugin may already have taken
    // it off the stack.
    std::erase(modalStack_, hid);
    touch_shell();
    // The title is copied now, since destroy below erases the dialog.
    if (AdmDialog* dd = dialog(hid)) lastModalTitle_ = dd->title.empty() ? dd->name : dd->title;
    lastModalResult_ = result;
    ++modalsRun_;
    if (dialog(hid)) destroy(hid);
    return result;
}

// Only marks the dialog; modal() notices the mark and does the teardown, so the procedure that
// called this can still use the dialog. The first result stands and later calls are ignored.
void DialogManager::end_modal(AdmDialog& d, int32_t result) {
    if (!d.modal || d.modalEnded) return;
    d.modalEnded = true;
    d.modalResult = result;
}

// The plug-in's destroy procedure comes first, while the dialog and its items still resolve. The
// destroying flag makes a second destroy from inside that procedure return at once.
void DialogManager::destroy(HandleId hid) {
    AdmDialog* d = dialog(hid);
    if (!d || d->destroying) return;
    d->destroying = true;
    if (d->destroy) {
        ADMDialogDestroyProc proc = d->destroy;
        ADMDialogRef ref = to_handle<ADMDialogRef>(hid);
        call_plugin(host_, d->plugin, "dialog destroy procedure", [&] { proc(ref); });
    }
    d = dialog(hid);
    if (!d) return;
    // remove_item leaves d->items alone, which is why the loop can call it while walking that
    // vector; the pairs are cleared afterwards.
    for (auto& [id, item] : d->items) remove_item(item);
    d->items.clear();
    std::erase(order_, hid);
    std::erase(modalStack_, hid);
    dialogs_.erase(hid);
    touch_shell();
}

// Drops what the plug-in owns without calling into it: the destroy procedures are cleared, not
// run. The handles are gathered first because erasing changes order_ during the walk.
void DialogManager::forget_plugin(SPPluginRef plugin) {
    std::vector<HandleId> gone;
    for (HandleId id : order_)
        if (const AdmDialog* d = dialog(id); d && d->plugin == plugin) gone.push_back(id);
    for (HandleId id : gone) {
        if (AdmDialog* d = dialog(id)) {
            d->destroy = nullptr;
            if (d->modal) end_modal(*d, kADMCancelItemID);
            // A modal run still on the stack ends by itself (its dialog is gone).
            for (auto& [iid, item] : d->items) remove_item(item);
            d->items.clear();
        }
        std::erase(order_, id);
        std::erase(modalStack_, id);
        dialogs_.erase(id);
        touch_shell();
    }
    // These icons go whatever their reference count, as their owner will not give them back.
    std::vector<HandleId> icons;
    for (auto& [id, ic] : icons_)
        if (ic.plugin == plugin) icons.push_back(id);
    for (HandleId id : icons) icons_.erase(id);
}

void DialogManager::show(AdmDialog& d, bool on) {
    if (d.visible != on) touch(d);
    // Only the step from hidden to shown asks for a redraw; showing a visible dialog again costs
    // nothing.
    if (on && !d.visible) {
        d.invalid = true;
        keep_on_screen(d); // a dialog left off screen comes back into view
    }
    d.visible = on;
}

// On a screen 1024 wide a dialog of width 300 may start at 724 at most, so a left of 900 becomes
// 724. The maximum is held at 0 for a dialog larger than the screen, as std::clamp needs its upper
// bound not to be below the lower one.
void DialogManager::keep_on_screen(AdmDialog& d) {
    const HostOptions& o = host_.options;
    const int32_t maxLeft = std::max(0, o.screenWidth - d.width);
    const int32_t maxTop = std::max(0, o.screenHeight - d.height);
    const auto top = static_cast<int16_t>(std::clamp<int32_t>(d.top, 0, maxTop));
    const auto left = static_cast<int16_t>(std::clamp<int32_t>(d.left, 0, maxLeft));
    if (top != d.top || left != d.left) touch(d);
    d.top = top;
    d.left = left;
}

void DialogManager::set_title(AdmDialog& d, const char* text) {
    d.title = text ? text : "";
    touch(d);
    if (d.modal) touch_shell(); // "modal" shows the title
}

// Sizes are stored in 16 bits: a negative one becomes 0 and 40000 becomes 32767.
void DialogManager::set_size(AdmDialog& d, int32_t width, int32_t height) {
    auto clamp = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, 0, INT16_MAX)); };
    if (d.width != clamp(width) || d.height != clamp(height)) {
        d.invalid = true;
        touch(d);
    }
    d.width = clamp(width);
    d.height = clamp(height);
}

// Limits the place to 16 bits only, not to the screen. A dialog placed off screen stays there
// until show brings it up from hidden.
void DialogManager::set_place(AdmDialog& d, int32_t top, int32_t left) {
    const auto t = static_cast<int16_t>(std::clamp<int32_t>(top, INT16_MIN, INT16_MAX));
    const auto l = static_cast<int16_t>(std::clamp<int32_t>(left, INT16_MIN, INT16_MAX));
    if (d.top != t || d.left != l) touch(d);
    d.top = t;
    d.left = l;
}

// Draws at once if it can. During a drawing it only sets the flag, which stops a draw procedure
// from recursing into itself and leaves the request for redraw_invalid.
void DialogManager::update(AdmDialog& d) {
    if (d.drawing || !d.visible) {
        d.invalid = true;
        return;
    }
    draw_dialog(d);
}

// With duplicate IDs this gives the item created first.
ADMItemRef DialogManager::get_item(const AdmDialog& d, int32_t itemID) const {
    for (const auto& [id, item] : d.items)
        if (id == itemID) return to_handle<ADMItemRef>(item);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] items

ADMItemRef DialogManager::create_item(AdmDialog& d, int32_t itemID, const char* typeName, const ASRect& rect,
                                      ADMItemInitProc initProc, ADMUserData userData, int32_t options) {
    (void)options;
    auto type = item_type_from_name(typeName);
    // An unknown type is refused before anything is stored, so there is nothing to undo.
    if (!type) return nullptr;
    auto [hid, it] = items_.emplace();
    it->self = hid;
    it->dialog = d.self;
    it->id = itemID;
    it->type = *type;
    it->rect = rect;
    it->userData = userData;
    if (*type == ItemType::PopupList || *type == ItemType::PopupMenu) it->list = make_list(hid);
    // Linked to the dialog before the init procedure runs, so that the procedure can find the item
    // by its ID.
    d.items.emplace_back(itemID, hid);
    d.invalid = true;
    touch(d);
    touch(*it);
    if (initProc) {
        ASErr err = kNoErr;
        ADMItemRef ref = to_handle<ADMItemRef>(hid);
        if (!call_plugin(host_, d.plugin, "item init procedure", [&] { err = initProc(ref); })) err = kCantHappenErr;
        if (err != kNoErr) {
            if (AdmDialog* dd = dialog(d.self)) {
                // Erased by handle, since another item of the dialog may have the same ID.
                std::erase_if(dd->items, [hid = hid](const auto& p) { return p.second == hid; });
                touch(*dd);
            }
            remove_item(hid);
            return nullptr;
        }
    }
    return to_handle<ADMItemRef>(hid);
}

// Frees the item and its list and gives up the focus, but the pair in the dialog's items is left
// for the caller to remove.
void DialogManager::remove_item(HandleId hid) {
    AdmItem* it = item(hid);
    if (!it) return;
    if (AdmDialog* d = dialog(it->dialog); d && d->focus == hid) {
        d->focus = 0;
        touch(*d);
    }
    if (it->list) remove_list(it->list);
    items_.erase(hid);
}

HandleId DialogManager::make_list(HandleId itemId) {
    auto [lid, l] = lists_.emplace();
    l->self = lid;
    l->item = itemId;
    l->entries.reserve(24);
    return lid;
}

void DialogManager::remove_list(HandleId lid) {
    AdmList* l = lists_.find(lid);
    if (!l) return;
    // The list owns its entries; erasing the list alone would leave them in the table with nothing
    // pointing to them.
    for (HandleId e : l->entries) entries_.erase(e);
    lists_.erase(lid);
}

void DialogManager::format_value(AdmItem& it) {
    if (!it.hasValue || !shows_value(it.type)) return;
    char buf[96];
    size_t n;
    if (it.type == ItemType::TextStatic || it.type == ItemType::TextStaticMultiLine) {
        // Static text shows a whole number without decimals whatever the precision: 12 gives "12".
        // For 12.5 the rounded integer is 13, the two differ, and the value is formatted with the
        // item's precision.
        if (it.value == static_cast<float>(it.integer))
            n = static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, static_cast<int>(it.integer)).ptr - buf);
        else n = format_item_number(buf, sizeof buf, it.value, kADMNoUnits, it.precision);
    } else {
        n = format_item_number(buf, sizeof buf, it.value, it.units, it.precision);
    }
    // Compared before it is written: a value set again as it was is no change.
    std::string_view shown(buf, std::min(n, sizeof buf - 1));
    // Marks the text as made from the value, which lets set_float and set_integer skip the work
    // when the same number comes again.
    it.formatted = true;
    if (it.text != shown) {
        it.text.assign(shown);
        touch(it);
    }
}

void DialogManager::set_float(AdmItem& it, float value) {
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Values of 2e9 or more in size
    // take the nearest end of the int32 range, because the conversion would be undefined once out
    // of range; NaN ends up at INT32_MAX.
    const int32_t integer =
        std::fabs(value) < 2.0e9f ? static_cast<int32_t>(std::lround(value)) : (value < 0 ? INT32_MIN : INT32_MAX);
    // The same value again shows the same text: no formatting (the plug-in sets every field at
    // every move).
    if (it.formatted && it.hasValue && it.value == value && it.integer == integer) return;
    put(it, it.value, value);
    put(it, it.integer, integer);
    put(it, it.hasValue, true);
    format_value(it);
}

// A float is exact for whole numbers only up to 16777216. For 16777217 the value is rounded but
// integer keeps every digit, and static text prints the integer.
void DialogManager::set_integer(AdmItem& it, int32_t value) {
    if (it.formatted && it.hasValue && it.integer == value && it.value == static_cast<float>(value)) return;
    put(it, it.integer, value);
    put(it, it.value, static_cast<float>(value));
    put(it, it.hasValue, true);
    format_value(it);
}

void DialogManager::set_text(AdmItem& it, const char* text) {
    if (it.text != (text ? text : "")) {
        it.text = text ? text : "";
        // Must be cleared before the parse below: if the new text meant the number already held,
        // set_float would return early and leave the text unformatted.
        it.formatted = false;
        touch(it);
    }
    if (is_numeric(it)) {
        // Text that parses is rewritten in the item's own format by set_float. Text that does not
        // parse stays as given and the old value is kept.
        if (auto v = parse_item_number(macroman_to_utf8(it.text), it.units)) set_float(it, static_cast<float>(*v));
    }
}

// The stored value is not converted; only its text is made again. Clearing formatted keeps a later
// set of the same value from being skipped if nothing was formatted here.
void DialogManager::set_units(AdmItem& it, int32_t units) {
    put(it, it.units, units);
    it.formatted = false;
    format_value(it);
}

void DialogManager::set_precision(AdmItem& it, int32_t decimals) {
    // Held to 0 through 10 decimals, so a request for 12 gives 10.
    put(it, it.precision, std::clamp<int32_t>(decimals, 0, 10));
    it.formatted = false;
    format_value(it);
}

void DialogManager::activate(AdmItem& it, bool on) {
    AdmDialog* d = dialog(it.dialog);
    if (!d) return;
    touch(*d); // its focus and the focused item's selection are the dialog's in the dump
    if (on) {
        // The old item loses its selection only when the focus goes to another one; activating the
        // focused item again keeps it.
        if (d->focus != it.self)
            if (AdmItem* old = item(d->focus)) old->selectAll = false;
        d->focus = it.self;
    } else if (d->focus == it.self) {
        d->focus = 0;
        it.selectAll = false;
    }
}

// Does not move the focus. dialog_json reports the flag only for the focused item.
void DialogManager::select_all(AdmItem& it) {
    it.selectAll = true;
    if (AdmDialog* d = dialog(it.dialog)) touch(*d);
}

// h is the new left and v the new top. Each edge is limited by itself, so the size can shrink at
// the end of the range: width 100 moved to h 32700 gets right 32767 and is then 67 wide.
void DialogManager::move(AdmItem& it, int32_t h, int32_t v) {
    const int32_t w = it.rect.right - it.rect.left, ht = it.rect.bottom - it.rect.top;
    auto c = [](int32_t x) { return static_cast<int16_t>(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX)); };
    const ASRect r{c(v), c(h), c(v + ht), c(h + w)};
    if (r.top != it.rect.top || r.left != it.rect.left || r.bottom != it.rect.bottom || r.right != it.rect.right)
        touch(it);
    it.rect = r;
}

void DialogManager::set_draw_proc(AdmItem& it, ADMItemDrawProc proc) {
    it.draw = proc;
    it.customDraw = proc != nullptr;
    // The recorded drawing came from the previous procedure and must not outlive it. With a null
    // procedure the item goes back to being drawn from its model.
    it.display.clear();
    touch(it);
    if (AdmDialog* d = dialog(it.dialog)) d->invalid = true;
}

void DialogManager::default_notify(AdmItem& it) {
    // Check boxes were toggled by the click itself; only OK and Annuler of a modal do something.
    AdmDialog* d = dialog(it.dialog);
    // The item's ID becomes the modal's result, and so what modal() returns.
    if (d && d->modal && (it.id == kADMDefaultItemID || it.id == kADMCancelItemID)) end_modal(*d, it.id);
}

// Follows only button down and button up; other actions leave pressed as it is. Answering true
// lets the click go on to its notification.
bool DialogManager::default_track(AdmItem& it, const AdmTracker& t) {
    if (t.action == kADMButtonDownAction) put(it, it.pressed, true);
    else if (t.action == kADMButtonUpAction) put(it, it.pressed, false);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] lists and entries

bool DialogManager::set_menu(AdmList& l, int32_t menuID) {
    const AdmItem* it = item(l.item);
    const AdmDialog* d = it ? dialog(it->dialog) : nullptr;
    Resources* res = host_.resources.get();
    // Menu resources belong to a plug-in, so the list must still have an item and a dialog to tell
    // whose they are.
    const std::vector<MenuResourceEntry>* menu = d && res ? res->menu(d->plugin, menuID) : nullptr;
    // A missing menu leaves the present entries as they were.
    if (!menu) return false;
    for (HandleId e : l.entries) entries_.erase(e);
    l.entries.clear();
    l.active = 0;
    for (size_t i = 0; i < menu->size(); ++i) {
        auto [eid, e] = entries_.emplace();
        e->list = l.self;
        // IDs count from 1 and separators use one too, so the third line has ID 3 even if the
        // second is a separator.
        e->id = static_cast<int32_t>(i + 1);
        e->text = (*menu)[i].text;
        e->separator = (*menu)[i].separator;
        l.entries.push_back(eid);
    }
    touch_list(l);
    return true;
}

// -1 appends. In a list of 3, indexes 0 to 3 are accepted and 3 means the end; anything else gives
// null.
ADMEntryRef DialogManager::insert_entry(AdmList& l, int32_t index) {
    const int32_t count = static_cast<int32_t>(l.entries.size());
    if (index == -1) index = count;
    if (index < 0 || index > count) return nullptr;
    auto [eid, e] = entries_.emplace();
    e->list = l.self;
    l.entries.insert(l.entries.begin() + index, eid);
    touch_list(l);
    return to_handle<ADMEntryRef>(eid);
}

bool DialogManager::remove_entry(AdmList& l, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(l.entries.size())) return false;
    HandleId eid = l.entries[static_cast<size_t>(index)];
    // The active handle is cleared with its entry, so that the popup falls back to its own text.
    if (l.active == eid) l.active = 0;
    entries_.erase(eid);
    l.entries.erase(l.entries.begin() + index);
    touch_list(l);
    return true;
}

ADMEntryRef DialogManager::index_entry(const AdmList& l, int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(l.entries.size())) return nullptr;
    return to_handle<ADMEntryRef>(l.entries[static_cast<size_t>(index)]);
}

// Searches by ID, not by position: after set_menu the entry at index 0 has ID 1. The first match
// wins.
ADMEntryRef DialogManager::find_entry(const AdmList& l, int32_t entryID) const {
    for (HandleId e : l.entries)
        if (const AdmEntry* en = entries_.find(e); en && en->id == entryID) return to_handle<ADMEntryRef>(e);
    return nullptr;
}

// Finds the entry by address, so e must be the object in the table and not a copy. -1 means it is
// in no list.
int32_t DialogManager::entry_index(const AdmEntry& e) const {
    const AdmList* l = lists_.find(e.list);
    if (!l) return -1;
    for (size_t i = 0; i < l->entries.size(); ++i)
        if (entries_.find(l->entries[i]) == &e) return static_cast<int32_t>(i);
    return -1;
}

// Selecting is exclusive and also makes the entry the active one. Deselecting clears just the
// flag, so a popup goes on showing the entry.
void DialogManager::select_entry(AdmEntry& e, bool on) {
    AdmList* l = lists_.find(e.list);
    if (!on) {
        e.selected = false;
        return;
    }
    if (l) {
        for (HandleId other : l->entries)
            if (AdmEntry* o = entries_.find(other)) o->selected = false;
        for (HandleId id : l->entries)
            if (entries_.find(id) == &e) l->active = id;
    }
    // Set last, because the loop above clears the flag on this entry as well.
    e.selected = true;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] icons

ADMIconRef DialogManager::icon_from_resource(SPPluginRef plugin, int32_t iconID) {
    // Plug-ins load their panel icons at every redraw and need not give them back: handing out the
    // same counted icon keeps that from growing without bound.
    for (auto& [id, ic] : icons_)
        if (ic.plugin == plugin && ic.resourceID == iconID) {
            // Each load counts: an icon loaded three times needs three calls of destroy_icon
            // before it goes.
            ++ic.refs;
            return to_handle<ADMIconRef>(id);
        }
    AdmIcon ic;
    ic.plugin = plugin;
    ic.resourceID = iconID;
    ic.refs = 1;
    const Resources* res = host_.resources.get();
    const ImageResource* r = nullptr;
    // Icons are tried before pictures, so an ID that exists as both gives the icon.
    if (res && (r = res->icon(plugin, iconID)) != nullptr) {
        ic.type = r->vector() ? kADMVectorIconType : kADMIconType;
    } else if (res && (r = res->picture(plugin, iconID)) != nullptr) {
        ic.type = r->vector() ? kADMVectorIconType : kADMPictureType;
    } else {
        // A missing resource still gives a valid handle, and icon_resource_id answers 0 for it.
        ic.type = kADMUnknownIconType;
    }
    if (r) {
        ic.width = r->width;
        ic.height = r->height;
    }
    auto [id, stored] = icons_.emplace(ic);
    (void)stored;
    return to_handle<ADMIconRef>(id);
}

void DialogManager::destroy_icon(ADMIconRef ref) {
    AdmIcon* ic = icons_.find(ref);
    if (ic && --ic->refs <= 0) icons_.erase(from_handle(ref));
}

int32_t DialogManager::icon_resource_id(ADMIconRef ref) const {
    const AdmIcon* ic = icons_.find(from_handle(ref));
    return ic && ic->type != kADMUnknownIconType ? ic->resourceID : 0;
}

void DialogManager::set_dialog_icon(AdmDialog& d, bool which, ADMIconRef ref) {
    // Keeps the resource ID and not the handle, so the plug-in may destroy the icon afterwards.
    d.icons[which ? 1 : 0] = icon_resource_id(ref);
    touch(d);
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] drawing

DisplayList* DialogManager::drawer_target(ADMDrawerRef ref) {
    // A drawer exists only while its draw procedure runs; a reference kept longer finds nothing
    // and gives null.
    const AdmDrawer* dr = drawers_.find(ref);
    if (!dr) return nullptr;
    if (dr->item) {
        AdmItem* it = item(dr->item);
        return it ? &it->display : nullptr;
    }
    AdmDialog* d = dialog(dr->dialog);
    return d ? &d->display : nullptr;
}

// The handles are collected first because draw procedures may create or destroy dialogs and so
// change order_. Each is checked again before its turn, as an earlier procedure may have drawn,
// hidden or destroyed it.
void DialogManager::redraw_invalid() {
    redrawIds_.clear();
    for (HandleId id : order_)
        if (const AdmDialog* d = dialog(id); d && d->invalid && d->visible) redrawIds_.push_back(id);
    for (HandleId id : redrawIds_)
        if (AdmDialog* d = dialog(id); d && d->invalid && d->visible && !d->drawing) draw_dialog(*d);
}

void DialogManager::draw_dialog(AdmDialog& dlg) {
    const HandleId hid = dlg.self;
    const SPPluginRef plugin = dlg.plugin;
    // Cleared before the drawing, not after, so that a request made by a draw procedure survives
    // for the next pass.
    dlg.invalid = false;
    dlg.drawing = true;
    // A redraw that records what was there is no change: the old list is kept aside to compare.
    lastDisplay_.swap(dlg.display);
    // The swap leaves the older contents of lastDisplay_ here, so they must go before recording
    // starts.
    dlg.display.clear();
    if (ADMDialogDrawProc proc = dlg.draw) {
        auto [did, rec] = drawers_.emplace(AdmDrawer{hid, 0});
        (void)rec;
        ADMDialogRef ref = to_handle<ADMDialogRef>(hid);
        ADMDrawerRef dref = to_handle<ADMDrawerRef>(did);
        call_plugin(host_, plugin, "dialog draw procedure", [&] { proc(ref, dref); });
        drawers_.erase(did);
    }
    if (AdmDialog* d = dialog(hid); d && d->display != lastDisplay_) d->displayRevision = ++revision_;
    // Items with a drawing procedure of their own; the page draws the others from their model.
    for (size_t i = 0;; ++i) {
        // Looked up and indexed anew on each turn, because the procedure just called may have
        // added or removed items or destroyed the dialog.
        AdmDialog* d = dialog(hid);
        if (!d || i >= d->items.size()) break;
        const HandleId iid = d->items[i].second;
        AdmItem* it = item(iid);
        if (!it || !it->draw) continue;
        ADMItemDrawProc proc = it->draw;
        lastDisplay_.swap(it->display);
        it->display.clear();
        auto [did, rec] = drawers_.emplace(AdmDrawer{hid, iid});
        (void)rec;
        ADMItemRef ref = to_handle<ADMItemRef>(iid);
        ADMDrawerRef dref = to_handle<ADMDrawerRef>(did);
        call_plugin(host_, plugin, "item draw procedure", [&] { proc(ref, dref); });
        drawers_.erase(did);
        if (AdmItem* again = item(iid); again && again->display != lastDisplay_) touch(*again);
    }
    if (AdmDialog* d = dialog(hid)) d->drawing = false;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] the plug-in's procedures

void DialogManager::notify_item(AdmItem& it, const char* type) {
    const HandleId iid = it.self;
    AdmDialog* d = dialog(it.dialog);
    const SPPluginRef plugin = d ? d->plugin : nullptr;
    auto [nid, rec] = notifiers_.emplace(AdmNotifierRecord{iid, it.dialog, type});
    (void)rec;
    if (ADMItemNotifyProc proc = it.notify) {
        ADMItemRef ref = to_handle<ADMItemRef>(iid);
        ADMNotifierRef nref = to_handle<ADMNotifierRef>(nid);
        call_plugin(host_, plugin, "item notify procedure", [&] { proc(ref, nref); });
    } else {
        default_notify(it);
    }
    notifiers_.erase(nid);
}

void DialogManager::notify_dialog(AdmDialog& d, const char* type) {
    ADMDialogNotifyProc proc = d.notify;
    if (!proc) return; // the dialog's default notification does nothing
    auto [nid, rec] = notifiers_.emplace(AdmNotifierRecord{0, d.self, type});
    (void)rec;
    ADMDialogRef ref = to_handle<ADMDialogRef>(d.self);
    ADMNotifierRef nref = to_handle<ADMNotifierRef>(nid);
    call_plugin(host_, d.plugin, "dialog notify procedure", [&] { proc(ref, nref); });
    notifiers_.erase(nid);
}

// Reports one mouse action and returns whether the click should go on. A call that fails leaves
// the answer false.
bool DialogManager::track(AdmItem& it, int32_t action, uint32_t modifiers) {
    const HandleId iid = it.self;
    AdmTracker t;
    t.item = iid;
    t.action = action;
    t.modifiers = modifiers;
    // The point is the item's centre: top 10, bottom 30, left 20 and right 120 give 20 down and 70
    // across.
    t.point = ASPoint{static_cast<int16_t>((it.rect.top + it.rect.bottom) / 2),
                      static_cast<int16_t>((it.rect.left + it.rect.right) / 2)};
    if (!it.track) return default_track(it, t);
    ADMItemTrackProc proc = it.track;
    AdmDialog* d = dialog(it.dialog);
    const SPPluginRef plugin = d ? d->plugin : nullptr;
    auto [tid, rec] = trackers_.emplace(t);
    (void)rec;
    ASBoolean answer = false;
    ADMItemRef ref = to_handle<ADMItemRef>(iid);
    ADMTrackerRef tref = to_handle<ADMTrackerRef>(tid);
    call_plugin(host_, plugin, "item track procedure", [&] { answer = proc(ref, tref); });
    trackers_.erase(tid);
    return answer != 0;
}

// [SECTION] alerts

bool DialogManager::close_alert() {
    if (alerts_.empty()) return false;
    alerts_.pop_back();
    touch_shell();
    return true;
}

void DialogManager::error_alert(const char* text) {
    Host& h = host_;
    std::string utf8 = macroman_to_utf8(text ? text : "");
    h.record.alerts.push_back(utf8);
    h.record.touch();
    alerts_.push_back(std::move(utf8));
    ++alertsShown_;
    touch_shell();
    // With one alert already open the depth is 2, and this one is over once fewer than 2 remain. A
    // further alert opened meanwhile makes it 3 and does not end this wait.
    const size_t depth = alerts_.size();
    auto dismissed = [this, depth] { return alerts_.size() < depth; };
    if (h.modal) h.modal->run_until(dismissed);
    else h.log.warning("pas de boucle modale : l'alerte est fermée aussitôt");
    // Reached when there was no loop or it stopped early: this alert is dropped along with any
    // above it.
    if (alerts_.size() >= depth) {
        alerts_.resize(depth - 1);
        touch_shell();
    }
}

void DialogManager::about_box(SPPluginRef plugin, const char* text1, const char* text2) {
    (void)plugin;
    Host& h = host_;
    std::string a = macroman_to_utf8(text1 ? text1 : ""), b = macroman_to_utf8(text2 ? text2 : "");
    // The two texts are kept apart for about_json, while the alert below shows them joined by a
    // blank line.
    abouts_.emplace_back(a, b);
    alerts_.push_back(b.empty() ? a : a + "\n\n" + b);
    ++alertsShown_;
    touch_shell();
    const size_t depth = alerts_.size();
    auto dismissed = [this, depth] { return alerts_.size() < depth; };
    if (h.modal) h.modal->run_until(dismissed);
    else h.log.warning("pas de boucle modale : la boîte « À propos » est fermée aussitôt");
    if (alerts_.size() >= depth) {
        alerts_.resize(depth - 1);
        touch_shell();
    }
}

} // namespace host
