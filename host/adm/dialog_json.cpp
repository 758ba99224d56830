// The dialogs' part of the snapshot and the dump (host/session/PROTOCOL.md): texts in UTF-8.
#include "adm/dialog_manager.h"

#include "text/macroman.h"

#include <nlohmann/json.hpp>

namespace host {
namespace {

using json = nlohmann::json;

// Turns the dialog manager's state into JSON and changes none of it. to_json walks the dialogs in
// order_, lets dialog_json build each one and adds its items through item_json, which is driven by
// the kItemFields table. Dialogs, items, lists and entries refer to each other by handle, so each
// is looked up on the way, and one that no longer resolves is skipped or given as null or empty.
// Names, titles and entry texts are stored in Mac Roman and converted here.
json rect_json(const ASRect& r) { return json::array({r.top, r.left, r.bottom, r.right}); }

DumpValue rect_value(const ASRect& r) { return DumpValue::integers({r.top, r.left, r.bottom, r.right}); }

} // namespace

// The view points into the entry's or the item's own string, so it must be used before either
// changes. A popup list with no active entry falls back to the item's text.
std::string_view DialogManager::shown_text(const AdmItem& it) const {
    if (it.type == ItemType::PopupList) {
        // A popup shows its chosen entry.
        const AdmList* l = lists_.find(it.list);
        if (const AdmEntry* shown = l ? entries_.find(l->active) : nullptr) return shown->text;
    }
    return it.text;
}

namespace {

using Field = DialogManager::ItemField;
// An item's members in the dump, one row each; "display" (all items) and "entries" (popup lists)
// come after them.
using V = DumpValue;
// Both item_json and the callers of item_fields() read this table, so a row added here reaches
// both. A minimum or maximum that was not set goes out as null, which keeps it apart from a real
// 0.
const Field kItemFields[] = {
    {"id", [](const DialogManager&, const AdmItem& it) { return V::integer(it.id); }},
    {"type", [](const DialogManager&, const AdmItem& it) { return V::utf8(item_type_name(it.type)); }},
    {"rect", [](const DialogManager&, const AdmItem& it) { return rect_value(it.rect); }},
    {"enabled", [](const DialogManager&, const AdmItem& it) { return V::boolean(it.enabled); }},
    {"visible", [](const DialogManager&, const AdmItem& it) { return V::boolean(it.visible); }},
    {"tip", [](const DialogManager&, const AdmItem& it) { return V::mac_roman(it.tip); }},
    {"tipEnabled", [](const DialogManager&, const AdmItem& it) { return V::boolean(it.tipEnabled); }},
    {"text", [](const DialogManager& dm, const AdmItem& it) { return V::mac_roman(dm.shown_text(it)); }},
    {"value", [](const DialogManager&, const AdmItem& it) { return V::real(it.value); }},
    {"boolean", [](const DialogManager&, const AdmItem& it) { return V::boolean(it.boolean); }},
    {"integer", [](const DialogManager&, const AdmItem& it) { return V::integer(it.integer); }},
    {"min", [](const DialogManager&, const AdmItem& it) { return it.hasMin ? V::real(it.min) : V::null(); }},
    {"max", [](const DialogManager&, const AdmItem& it) { return it.hasMax ? V::real(it.max) : V::null(); }},
    {"smallStep", [](const DialogManager&, const AdmItem& it) { return V::real(it.smallStep); }},
    {"largeStep", [](const DialogManager&, const AdmItem& it) { return V::real(it.largeStep); }},
    {"precision", [](const DialogManager&, const AdmItem& it) { return V::integer(it.precision); }},
    {"units", [](const DialogManager&, const AdmItem& it) { return V::integer(it.units); }},
    {"justify", [](const DialogManager&, const AdmItem& it) { return V::integer(it.justify); }},
    {"font", [](const DialogManager&, const AdmItem& it) { return V::integer(it.font); }},
    {"picture", [](const DialogManager&, const AdmItem& it) { return V::integer(it.picture); }},
    {"pressedPicture", [](const DialogManager&, const AdmItem& it) { return V::integer(it.pressedPicture); }},
    {"pressed", [](const DialogManager&, const AdmItem& it) { return V::boolean(it.pressed); }},
    {"customDraw", [](const DialogManager&, const AdmItem& it) { return V::boolean(it.customDraw); }},
};

} // namespace

// The span covers a static array, so it stays valid as long as the program runs.
std::span<const DialogManager::ItemField> DialogManager::item_fields() { return kItemFields; }

json DialogManager::item_json(const AdmItem& it, bool withDisplay) const {
    json j = json::object();
    for (const ItemField& f : kItemFields) j[f.key] = host::to_json(f.get(*this, it));
    if (withDisplay) j["display"] = host::to_json(it.display);
    // Only popup lists carry their entries here; a popup menu's entries go out in dialog_json
    // under "menu".
    if (it.type == ItemType::PopupList) j["entries"] = entries_json(it.list);
    return j;
}

// An unknown list gives an empty array, not null, so a reader can loop over the result without a
// check.
json DialogManager::entries_json(HandleId listId) const {
    json out = json::array();
    const AdmList* l = lists_.find(listId);
    if (!l) return out;
    for (HandleId eid : l->entries) {
        const AdmEntry* e = entries_.find(eid);
        if (!e) continue;
        // "active" is worked out from the list and "selected" is the entry's own flag. The two can
        // differ: deselecting an entry clears its flag but leaves it active.
        out.push_back({{"id", e->id},
                       {"text", macroman_to_utf8(e->text)},
                       {"checked", e->checked},
                       {"enabled", e->enabled},
                       {"selected", e->selected},
                       {"separator", e->separator},
                       {"active", l->active == eid}});
    }
    return out;
}

// The result has no "items" member yet; to_json adds it.
json DialogManager::dialog_json(const AdmDialog& d) const {
    // The focus is kept as a handle, but the JSON gives the item's ID, and null when nothing has
    // the focus.
    const AdmItem* focused = item(d.focus);
    // The inner braces make a JSON object because each pair starts with a string; nlohmann would
    // build an array from other lists.
    json group = d.hasGroup ? json{{"name", macroman_to_utf8(d.groupName)}, {"code", d.groupCode}} : json(nullptr);
    json dj = {{"name", macroman_to_utf8(d.name)},
               {"id", d.dialogID},
               {"title", macroman_to_utf8(d.title)},
               {"style", d.style},
               {"visible", d.visible},
               {"modal", d.modal},
               {"bounds", rect_json(d.bounds())},
               {"size", json::array({d.width, d.height})},
               {"icons", json::array({d.icons[0], d.icons[1]})},
               {"group", std::move(group)},
               {"display", host::to_json(d.display)},
               {"focus", focused ? json(focused->id) : json(nullptr)},
               {"selectAll", focused ? focused->selectAll : false}};
    // listed() divides the items: to_json puts those that pass in "items", and the first one that
    // does not supplies the "menu" member.
    for (const auto& [id, iid] : d.items)
        if (const AdmItem* it = item(iid); it && !listed(*it)) {
            dj["menu"] = {{"entries", entries_json(it->list)}};
            break;
        }
    return dj;
}

// Modals can nest, and the last on the stack is the one reported. A dialog without a title is
// reported by its name.
json DialogManager::modal_json() const {
    if (!modalStack_.empty())
        if (const AdmDialog* m = dialog(modalStack_.back()))
            return macroman_to_utf8(m->title.empty() ? m->name : m->title);
    return nullptr;
}

// Alert texts were converted to UTF-8 when they were pushed, so converting them again here would
// garble accented letters.
json DialogManager::alert_json() const { return alerts_.empty() ? json(nullptr) : json(alerts_.back()); }

// One pair of texts for each about box, oldest first; closing the box does not remove its pair.
json DialogManager::about_json() const {
    json about = json::array();
    for (const auto& [a, b] : abouts_) about.push_back(json::array({a, b}));
    return about;
}

json DialogManager::to_json() const {
    json dialogs = json::array();
    // order_ holds the dialogs in order of creation, which gives the output a steady order.
    for (HandleId did : order_) {
        const AdmDialog* d = dialog(did);
        if (!d) continue;
        json dj = dialog_json(*d);
        json items = json::array();
        for (const auto& [id, iid] : d->items)
            if (const AdmItem* it = item(iid); it && listed(*it)) items.push_back(item_json(*it));
        dj["items"] = std::move(items);
        dialogs.push_back(std::move(dj));
    }
    return {{"dialogs", std::move(dialogs)}, {"modal", modal_json()}, {"alert", alert_json()}, {"about", about_json()}};
}

} // namespace host
