// The publisher: the dump of the session's models, and its snapshots, kept member by member as text
// so that a publication rebuilds what moved and sends on what changed.
#include "session/publisher.h"

#include "adm/dialog_manager.h"
#include "annotate/annotators.h"
#include "core/host.h"
#include "document/document.h"
#include "document/view.h"
#include "files/document_files.h"
#include "loader/loader.h"
#include "menus/menus.h"
#include "prefs/prefs.h"
#include "resources/resources.h"
#include "tools/editor.h"
#include "tools/tools.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace host {

nlohmann::json Publisher::state() const {
    const Host& h = host_;
    nlohmann::json j;
    j["screen"] = {{"width", h.options.screenWidth}, {"height", h.options.screenHeight}};
    j["document"] = h.document->to_json();
    j["file"] = h.files->to_json();
    j["view"] = h.view->to_json();
    j["edit"] = h.editor->to_json();
    nlohmann::json adm = h.adm->to_json();
    j["dialogs"] = adm.value("dialogs", nlohmann::json::array());
    j["modal"] = adm.value("modal", nlohmann::json());
    j["alert"] = adm.value("alert", nlohmann::json());
    j["alerts"] = h.record.alerts;
    j["about"] = adm.value("about", nlohmann::json::array());
    j["menus"] = h.menus->to_json();
    j["tools"] = h.tools->to_json();
    j["sounds"] = h.record.sounds;
    j["cursor"] = h.record.cursor;
    if (const ImageResource* c = h.record.cursor ? h.resources->find_cursor(h.record.cursor) : nullptr)
        j["cursorHotspot"] = {c->hotspotX, c->hotspotY};
    j["urls"] = h.record.urls;
    j["stderr"] = h.record.pluginStderr;
    j["preferences"] = h.prefs->to_json();
    j["annotations"] = h.annotators->to_json();
    j["plugins"] = h.loader->to_json();
    j["log"] = {{"misuse", h.log.misuses()}, {"warnings", h.log.warnings()}};
    j["history"] = {{"undo", h.undoNames.undo}, {"redo", h.undoNames.redo}};
    return j;
}

namespace {

// The members of state() in the order its object prints them (sorted by key).
enum Member : size_t {
    kAbout, kAlert, kAlerts, kAnnotations, kCursor, kCursorHotspot, kDialogs, kDocument, kEdit, kFile, kHistory, kLog, kMenus, kModal,
    kPlugins, kPreferences, kScreen, kSounds, kStderr, kTools, kUrls, kView, kMemberCount
};
constexpr const char* kMemberKeys[kMemberCount] = {
    "about", "alert", "alerts", "annotations", "cursor", "cursorHotspot", "dialogs", "document", "edit", "file", "history", "log", "menus",
    "modal", "plugins", "preferences", "screen", "sounds", "stderr", "tools", "urls", "view"};

void append_quoted(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

} // namespace

std::vector<size_t> Publisher::refresh_sections() {
    const Host& h = host_;
    if (sections_.empty())
        for (const char* key : kMemberKeys) sections_.push_back(Section{key, {}, false});
    std::vector<size_t> changed;
    auto put = [&](size_t i, std::string text) {
        Section& s = sections_[i];
        if (s.present && s.text == text) return;
        s.text = std::move(text);
        s.present = true;
        changed.push_back(i);
    };
    // As the dump: a bad byte that got past the edges shows as U+FFFD.
    auto put_json = [&](size_t i, const nlohmann::json& j) {
        put(i, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    };
    auto absent = [&](size_t i) {
        Section& s = sections_[i];
        if (!s.present) return;
        s.present = false;
        s.text.clear();
        changed.push_back(i);
    };
    // The document and the view count their changes: the rest is cheap enough to print and compare.
    bool known = revisionsKnown_;
    revisionsKnown_ = true;
    if (!known || h.document->revision() != documentRevision_ || !sections_[kDocument].present) {
        documentRevision_ = h.document->revision();
        put_json(kDocument, h.document->to_json());
    }
    put_json(kFile, h.files->to_json());
    if (!known || h.view->revision() != viewRevision_ || !sections_[kView].present) {
        viewRevision_ = h.view->revision();
        put_json(kView, h.view->to_json());
    }
    // The selection's bounds follow the document: printed each time, as small as the selection.
    put_json(kEdit, h.editor->to_json());
    put_json(kScreen, nlohmann::json{{"width", h.options.screenWidth}, {"height", h.options.screenHeight}});
    nlohmann::json adm = h.adm->to_json();
    auto adm_member = [&](size_t i, const char* key, nlohmann::json fallback) {
        auto it = adm.find(key);
        put_json(i, it != adm.end() ? *it : fallback);
    };
    adm_member(kDialogs, "dialogs", nlohmann::json::array());
    adm_member(kModal, "modal", nlohmann::json());
    adm_member(kAlert, "alert", nlohmann::json());
    adm_member(kAbout, "about", nlohmann::json::array());
    put_json(kAlerts, nlohmann::json(h.record.alerts));
    put_json(kMenus, h.menus->to_json());
    put_json(kTools, h.tools->to_json());
    put_json(kSounds, nlohmann::json(h.record.sounds));
    put_json(kCursor, nlohmann::json(h.record.cursor));
    if (const ImageResource* c = h.record.cursor ? h.resources->find_cursor(h.record.cursor) : nullptr)
        put_json(kCursorHotspot, nlohmann::json{c->hotspotX, c->hotspotY});
    else
        absent(kCursorHotspot);
    put_json(kUrls, nlohmann::json(h.record.urls));
    put_json(kStderr, nlohmann::json(h.record.pluginStderr));
    put_json(kPreferences, h.prefs->to_json());
    put_json(kAnnotations, h.annotators->to_json());
    put_json(kPlugins, h.loader->to_json());
    put_json(kLog, nlohmann::json{{"misuse", h.log.misuses()}, {"warnings", h.log.warnings()}});
    put_json(kHistory, nlohmann::json{{"undo", h.undoNames.undo}, {"redo", h.undoNames.redo}});
    std::sort(changed.begin(), changed.end());
    return changed;
}

void Publisher::publish() {
    std::vector<size_t> changed = refresh_sections();
    if (changed.empty()) return;
    uint64_t seq;
    {
        std::lock_guard lock(mutex_);
        seq = seq_ + 1;
    }
    const std::string seqText = std::to_string(seq);
    size_t size = 16;
    for (const Section& s : sections_) size += s.text.size() + 20;
    auto snap = std::make_shared<std::string>();
    snap->reserve(size);
    *snap += "{\"seq\":";
    *snap += seqText;
    for (const Section& s : sections_) {
        if (!s.present) continue;
        *snap += ',';
        append_quoted(*snap, s.key);
        *snap += s.text;
    }
    *snap += '}';
    // The first publication has nothing to be a delta of.
    std::shared_ptr<SnapshotDelta> delta;
    if (seq > 1) {
        delta = std::make_shared<SnapshotDelta>();
        delta->seq = seq;
        delta->state = "{\"seq\":" + seqText;
        for (size_t i : changed) {
            const Section& s = sections_[i];
            if (!s.present) {
                delta->removed.emplace_back(s.key);
                continue;
            }
            delta->state += ',';
            append_quoted(delta->state, s.key);
            delta->state += s.text;
        }
        delta->state += '}';
    }
    std::vector<SessionPort::Listener> listeners;
    {
        std::lock_guard lock(mutex_);
        seq_ = seq;
        snapshot_ = snap;
        delta_ = std::move(delta);
        for (auto& [id, l] : listeners_) listeners.push_back(l);
    }
    for (auto& l : listeners) l(snap, seq);
}

std::shared_ptr<const SnapshotDelta> Publisher::delta(uint64_t seq) const {
    std::lock_guard lock(mutex_);
    return delta_ && delta_->seq == seq ? delta_ : nullptr;
}

std::shared_ptr<const std::string> Publisher::snapshot(uint64_t* seq) const {
    std::lock_guard lock(mutex_);
    if (seq) *seq = snapshot_ ? seq_ : 0;
    return snapshot_;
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
