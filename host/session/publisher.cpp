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
#include "snap/snapper.h"
#include "tools/editor.h"
#include "text/metrics.h"
#include "tools/tools.h"

#include <algorithm>
#include <unordered_set>
#include <atomic>
#include <charconv>
#include <type_traits>
#include <unordered_set>

namespace host {

using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------------
// [SECTION] the table of members

struct Publisher::Member {
    // Used both as the key in the mirror and, after a "/", as the JSON pointer in emit_member. It
    // is not escaped there, so a key must hold neither "/" nor "~".
    const char* key;
    // A null from a member that is not optional is kept as a null value under its key; only
    // `optional` turns null into absence.
    json (*build)(const Host&);        // the member's value; null for an optional member means absent
    // publish() compares this count for inequality only. If build() can change while the count
    // stays, the change is not sent until the count next moves.
    uint64_t (*revision)(const Host&); // moves whenever build() may give something else
    // Whole rebuilds the member and compares it with the mirror. The other four have their own
    // patch functions, which compare against shadows, so the shadows must match what the mirror
    // holds.
    enum Patch : uint8_t { Whole, Document, Dialogs, Annotations, Measures } patch = Whole; // how its changes are found
    // With this set, emit_member turns null into a "remove", or into nothing when the mirror has
    // no such key, and state() leaves the key out.
    bool optional = false;
    // A second count compared on its own, for a member that reads another model only at times:
    // it may go back (to 0), which a sum with revision() could hide.
    uint64_t (*also)(const Host&) = nullptr;
};

namespace {

// The object is a local, so its "dialogs" array is moved out of it rather than copied.
json dialogs_json(const Host& h) {
    json all = h.adm->to_json();
    return std::move(all["dialogs"]);
}

// Writes [x, y] into *out, or null when no cursor is set or the resource is not found. Null makes
// the optional member disappear from the dump.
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
    // The editor reads the document only while it shows a selection, an anchor or a pen path; a
    // measure reads the scale and the unit of « Mesures ».
    {"edit", [](const Host& h) { return h.editor->to_json(); },
     [](const Host& h) {
         return h.editor->revision() + h.view->revision() + h.document->settings_revision() +
                h.figures->palette_revision();
     },
     Publisher::Member::Whole, false,
     [](const Host& h) { return h.editor->reads_document() ? h.document->revision() : 0; }},
    {"file", [](const Host& h) { return h.files->to_json(); }, [](const Host& h) { return h.files->revision(); },
     Publisher::Member::Whole, false, [](const Host& h) -> uint64_t { return h.files->dirty(); }},
    // The annotator's font presets, the one table the host measures with: the page draws with it.
    {"fonts",
     [](const Host&) {
         json presets = json::array();
         for (const FontPreset& f : kAnnotatorFontPresets) presets.push_back({{"size", f.pixelSize}, {"bold", f.bold}});
         return json{{"presets", std::move(presets)}};
     },
     [](const Host&) { return uint64_t{1}; }},
    {"history",
     [](const Host& h) {
         return json{{"undo", h.undoNames.undo}, {"redo", h.undoNames.redo}, {"depth", h.undoNames.depth}};
     },
     [](const Host& h) { return h.undoNames.revision; }},
    {"log",
     [](const Host& h) {
         return json{{"misuse", h.log.misuses()}, {"warnings", h.log.warnings()}};
     },
     [](const Host& h) { return h.log.revision(); }},
    // The figures' rows follow what changed (the count brings the list up to date first).
    {"measures", [](const Host& h) { return h.figures->to_json(); },
     [](const Host& h) { return h.figures->revision(); }, Publisher::Member::Measures},
    {"menus", [](const Host& h) { return h.menus->to_json(); }, [](const Host& h) { return h.menus->revision(); }},
    {"modal", [](const Host& h) { return h.adm->modal_json(); }, [](const Host& h) { return h.adm->shell_revision(); }},
    {"plugins", [](const Host& h) { return h.loader->to_json(); }, [](const Host& h) { return h.loader->revision(); }},
    {"preferences", [](const Host& h) { return h.prefs->to_json(); },
     [](const Host& h) { return h.prefs->revision(); }},
    {"screen",
     [](const Host& h) {
         return json{{"width", h.options.screenWidth}, {"height", h.options.screenHeight}};
     },
     // Two 16-bit numbers: the pair itself moves exactly when the screen changes.
     [](const Host& h) {
         return static_cast<uint64_t>(static_cast<uint32_t>(h.options.screenWidth)) << 32 |
                static_cast<uint32_t>(h.options.screenHeight);
     }},
    {"snap", [](const Host& h) { return h.snapper->to_json(); }, [](const Host& h) { return h.snapper->revision(); }},
    {"sounds", [](const Host& h) { return json(h.record.sounds); }, [](const Host& h) { return h.record.revision; }},
    {"stderr", [](const Host& h) { return json(h.record.pluginStderr); },
     [](const Host& h) { return h.record.revision; }},
    {"tools", [](const Host& h) { return h.tools->to_json(); }, [](const Host& h) { return h.tools->revision(); }},
    {"urls", [](const Host& h) { return json(h.record.urls); }, [](const Host& h) { return h.record.revision; }},
    {"view", [](const Host& h) { return h.view->to_json(); }, [](const Host& h) { return h.view->revision(); }},
};

// Past this, a patch's text is not kept for its capacity.
constexpr size_t kKeptPatchBytes = size_t{1} << 20;

// index_path("/dialogs", 2) gives "/dialogs/2". It builds a new string; the hot loops use
// append_index on a kept string instead.
std::string index_path(const std::string& base, size_t i) { return base + '/' + std::to_string(i); }

// "/i", for a path.
struct IndexStep {
    // Room for the slash and the 20 digits of the largest 64-bit index. There is no terminating
    // zero, so the text must be read through `size`.
    char text[24];
    size_t size;
    explicit IndexStep(size_t i) {
        text[0] = '/';
        // to_chars cannot run out of room here, so its error code is not looked at. The length
        // counted from `text` includes the slash.
        size = static_cast<size_t>(std::to_chars(text + 1, text + sizeof text, i).ptr - text);
    }
    // The view points into this object. IndexStep(i).view() is fine as a call's argument, since
    // the temporary lives until that call is over, but the view must not be kept longer.
    std::string_view view() const { return {text, size}; }
};

// Appends in place, so a scratch path keeps its capacity from one use to the next.
void append_index(std::string& path, size_t i) { path += IndexStep(i).view(); }

// obj[key] without building a key (nor a node, when it is there): the object's comparison takes a
// view as it is.
json& member(json& obj, std::string_view key) {
    // A missing key is created with a null value, and a null `obj` becomes an object. Callers that
    // get such a fresh node find that it is not an array or object and write it whole.
    auto it = obj.find(key);
    return it != obj.end() ? *it : obj[std::string(key)];
}

// A member's key as a step of a JSON pointer (RFC 6901): preference keys hold "/".
std::string key_path(const std::string& base, std::string_view key) {
    // Each character is escaped once, so the "~" of an escape is not escaped again: "a/b~c"
    // becomes "a~1b~0c".
    std::string out = base + '/';
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

} // namespace

// Builds the dump from scratch, looking at no count. publish() uses it for the first mirror; later
// publications change that mirror piece by piece.
json Publisher::state() const {
    json j = json::object();
    for (const Member& m : kMembers) {
        json v = m.build(host_);
        if (m.optional && v.is_null()) continue;
        j[m.key] = std::move(v);
    }
    return j;
}

json Publisher::state_member(std::string_view key) const {
    for (const Member& m : kMembers)
        if (key == m.key) return m.build(host_);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] operations

json& Publisher::at(const std::string& path) { return mirror_[json::json_pointer(path)]; }

// Only writes the operation; the caller must make the same change in the mirror, or later
// comparisons start from something the readers do not have.
void Publisher::record(const char* op, const std::string& path, const json* value) {
    // [op, path, value]: the operation's members without their names, which would be half of a
    // move's patch.
    ops_ += ops_.empty() ? "[[\"" : ",[\"";
    // The first operation also opens the outer array, which publish() closes. Two operations end
    // up as [["replace","/a",1],["remove","/b"]].
    ops_ += op;
    ops_ += "\",";
    append_json_string(ops_, path);
    if (value) {
        ops_ += ',';
        append_json(ops_, *value);
    }
    ops_ += ']';
}

// Writes an operation up to its path and leaves it open: the caller appends a comma and a value if
// there is one, then "]". The path is copied as it is, unlike in record(), so it must need no JSON
// escaping.
void Publisher::op_head(const char* op, std::string_view base, std::string_view rest) {
    ops_ += ops_.empty() ? "[[\"" : ",[\"";
    ops_ += op;
    ops_ += "\",\"";
    ops_ += base;
    ops_ += rest;
    ops_ += '"';
}

// Writes the operation and sets the mirror's node in one step. `node` must be the one at base/key,
// and `key` must need no escaping, in JSON or in a pointer.
void Publisher::replace_value(std::string_view base, std::string_view key, const DumpValue& v, json& node) {
    ops_ += ops_.empty() ? "[[\"replace\",\"" : ",[\"replace\",\"";
    ops_ += base;
    ops_ += '/';
    ops_ += key;
    ops_ += "\",";
    append_json(ops_, v);
    ops_ += ']';
    assign_json(node, v);
}

void Publisher::emit_member(const Member& m) {
    json now = m.build(host_);
    const std::string path = std::string("/") + m.key;
    const bool had = mirror_.contains(m.key);
    // The document compared whole: with the art the tabs hold, put back for the comparison.
    const bool document = m.patch == Member::Document, measures = m.patch == Member::Measures;
    if (document && had) put_art_back();
    if (measures && had) put_rows_back();
    if (m.optional && now.is_null()) {
        if (had) emit("remove", path);
    } else if (!had) {
        emit("add", path, std::move(now));
    } else {
        emit_diff(mirror_[m.key], std::move(now), path);
    }
    if (document) strip_art();
    if (measures) strip_rows();
}

void Publisher::emit(const char* op, const std::string& path, json value) {
    json::json_pointer ptr(path);
    json& parent = mirror_[ptr.parent_pointer()];
    const std::string last = ptr.back();
    const std::string_view kind(op);
    record(op, path, kind == "remove" ? nullptr : &value);
    if (recordOnly_) return;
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
template <class J> void Publisher::emit_diff(json& was, J&& now, const std::string& path) {
    constexpr bool owned = !std::is_lvalue_reference_v<J>;
    // The node taken whole: moved when it is ours to take.
    auto take = [](json& to, auto& from) {
        if constexpr (owned) to = std::move(from);
        else to = from;
    };
    if (was == now) return;
    if (was.type() != now.type() || was.is_primitive()) {
        record("replace", path, &now);
        take(was, now);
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
            take(was, now);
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
                take(was[key], value);
            } else if (*it != value) {
                if constexpr (owned) emit_diff(*it, std::move(value), key_path(path, key));
                else emit_diff(*it, value, key_path(path, key));
            }
        }
        return;
    }
    const bool flat = std::all_of(now.begin(), now.end(), [](const json& e) { return e.is_primitive(); });
    if (flat) {
        record("replace", path, &now);
        take(was, now);
        return;
    }
    const size_t common = std::min(was.size(), now.size());
    for (size_t i = 0; i < common; ++i) {
        if constexpr (owned) emit_diff(was[i], std::move(now[i]), index_path(path, i));
        else emit_diff(was[i], now[i], index_path(path, i));
    }
    for (size_t i = was.size(); i-- > now.size();) {
        record("remove", index_path(path, i), nullptr);
        was.erase(i);
    }
    for (size_t i = common; i < now.size(); ++i) {
        record("add", index_path(path, i), &now[i]);
        was.push_back(json());
        take(was.back(), now[i]);
    }
}

template <class Build> void Publisher::list_ops(const std::string& path, const std::vector<HandleId>& was,
                                                const std::vector<HandleId>& now, Build&& build) {
    if (was == now) return;
    // Only what lies between the common start and the common end is looked at: a figure added to a
    // layer of 10⁵ is one element, not a table of every one.
    size_t first = 0;
    while (first < was.size() && first < now.size() && was[first] == now[first]) ++first;
    size_t tail = 0;
    while (tail < was.size() - first && tail < now.size() - first &&
           was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const size_t wasEnd = was.size() - tail, nowEnd = now.size() - tail;
    std::unordered_map<HandleId, size_t> inNow;
    for (size_t i = first; i < nowEnd; ++i) inNow.emplace(now[i], i);
    std::vector<HandleId> kept;
    for (size_t i = first; i < wasEnd; ++i)
        if (inNow.count(was[i])) kept.push_back(was[i]);
    std::vector<HandleId> keptNow;
    std::unordered_map<HandleId, bool> inWas;
    for (size_t i = first; i < wasEnd; ++i) inWas.emplace(was[i], true);
    for (size_t i = first; i < nowEnd; ++i)
        if (inWas.count(now[i])) keptNow.push_back(now[i]);
    if (kept != keptNow) {
        json all = json::array();
        for (HandleId id : now) all.push_back(build(id));
        emit("replace", path, std::move(all));
        return;
    }
    for (size_t i = wasEnd; i-- > first;)
        if (!inNow.count(was[i])) emit("remove", index_path(path, i));
    for (size_t i = first; i < nowEnd; ++i)
        if (!inWas.count(now[i])) emit("add", index_path(path, i), build(now[i]));
}

// Compares the commands with the typed copy last sent under `key`, which is a dialog's or an
// item's handle, or 0 for the annotations. The JSON in `was` is checked only for its shape.
// Nothing is written when the lists are equal.
void Publisher::patch_display(json& was, const DisplayList& now, std::string_view path, HandleId key) {
    auto shadow = displays_.find(key);
    if (shadow == displays_.end() || !was.is_array() || was.size() != shadow->second.size() ||
        (now.empty() && !shadow->second.empty())) {
        // No list to compare with (or an emptied one, shortest whole): the whole list.
        json all = to_json(now);
        record("replace", std::string(path), &all);
        was = std::move(all);
        displays_[key] = now;
        return;
    }
    DisplayList& old = shadow->second;
    const size_t common = std::min(old.size(), now.size());
    for (size_t i = 0; i < common; ++i)
        if (old[i] != now[i]) {
            // path_ is overwritten here, so `path` must not be a view of it; callers pass a
            // literal or displayPath_.
            path_.assign(path);
            append_index(path_, i);
            patch_command(was[i], old[i], now[i], path_);
        }
    // The last index goes first, so that the readers and the mirror shorten in step.
    for (size_t i = old.size(); i-- > now.size();) {
        op_head("remove", path, IndexStep(i).view());
        ops_ += ']';
        was.erase(i);
    }
    for (size_t i = common; i < now.size(); ++i) {
        json c = to_json(now[i]);
        op_head("add", path, IndexStep(i).view());
        ops_ += ',';
        append_json(ops_, c);
        ops_ += ']';
        was.push_back(std::move(c));
    }
    // The shadow must end equal to what was just sent, or the next publication would compare with
    // an older list.
    old = now;
}

// As the dump's diff goes: a command most of whose members changed goes whole, and so does each
// member (an array of numbers, a text).
void Publisher::patch_command(json& was, const DrawCommand& old, const DrawCommand& now, std::string_view path) {
    const DrawForm& form = draw_form(now.op);
    size_t differ = 0;
    if (old.op == now.op)
        for (size_t m = 0; m < form.count; ++m)
            differ += !(draw_member(old, form.members[m]) == draw_member(now, form.members[m]));
    if (old.op != now.op || 2 * differ > form.count + 1u || !was.is_object()) {
        json c = to_json(now);
        op_head("replace", path, {});
        ops_ += ',';
        append_json(ops_, c);
        ops_ += ']';
        was = std::move(c);
        return;
    }
    for (size_t m = 0; m < form.count; ++m) {
        const DumpValue v = draw_member(now, form.members[m]);
        if (draw_member(old, form.members[m]) == v) continue;
        const char* key = draw_member_key(form.members[m]);
        replace_value(path, key, v, member(was, key));
    }
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] document

void Publisher::shadow_art(HandleId id) {
    const Art* a = host_.document->find(id);
    if (!a) return;
    ArtShadow& s = arts_[id];
    s.revision = a->revision;
    s.type = a->type;
    s.children = a->children;
    if (a->type == kGroupArt) {
        s.name = a->name;
        s.compound = a->compound;
        s.notes = a->notes;
    } else if (a->type != kPathArt) {
        s.other = host_.document->art_json(id);
    }
    if (a->type == kPathArt) {
        s.shape.name = a->name;
        s.shape.closed = a->closed;
        s.shape.guide = a->guide;
        s.shape.strokeWidth = a->strokeWidth;
        s.shape.strokeColor = a->strokeColor;
        s.shape.paint = a->paint;
        s.shape.segments = a->segments;
        s.shape.notes = a->notes;
    }
    for (HandleId c : a->children) shadow_art(c);
}

// Follows the children kept in the shadow, not the document's, since the art may already be gone
// from there.
void Publisher::forget_art(HandleId id) {
    auto it = arts_.find(id);
    if (it == arts_.end()) return;
    // The list is moved out first because erasing the entry destroys it.
    std::vector<HandleId> children = std::move(it->second.children);
    arts_.erase(it);
    for (HandleId c : children) forget_art(c);
}

bool Publisher::art_place(HandleId id, std::string& path) {
    const Document& doc = *host_.document;
    steps_.clear();
    HandleId cur = id;
    for (;;) {
        const Art* a = doc.find(cur);
        if (!a) return false;
        if (!a->parent) {
            int32_t layer = doc.layer_index(to_handle<AILayerHandle>(a->layer));
            if (layer < 0) return false;
            path = "/document/layers";
            append_index(path, static_cast<size_t>(layer));
            path += "/art";
            for (size_t i = steps_.size(); i-- > 0;) {
                append_index(path, steps_[i]);
                if (i > 0) path += "/children";
            }
            return true;
        }
        const Art* p = doc.find(a->parent);
        if (!p) return false;
        auto it = std::find(p->children.begin(), p->children.end(), cur);
        if (it == p->children.end()) return false;
        steps_.push_back(static_cast<size_t>(it - p->children.begin()));
        cur = a->parent;
    }
}

namespace {

// fn(id) for each id of `was` that is no longer in `now`; the common start and end of the two lists
// are not looked at.
template <class Fn> void each_gone(const std::vector<HandleId>& was, const std::vector<HandleId>& now, Fn&& fn) {
    if (was == now) return;
    size_t first = 0;
    while (first < was.size() && first < now.size() && was[first] == now[first]) ++first;
    size_t tail = 0;
    while (tail < was.size() - first && tail < now.size() - first &&
           was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    std::unordered_set<HandleId> stays(now.begin() + static_cast<std::ptrdiff_t>(first),
                                       now.end() - static_cast<std::ptrdiff_t>(tail));
    for (size_t i = first; i < was.size() - tail; ++i)
        if (!stays.count(was[i])) fn(was[i]);
}

} // namespace

// The shadows of the art in `was` and no longer in `now`, let go.
void Publisher::forget_gone(const std::vector<HandleId>& was, const std::vector<HandleId>& now) {
    each_gone(was, now, [this](HandleId id) { forget_art(id); });
}

void Publisher::strip_rows() { member(mirror_, "measures").erase("figures"); }

void Publisher::put_rows_back() {
    json rows = json::array();
    for (HandleId id : figureRows_) rows.push_back(json::parse(rowTexts_[id]));
    member(mirror_, "measures")["figures"] = std::move(rows);
}

// The art as the shadows hold it, as its member of the dump.
json Publisher::shadow_json(HandleId id) const {
    auto it = arts_.find(id);
    if (it == arts_.end()) return nullptr;
    const ArtShadow& s = it->second;
    if (s.type == kPathArt) return path_json(s.shape);
    if (s.type != kGroupArt) return s.other;
    json children = json::array();
    for (HandleId c : s.children) children.push_back(shadow_json(c));
    json g = {{"kind", "group"}, {"name", s.name}, {"children", std::move(children)}};
    if (s.compound) g["compound"] = true;
    if (!s.notes.empty()) {
        json& notes = g["notes"] = json::object();
        for (const auto& [key, value] : s.notes) notes[key] = value;
    }
    return g;
}

void Publisher::strip_art() {
    json& doc = member(mirror_, "document");
    if (auto layers = doc.find("layers"); layers != doc.end() && layers->is_array())
        for (json& l : *layers)
            if (l.is_object()) l.erase("art");
}

void Publisher::put_art_back() {
    json& doc = member(mirror_, "document");
    auto layers = doc.find("layers");
    if (layers == doc.end() || !layers->is_array()) return;
    for (size_t i = 0; i < layers->size() && i < layerGroups_.size(); ++i) {
        json g = shadow_json(layerGroups_[i]);
        (*layers)[i]["art"] = g.is_object() ? std::move(g["children"]) : json::array();
    }
}

namespace {

// Exact comparison, with no tolerance: small moves that were ignored one after another could add
// up to a visible gap between the mirror and the document.
bool same_point(const AIRealPoint& a, const AIRealPoint& b) { return a.h == b.h && a.v == b.v; }

// The members that the path's table reads besides its segments, compared as they are kept: equal
// here, equal in the dump.
bool same_head(const Art& a, const Art& b) {
    return a.name == b.name && a.closed == b.closed && a.guide == b.guide && a.strokeWidth == b.strokeWidth &&
           a.strokeColor == b.strokeColor && a.paint == b.paint;
}

} // namespace

// A segment as the dump writes it (its table is in the order of the dump's keys), and the mirror's
// node set to it in the storage it has.
void Publisher::write_segment(const AIPathSegment& sg, json& node) {
    if (!node.is_object()) node = json::object();
    ops_ += '{';
    bool first = true;
    for (const SegmentField& f : segment_fields()) {
        const DumpValue v = point_value(sg.*f.point);
        if (!first) ops_ += ',';
        first = false;
        ops_ += '"';
        ops_ += f.key;
        ops_ += "\":";
        append_json(ops_, v);
        assign_json(member(node, f.key), v);
    }
    ops_ += '}';
}

void Publisher::patch_path(json& was, const Art& old, HandleId id, std::string_view path) {
    const Art& now = *host_.document->find(id);
    const std::span<const PathField> fields = path_fields();
    bool segments = old.segments.size() != now.segments.size();
    for (size_t i = 0; i < now.segments.size() && !segments; ++i)
        for (const SegmentField& f : segment_fields())
            if (!same_point(old.segments[i].*f.point, now.segments[i].*f.point)) segments = true;
    const bool head = !same_head(old, now);
    size_t differ = segments;
    if (head)
        for (const PathField& f : fields) differ += !(f.get(old) == f.get(now));
    if (differ == 0 && old.paint == now.paint) return;
    // The paint's members are in the dump only when they differ from the default: a change of
    // paint (rare: a command, never a drag) sends the path whole.
    if (2 * differ > fields.size() + 1 || !was.is_object() || old.paint != now.paint) {
        json all = host_.document->art_json(id);
        op_head("replace", path, {});
        ops_ += ',';
        append_json(ops_, all);
        ops_ += ']';
        was = std::move(all);
        return;
    }
    if (head)
        for (const PathField& f : fields) {
            const DumpValue v = f.get(now);
            if (!(f.get(old) == v)) replace_value(path, f.key, v, member(was, f.key));
        }
    if (!segments) return;
    json& segs = member(was, "segments");
    list_.assign(path);
    list_ += "/segments";
    if (!segs.is_array() || segs.size() != old.segments.size()) {
        op_head("replace", list_, {});
        ops_ += ",[";
        segs = json::array();
        for (size_t i = 0; i < now.segments.size(); ++i) {
            if (i) ops_ += ',';
            segs.push_back(json::object());
            write_segment(now.segments[i], segs.back());
        }
        ops_ += "]]";
        return;
    }
    // As the dump's diff goes: a segment most of whose points moved goes whole, each point whole.
    const size_t common = std::min(old.segments.size(), now.segments.size());
    const size_t members = segment_fields().size();
    for (size_t i = 0; i < common; ++i) {
        size_t changed = 0;
        for (const SegmentField& f : segment_fields())
            changed += !same_point(old.segments[i].*f.point, now.segments[i].*f.point);
        if (!changed) continue;
        path_.assign(list_);
        append_index(path_, i);
        json& seg = segs[i];
        if (2 * changed > members || !seg.is_object()) {
            op_head("replace", path_, {});
            ops_ += ',';
            write_segment(now.segments[i], seg);
            ops_ += ']';
            continue;
        }
        for (const SegmentField& f : segment_fields()) {
            const AIRealPoint& b = now.segments[i].*f.point;
            if (!same_point(old.segments[i].*f.point, b))
                replace_value(path_, f.key, point_value(b), member(seg, f.key));
        }
    }
    for (size_t i = old.segments.size(); i-- > now.segments.size();) {
        op_head("remove", list_, IndexStep(i).view());
        ops_ += ']';
        segs.erase(i);
    }
    for (size_t i = common; i < now.segments.size(); ++i) {
        op_head("add", list_, IndexStep(i).view());
        ops_ += ',';
        segs.push_back(json::object());
        write_segment(now.segments[i], segs.back());
        ops_ += ']';
    }
}

// Notes are few and short: the member goes whole when it changed.
void Publisher::patch_notes(std::map<std::string, std::string>& was, const Art& a, const std::string& path) {
    if (was == a.notes) return;
    if (a.notes.empty()) emit("remove", path + "/notes");
    else emit(was.empty() ? "add" : "replace", path + "/notes", notes_json(a));
    was = a.notes;
}

void Publisher::patch_document() {
    Document& doc = *host_.document;
    doc.take_changed_art(changedArt_);
    // The layer stack, then each layer's title and flags.
    const std::vector<HandleId>& order = doc.layer_order();
    list_ops("/document/layers", layers_, order, [&](HandleId id) {
        if (const Layer* l = doc.layer(id)) shadow_art(l->group);
        layerRevisions_[id] = doc.layer(id) ? doc.layer(id)->revision : 0;
        return doc.layer_json(id);
    });
    if (layers_ != order) {
        layers_ = order;
        // A layer added or replaced came whole, its art with it: the tabs' art is the shadows'.
        strip_art();
        layerGroups_.clear();
        for (HandleId id : layers_) layerGroups_.push_back(doc.layer(id) ? doc.layer(id)->group : 0);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const Layer* l = doc.layer(order[i]);
        uint64_t& seen = layerRevisions_[order[i]];
        if (!l || seen == l->revision) continue;
        seen = l->revision;
        const std::string base = index_path("/document/layers", i);
        json& was = at(base);
        for (auto [key, value] :
             {std::pair<const char*, json>{"title", l->title}, {"editable", l->editable}, {"visible", l->visible}})
            if (was[key] != value) emit("replace", base + '/' + key, value);
    }
    // The document's own members, by their rows' counts.
    const auto fields = document_fields();
    json& mdoc = member(mirror_, "document");
    for (size_t i = 0; i < fields.size(); ++i) {
        const uint64_t rev = fields[i].revision(doc);
        if (documentRevisions_[i] == rev) continue;
        documentRevisions_[i] = rev;
        json now = fields[i].get(doc);
        if (member(mdoc, fields[i].key) != now)
            emit("replace", std::string("/document/") + fields[i].key, std::move(now));
    }

    // The art that changed, parents before children: a child's place is read once its parent's
    // list is up to date.
    byDepth_.clear();
    for (HandleId id : changedArt_) {
        size_t depth = 0;
        for (const Art* a = doc.find(id); a && a->parent; a = doc.find(a->parent)) ++depth;
        if (doc.find(id)) byDepth_.emplace_back(depth, id);
    }
    std::stable_sort(byDepth_.begin(), byDepth_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string& path = artPath_;
    // The art's operations are written for the tabs; the shadows are what they hold of it.
    recordOnly_ = true;
    for (auto [depth, id] : byDepth_) {
        const Art* a = doc.find(id);
        auto sh = arts_.find(id);
        if (!a || sh == arts_.end() || sh->second.revision == a->revision) continue;
        if (!art_place(id, path)) continue;
        if (a->type == kGroupArt) {
            const std::string list = a->parent ? path + "/children" : path;
            std::vector<HandleId> was = std::move(sh->second.children);
            list_ops(list, was, a->children, [&](HandleId c) {
                shadow_art(c);
                return doc.art_json(c);
            });
            forget_gone(was, a->children);
            ArtShadow& s = arts_[id];
            if (a->parent && s.name != a->name) emit("replace", path + "/name", a->name);
            if (a->parent && s.compound != a->compound) {
                if (a->compound) emit("add", path + "/compound", true);
                else emit("remove", path + "/compound");
            }
            if (a->parent) patch_notes(s.notes, *a, path);
            s.compound = a->compound;
            s.name = a->name;
            s.children = a->children;
            s.revision = a->revision;
        } else if (a->type == kPathArt) {
            // Against the path the tabs hold, built for the comparison.
            json was = path_json(sh->second.shape);
            patch_path(was, sh->second.shape, id, path);
            sh->second.revision = a->revision;
            Art& shape = sh->second.shape;
            shape.name = a->name;
            shape.closed = a->closed;
            shape.guide = a->guide;
            shape.strokeWidth = a->strokeWidth;
            shape.strokeColor = a->strokeColor;
            shape.paint = a->paint;
            shape.segments = a->segments;
            patch_notes(shape.notes, *a, path);
        } else {
            emit_diff(sh->second.other, doc.art_json(id), path);
            sh->second.revision = a->revision;
        }
    }
    recordOnly_ = false;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] dialogs

namespace {

// The dialog's listed items and its flyout menu's item.
void dialog_items(DialogManager& dm, const AdmDialog& d, std::vector<HandleId>& items, const AdmItem** menu) {
    // Items whose handle no longer resolves are left out, so the callers may dereference what they
    // get. `menu` receives the first item that is not listed, or null.
    items.clear();
    *menu = nullptr;
    for (const auto& [id, iid] : d.items)
        if (const AdmItem* it = dm.item(iid)) {
            if (DialogManager::listed(*it)) items.push_back(iid);
            else if (!*menu) *menu = it;
        }
}

} // namespace

// s.items must be set before the call, with handles that resolve. itemRevisions and itemValues are
// then parallel to it, and each item's values parallel to item_fields().
void Publisher::shadow_items(HandleId dialog) {
    DialogManager& dm = *host_.adm;
    DialogShadow& s = dialogShadows_[dialog];
    const auto fields = DialogManager::item_fields();
    s.itemRevisions.clear();
    s.itemValues.resize(s.items.size());
    for (size_t k = 0; k < s.items.size(); ++k) {
        const AdmItem& it = *dm.item(s.items[k]);
        s.itemRevisions.push_back(it.revision);
        s.itemValues[k].resize(fields.size());
        for (size_t f = 0; f < fields.size(); ++f) s.itemValues[k][f].assign(fields[f].get(dm, it));
        displays_[s.items[k]] = it.display;
    }
}

void Publisher::patch_dialogs() {
    DialogManager& dm = *host_.adm;
    std::vector<HandleId>& order = orderScratch_;
    // Only dialogs that still resolve are kept, which is what allows the dereferences of
    // dm.dialog(id) below.
    order.clear();
    for (HandleId id : dm.dialog_order())
        if (dm.dialog(id)) order.push_back(id);
    std::vector<HandleId>& items = itemsScratch_;
    const AdmItem* menu = nullptr;
    // Stamps all the shadows of a dialog that is sent whole, so that the loop further down finds
    // it unchanged.
    auto remember = [&](HandleId id) {
        const AdmDialog& d = *dm.dialog(id);
        DialogShadow& s = dialogShadows_[id];
        dialog_items(dm, d, s.items, &menu);
        s.revision = d.revision;
        s.menuRevision = menu ? menu->revision : 0;
        s.displayRevision = d.displayRevision;
        displays_[id] = d.display;
        shadow_items(id);
    };
    list_ops("/dialogs", dialogs_, order, [&](HandleId id) {
        remember(id);
        const AdmDialog& d = *dm.dialog(id);
        json dj = dm.dialog_json(d);
        json all = json::array();
        // Uses the item list that `remember` has just stored, so the JSON sent and the shadow have
        // the same items in the same order.
        for (HandleId iid : dialogShadows_[id].items) all.push_back(dm.item_json(*dm.item(iid)));
        dj["items"] = std::move(all);
        return dj;
    });
    for (HandleId old : dialogs_)
        if (std::find(order.begin(), order.end(), old) == order.end()) dialogShadows_.erase(old);
    if (dialogs_ != order) dialogs_ = order;

    json& mdialogs = member(mirror_, "dialogs");
    for (size_t i = 0; i < order.size(); ++i) {
        const AdmDialog& d = *dm.dialog(order[i]);
        DialogShadow& s = dialogShadows_[order[i]];
        std::string& base = dialogPath_;
        base = "/dialogs";
        append_index(base, i);
        // Position i in the mirror is order[i] from here on, because list_ops has already brought
        // the list up to date.
        json& was = mdialogs[i];
        dialog_items(dm, d, items, &menu);
        const uint64_t menuRevision = menu ? menu->revision : 0;
        // The menu item is not among the listed items, so patch_items would not notice it. A
        // change of its count makes the dialog's own members be compared again.
        if (s.revision != d.revision || s.menuRevision != menuRevision) {
            s.revision = d.revision;
            s.menuRevision = menuRevision;
            s.displayRevision = d.displayRevision;
            // Member by member: its items are looked at below, one by one.
            json now = dm.dialog_json(d);
            displays_[order[i]] = d.display;
            // "items" is spared: the mirror holds it, but dialog_json's result is not where the
            // items come from here, so it would look like a removed member.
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
            // Only the drawing moved, so the dialog's other members are not built; the display
            // list is patched command by command.
            s.displayRevision = d.displayRevision;
            displayPath_.assign(base);
            displayPath_ += "/display";
            patch_display(member(was, "display"), d.display, displayPath_, order[i]);
        }
        std::string& list = itemsPath_;
        list.assign(base);
        list += "/items";
        if (items != s.items) {
            list_ops(list, s.items, items, [&](HandleId iid) { return dm.item_json(*dm.item(iid)); });
            // Items kept in place may have changed too: look at them all once more.
            for (size_t k = 0; k < items.size(); ++k)
                emit_diff(at(index_path(list, k)), dm.item_json(*dm.item(items[k])), index_path(list, k));
            s.items = items;
            // The items were just compared in full, so the shadows are stamped anew for the new
            // list and patch_items has nothing left to do.
            shadow_items(order[i]);
            continue;
        }
        patch_items(member(was, "items"), list, order[i]);
    }
}

// Field by field against the values last sent, each item's display list by command.
void Publisher::patch_items(json& all, const std::string& list, HandleId dialog) {
    DialogManager& dm = *host_.adm;
    DialogShadow& s = dialogShadows_[dialog];
    const auto fields = DialogManager::item_fields();
    for (size_t k = 0; k < s.items.size(); ++k) {
        const AdmItem& it = *dm.item(s.items[k]);
        if (s.itemRevisions[k] == it.revision) continue;
        s.itemRevisions[k] = it.revision;
        std::string& path = itemPath_;
        path.assign(list);
        append_index(path, k);
        json& was = all[k];
        std::vector<StoredValue>& sent = s.itemValues[k];
        for (size_t f = 0; f < fields.size(); ++f) {
            const DumpValue v = fields[f].get(dm, it);
            if (sent[f] == v) continue;
            replace_value(path, fields[f].key, v, member(was, fields[f].key));
            sent[f].assign(v);
        }
        if (it.type == ItemType::PopupList)
            emit_diff(member(was, "entries"), dm.entries_json(it.list), path + "/entries");
        // Most items draw nothing of their own: their mirror's list is not even looked up.
        if (auto shown = displays_.find(s.items[k]); shown != displays_.end() && shown->second == it.display) continue;
        displayPath_.assign(path);
        displayPath_ += "/display";
        patch_display(member(was, "display"), it.display, displayPath_, s.items[k]);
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
    // The rows' operations are written for the tabs; rowTexts_ is what they hold of them.
    auto text_of = [](const json& row) {
        std::string t;
        append_json(t, row);
        return t;
    };
    recordOnly_ = true;
    if (all || f.structure() != figureStructure_) {
        figureStructure_ = f.structure();
        const std::vector<HandleId>& now = f.order();
        list_ops(list, figureRows_, now, [&](HandleId id) {
            const json& row = f.row(id)->json;
            rowTexts_[id] = text_of(row);
            return row;
        });
        each_gone(figureRows_, now, [&](HandleId id) { rowTexts_.erase(id); });
        figureRows_ = now;
    }
    if (all) changed = figureRows_;
    for (HandleId g : changed) {
        const Figures::Row* r = f.row(g);
        if (!r) continue;
        std::string text = text_of(r->json);
        std::string& sent = rowTexts_[g];
        if (sent == text) continue;
        // Against the row the tabs hold, read back for the comparison.
        json was = sent.empty() ? json() : json::parse(sent);
        const std::string path = index_path(list, f.place(g));
        emit_diff(was, r->json, path);
        sent = std::move(text);
    }
    recordOnly_ = false;
    // The rooms' and closed paths' rows, the same way.
    Surfaces& s = f.surfaces();
    const LengthUnit unit = f.palette().unit;
    const std::vector<HandleId>& now = s.order(unit);
    const std::string surfaces = "/measures/surfaces";
    changed = s.take_changed_rows(&all);
    if (all || s.structure() != surfaceStructure_) {
        surfaceStructure_ = s.structure();
        list_ops(surfaces, surfaceRows_, now, [&](HandleId id) { return s.row_json(id); });
        surfaceRows_ = now;
    }
    if (all) changed = surfaceRows_;
    if (changed.empty()) return;
    std::unordered_map<HandleId, size_t> places;
    for (size_t i = 0; i < surfaceRows_.size(); ++i) places.emplace(surfaceRows_[i], i);
    for (HandleId id : changed) {
        auto it = places.find(id);
        if (it == places.end()) continue;
        const std::string path = index_path(surfaces, it->second);
        emit_diff(at(path), s.row_json(id), path);
    }
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] publication and readers

void Publisher::start_shadows() {
    Document& doc = *host_.document;
    doc.take_changed_art(changedArt_);
    arts_.clear();
    layers_ = doc.layer_order();
    layerGroups_.clear();
    for (HandleId id : layers_) layerGroups_.push_back(doc.layer(id) ? doc.layer(id)->group : 0);
    layerRevisions_.clear();
    for (HandleId id : layers_)
        if (const Layer* l = doc.layer(id)) {
            shadow_art(l->group);
            layerRevisions_[id] = l->revision;
        }
    documentRevisions_.clear();
    for (const DocumentField& f : document_fields()) documentRevisions_.push_back(f.revision(doc));
    bool all = false;
    (void)host_.figures->take_changed_rows(&all);
    figureRows_ = host_.figures->order();
    figureStructure_ = host_.figures->structure();
    rowTexts_.clear();
    for (HandleId id : figureRows_)
        if (const Figures::Row* r = host_.figures->row(id)) append_json(rowTexts_[id], r->json);
    Surfaces& surfaces = host_.figures->surfaces();
    surfaceRows_ = surfaces.order(host_.figures->palette().unit);
    (void)surfaces.take_changed_rows(&all);
    surfaceStructure_ = surfaces.structure();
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
            displays_[id] = d->display;
            shadow_items(id);
        }
    displays_[0] = host_.annotators->last();
}

namespace {

// A pair rather than a sum: from (3, 7) to (10, 0) the sum stays 10, but the pair differs and the
// member is looked at.
std::pair<uint64_t, uint64_t> counts(const Publisher::Member& m, const Host& h) {
    return {m.revision(h), m.also ? m.also(h) : 0};
}

} // namespace

void Publisher::publish() {
    constexpr size_t kCount = std::size(kMembers);
    uint64_t seq = 0;
    {
        std::lock_guard lock(mutex_);
        ops_.clear();
        if (!started_) {
            started_ = true;
            revisions_.resize(kCount);
            for (size_t i = 0; i < kCount; ++i) revisions_[i] = counts(kMembers[i], host_);
            start_shadows();
            // What the shadows hold (the art, the rows) is not built a second time for the mirror:
            // a large document's whole tree would only be made to be let go.
            mirror_ = json::object();
            for (const Member& m : kMembers) {
                json v = m.patch == Member::Document   ? host_.document->to_json(false)
                         : m.patch == Member::Measures ? host_.figures->fields_json()
                                                       : m.build(host_);
                // The rooms' and closed paths' rows stay in the mirror, as their patches keep them.
                if (m.patch == Member::Measures)
                    v["surfaces"] = host_.figures->surfaces().rows_json(host_.figures->palette().unit);
                if (m.optional && v.is_null()) continue;
                mirror_[m.key] = std::move(v);
            }
            seq = seq_ = 1;
            delta_ = nullptr;
        } else if (replaced_) {
            // New models: their counts start again and their handles are new. Every member is
            // compared whole with what the tabs hold, once, and the shadows start again.
            replaced_ = false;
            for (size_t i = 0; i < kCount; ++i) {
                const Member& m = kMembers[i];
                revisions_[i] = counts(m, host_);
                emit_member(m);
            }
            start_shadows();
        } else {
            for (size_t i = 0; i < kCount; ++i) {
                const Member& m = kMembers[i];
                const auto rev = counts(m, host_);
                if (rev == revisions_[i]) continue;
                revisions_[i] = rev;
                switch (m.patch) {
                case Member::Document: patch_document(); break;
                case Member::Dialogs: patch_dialogs(); break;
                case Member::Annotations:
                    patch_display(member(mirror_, "annotations"), host_.annotators->last(), "/annotations", 0);
                    break;
                case Member::Measures: patch_measures(); break;
                case Member::Whole: emit_member(m); break;
                }
            }
        }
        if (!ops_.empty()) {
            ops_ += ']';
            std::shared_ptr<SnapshotDelta> delta;
            if (ops_.size() > kKeptPatchBytes) {
                // As large as a document (one just opened): its text goes with its last reader, and
                // the next patch is built in a text of its own, not in this one's capacity.
                delta = std::make_shared<SnapshotDelta>();
                delta->patch = std::exchange(ops_, std::string());
            } else {
                // A delta that no reader holds any more is written again, its text's capacity kept.
                for (auto& d : spare_)
                    if (d.use_count() == 1) {
                        // What the last reader did with it happens before it is written again.
                        std::atomic_thread_fence(std::memory_order_acquire);
                        delta = d;
                        break;
                    }
                if (!delta) {
                    delta = std::make_shared<SnapshotDelta>();
                    if (spare_.size() < 4) spare_.push_back(delta);
                }
                delta->patch.assign(ops_);
            }
            seq = delta->seq = ++seq_;
            delta_ = std::move(delta);
            page_.reset();
        }
        if (!seq) return; // nothing changed: nothing is sent
        calling_.clear();
        for (auto& [id, l] : listeners_) calling_.push_back(l);
    }
    // Outside the lock: a listener reads the delta. A copy, should a listener publish again.
    std::vector<std::shared_ptr<const SessionPort::Listener>> calling;
    calling.swap(calling_);
    for (auto& l : calling) (*l)(nullptr, seq);
    calling.clear();
    calling_.swap(calling);
}

// Only the latest delta is kept. For any other number the result is null, and the reader has to
// take the snapshot. Holding the returned pointer keeps publish() from reusing the delta.
std::shared_ptr<const SnapshotDelta> Publisher::delta(uint64_t seq) const {
    std::lock_guard lock(mutex_);
    return delta_ && delta_->seq == seq ? delta_ : nullptr;
}

std::shared_ptr<const std::string> Publisher::snapshot(uint64_t* seq) const {
    std::lock_guard lock(mutex_);
    if (seq) *seq = seq_;
    if (!seq_) return nullptr;
    if (auto held = full_.lock(); held && fullSeq_ == seq_) return held;
    auto s = std::make_shared<const std::string>(whole_text(false));
    full_ = s;
    fullSeq_ = seq_;
    return s;
}

namespace {

// A path's segments when every one is a corner, [h, v] with both handles on it: its points are all
// the page needs to hold of them.
bool corners_only(const json& segments) {
    if (!segments.is_array() || segments.empty()) return false;
    for (const json& sg : segments) {
        if (!sg.is_object() || sg.size() != 3) return false;
        auto p = sg.find("p"), in = sg.find("in"), out = sg.find("out");
        if (p == sg.end() || in == sg.end() || out == sg.end() || !p->is_array() || p->size() != 2 || *in != *p ||
            *out != *p)
            return false;
    }
    return true;
}

void append_key(std::string& out, const std::string& key) {
    append_json_string(out, key);
    out += ':';
}

// An object's members in the dump's order, with the member `key`, which the object does not hold,
// written by write() in its place among them.
template <class Write>
void append_object_with(std::string& out, const json& object, const std::string& key, Write&& write) {
    out += '{';
    bool first = true, done = false;
    auto member = [&] {
        if (!first) out += ',';
        first = false;
    };
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!done && it.key() > key) {
            member();
            append_key(out, key);
            write();
            done = true;
        }
        member();
        append_key(out, it.key());
        append_json(out, *it);
    }
    if (!done) {
        member();
        append_key(out, key);
        write();
    }
    out += '}';
}

// An art object as the dump writes it, but for the paths of corners: "pts" in the place of
// "segments", their points' numbers spelt as the dump spells them.
void append_page_art(std::string& out, const json& art) {
    if (!art.is_object()) return append_json(out, art);
    auto kind = art.find("kind");
    auto segments = art.find("segments");
    const bool packed = kind != art.end() && *kind == "path" && segments != art.end() && corners_only(*segments);
    out += '{';
    bool first = true;
    for (auto it = art.begin(); it != art.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (packed && it.key() == "segments") {
            out += "\"pts\":[";
            bool firstPoint = true;
            for (const json& sg : *it)
                for (const json& x : sg["p"]) {
                    if (!firstPoint) out += ',';
                    firstPoint = false;
                    append_json(out, x);
                }
            out += ']';
            continue;
        }
        append_key(out, it.key());
        if (it.key() == "children" && it->is_array()) {
            out += '[';
            for (size_t i = 0; i < it->size(); ++i) {
                if (i) out += ',';
                append_page_art(out, (*it)[i]);
            }
            out += ']';
        } else {
            append_json(out, *it);
        }
    }
    out += '}';
}

} // namespace

// The document's member of the mirror with each layer's art written from the shadows, in the
// place the dump's order gives it.
void Publisher::append_document(std::string& out, const json& doc, bool page) const {
    auto layers = doc.find("layers");
    if (!doc.is_object() || layers == doc.end() || !layers->is_array()) return append_json(out, doc);
    out += '{';
    bool first = true;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!first) out += ',';
        first = false;
        append_key(out, it.key());
        if (it.key() != "layers") {
            append_json(out, *it);
            continue;
        }
        out += '[';
        for (size_t l = 0; l < it->size(); ++l) {
            const json& layer = (*it)[l];
            if (l) out += ',';
            if (!layer.is_object()) {
                append_json(out, layer);
                continue;
            }
            append_object_with(out, layer, "art", [&] {
                out += '[';
                auto group = l < layerGroups_.size() ? arts_.find(layerGroups_[l]) : arts_.end();
                if (group != arts_.end())
                    for (size_t i = 0; i < group->second.children.size(); ++i) {
                        if (i) out += ',';
                        append_art(out, group->second.children[i], page);
                    }
                out += ']';
            });
        }
        out += ']';
    }
    out += '}';
}

namespace {

// A path's member of the dump written from its tables as path_json() builds it, its keys in the
// dump's order; `page`: a path of corners carries "pts" [h, v, ...] in the place of "segments".
void append_path(std::string& out, const Art& a, bool page) {
    // The members' keys in the dump's order, "segments" among them (-1), worked out once.
    static const std::vector<std::pair<std::string, int>> order = [] {
        std::vector<std::pair<std::string, int>> keys{{"segments", -1}};
        const auto fields = path_fields();
        for (size_t i = 0; i < fields.size(); ++i) keys.emplace_back(fields[i].key, static_cast<int>(i));
        std::sort(keys.begin(), keys.end());
        for (auto& [key, field] : keys) {
            std::string quoted;
            append_json_string(quoted, key);
            key = quoted + ':';
        }
        return keys;
    }();
    static const std::vector<std::string> pointKeys = [] {
        std::vector<std::string> keys;
        for (const SegmentField& f : segment_fields()) {
            std::string quoted;
            append_json_string(quoted, f.key);
            keys.push_back(quoted + ':');
        }
        return keys;
    }();
    const auto fields = path_fields();
    const bool packed =
        page && !a.segments.empty() && std::all_of(a.segments.begin(), a.segments.end(), [](const AIPathSegment& sg) {
            return sg.in.h == sg.p.h && sg.in.v == sg.p.v && sg.out.h == sg.p.h && sg.out.v == sg.p.v;
        });
    // A path painted otherwise than by default or with notes, the rarer kind: written as the dump
    // writes it (its members are not all in the table of fields).
    if (json extra = json::object(); paint_json(a.paint, extra), !extra.empty() || !a.notes.empty()) {
        json j = path_json(a);
        if (packed) {
            json pts = json::array();
            for (const AIPathSegment& sg : a.segments)
                for (const json& x : host::to_json(point_value(sg.p))) pts.push_back(x);
            j.erase("segments");
            j["pts"] = std::move(pts);
        }
        append_json(out, j);
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& [key, field] : order) {
        if (!first) out += ',';
        first = false;
        if (field >= 0) {
            out += key;
            append_json(out, fields[static_cast<size_t>(field)].get(a));
            continue;
        }
        if (packed) {
            out += "\"pts\":[";
            for (size_t i = 0; i < a.segments.size(); ++i) {
                const DumpValue p = point_value(a.segments[i].p);
                for (size_t k = 0; k < p.count; ++k) {
                    if (i || k) out += ',';
                    append_json_real(out, p.reals[k]);
                }
            }
            out += ']';
            continue;
        }
        out += "\"segments\":[";
        for (size_t i = 0; i < a.segments.size(); ++i) {
            if (i) out += ',';
            out += '{';
            const auto points = segment_fields();
            for (size_t k = 0; k < points.size(); ++k) {
                if (k) out += ',';
                out += pointKeys[k];
                append_json(out, point_value(a.segments[i].*points[k].point));
            }
            out += '}';
        }
        out += ']';
    }
    out += '}';
}

} // namespace

void Publisher::append_art(std::string& out, HandleId id, bool page) const {
    auto it = arts_.find(id);
    if (it == arts_.end()) return append_json(out, json(nullptr));
    const ArtShadow& s = it->second;
    if (s.type == kGroupArt) {
        out += "{\"children\":[";
        for (size_t i = 0; i < s.children.size(); ++i) {
            if (i) out += ',';
            append_art(out, s.children[i], page);
        }
        out += s.compound ? "],\"compound\":true,\"kind\":\"group\",\"name\":" : "],\"kind\":\"group\",\"name\":";
        append_json_string(out, s.name);
        if (!s.notes.empty()) {
            out += ",\"notes\":{";
            bool first = true;
            for (const auto& [key, value] : s.notes) {
                if (!first) out += ',';
                first = false;
                append_json_string(out, key);
                out += ':';
                append_json_string(out, value);
            }
            out += '}';
        }
        out += '}';
        return;
    }
    if (s.type == kPathArt) return append_path(out, s.shape, page);
    if (page) append_page_art(out, s.other);
    else append_json(out, s.other);
}

// The member "measures" of the mirror with its rows written from rowTexts_, in the place the dump's
// order gives them.
void Publisher::append_measures(std::string& out, const json& measures) const {
    if (!measures.is_object()) return append_json(out, measures);
    append_object_with(out, measures, "figures", [&] {
        out += '[';
        for (size_t i = 0; i < figureRows_.size(); ++i) {
            if (i) out += ',';
            auto it = rowTexts_.find(figureRows_[i]);
            out += it != rowTexts_.end() ? std::string_view(it->second) : std::string_view("null");
        }
        out += ']';
    });
}

std::string Publisher::whole_text(bool page) const {
    std::string out = "{\"seq\":";
    out += std::to_string(seq_);
    for (auto it = mirror_.begin(); it != mirror_.end(); ++it) {
        out += ',';
        append_key(out, it.key());
        if (it.key() == "document") append_document(out, *it, page);
        else if (it.key() == "measures") append_measures(out, *it);
        else append_json(out, *it);
    }
    out += '}';
    return out;
}

std::shared_ptr<const std::string> Publisher::page_snapshot(uint64_t* seq) const {
    std::lock_guard lock(mutex_);
    if (seq) *seq = seq_;
    if (!seq_) return nullptr;
    if (page_ && pageSeq_ == seq_) return page_;
    auto s = std::make_shared<const std::string>(whole_text(true));
    page_ = s;
    pageSeq_ = seq_;
    return s;
}

// The listener is not called here; it hears of the next publication that sends something. Numbers
// are not reused after an unsubscribe.
int Publisher::subscribe(SessionPort::Listener listener) {
    std::lock_guard lock(mutex_);
    int id = nextListener_++;
    listeners_[id] = std::make_shared<const SessionPort::Listener>(std::move(listener));
    return id;
}

// An unknown number does nothing.
void Publisher::unsubscribe(int id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

} // namespace host
