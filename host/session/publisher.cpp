// The publisher: one table of members builds the dump and the patches. A member whose model's
// change count did not move is not looked at; the document and the dialogs go further down, to the
// art objects by handle and the items by dialog, so that the cost of a publication follows what
// changed, not the size of the document.
//
// [SECTION] the table of members   [SECTION] operations   [SECTION] document   [SECTION] dialogs
// [SECTION] measures   [SECTION] publication and readers
#include "session/publisher.h"

#include "AIArt.h"
#include "adm/dialog_manager.h"
#include "annotate/annotators.h"
#include "core/host.h"
#include "document/document.h"
#include "document/numbers.h"
#include "document/view.h"
#include "files/document_files.h"
#include "loader/loader.h"
#include "measure/calibration.h"
#include "measure/figures.h"
#include "menus/menus.h"
#include "prefs/prefs.h"
#include "resources/resources.h"
#include "tools/editor.h"
#include "tools/tools.h"

#include <algorithm>

namespace host {

using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------------
// [SECTION] the table of members

struct Publisher::Member {
    const char* key;
    json (*build)(const Host&);        // the member's value; null for an optional member means absent
    uint64_t (*revision)(const Host&); // moves whenever build() may give something else
    enum Patch : uint8_t { Whole, Document, Dialogs, Annotations, Measures } patch = Whole; // how its changes are found
    bool optional = false;
};

namespace {

json dialogs_json(const Host& h) {
    json all = h.adm->to_json();
    return std::move(all["dialogs"]);
}

const json* cursor_hotspot(const Host& h, json* out) {
    const ImageResource* c = h.record.cursor ? h.resources->find_cursor(h.record.cursor) : nullptr;
    *out = c ? json{c->hotspotX, c->hotspotY} : json(nullptr);
    return out;
}

// In the dump's order (its object prints its keys sorted).
const Publisher::Member kMembers[] = {
    {"about", [](const Host& h) { return h.adm->about_json(); }, [](const Host& h) { return h.adm->shell_revision(); }},
    {"alert", [](const Host& h) { return h.adm->alert_json(); }, [](const Host& h) { return h.adm->shell_revision(); }},
    {"alerts", [](const Host& h) { return json(h.record.alerts); }, [](const Host& h) { return h.record.revision; }},
    {"annotations", [](const Host& h) { return h.annotators->to_json(); },
     [](const Host& h) { return h.annotators->revision(); }, Publisher::Member::Annotations},
    // Present while « Étalonner l'échelle… » is at work; its pixels follow the view and the plan.
    {"calibration", [](const Host& h) { return h.calibration->to_json(); },
     [](const Host& h) { return h.calibration->revision() + h.view->revision() + h.document->revision(); },
     Publisher::Member::Whole, true},
    {"cursor", [](const Host& h) { return json(h.record.cursor); }, [](const Host& h) { return h.record.revision; }},
    {"cursorHotspot",
     [](const Host& h) {
         json j;
         cursor_hotspot(h, &j);
         return j;
     },
     [](const Host& h) { return h.record.revision; }, Publisher::Member::Whole, true},
    {"dialogs", dialogs_json, [](const Host& h) { return h.adm->revision(); }, Publisher::Member::Dialogs},
    // The guide colour is a preference: the document's member moves with either count.
    {"document", [](const Host& h) { return h.document->to_json(); },
     [](const Host& h) { return h.document->revision() + h.prefs->revision(); }, Publisher::Member::Document},
    // Whether the document has unsaved changes follows the document's count.
    {"edit", [](const Host& h) { return h.editor->to_json(); },
     [](const Host& h) { return h.editor->revision() + h.document->revision() + h.view->revision(); }},
    {"file", [](const Host& h) { return h.files->to_json(); },
     [](const Host& h) { return h.files->revision() + h.document->revision(); }},
    {"history", [](const Host& h) { return json{{"undo", h.undoNames.undo}, {"redo", h.undoNames.redo}}; },
     [](const Host& h) { return h.undoNames.revision; }},
    {"log", [](const Host& h) { return json{{"misuse", h.log.misuses()}, {"warnings", h.log.warnings()}}; },
     [](const Host& h) { return h.log.revision(); }},
    // The figures' rows follow what changed (the count brings the list up to date first).
    {"measures", [](const Host& h) { return h.figures->to_json(); }, [](const Host& h) { return h.figures->revision(); },
     Publisher::Member::Measures},
    {"menus", [](const Host& h) { return h.menus->to_json(); }, [](const Host& h) { return h.menus->revision(); }},
    {"modal", [](const Host& h) { return h.adm->modal_json(); }, [](const Host& h) { return h.adm->shell_revision(); }},
    {"plugins", [](const Host& h) { return h.loader->to_json(); }, [](const Host& h) { return h.loader->revision(); }},
    {"preferences", [](const Host& h) { return h.prefs->to_json(); }, [](const Host& h) { return h.prefs->revision(); }},
    {"screen", [](const Host& h) { return json{{"width", h.options.screenWidth}, {"height", h.options.screenHeight}}; },
     // Two 16-bit numbers: the pair itself moves exactly when the screen changes.
     [](const Host& h) {
         return static_cast<uint64_t>(static_cast<uint32_t>(h.options.screenWidth)) << 32 |
                static_cast<uint32_t>(h.options.screenHeight);
     }},
    {"sounds", [](const Host& h) { return json(h.record.sounds); }, [](const Host& h) { return h.record.revision; }},
    {"stderr", [](const Host& h) { return json(h.record.pluginStderr); }, [](const Host& h) { return h.record.revision; }},
    {"tools", [](const Host& h) { return h.tools->to_json(); }, [](const Host& h) { return h.tools->revision(); }},
    {"urls", [](const Host& h) { return json(h.record.urls); }, [](const Host& h) { return h.record.revision; }},
    {"view", [](const Host& h) { return h.view->to_json(); }, [](const Host& h) { return h.view->revision(); }},
};

std::string index_path(const std::string& base, size_t i) { return base + '/' + std::to_string(i); }

// A member's key as a step of a JSON pointer (RFC 6901): preference keys hold "/".
std::string key_path(const std::string& base, std::string_view key) {
    std::string out = base + '/';
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

} // namespace

json Publisher::state() const {
    json j = json::object();
    for (const Member& m : kMembers) {
        json v = m.build(host_);
        if (m.optional && v.is_null()) continue;
        j[m.key] = std::move(v);
    }
    return j;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] operations

json& Publisher::at(const std::string& path) { return mirror_[json::json_pointer(path)]; }

void Publisher::record(const char* op, const std::string& path, const json* value) {
    // [op, path, value]: the operation's members without their names, which would be half of a
    // move's patch.
    ops_ += ops_.empty() ? "[[\"" : ",[\"";
    ops_ += op;
    ops_ += "\",";
    ops_ += json(path).dump(-1, ' ', false, json::error_handler_t::replace);
    if (value) {
        ops_ += ',';
        ops_ += value->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    ops_ += ']';
}

void Publisher::emit_member(const Member& m) {
    json now = m.build(host_);
    const std::string path = std::string("/") + m.key;
    const bool had = mirror_.contains(m.key);
    if (m.optional && now.is_null()) {
        if (had) emit("remove", path);
    } else if (!had) {
        emit("add", path, std::move(now));
    } else {
        emit_diff(mirror_[m.key], now, path);
    }
}

void Publisher::emit(const char* op, const std::string& path, json value) {
    json::json_pointer ptr(path);
    json& parent = mirror_[ptr.parent_pointer()];
    const std::string last = ptr.back();
    const std::string_view kind(op);
    record(op, path, kind == "remove" ? nullptr : &value);
    if (kind == "remove") {
        if (parent.is_array()) parent.erase(std::stoul(last));
        else parent.erase(last);
    } else if (kind == "add" && parent.is_array()) {
        size_t i = last == "-" ? parent.size() : std::stoul(last);
        parent.insert(parent.begin() + static_cast<std::ptrdiff_t>(i), std::move(value));
    } else if (parent.is_array()) {
        parent[std::stoul(last)] = std::move(value);
    } else {
        parent[last] = std::move(value);
    }
}

// A deep comparison of the mirror's node `was` (at path) with `now`, applied to the node as it
// goes. It keeps the patch short: an array of numbers or texts (a point, a rectangle) and an object
// most of whose members changed (a segment) go whole, as one operation.
void Publisher::emit_diff(json& was, const json& now, const std::string& path) {
    if (was == now) return;
    if (was.type() != now.type() || was.is_primitive()) {
        record("replace", path, &now);
        was = now;
        return;
    }
    if (was.is_object()) {
        size_t differ = 0;
        for (auto& [key, value] : now.items())
            if (auto it = was.find(key); it == was.end() || *it != value) ++differ;
        for (auto& [key, value] : was.items())
            if (!now.contains(key)) ++differ;
        if (2 * differ > now.size()) {
            record("replace", path, &now);
            was = now;
            return;
        }
        std::vector<std::string> gone;
        for (auto& [key, value] : was.items())
            if (!now.contains(key)) gone.push_back(key);
        for (const std::string& key : gone) {
            record("remove", key_path(path, key), nullptr);
            was.erase(key);
        }
        for (auto& [key, value] : now.items()) {
            auto it = was.find(key);
            if (it == was.end()) {
                record("add", key_path(path, key), &value);
                was[key] = value;
            } else if (*it != value) {
                emit_diff(*it, value, key_path(path, key));
            }
        }
        return;
    }
    const bool flat = std::all_of(now.begin(), now.end(), [](const json& e) { return e.is_primitive(); });
    if (flat) {
        record("replace", path, &now);
        was = now;
        return;
    }
    const size_t common = std::min(was.size(), now.size());
    for (size_t i = 0; i < common; ++i) emit_diff(was[i], now[i], index_path(path, i));
    for (size_t i = was.size(); i-- > now.size();) {
        record("remove", index_path(path, i), nullptr);
        was.erase(i);
    }
    for (size_t i = common; i < now.size(); ++i) {
        record("add", index_path(path, i), &now[i]);
        was.push_back(now[i]);
    }
}

template <class Build>
void Publisher::list_ops(const std::string& path, const std::vector<HandleId>& was, const std::vector<HandleId>& now,
                         Build&& build) {
    if (was == now) return;
    std::unordered_map<HandleId, size_t> inNow;
    for (size_t i = 0; i < now.size(); ++i) inNow.emplace(now[i], i);
    std::vector<HandleId> kept;
    for (HandleId id : was)
        if (inNow.count(id)) kept.push_back(id);
    std::vector<HandleId> keptNow;
    std::unordered_map<HandleId, bool> inWas;
    for (HandleId id : was) inWas.emplace(id, true);
    for (HandleId id : now)
        if (inWas.count(id)) keptNow.push_back(id);
    if (kept != keptNow) {
        json all = json::array();
        for (HandleId id : now) all.push_back(build(id));
        emit("replace", path, std::move(all));
        return;
    }
    for (size_t i = was.size(); i-- > 0;)
        if (!inNow.count(was[i])) emit("remove", index_path(path, i));
    for (size_t i = 0; i < now.size(); ++i)
        if (!inWas.count(now[i])) emit("add", index_path(path, i), build(now[i]));
}

void Publisher::patch_display(json& was, const DisplayList& now, const std::string& path, HandleId key) {
    auto shadow = displays_.find(key);
    if (shadow == displays_.end() || shadow->second.size() != now.size() || !was.is_array() ||
        was.size() != now.size()) {
        emit_diff(was, to_json(now), path);
    } else {
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != shadow->second[i]) emit_diff(was[i], to_json(now[i]), index_path(path, i));
    }
    displays_[key] = now;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] document

void Publisher::shadow_art(HandleId id) {
    const Art* a = host_.document->find(id);
    if (!a) return;
    ArtShadow& s = arts_[id];
    s.revision = a->revision;
    s.children = a->children;
    for (HandleId c : a->children) shadow_art(c);
}

void Publisher::forget_art(HandleId id) {
    auto it = arts_.find(id);
    if (it == arts_.end()) return;
    std::vector<HandleId> children = std::move(it->second.children);
    arts_.erase(it);
    for (HandleId c : children) forget_art(c);
}

std::string Publisher::art_path(HandleId id) const {
    const Document& doc = *host_.document;
    std::vector<size_t> steps;
    HandleId cur = id;
    for (;;) {
        const Art* a = doc.find(cur);
        if (!a) return {};
        if (!a->parent) {
            int32_t layer = doc.layer_index(to_handle<AILayerHandle>(a->layer));
            if (layer < 0) return {};
            std::string path = "/document/layers/" + std::to_string(layer) + "/art";
            for (size_t i = steps.size(); i-- > 0;) {
                path += '/' + std::to_string(steps[i]);
                if (i > 0) path += "/children";
            }
            return path;
        }
        const Art* p = doc.find(a->parent);
        if (!p) return {};
        auto it = std::find(p->children.begin(), p->children.end(), cur);
        if (it == p->children.end()) return {};
        steps.push_back(static_cast<size_t>(it - p->children.begin()));
        cur = a->parent;
    }
}

void Publisher::patch_document() {
    Document& doc = *host_.document;
    std::vector<HandleId> changed = doc.take_changed_art();
    // The layer stack, then each layer's title and flags.
    const std::vector<HandleId>& order = doc.layer_order();
    list_ops("/document/layers", layers_, order, [&](HandleId id) {
        if (const Layer* l = doc.layer(id)) shadow_art(l->group);
        layerRevisions_[id] = doc.layer(id) ? doc.layer(id)->revision : 0;
        return doc.layer_json(id);
    });
    layers_ = order;
    for (size_t i = 0; i < order.size(); ++i) {
        const Layer* l = doc.layer(order[i]);
        uint64_t& seen = layerRevisions_[order[i]];
        if (!l || seen == l->revision) continue;
        seen = l->revision;
        const std::string base = index_path("/document/layers", i);
        json& was = at(base);
        for (auto [key, value] : {std::pair<const char*, json>{"title", l->title}, {"editable", l->editable},
                                  {"visible", l->visible}})
            if (was[key] != value) emit("replace", base + '/' + key, value);
    }
    json artboard = {{"width", tidy(doc.artboard_width())}, {"height", tidy(doc.artboard_height())}};
    if (at("/document/artboard") != artboard) emit("replace", "/document/artboard", artboard);
    json scale = {{"drawing", doc.scale().drawing}, {"real", doc.scale().real}};
    if (at("/document/scale") != scale) emit("replace", "/document/scale", scale);
    json current = doc.layer_index(doc.current_layer());
    if (at("/document/currentLayer") != current) emit("replace", "/document/currentLayer", current);
    auto c = doc.guide_color();
    json color = {c[0], c[1], c[2]};
    if (at("/document/guideColor") != color) emit("replace", "/document/guideColor", color);

    // The art that changed, parents before children: a child's place is read once its parent's
    // list is up to date.
    std::vector<std::pair<size_t, HandleId>> byDepth;
    byDepth.reserve(changed.size());
    for (HandleId id : changed) {
        size_t depth = 0;
        for (const Art* a = doc.find(id); a && a->parent; a = doc.find(a->parent)) ++depth;
        if (doc.find(id)) byDepth.emplace_back(depth, id);
    }
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto [depth, id] : byDepth) {
        const Art* a = doc.find(id);
        auto sh = arts_.find(id);
        if (!a || sh == arts_.end() || sh->second.revision == a->revision) continue;
        const std::string path = art_path(id);
        if (path.empty()) continue;
        if (a->type == kGroupArt) {
            const std::string list = a->parent ? path + "/children" : path;
            std::vector<HandleId> was = sh->second.children;
            list_ops(list, was, a->children, [&](HandleId c) {
                shadow_art(c);
                return doc.art_json(c);
            });
            for (HandleId old : was)
                if (std::find(a->children.begin(), a->children.end(), old) == a->children.end()) forget_art(old);
            if (a->parent && at(path + "/name") != a->name) emit("replace", path + "/name", a->name);
            ArtShadow& s = arts_[id];
            s.children = a->children;
            s.revision = a->revision;
        } else {
            emit_diff(at(path), doc.art_json(id), path);
            sh->second.revision = a->revision;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] dialogs

namespace {

// The dialog's listed items and its flyout menu's item.
void dialog_items(DialogManager& dm, const AdmDialog& d, std::vector<HandleId>& items, const AdmItem** menu) {
    items.clear();
    *menu = nullptr;
    for (const auto& [id, iid] : d.items)
        if (const AdmItem* it = dm.item(iid)) {
            if (DialogManager::listed(*it)) items.push_back(iid);
            else if (!*menu) *menu = it;
        }
}

} // namespace

void Publisher::patch_dialogs() {
    DialogManager& dm = *host_.adm;
    std::vector<HandleId> order;
    for (HandleId id : dm.dialog_order())
        if (dm.dialog(id)) order.push_back(id);
    std::vector<HandleId> items;
    const AdmItem* menu = nullptr;
    auto remember = [&](HandleId id) {
        const AdmDialog& d = *dm.dialog(id);
        DialogShadow& s = dialogShadows_[id];
        dialog_items(dm, d, s.items, &menu);
        s.revision = d.revision;
        s.menuRevision = menu ? menu->revision : 0;
        s.displayRevision = d.displayRevision;
        s.itemRevisions.clear();
        for (HandleId iid : s.items) s.itemRevisions.push_back(dm.item(iid)->revision);
    };
    list_ops("/dialogs", dialogs_, order, [&](HandleId id) {
        remember(id);
        const AdmDialog& d = *dm.dialog(id);
        json dj = dm.dialog_json(d);
        json all = json::array();
        for (HandleId iid : dialogShadows_[id].items) all.push_back(dm.item_json(*dm.item(iid)));
        dj["items"] = std::move(all);
        return dj;
    });
    for (HandleId old : dialogs_)
        if (std::find(order.begin(), order.end(), old) == order.end()) dialogShadows_.erase(old);
    dialogs_ = order;

    for (size_t i = 0; i < order.size(); ++i) {
        const AdmDialog& d = *dm.dialog(order[i]);
        DialogShadow& s = dialogShadows_[order[i]];
        const std::string base = index_path("/dialogs", i);
        dialog_items(dm, d, items, &menu);
        const uint64_t menuRevision = menu ? menu->revision : 0;
        if (s.revision != d.revision || s.menuRevision != menuRevision) {
            s.revision = d.revision;
            s.menuRevision = menuRevision;
            s.displayRevision = d.displayRevision;
            // Member by member: its items are looked at below, one by one.
            json now = dm.dialog_json(d);
            displays_[order[i]] = d.display;
            json& was = at(base);
            std::vector<std::string> gone;
            for (auto& [key, value] : was.items())
                if (key != "items" && !now.contains(key)) gone.push_back(key);
            for (const std::string& key : gone) emit("remove", base + '/' + key);
            for (auto& [key, value] : now.items()) {
                auto it = was.find(key);
                if (it == was.end()) emit("add", base + '/' + key, value);
                else emit_diff(*it, value, base + '/' + key);
            }
        } else if (s.displayRevision != d.displayRevision) {
            s.displayRevision = d.displayRevision;
            patch_display(at(base)["display"], d.display, base + "/display", order[i]);
        }
        const std::string list = base + "/items";
        if (items != s.items) {
            std::vector<uint64_t> revisions;
            list_ops(list, s.items, items, [&](HandleId iid) { return dm.item_json(*dm.item(iid)); });
            for (HandleId iid : items) displays_.erase(iid);
            for (HandleId iid : items) revisions.push_back(dm.item(iid)->revision);
            s.items = items;
            s.itemRevisions = std::move(revisions);
            // Items kept in place may have changed too: look at them all once more.
            for (size_t k = 0; k < items.size(); ++k)
                emit_diff(at(index_path(list, k)), dm.item_json(*dm.item(items[k])), index_path(list, k));
            continue;
        }
        for (size_t k = 0; k < items.size(); ++k) {
            const AdmItem& it = *dm.item(items[k]);
            if (s.itemRevisions[k] == it.revision) continue;
            s.itemRevisions[k] = it.revision;
            // Field by field, its display list by command.
            const std::string path = index_path(list, k);
            json& was = at(path);
            for (const DialogManager::ItemField& f : DialogManager::item_fields())
                emit_diff(was[f.key], f.get(dm, it), path + '/' + f.key);
            if (it.type == ItemType::PopupList) emit_diff(was["entries"], dm.entries_json(it.list), path + "/entries");
            patch_display(was["display"], it.display, path + "/display", items[k]);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] measures

void Publisher::patch_measures() {
    Figures& f = *host_.figures;
    json fields = f.fields_json();
    json& was = at("/measures");
    for (auto& [key, value] : fields.items()) emit_diff(was[key], value, "/measures/" + key);
    // The rows by figure: a figure drawn is one `add`, a figure edited its row's texts; only the rows
    // that came or changed are looked at.
    const std::string list = "/measures/figures";
    bool all = false;
    std::vector<HandleId> changed = f.take_changed_rows(&all);
    // (A new list, as after an undo, says that all its rows changed.)
    if (all || f.structure() != figureStructure_) {
        figureStructure_ = f.structure();
        const std::vector<HandleId>& now = f.order();
        list_ops(list, figureRows_, now, [&](HandleId id) { return f.row(id)->json; });
        figureRows_ = now;
    }
    if (all) changed = figureRows_;
    for (HandleId g : changed) {
        const Figures::Row* r = f.row(g);
        if (!r) continue;
        const std::string path = index_path(list, f.place(g));
        emit_diff(at(path), r->json, path);
    }
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] publication and readers

void Publisher::start_shadows() {
    Document& doc = *host_.document;
    (void)doc.take_changed_art();
    arts_.clear();
    layers_ = doc.layer_order();
    for (HandleId id : layers_)
        if (const Layer* l = doc.layer(id)) {
            shadow_art(l->group);
            layerRevisions_[id] = l->revision;
        }
    bool all = false;
    (void)host_.figures->take_changed_rows(&all);
    figureRows_ = host_.figures->order();
    figureStructure_ = host_.figures->structure();
    DialogManager& dm = *host_.adm;
    dialogs_.clear();
    dialogShadows_.clear();
    displays_.clear();
    const AdmItem* menu = nullptr;
    for (HandleId id : dm.dialog_order())
        if (const AdmDialog* d = dm.dialog(id)) {
            dialogs_.push_back(id);
            DialogShadow& s = dialogShadows_[id];
            dialog_items(dm, *d, s.items, &menu);
            s.revision = d->revision;
            s.menuRevision = menu ? menu->revision : 0;
            s.displayRevision = d->displayRevision;
            for (HandleId iid : s.items) s.itemRevisions.push_back(dm.item(iid)->revision);
        }
}

void Publisher::publish() {
    constexpr size_t kCount = std::size(kMembers);
    std::shared_ptr<SnapshotDelta> delta;
    uint64_t seq = 0;
    {
        std::lock_guard lock(mutex_);
        if (started_ && replaced_) {
            // New models: their counts start again and their handles are new. Every member is
            // compared whole with what the tabs hold, once, and the shadows start again.
            replaced_ = false;
            ops_.clear();
            for (size_t i = 0; i < kCount; ++i) {
                const Member& m = kMembers[i];
                revisions_[i] = m.revision(host_);
                emit_member(m);
            }
            start_shadows();
            if (ops_.empty()) return;
            seq = ++seq_;
            delta = std::make_shared<SnapshotDelta>();
            delta->seq = seq;
            ops_ += ']';
            delta->patch = std::move(ops_);
            ops_.clear();
        } else if (!started_) {
            started_ = true;
            revisions_.resize(kCount);
            for (size_t i = 0; i < kCount; ++i) revisions_[i] = kMembers[i].revision(host_);
            start_shadows();
            mirror_ = state();
            seq = seq_ = 1;
        } else {
            ops_.clear();
            for (size_t i = 0; i < kCount; ++i) {
                const Member& m = kMembers[i];
                const uint64_t rev = m.revision(host_);
                if (rev == revisions_[i]) continue;
                revisions_[i] = rev;
                switch (m.patch) {
                case Member::Document: patch_document(); break;
                case Member::Dialogs: patch_dialogs(); break;
                case Member::Annotations: patch_display(mirror_["annotations"], host_.annotators->last(), "/annotations", 0); break;
                case Member::Measures: patch_measures(); break;
                case Member::Whole: emit_member(m); break;
                }
            }
            if (ops_.empty()) return; // nothing changed: nothing is sent
            seq = ++seq_;
            delta = std::make_shared<SnapshotDelta>();
            delta->seq = seq;
            ops_ += ']';
            delta->patch = std::move(ops_);
            ops_.clear();
        }
        delta_ = delta;
    }
    std::vector<SessionPort::Listener> listeners;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, l] : listeners_) listeners.push_back(l);
    }
    for (auto& l : listeners) l(nullptr, seq);
}

std::shared_ptr<const SnapshotDelta> Publisher::delta(uint64_t seq) const {
    std::lock_guard lock(mutex_);
    return delta_ && delta_->seq == seq ? delta_ : nullptr;
}

std::shared_ptr<const std::string> Publisher::snapshot(uint64_t* seq) const {
    std::lock_guard lock(mutex_);
    if (seq) *seq = seq_;
    if (!seq_) return nullptr;
    if (!full_ || fullSeq_ != seq_) {
        std::string text = mirror_.dump(-1, ' ', false, json::error_handler_t::replace);
        auto s = std::make_shared<std::string>();
        s->reserve(text.size() + 24);
        *s += "{\"seq\":";
        *s += std::to_string(seq_);
        if (text.size() > 2) *s += ',';
        s->append(text, 1, std::string::npos);
        full_ = std::move(s);
        fullSeq_ = seq_;
    }
    return full_;
}

int Publisher::subscribe(SessionPort::Listener listener) {
    std::lock_guard lock(mutex_);
    int id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void Publisher::unsubscribe(int id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

} // namespace host
