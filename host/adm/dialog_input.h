// The user's input on dialogs and items (typing, clicks, steps, choices, moves, the keys of a modal
// and of an alert), as the page and scripts deliver it: checked as the screen would check it, refused
// with a French text, or applied to the dialog model and reported to the plug-in. Front ends call
// this; the model itself (adm/dialog_manager.h) knows nothing of refusals.
#pragma once

#include "ADMItem.h"
#include "core/handles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace host {

class DialogManager;
struct AdmDialog;
struct AdmItem;

// The answer to one user action: ok, or refused with a French text for the front end.
struct UserResult {
    bool ok = true;
    std::string error;
    static UserResult done() { return {}; }
    static UserResult refused(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

class DialogInput {
public:
    explicit DialogInput(DialogManager& dialogs) : dm_(dialogs) {}

    // dialog is a name or "modal". Each answers ok, or a French text when refused (hidden or
    // disabled dialog or item, unknown ID, wrong item type, no modal open, an alert or another modal
    // in the way). modifiers are ADM tracker bits (kADMShiftKeyModifier...).
    UserResult type_text(std::string_view dialog, int32_t itemID, std::string_view utf8Text);
    UserResult click(std::string_view dialog, int32_t itemID, uint32_t modifiers = 0);
    UserResult press(std::string_view dialog, int32_t itemID, uint32_t modifiers = 0);
    UserResult release(std::string_view dialog, int32_t itemID, uint32_t modifiers = 0);
    UserResult step(std::string_view dialog, int32_t itemID, int32_t n, bool shift);
    UserResult choose(std::string_view dialog, int32_t itemID, int32_t position);
    UserResult slide(std::string_view dialog, int32_t itemID, double value, bool final);
    UserResult menu(std::string_view dialog, int32_t position);
    UserResult focus(std::string_view dialog, int32_t itemID);
    UserResult move_dialog(std::string_view dialog, int32_t top, int32_t left);
    UserResult close_palette(std::string_view dialog);
    UserResult key_return();
    UserResult key_escape();
    UserResult dismiss_alert();

private:
    struct Target {
        AdmDialog* dialog = nullptr;
        AdmItem* item = nullptr;
    };
    // Resolves and checks a user action's target: a shown dialog that takes input now and, with
    // itemID, a shown and enabled item of it.
    UserResult target(std::string_view dialog, std::optional<int32_t> itemID, Target& out);
    // The item the user reaches by ID: the last shown one created with it (it lies on top).
    AdmItem* user_item(AdmDialog& d, int32_t itemID);
    // A click's tail: button-up to the tracker, then (if it answers true) toggle and notify.
    void button_up(AdmItem& it, uint32_t modifiers);

    DialogManager& dm_;
};

} // namespace host
