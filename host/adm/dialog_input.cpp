// The user's actions on dialogs and items, as the page and scripts deliver them: each one is checked
// as the screen would check it (shown, enabled, the right kind of item, not under a modal), applied,
// then reported to the plug-in through trackers and notifiers.
#include "adm/dialog_input.h"

#include "adm/dialog_manager.h"

#include "adm/number_text.h"
#include "text/macroman.h"

#include "ADMItem.h"
#include "ADMNotifier.h"
#include "ADMTracker.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace host {
namespace {

// Turns each user action on a dialog into a change of state and a report to the plug-in. Actions
// on a named dialog pass through target(), which resolves the dialog and item or returns a refusal
// in French before anything has changed; the action then tests the item's kind, writes through dm_
// and notifies last, so that the plug-in's handler sees the new state. The Return and Escape keys
// are rewritten as click() on the modal dialog, or close an open alert. Between press() and
// release() the only link is the item's held flag.
std::string guillemets(std::string_view s) { return "\u00AB\u00A0" + std::string(s) + "\u00A0\u00BB"; }

std::string item_words(std::string_view dialog, int32_t id) {
    return "L'élément " + std::to_string(id) + " du dialogue " + guillemets(dialog);
}

// Formats a limit with the item's own units and precision, so the refusal reads like the field
// itself. The string is built from the returned length.
std::string shown_limit(const AdmItem& it, float v) {
    char buf[96];
    size_t n = format_item_number(buf, sizeof buf, v, it.units, it.precision);
    return std::string(buf, n);
}

// The kinds left out have verbs of their own: type_text() and step() for SpinEdit, choose() for
// PopupList, menu() for a dialog's menu, slide() for Slider.
bool takes_clicks(ItemType t) {
    return t != ItemType::SpinEdit && t != ItemType::PopupList && t != ItemType::PopupMenu && t != ItemType::Slider;
}

UserResult wrong_verb(std::string_view dialog, const AdmItem& it, const char* verb) {
    return UserResult::refused(item_words(dialog, it.id) + " (" + item_type_name(it.type) + ") ne se prête pas à « " +
                               verb + " ».");
}

// A point item holds a document coordinate: it stops at the pasteboard as at its own limits.
float clamp_to_limits(const AdmItem& it, double v) {
    // Limits are applied in double and narrowed only on return: with a maximum of 100, 250 gives
    // 100. NaN would pass through all three tests, which is why slide() refuses non-finite values
    // beforehand.
    if (it.hasMin && v < it.min) v = it.min;
    if (it.hasMax && v > it.max) v = it.max;
    if (it.units == kADMPointUnits) v = std::clamp(v, -double{kAIPasteboardLimit}, double{kAIPasteboardLimit});
    return static_cast<float>(v);
}

} // namespace

// Several items of one dialog may carry the same number. The last visible one wins; if none is
// visible the first is returned, so that target() can say it is hidden rather than absent. With
// two items numbered 5, the first hidden and the second shown, the second is taken. Handles that
// no longer resolve are skipped.
AdmItem* DialogInput::user_item(AdmDialog& d, int32_t itemID) {
    AdmItem* first = nullptr;
    AdmItem* shown = nullptr;
    for (const auto& [id, hid] : d.items) {
        if (id != itemID) continue;
        AdmItem* it = dm_.item(hid);
        if (!it) continue;
        if (!first) first = it;
        if (it->visible) shown = it;
    }
    return shown ? shown : first;
}

// The order of the tests decides which reason the user reads: alert, unknown dialog, modal, hidden
// dialog, then the item. out.dialog is filled before the item is tested, so callers must use out
// only after success; without an itemID, out.item is not set.
UserResult DialogInput::target(std::string_view word, std::optional<int32_t> itemID, Target& out) {
    if (const std::string* alert = dm_.open_alert())
        return UserResult::refused("Une alerte est ouverte : " + guillemets(*alert) + ".");
    ADMDialogRef ref = dm_.find(word);
    if (!ref) {
        if (word == "modal") return UserResult::refused("Aucun dialogue modal n'est ouvert.");
        return UserResult::refused("Pas de dialogue " + guillemets(word) + ".");
    }
    AdmDialog* d = dm_.dialog(ref);
    // Only the innermost modal accepts input: a modal that has opened another is blocked like any
    // palette.
    if (dm_.modal_open() && dm_.innermost_modal() != d->self) {
        const AdmDialog* m = dm_.dialog(dm_.innermost_modal());
        std::string title = m ? macroman_to_utf8(m->title.empty() ? m->name : m->title) : std::string();
        return UserResult::refused("Le dialogue modal " + guillemets(title) + " est ouvert : fermez-le d'abord.");
    }
    if (!d->visible) return UserResult::refused("Le dialogue " + guillemets(word) + " est masqué.");
    out.dialog = d;
    if (!itemID) return UserResult::done();
    AdmItem* it = user_item(*d, *itemID);
    // A PopupMenu is reported as absent because it is reached through menu(), not by item number.
    if (!it || it->type == ItemType::PopupMenu)
        return UserResult::refused("Le dialogue " + guillemets(word) + " n'a pas d'élément " + std::to_string(*itemID) +
                                   ".");
    if (!it->visible) return UserResult::refused(item_words(word, *itemID) + " est masqué.");
    // An item wholly beyond the content area (the help column of a narrow panel, the wake-up cover
    // moved aside) cannot be reached with the mouse, whatever its own flags say.
    if (d->width > 0 && d->height > 0 &&
        (it->rect.left >= d->width || it->rect.top >= d->height || it->rect.right <= 0 || it->rect.bottom <= 0))
        return UserResult::refused(item_words(word, *itemID) + " est hors de la partie visible du dialogue.");
    if (!it->enabled) return UserResult::refused(item_words(word, *itemID) + " est désactivé.");
    out.item = it;
    return UserResult::done();
}

// The tracker may run plug-in code that destroys the item, so the handle is kept and resolved
// again before anything is written. A tracker that answers false stops both the change of state
// and the notification.
void DialogInput::button_up(AdmItem& it, uint32_t modifiers) {
    const HandleId iid = it.self;
    const bool go = dm_.track(it, kADMButtonUpAction, modifiers);
    AdmItem* again = dm_.item(iid);
    if (!go || !again) return;
    // A check box flips, while a radio button is set to true even if it already was; both happen
    // before the notifier, which can then read the new state.
    if (again->type == ItemType::TextCheckBox) dm_.put(*again, again->boolean, !again->boolean);
    if (again->type == ItemType::PictureRadioButton) dm_.put(*again, again->boolean, true);
    dm_.notify_item(*again, kADMUserChangedNotifier);
}

// Typed values out of range are refused with the allowed range, whereas step() and slide() bring
// them back to the limit.
UserResult DialogInput::type_text(std::string_view dialog, int32_t itemID, std::string_view text) {
    Target t;
    if (UserResult r = target(dialog, itemID, t); !r) return r;
    AdmItem& it = *t.item;
    if (it.type != ItemType::SpinEdit) return wrong_verb(dialog, it, "set");
    auto points = parse_item_number(text, it.units);
    // Finiteness is tested after narrowing: 1e39 is finite as a double but infinite as a float.
    if (!points || !std::isfinite(static_cast<float>(*points)))
        return UserResult::refused("Valeur incorrecte : \"" + std::string(text) + "\"");
    if (it.units == kADMPointUnits && std::fabs(*points) > kAIPasteboardLimit)
        return UserResult::refused("Valeur incorrecte : \"" + std::string(text) +
                                   "\" (hors de la table de montage, de -16383 à 16383 pt)");
    const float v = static_cast<float>(*points);
    // The narrowed value is compared, the very one handed to set_float().
    if ((it.hasMin && v < it.min) || (it.hasMax && v > it.max)) {
        std::string range;
        if (it.hasMin && it.hasMax) range = "de " + shown_limit(it, it.min) + " à " + shown_limit(it, it.max);
        else if (it.hasMin) range = "minimum " + shown_limit(it, it.min);
        else range = "maximum " + shown_limit(it, it.max);
        return UserResult::refused("Valeur hors limites : \"" + std::string(text) + "\" (" + range + ")");
    }
    dm_.set_float(it, v);
    it.selectAll = false;
    t.dialog->focus = it.self;
    dm_.touch(*t.dialog);
    dm_.notify_item(it, kADMUserChangedNotifier);
    return UserResult::done();
}

// A whole click: button down, then button up if the item survived the first tracker call. The
// result is done even when a tracker declines, since the input itself was delivered.
UserResult DialogInput::click(std::string_view dialog, int32_t itemID, uint32_t modifiers) {
    Target t;
    if (UserResult r = target(dialog, itemID, t); !r) return r;
    if (!takes_clicks(t.item->type)) return wrong_verb(dialog, *t.item, "click");
    const HandleId iid = t.item->self;
    dm_.track(*t.item, kADMButtonDownAction, modifiers);
    if (AdmItem* it = dm_.item(iid)) button_up(*it, modifiers);
    return UserResult::done();
}

UserResult DialogInput::press(std::string_view dialog, int32_t itemID, uint32_t modifiers) {
    Target t;
    if (UserResult r = target(dialog, itemID, t); !r) return r;
    if (!takes_clicks(t.item->type)) return wrong_verb(dialog, *t.item, "press");
    if (t.item->held) return UserResult::refused(item_words(dialog, itemID) + " est déjà enfoncé.");
    // Set before the tracker runs, so the item is not touched after plug-in code may have removed
    // it.
    t.item->held = true;
    dm_.track(*t.item, kADMButtonDownAction, modifiers);
    return UserResult::done();
}

UserResult DialogInput::release(std::string_view dialog, int32_t itemID, uint32_t modifiers) {
    Target t;
    if (UserResult r = target(dialog, itemID, t); !r) return r;
    // The held flag replaces the test of kind made by press().
    if (!t.item->held) return UserResult::refused(item_words(dialog, itemID) + " n'est pas enfoncé.");
    t.item->held = false;
    button_up(*t.item, modifiers);
    return UserResult::done();
}

UserResult DialogInput::step(std::string_view dialog, int32_t itemID, int32_t n, bool shift) {
    Target t;
    if (UserResult r = target(dialog, itemID, t); !r) return r;
    AdmItem& it = *t.item;
    if (it.type != ItemType::SpinEdit) return wrong_verb(dialog, it, "step");
    // An empty field counts from 0. From 10 with a large step of 10, n = -2 with shift gives -10,
    // or 0 if the minimum is 0.
    const double base = it.hasValue ? it.value : 0.0;
    const float v = clamp_to_limits(it, base + static_cast<double>(n) * (shift ? it.largeStep : it.smallStep));
    // hasValue matters here: an empty field whose step ends on a limit must still receive that
    // value and be notified.
    if (it.hasValue && v == it.value) return UserResult::done(); // at a limit: nothing moves
    dm_.set_float(it, v);
    dm_.notify_item(it, kADMUserChangedNotifier);
    return UserResult::done();
}

UserResult DialogInput::choose(std::string_view dialog, int32_t itemID, int32_t position) {
    Target t;
    if (UserResult r = target(dialog, itemID, t); !r) return r;
    AdmItem& it = *t.item;
    AdmList* l = dm_.list(it.list);
    // A missing list is refused in the same way as the wrong kind of item, so l can be
    // dereferenced below.
    if (it.type != ItemType::PopupList || !l) return wrong_verb(dialog, it, "choose");
    AdmEntry* e = dm_.entry(dm_.index_entry(*l, position));
    if (!e)
        return UserResult::refused(item_words(dialog, itemID) + " n'a pas d'entrée " + std::to_string(position) + ".");
    if (e->separator) return UserResult::refused("L'entrée " + std::to_string(position) + " est un séparateur.");
    if (!e->enabled) return UserResult::refused("L'entrée " + std::to_string(position) + " est désactivée.");
    dm_.select_entry(*e, true);
    dm_.notify_item(it, kADMUserChangedNotifier);
    return UserResult::done();
}

UserResult DialogInput::slide(std::string_view dialog, int32_t itemID, double value, bool final) {
    Target t;
    if (UserResult r = target(dialog, itemID, t); !r) return r;
    AdmItem& it = *t.item;
    if (it.type != ItemType::Slider) return wrong_verb(dialog, it, "slide");
    if (!std::isfinite(value)) return UserResult::refused("Valeur incorrecte : \"" + std::to_string(value) + "\"");
    dm_.set_float(it, clamp_to_limits(it, value));
    // While dragging, the intermediate notifier is sent; the final call notifies even if the value
    // has not changed since the last one.
    dm_.notify_item(it, final ? kADMUserChangedNotifier : kADMIntermediateChangedNotifier);
    return UserResult::done();
}

UserResult DialogInput::menu(std::string_view dialog, int32_t position) {
    Target t;
    // Only the dialog is resolved here, because target() would refuse the menu item itself.
    if (UserResult r = target(dialog, std::nullopt, t); !r) return r;
    AdmItem* it = dm_.item(dm_.get_item(*t.dialog, kADMMenuItemID));
    AdmList* l = it ? dm_.list(it->list) : nullptr;
    if (!l) return UserResult::refused("Le dialogue " + guillemets(dialog) + " n'a pas de menu.");
    AdmEntry* e = dm_.entry(dm_.index_entry(*l, position));
    if (!e)
        return UserResult::refused("Le menu du dialogue " + guillemets(dialog) + " n'a pas d'entrée " +
                                   std::to_string(position) + ".");
    if (!e->enabled) return UserResult::refused("L'entrée " + std::to_string(position) + " du menu est désactivée.");
    // The active entry is stored as a handle converted by from_handle(), hence the second lookup;
    // touch_list() follows because the field is written directly.
    l->active = from_handle(dm_.index_entry(*l, position));
    dm_.touch_list(*l);
    dm_.notify_item(*it, kADMUserChangedNotifier);
    return UserResult::done();
}

UserResult DialogInput::focus(std::string_view dialog, int32_t itemID) {
    Target t;
    if (UserResult r = target(dialog, itemID, t); !r) return r;
    dm_.activate(*t.item, true);
    // Cleared after activate(), so the field ends up without its text selected whatever activate()
    // does.
    t.item->selectAll = false;
    dm_.touch(*t.dialog);
    return UserResult::done();
}

UserResult DialogInput::move_dialog(std::string_view dialog, int32_t top, int32_t left) {
    Target t;
    if (UserResult r = target(dialog, std::nullopt, t); !r) return r;
    dm_.set_place(*t.dialog, top, left);
    // The place is corrected before the notification, so the plug-in reads the final bounds.
    dm_.keep_on_screen(*t.dialog);
    dm_.notify_dialog(*t.dialog, kADMBoundsChangedNotifier);
    return UserResult::done();
}

UserResult DialogInput::close_palette(std::string_view dialog) {
    Target t;
    if (UserResult r = target(dialog, std::nullopt, t); !r) return r;
    if (!t.dialog->palette())
        return UserResult::refused("Le dialogue " + guillemets(dialog) + " n'est pas une palette.");
    // Hidden before the plug-in hears of it; a second close is then refused by target() as hidden.
    dm_.show(*t.dialog, false);
    dm_.notify_dialog(*t.dialog, kADMCloseHitNotifier);
    return UserResult::done();
}

UserResult DialogInput::key_return() {
    // The alert comes first, since target() refuses every click while one is open.
    if (dm_.alert_open()) return dismiss_alert();
    if (!dm_.modal_open()) return UserResult::refused("Aucun dialogue modal n'est ouvert.");
    return click("modal", kADMDefaultItemID, 0);
}

// Escape: Annuler (item 2), or the only button of a dialog that has no item 2.
UserResult DialogInput::key_escape() {
    if (dm_.alert_open()) return dismiss_alert();
    if (!dm_.modal_open()) return UserResult::refused("Aucun dialogue modal n'est ouvert.");
    AdmDialog* d = dm_.dialog(dm_.innermost_modal());
    if (d && !dm_.get_item(*d, kADMCancelItemID)) {
        // A box with one button (the About box) closes through it, as a user expects of Escape.
        AdmItem* only = nullptr;
        int buttons = 0;
        // Hidden buttons are not counted. With none or several, the click below goes to the absent
        // item 2 and target() refuses it, rather than guessing which button was meant.
        for (const auto& [id, hid] : d->items) {
            AdmItem* it = dm_.item(hid);
            if (it && it->visible &&
                (it->type == ItemType::TextPushButton || it->type == ItemType::PicturePushButton)) {
                only = it;
                ++buttons;
            }
        }
        if (buttons == 1) return click("modal", only->id, 0);
    }
    return click("modal", kADMCancelItemID, 0);
}

UserResult DialogInput::dismiss_alert() {
    if (!dm_.close_alert()) return UserResult::refused("Aucune alerte n'est ouverte.");
    return UserResult::done();
}

} // namespace host
