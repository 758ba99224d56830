// Undo and redo: the input log kept as lines run, the steps they commit and their names, the
// « Édition » menu's two items, the checkpoint that a history starts from, and the rebuild of a state
// by replaying the log into fresh plug-in instances.
//
// Why a replay: a plug-in keeps state of its own (its figure, what its panel's next edit acts on)
// that the host cannot read, so snapshots of the host's models alone would leave it out of step.
// A session is a sequence of input lines and the plug-ins are deterministic: the same lines into a
// fresh instance give the same state, exactly. The live instances are shut down first (a library
// with no unique symbols really unloads, and the next dlopen starts from fresh globals).
//
// A replay starts where the history does, from a checkpoint: the plug-ins started on the preferences,
// screen and palette places of that time, a short script of lines, then the document. When a
// document takes the place of another, the live session itself is rebuilt from the new checkpoint,
// so that the state every later replay starts from is the one the user had, whatever came before
// (a preference, a construction, a modal's answers, layers made); the documents and images before
// it are not kept. A replay is checked against the state recorded when it was first reached, and
// is not applied when it gives another.
//
// [SECTION] the log and the steps   [SECTION] step names   [SECTION] menu and verbs
// [SECTION] checkpoints   [SECTION] rebuilding a state   [SECTION] the history in the recovery file
#include "session/session.h"

#include "adm/dialog_manager.h"
#include "export/svg.h"
#include "files/document_files.h"
#include "images/image_info.h"
#include "files/svg_reader.h"
#include "annotate/annotators.h"
#include "document/document.h"
#include "loader/loader.h"
#include "measure/figures.h"
#include "menus/menus.h"
#include "prefs/prefs.h"
#include "session/verbs.h"
#include "session/words.h"
#include "text/macroman.h"
#include "text/utf8.h"
#include "document/view.h"
#include "tools/editor.h"
#include "tools/tools.h"
#include "AIArt.h"
#include "snap/snapper.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <span>
#include <utility>

namespace host {

// ---------------------------------------------------------------------------------------------------
// [SECTION] the log and the steps

namespace {

// A dialog's title as a step name: « Échelle personnalisée. » reads « Échelle personnalisée ».
std::string title_name(const std::string& macRoman) {
    std::string name = macroman_to_utf8(macRoman);
    for (std::string_view tail : {"…", ".", " "})
        while (name.ends_with(tail)) name.resize(name.size() - tail.size());
    return name;
}

} // namespace

void Session::after_logged_line(const Verb& verb, const Words& words, std::string_view line, const std::string& runKey,
                                size_t logSize, uint64_t modalsBefore, bool ok) {
    if (!runKey.empty()) {
        if (ok) {
            history_.record(line, runKey);
            log_written(history_.size() - 1);
        }
        return;
    }
    // A line that failed changed nothing: it leaves the log, unless a modal it opened took lines.
    if (!ok) {
        if (history_.size() == logSize + 1) history_.drop_last();
        return;
    }
    // Lines inside a modal belong to the line that opened it, which makes the step.
    if (executeDepth_ > 0 || modal_or_alert_open()) return;
    std::string name = std::exchange(stepDone_, {});
    const bool figureStep = name.empty() && verb.step == &Session::step_mouse;
    if (name.empty() && verb.step) {
        const DialogManager& dm = *host_->adm;
        if (dm.modals_run() == modalsBefore) name = (this->*verb.step)(words);
        else if (dm.last_modal_result() != kADMCancelItemID) name = title_name(dm.last_modal_title());
        // (A dialog closed by Annuler changed nothing: its lines join the next step.)
    }
    const size_t stepBegin = history_.committed_end();
    if (!name.empty() && history_.commit(std::move(name), fingerprint())) {
        mark_after_commit(stepBegin, figureStep);
        show_history();
    }
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] step names: after the action, from what the user acted on

namespace {

bool is_length_unit(int32_t units) { return units >= kADMInchUnits && units <= kADMCentimeterUnits; }

// A tooltip as a name: its first sentence, without the parenthesis that explains keys.
std::string tip_name(const std::string& tipMacRoman) {
    std::string tip = macroman_to_utf8(tipMacRoman);
    size_t end = tip.find_first_of("(.");
    if (end != std::string::npos) tip.resize(end);
    while (!tip.empty() && tip.back() == ' ') tip.pop_back();
    return tip;
}

std::string entry_name(const DialogManager& dm, HandleId listId) {
    auto& m = const_cast<DialogManager&>(dm);
    const AdmList* l = m.list(to_handle<ADMListRef>(listId));
    const AdmEntry* e = l ? m.entry(to_handle<ADMEntryRef>(l->active)) : nullptr;
    if (!e || e->text.empty()) return {};
    return "Choix de " + macroman_to_utf8(e->text);
}

} // namespace

std::string Session::step_mouse(const Words&) const { return upChangedDocument_ ? "Tracé" : std::string(); }

std::string Session::step_tool_options(const Words& w) const {
    // Return with no modal open asks for the tool's options; Escape does nothing.
    if (w[0] == "key" && w[1] != "return") return {};
    return "Options de l'outil";
}

std::string Session::step_layer(const Words& w) const {
    // The layers' other actions are named by the editor, which knows whether they did anything.
    if (w.size() == 3 && w[2] == "current") return "Choix du calque courant";
    return {};
}

std::string Session::step_document(const Words& w) const {
    // Opening or starting a document begins a new history; of the rest only a placed image changes it.
    if (w[1] == "import-pdf") return "Importation de plan PDF";
    return w[1] == "import-image" ? "Importation d'image" : "";
}

std::string Session::step_item(const Words& w) const {
    DialogManager& dm = *host_->adm;
    AdmDialog* d = dm.dialog(dm.find(w[1]));
    auto id = parse_integer(w[2]);
    const AdmItem* it = d && id ? dm.item(dm.get_item(*d, *id)) : nullptr;
    if (!it) return {};
    std::string_view verb = w[3];
    if (verb == "set") {
        if (is_length_unit(it->units)) return "Saisie de longueur";
        return "Saisie de valeur";
    }
    if (verb == "step") return is_length_unit(it->units) ? "Pas de longueur" : "Pas de valeur";
    if (verb == "slide") return w.size() == 6 ? "Réglage du curseur" : std::string();
    if (verb == "choose") return entry_name(dm, it->list);
    if (verb == "click" || verb == "release") {
        if (it->type == ItemType::TextPushButton && !it->text.empty()) return macroman_to_utf8(it->text);
        if (!it->tip.empty()) return tip_name(it->tip);
        return "Clic dans « " + macroman_to_utf8(d->title.empty() ? d->name : d->title) + " »";
    }
    return {}; // press (the release makes the step), focus
}

std::string Session::step_menu(const Words& w) const {
    DialogManager& dm = *host_->adm;
    AdmDialog* d = dm.dialog(dm.find(w[1]));
    const AdmItem* it = d ? dm.item(dm.get_item(*d, kADMMenuItemID)) : nullptr;
    return it ? entry_name(dm, it->list) : std::string();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] the « Édition » menu's items, the dump's names, the verbs

void Session::add_history_items() {
    MenuBar& menus = *host_->menus;
    const std::string group = utf8_to_macroman("Édition");
    // Chosen from the menu, the history acts once the line has returned: a rebuild replaces the
    // menu bar whose item is being chosen.
    undoItem_ = menus.add_host_item(group.c_str(), "Annuler", [this] { deferred_ = Deferred::Undo; });
    redoItem_ = menus.add_host_item(group.c_str(), "Rétablir", [this] { deferred_ = Deferred::Redo; });
    menus.set_item_shortcut(undoItem_, "Ctrl+Z");
    menus.set_item_shortcut(redoItem_, "Ctrl+Maj+Z");
    show_history();
}

void Session::show_history() {
    Host& h = *host_;
    h.undoNames.undo = history_.undo_name();
    h.undoNames.redo = history_.redo_name();
    h.undoNames.depth = history_.step_count();
    ++h.undoNames.revision;
    if (!h.menus || !undoItem_) return;
    auto text = [](const char* verb, const std::string& name) {
        return name.empty() ? std::string(verb) : std::string(verb) + " " + name;
    };
    h.menus->set_item_text(undoItem_, text("Annuler", h.undoNames.undo));
    h.menus->set_item_enabled(undoItem_, history_.can_undo());
    h.menus->set_item_text(redoItem_, text("Rétablir", h.undoNames.redo));
    h.menus->set_item_enabled(redoItem_, history_.can_redo());
}

void Session::run_deferred() {
    Deferred d = std::exchange(deferred_, Deferred::None);
    // The menu line itself is no input to replay.
    if (d == Deferred::Undo) undo();
    else if (d == Deferred::Redo) redo();
}

Outcome Session::undo_verb(const Words&) {
    if (!history_.can_undo()) return Outcome::refused("il n'y a rien à annuler");
    undo();
    return Outcome::done();
}

Outcome Session::redo_verb(const Words&) {
    if (!history_.can_redo()) return Outcome::refused("il n'y a rien à rétablir");
    redo();
    return Outcome::done();
}

bool Session::undo() {
    if (!started_ || modal_or_alert_open() || !history_.can_undo()) return false;
    return step_through_history(true);
}

bool Session::redo() {
    if (!started_ || modal_or_alert_open() || !history_.can_redo()) return false;
    return step_through_history(false);
}

bool Session::step_through_history(bool back) {
    const uint64_t live = fingerprint();
    const uint64_t target = back ? history_.undo_target() : history_.redo_target();
    std::vector<std::string> pending(history_.lines().begin() + static_cast<std::ptrdiff_t>(history_.committed_end()),
                                     history_.lines().end());
    if (back) history_.undo();
    else history_.redo();
    const Checkpoint& start = checkpoint_for(history_.size());
    const bool fromMark = &start != &floor_;
    const size_t at = start.at;
    const size_t misuses = host_->log.misuses().size(), warnings = host_->log.warnings().size();
    if (rebuild(true, &start) == target) return true;
    // A checkpoint inside the log that does not give the state recorded is not one: it goes, and
    // the whole log is replayed (what the failed replay said goes too).
    if (fromMark) {
        std::erase_if(marks_, [at](const Checkpoint& m) { return m.at == at; });
        // (The lines that put the palettes and the tool back after it are no input of the state.)
        history_.drop_pending();
        host_->log.truncate(misuses, warnings);
        if (rebuild(true, &floor_) == target) return true;
    }
    // Not a state that was: the history goes back where it stood, and so does the state (the
    // plug-ins are gone with the one they were in: the whole log gives it back).
    if (back) history_.redo();
    else history_.undo();
    for (const std::string& line : pending) history_.record(line);
    const bool same = rebuild() == live;
    host_->log.warning(std::string(back ? "annulation" : "rétablissement") +
                       " impossible : l'historique ne redonne pas l'état enregistré" +
                       (same ? " ; rien n'a changé" : " ; l'état rebâti diffère de celui d'avant"));
    show_history();
    return false;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] checkpoints

namespace {

constexpr const char* kPanel = "Tetrax";

std::string quoted_word(const std::string& utf8) { return "\"" + utf8 + "\""; }
// The panel's flyout menu by position (its shape entries, the Tracer mode, the help), and the items
// that show its state.
constexpr int32_t kShapes = 4, kTracerEntry = 5, kHelpEntry = 9;
constexpr int32_t kDiagonalTwoField = 13, kToDiagonalTwo = 28, kHelpPage = 136, kNextPage = 81;

const AdmEntry* menu_entry(DialogManager& dm, AdmDialog& panel, int32_t position) {
    const AdmItem* menu = dm.item(dm.get_item(panel, kADMMenuItemID));
    const AdmList* list = menu ? dm.list(to_handle<ADMListRef>(menu->list)) : nullptr;
    if (!list || position < 0 || static_cast<size_t>(position) >= list->entries.size()) return nullptr;
    return dm.entry(to_handle<ADMEntryRef>(list->entries[static_cast<size_t>(position)]));
}

} // namespace

std::vector<std::string> Session::settings_script() const {
    DialogManager& dm = *host_->adm;
    AdmDialog* panel = dm.dialog(dm.find(kPanel));
    std::vector<std::string> settings;
    if (!panel) {
        const ToolPalette::Tool* t = host_->tools->selected_tool();
        if (t) settings.push_back("tool " + quoted_word(macroman_to_utf8(t->title)));
        return settings;
    }
    // Made in the order the panel allows them: the diagonal before a shape that locks its buttons.
    const AdmItem* diagonalTwo = dm.item(dm.get_item(*panel, kDiagonalTwoField));
    if (diagonalTwo && diagonalTwo->visible)
        settings.push_back("item Tetrax " + std::to_string(kToDiagonalTwo) + " click");
    for (int32_t shape = 0; shape < kShapes; ++shape)
        if (const AdmEntry* e = menu_entry(dm, *panel, shape); e && e->checked)
            settings.push_back("menu Tetrax " + std::to_string(shape));
    // The entry's text tells what the next choice does: « inactif » after an odd count of them.
    if (const AdmEntry* e = menu_entry(dm, *panel, kTracerEntry); e && macroman_to_utf8(e->text).ends_with("inactif"))
        settings.push_back("menu Tetrax " + std::to_string(kTracerEntry));
    if (const AdmEntry* e = menu_entry(dm, *panel, kHelpEntry); e && e->text.starts_with("M")) {
        settings.push_back("menu Tetrax " + std::to_string(kHelpEntry));
        const AdmItem* page = dm.item(dm.get_item(*panel, kHelpPage));
        for (int32_t p = 1; page && p < page->integer && p < 100; ++p)
            settings.push_back("item Tetrax " + std::to_string(kNextPage) + " click");
    }
    // The tool in hand first (a fresh start has none); the panel takes its settings shown, with its
    // own tool in hand, and is then left as the user has it.
    std::vector<std::string> script;
    const ToolPalette::Tool* t = host_->tools->selected_tool();
    const std::string tool = t ? macroman_to_utf8(t->title) : std::string();
    if (!tool.empty()) script.push_back("tool " + quoted_word(tool));
    if (settings.empty()) return script;
    const bool hidden = !panel->visible, other = tool != "Outil Tetrax";
    if (hidden) script.push_back("command Afficher MRV•Tetrax");
    if (other) script.push_back("tool \"Outil Tetrax\"");
    script.insert(script.end(), settings.begin(), settings.end());
    if (other && !tool.empty()) script.push_back("tool " + quoted_word(tool));
    if (hidden) script.push_back("command Masquer MRV•Tetrax");
    return script;
}

Session::Checkpoint::ViewAt Session::view_at(const View& view) {
    return {view.zoom(), view.center_h(), view.center_v(), view.width(), view.height()};
}

void Session::new_checkpoint() {
    Host& h = *host_;
    Checkpoint c;
    c.prefs = std::make_shared<const PrefStore>(h.prefs->detached());
    c.screen[0] = h.options.screenWidth;
    c.screen[1] = h.options.screenHeight;
    c.places = palette_places();
    c.script = settings_script();
    c.documentAt = c.script.size();
    c.svg = document_svg(*h.document);
    c.document = h.document->copy();
    c.layersMade = h.document->layers_made();
    c.upload = upload_;
    c.editor = std::make_shared<const Editor::Lasting>(h.editor->lasting());
    c.view = view_at(*h.view);
    const bool clean = !h.files->dirty();
    floor_ = std::move(c);
    history_.reset(0);
    forget_marks();
    rebuild();
    if (clean) h.files->clean_again();
    // A document that comes with its scale gives it to the plug-in; a new one took the panel's.
    scale_to_plugin();
    seal_checkpoint();
}

void Session::seal_checkpoint() {
    const std::vector<std::string>& lines = history_.lines();
    floor_.script.insert(floor_.script.end(), lines.begin(), lines.end());
    history_.reset(fingerprint());
    forget_marks();
    show_history();
}

void Session::put_checkpoint_document(const Checkpoint& c) {
    Host& h = *host_;
    if (c.document) h.document->take(*c.document);
    h.document->set_layers_made(c.layersMade);
    // The plug-ins hear of it at the next idle step, whatever revision it comes with.
    notifiedRevision_ = h.document->revision() + 1;
    upload_ = c.upload;
    if (c.editor) h.editor->take(*c.editor);
}

Session::Checkpoint Session::checkpoint_here() const {
    Host& h = *host_;
    Checkpoint c;
    c.prefs = std::make_shared<const PrefStore>(h.prefs->detached());
    c.screen[0] = h.options.screenWidth;
    c.screen[1] = h.options.screenHeight;
    c.places = palette_places();
    c.script = settings_script();
    c.documentAt = c.script.size();
    const DocumentCopy* previous = marks_.empty() ? floor_.document.get() : marks_.back().document.get();
    c.document = h.document->copy(previous);
    c.layersMade = h.document->layers_made();
    c.upload = upload_;
    c.editor = std::make_shared<const Editor::Lasting>(h.editor->lasting());
    c.view = view_at(*h.view);
    c.at = c.from = history_.size();
    return c;
}

namespace {

// Lines that draw with the tool in hand and nothing else: a step of them only, with a figure at its
// end, built the plug-in's figure state from its first click.
bool drawing_line(const std::string& line) {
    for (std::string_view verb : {"move ", "down ", "up ", "click ", "drag ", "tool "})
        if (line.starts_with(verb)) return true;
    return false;
}

} // namespace

void Session::mark_after_commit(size_t stepBegin, bool figureStep) {
    Host& h = *host_;
    const size_t end = history_.size();
    const ToolPalette::Tool* t = h.tools->selected_tool();
    const bool tetrax = t && macroman_to_utf8(t->title) == "Outil Tetrax";
    if (candidate_ && figureStep && tetrax && candidate_->at == stepBegin) {
        const std::vector<std::string>& lines = history_.lines();
        bool drawn = true;
        for (size_t i = stepBegin; drawn && i < end; ++i) drawn = drawing_line(lines[i]);
        if (drawn) {
            candidate_->from = end;
            marks_.push_back(std::move(*candidate_));
            if (marks_.size() > kMaxMarks) {
                // The older half thinned: the recent steps, which undo reaches first, keep theirs.
                const size_t half = marks_.size() / 2;
                std::vector<Checkpoint> kept;
                for (size_t i = 0; i < marks_.size(); ++i)
                    if (i >= half || i % 2 == 0) kept.push_back(std::move(marks_[i]));
                marks_ = std::move(kept);
            }
        }
    }
    candidate_.reset();
    const size_t last = marks_.empty() ? 0 : marks_.back().at;
    if (end < last + markSpacing_) return;
    // With another tool in hand the panel's zones are inactive, and do not show its settings.
    if (!tetrax || modal_or_alert_open() || h.tools->button_down() || h.document->has_guide_since(0)) return;
    // (One that comes to nothing is made again at the next step: its copy of the document shares
    // the art of the last checkpoint's, and costs little more than a walk through the handles.)
    candidate_ = checkpoint_here();
}

void Session::log_written(size_t index) {
    std::erase_if(marks_, [index](const Checkpoint& m) { return m.from > index; });
    if (candidate_ && candidate_->at > index) candidate_.reset();
}

void Session::forget_marks() {
    marks_.clear();
    candidate_.reset();
}

const Session::Checkpoint& Session::checkpoint_for(size_t logSize) const {
    for (auto m = marks_.rbegin(); m != marks_.rend(); ++m)
        if (m->from <= logSize) return *m;
    return floor_;
}

size_t Session::history_bytes() const {
    size_t n = history_.bytes() + (floor_.document ? floor_.document->bytes(nullptr) : 0) + floor_.svg.capacity();
    const DocumentCopy* previous = floor_.document.get();
    for (const Checkpoint& m : marks_) {
        n += sizeof m + (m.document ? m.document->bytes(previous) : 0);
        for (const std::string& line : m.script) n += sizeof line + line.capacity();
        previous = m.document.get();
    }
    return n;
}

namespace {

// FNV-1a over the values themselves: stable from one run to the next (the recovery file keeps the
// fingerprints), and cheap enough for every step of a document of thousands of figures.
struct Fnv {
    uint64_t hash = 14695981039346656037ull;
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    }
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
    void text(std::string_view t) {
        value(t.size());
        bytes(t.data(), t.size());
    }
};

void hash_point(Fnv& f, const AIRealPoint& p) {
    f.value(p.h);
    f.value(p.v);
}

void hash_art(Fnv& out, const Document& doc, HandleId id, Session::ArtHashes& known) {
    const Art* a = doc.find(id);
    if (!a) return;
    // Art whose deep revision has not moved hashes as it did: nothing in it changed, and a change of a
    // figure is not a walk through every figure of the document.
    if (auto at = known.find(id); at != known.end() && at->second.first == a->deepRevision) {
        out.value(at->second.second);
        return;
    }
    Fnv f;
    f.value(a->type);
    f.text(a->name);
    f.value(a->closed);
    f.value(a->guide);
    f.value(a->strokeWidth);
    f.bytes(a->strokeColor.data(), a->strokeColor.size());
    f.value(a->compound);
    const PathPaint& pt = a->paint;
    f.value(pt.filled);
    f.bytes(pt.fillColor.data(), pt.fillColor.size());
    f.value(pt.fillRule);
    f.value(pt.fillOpacity);
    f.value(pt.strokeOpacity);
    f.value(pt.dash.size());
    for (float x : pt.dash) f.value(x);
    f.value(pt.dashOffset);
    f.value(pt.cap);
    f.value(pt.join);
    f.value(a->segments.size());
    for (const AIPathSegment& s : a->segments) {
        hash_point(f, s.p);
        hash_point(f, s.in);
        hash_point(f, s.out);
        f.value(s.corner);
    }
    if (a->type == kImageArt) {
        const PlacedImage& im = a->image;
        f.text(im.mime);
        f.value(im.width);
        f.value(im.height);
        f.bytes(&im.placement, sizeof im.placement);
        // The bytes by their length and a sample: an image's whole bytes would cost each step
        // their length.
        const std::string& data = im.data ? *im.data : std::string();
        f.value(data.size());
        for (size_t i = 0; i < data.size(); i += 1 + data.size() / 4096) f.value(data[i]);
    }
    f.value(a->notes.size());
    for (const auto& [key, value] : a->notes) {
        f.text(key);
        f.text(value);
    }
    f.value(a->children.size());
    for (HandleId child : a->children) hash_art(f, doc, child, known);
    known[id] = {a->deepRevision, f.hash};
    out.value(f.hash);
}

void drop_displays(nlohmann::json& j) {
    if (j.is_object()) {
        j.erase("display");
        for (auto& [key, value] : j.items()) drop_displays(value);
    } else if (j.is_array()) {
        for (auto& value : j) drop_displays(value);
    }
}

} // namespace

uint64_t Session::fingerprint() const {
    Fnv f;
    const Document& doc = *host_->document;
    f.value(doc.artboard_width());
    f.value(doc.artboard_height());
    f.value(doc.scale().drawing);
    f.value(doc.scale().real);
    f.value(doc.layer_index(doc.current_layer()));
    f.value(doc.layer_count());
    for (int32_t i = 0; i < doc.layer_count(); ++i) {
        const Layer* l = doc.find(doc.layer_at(i));
        if (!l) continue;
        f.text(l->title);
        f.value(l->editable);
        f.value(l->visible);
        hash_art(f, doc, l->group, artHashes_);
    }
    nlohmann::json dialogs = publisher_.state_member("dialogs");
    drop_displays(dialogs);
    f.text(dialogs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return f.hash;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] rebuilding a state

namespace {

// The checkpoint's script, then the log, as the input of the rebuilt session: its start-up modals
// and the modals its lines open take their answers from it too. Never "pending": the idle step runs
// between its lines as it ran between the user's (while replaying it only draws: nothing half-built
// is published), so that panels and labels are drawn when they were, from the same state.
class ReplayFeed : public Feed {
public:
    ReplayFeed(std::span<const std::string> script, std::span<const std::string> log) : parts_{script, log} {}
    bool next(Input& input) override {
        const std::string* line = peek();
        if (!line) return false;
        input.line = *line;
        input.reply = nullptr;
        input.lineNo = static_cast<int>(++taken_);
        return true;
    }
    bool pending() const override { return false; }
    // How many lines were taken.
    size_t position() const { return taken_; }
    bool at_end() const { return peek() == nullptr; }
    // The next line is one of a run (a move, a drag, a slide): the page's queue would not have let
    // the idle step run before it either, and it draws what it changes again anyway.
    bool run_comes() const {
        const std::string* line = peek();
        if (!line) return false;
        Words w;
        const char* error = nullptr;
        if (!split_words(*line, w, &error) || w.empty()) return false;
        const Verb* verb = find_verb(w[0]);
        return verb && verb->runKey && !verb->runKey(w).empty();
    }
    void done(Input&, Outcome& outcome) override {
        if (!outcome.ok()) ++failed_;
    }
    void left_open(const std::string&) override {}
    size_t failed() const { return failed_; }
    void count_failure() { ++failed_; }

private:
    const std::string* peek() const {
        size_t i = taken_;
        for (const auto& part : parts_) {
            if (i < part.size()) return &part[i];
            i -= part.size();
        }
        return nullptr;
    }
    std::span<const std::string> parts_[2];
    size_t taken_ = 0;
    size_t failed_ = 0;
};

} // namespace

std::vector<Session::Place> Session::palette_places() const {
    std::vector<Place> places;
    for (HandleId id : host_->adm->dialog_order())
        if (const AdmDialog* d = host_->adm->dialog(id); d && d->palette())
            places.push_back({d->name, d->visible, d->top, d->left});
    return places;
}

void Session::put_places(const std::vector<Place>& places) {
    DialogManager& dm = *host_->adm;
    for (const Place& place : places) {
        AdmDialog* d = dm.dialog(dm.find(place.name));
        if (!d || !d->palette()) continue;
        dm.show(*d, place.visible);
        dm.set_place(*d, place.top, place.left);
    }
}

// What a rebuild keeps of the live session, saved whole before it and put back whole after: what the
// user arranged (palette places, the tool in hand, the view, the « Calques », « Transformation »,
// « Contour » and « Mesures » palettes, the choice of snapping), the records of what was shown and the log's counts (history,
// not state), a test's faults, the preferences file and the screen.
struct Session::Survivors {
    std::vector<Place> places;
    std::string tool;        // UTF-8; "" for none
    Checkpoint::ViewAt view; // at full precision
    bool layersPalette = false, transformPalette = false, contourPalette = false;
    Editor::PalettePlaces palettePlaces; // where the host's palettes were dragged
    Figures::Palette measuresPalette{};
    bool snapChosen = false, snapOn = false;
    Record record;
    size_t misuses = 0, warnings = 0;
    Faults faults;
    std::unique_ptr<PrefStore> prefs;
    int screen[2] = {0, 0};
};

Session::Survivors Session::survivors() {
    Host& h = *host_;
    Survivors k;
    k.places = palette_places();
    if (const ToolPalette::Tool* t = h.tools->selected_tool()) k.tool = macroman_to_utf8(t->title);
    k.view = view_at(*h.view);
    k.layersPalette = h.editor->layers_palette();
    k.transformPalette = h.editor->transform_palette();
    k.contourPalette = h.editor->contour_palette();
    k.palettePlaces = h.editor->palette_places();
    k.measuresPalette = h.figures->palette();
    k.snapChosen = h.snapper->chosen();
    k.snapOn = h.snapper->enabled();
    k.record = h.record;
    k.misuses = h.log.misuses().size();
    k.warnings = h.log.warnings().size();
    k.faults = std::exchange(h.faults, Faults{}); // a test's faults are not the replay's
    k.prefs = std::make_unique<PrefStore>(*h.prefs);
    k.screen[0] = h.options.screenWidth;
    k.screen[1] = h.options.screenHeight;
    return k;
}

size_t Session::put_back(Survivors k, bool keepArrangement) {
    Host& h = *host_;
    size_t failed = 0;
    // The preferences: the values the replay left, written to the same file from the next change on.
    h.prefs->adopt_file(*k.prefs);
    h.options.screenWidth = k.screen[0];
    h.options.screenHeight = k.screen[1];
    // The palettes as the user has them: lines of the log, so that the replays after this one put
    // them there at this point too (the lines that follow act on the panel as the user sees it).
    if (keepArrangement)
        for (const Place& p : k.places) {
            const AdmDialog* d = h.adm->dialog(h.adm->find(p.name));
            if (!d || !d->palette() || (d->visible == p.visible && d->top == p.top && d->left == p.left)) continue;
            std::string line = "dialog " + quoted_word(macroman_to_utf8(p.name)) + " place " +
                               (p.visible ? "shown " : "hidden ") + std::to_string(p.top) + " " +
                               std::to_string(p.left);
            if (!execute(line).ok()) ++failed;
        }
    h.editor->show_layers_palette(k.layersPalette);
    h.editor->show_transform_palette(k.transformPalette);
    h.editor->show_contour_palette(k.contourPalette);
    h.editor->put_palette_places(std::move(k.palettePlaces));
    h.figures->set_palette(k.measuresPalette);
    // The user's choice of snapping is no part of the document: it stays as it is.
    if (k.snapChosen) h.snapper->set_enabled(k.snapOn);
    show_snap();
    // The view as the user has it, a line of the log as well when the replay left another one (the
    // next presses are read in it).
    const Checkpoint::ViewAt& v = k.view;
    if (h.view->zoom() != v.zoom || h.view->center_h() != v.centerH || h.view->center_v() != v.centerV ||
        h.view->width() != v.width || h.view->height() != v.height) {
        char line[160];
        std::snprintf(line, sizeof line, "view %.17g %.17g %.17g %d %d", v.zoom, v.centerH, v.centerV, v.width,
                      v.height);
        if (!keepArrangement || !execute(line).ok()) h.view->set(v.zoom, v.centerH, v.centerV, v.width, v.height);
    }
    // The tool stays the one in the user's hand; choosing it again is input like any other.
    const ToolPalette::Tool* now = h.tools->selected_tool();
    if (keepArrangement && !k.tool.empty() && (!now || macroman_to_utf8(now->title) != k.tool)) {
        std::string line = "tool " + quoted_word(k.tool);
        if (!execute(line).ok()) ++failed;
    }
    // The mouse has not moved: the cursor in force stays too, until the next move sets it.
    h.record = std::move(k.record);
    h.log.truncate(k.misuses, k.warnings);
    h.faults = std::move(k.faults);
    return failed;
}

uint64_t Session::rebuild(bool keepArrangement, const Checkpoint* from) {
    Host& h = *host_;
    const Checkpoint& c = from ? *from : checkpoint_for(history_.size());
    const bool inside = &c != &floor_;
    candidate_.reset(); // made from a state that is about to go
    Survivors kept = survivors();
    std::vector<std::filesystem::path> files;
    for (const LoadedPlugin* p : h.loader->plugins()) files.push_back(p->file);

    // The live instances go without a trace: what they store as they shut down stays in a store
    // that writes no file, and the workspace is not saved.
    *h.prefs = h.prefs->detached();
    h.loader->shutdown_all();
    rebuild_models(h, std::make_unique<PrefStore>(c.prefs->detached()));
    artHashes_.clear(); // handles of another document
    for (const std::filesystem::path& f : files) h.loader->load(f);
    h.loader->begin_quiet();

    const std::span<const std::string> log(history_.lines());
    ReplayFeed feed(c.script, log.subspan(std::min(c.at, log.size())));
    lastReplayed_ = log.size() - std::min(c.at, log.size());
    Feed* saved = feed_;
    feed_ = &feed;
    replaying_ = true;
    // The screen as the plug-ins met it at the checkpoint (they place their dialogs from it); its
    // changes since are lines of the log.
    h.options.screenWidth = c.screen[0];
    h.options.screenHeight = c.screen[1];
    // The view too: its changes since are lines of the log, and the presses they make are read in it.
    if (c.view) h.view->set(c.view->zoom, c.view->centerH, c.view->centerV, c.view->width, c.view->height);
    bring_up();
    put_places(c.places);
    Input input;
    bool documentIn = false;
    uint64_t gave = 0;
    for (;;) {
        if (!documentIn && feed.position() >= c.documentAt) {
            put_checkpoint_document(c);
            documentIn = true;
            // The plug-ins hear of the document before anything else, as the live ones did once it
            // had come in and the checkpoint was taken.
            idle();
            // Inside the log, the plug-in had the document's scale already, from the panel or as a
            // document gave it; a fresh one is given it as a user would give it.
            std::string why;
            if (inside && !apply_scale(h.document->scale(), false, &why) && !why.empty()) feed.count_failure();
        }
        // What the last line left, as the live session saw it when it committed the step.
        if (feed.at_end()) gave = fingerprint();
        if (!feed.run_comes()) idle();
        if (!feed.next(input)) break;
        Outcome outcome = execute(input.line);
        feed.done(input, outcome);
    }
    if (modal_or_alert_open()) {
        feed.count_failure();
        close_open_modal();
        gave = 0;
    }
    replaying_ = false;
    feed_ = saved;
    h.loader->end_quiet();

    const size_t failed = feed.failed() + put_back(std::move(kept), keepArrangement);
    if (failed > 0)
        h.log.warning("annulation : " + std::to_string(failed) +
                      " ligne(s) de l'historique n'ont pas eu le même effet une seconde fois");
    h.menus->update();
    show_history();
    // New models: the publisher compares them whole, in this very publication (told after it, it
    // would first send the new history over the old document, a state that never was).
    publisher_.models_replaced();
    // Drawn now: a caller may look before the next idle step.
    idle();
    return gave;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] the history in the recovery file
//
// Everything a rebuild starts from, as JSON: the checkpoint (preferences, screen and palette places
// the plug-ins met, its script, its document), the log and the steps with their fingerprints. Asked
// for only when the recovery file is due for a write (at most once a second, and only after a
// change of the document or of the steps). The clipboard is the session's, and is not kept.

namespace {
constexpr int kUndoStateForm = 2;
}

// The text of the history, made from a copy: the copy only moves bytes (the log's lines, the
// checkpoint's document) on the host thread; the JSON, which looks at every byte of them, is made by
// whoever calls the function, the recovery file's writer thread. The checkpoint's document, unchanged
// since the last copy, is shared with it.
std::function<std::string()> Session::undo_state_copy() const {
    struct Copy {
        std::vector<std::string> lines;
        std::vector<History::StepRecord> steps;
        std::shared_ptr<const PrefStore> prefs;
        int screen[2] = {0, 0};
        nlohmann::json places = nlohmann::json::array();
        std::vector<std::string> script;
        size_t documentAt = 0;
        std::shared_ptr<const std::string> svg;
        int layersMade = 0;
        std::string upload;
        std::optional<Checkpoint::ViewAt> view;
        uint64_t fingerprint = 0;
    };
    auto c = std::make_shared<Copy>();
    c->lines = history_.lines();
    c->steps = history_.steps();
    c->prefs = floor_.prefs;
    c->screen[0] = floor_.screen[0];
    c->screen[1] = floor_.screen[1];
    for (const Place& p : floor_.places) c->places.push_back({macroman_to_utf8(p.name), p.visible, p.top, p.left});
    c->script = floor_.script;
    c->documentAt = floor_.documentAt;
    if (!floorSvgCopy_ || *floorSvgCopy_ != floor_.svg) floorSvgCopy_ = std::make_shared<const std::string>(floor_.svg);
    c->svg = floorSvgCopy_;
    c->layersMade = floor_.layersMade;
    c->upload = floor_.upload;
    c->view = floor_.view;
    c->fingerprint = history_.checkpoint_fingerprint();
    return [c] {
        nlohmann::json steps = nlohmann::json::array();
        for (const History::StepRecord& s : c->steps) steps.push_back({s.name, s.end, s.fingerprint});
        nlohmann::json checkpoint = {{"preferences", c->prefs ? c->prefs->to_json() : nlohmann::json::object()},
                                     {"screen", {c->screen[0], c->screen[1]}},
                                     {"places", c->places},
                                     {"script", c->script},
                                     {"documentAt", c->documentAt},
                                     {"document", *c->svg},
                                     {"layersMade", c->layersMade},
                                     {"upload", base64_encode(c->upload)},
                                     {"fingerprint", c->fingerprint}};
        if (c->view)
            checkpoint["view"] = {c->view->zoom, c->view->centerH, c->view->centerV, c->view->width, c->view->height};
        nlohmann::json state = {{"form", kUndoStateForm},
                                {"checkpoint", std::move(checkpoint)},
                                {"lines", c->lines},
                                {"steps", std::move(steps)}};
        // A line that is not UTF-8 cannot have been typed by the page; it is kept readable, not thrown on.
        return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
}

std::string Session::undo_state_text() const { return undo_state_copy()(); }

bool Session::adopt_undo_state(const std::string& text, std::string* why) {
    History history;
    Checkpoint c;
    try {
        nlohmann::json state = nlohmann::json::parse(text);
        if (state.at("form").get<int>() != kUndoStateForm) {
            *why = "il est d'une autre version";
            return false;
        }
        const nlohmann::json& cp = state.at("checkpoint");
        std::vector<History::StepRecord> steps;
        for (const auto& s : state.at("steps"))
            steps.push_back({s.at(0).get<std::string>(), s.at(1).get<size_t>(), s.at(2).get<uint64_t>()});
        auto lines = state.at("lines").get<std::vector<std::string>>();
        c.script = cp.at("script").get<std::vector<std::string>>();
        // The file is not the log: its checkpoint's script and its lines are replayed with the rights
        // of the log's own lines, no more (no file written, none named), or not at all.
        size_t number = 0;
        for (const std::vector<std::string>* part : {&c.script, &lines})
            for (const std::string& line : *part) {
                ++number;
                if (!kept_in_log(line)) {
                    *why = "sa ligne " + std::to_string(number) + " « " + printable(line, 60) +
                           " » n'est pas de celles qu'un historique garde";
                    return false;
                }
            }
        if (!history.restore(std::move(lines), std::move(steps), cp.at("fingerprint").get<uint64_t>())) {
            *why = "ses étapes ne correspondent pas à ses lignes";
            return false;
        }
        for (const auto& p : cp.at("places"))
            c.places.push_back({utf8_to_macroman(p.at(0).get<std::string>()), p.at(1).get<bool>(),
                                p.at(2).get<int16_t>(), p.at(3).get<int16_t>()});
        std::optional<PrefStore> prefs = PrefStore::from_json(cp.at("preferences"));
        if (!prefs) {
            *why = "ses préférences sont illisibles";
            return false;
        }
        c.prefs = std::make_shared<const PrefStore>(std::move(*prefs));
        c.screen[0] = cp.at("screen").at(0).get<int>();
        c.screen[1] = cp.at("screen").at(1).get<int>();
        c.documentAt = cp.at("documentAt").get<size_t>();
        c.svg = cp.at("document").get<std::string>();
        SvgImport in;
        std::string error;
        if (!read_svg(c.svg, "", &in, &error)) {
            *why = "son document est illisible (" + error + ")";
            return false;
        }
        c.document = in.document.copy();
        c.layersMade = cp.at("layersMade").get<int>();
        if (!base64_decode(cp.at("upload").get<std::string>(), &c.upload)) {
            *why = "un envoi de fichier y est illisible";
            return false;
        }
        if (cp.contains("view")) {
            const nlohmann::json& v = cp.at("view");
            Checkpoint::ViewAt at{v.at(0).get<double>(), v.at(1).get<double>(), v.at(2).get<double>(),
                                  v.at(3).get<int32_t>(), v.at(4).get<int32_t>()};
            // A view no screen shows is no view to replay in: it is left as it is.
            if (std::isfinite(at.zoom) && at.zoom > 0 && std::isfinite(at.centerH) && std::isfinite(at.centerV) &&
                at.width > 0 && at.height > 0)
                c.view = at;
        }
    } catch (const nlohmann::json::exception&) {
        *why = "il est illisible";
        return false;
    }
    if (c.documentAt > c.script.size()) {
        *why = "son document est placé hors de ses lignes";
        return false;
    }
    history_ = std::move(history);
    floor_ = std::move(c);
    forget_marks();
    return true;
}

Outcome Session::recover_document() {
    DocumentFiles& files = *host_->files;
    std::string error;
    if (!files.offers_recovery()) return Outcome::refused("aucun document à récupérer");
    // The history is checked before anything changes: when the drawing is damaged it is all there is.
    const std::string undo = files.offered_undo();
    const bool drawing = files.offered_drawing();
    History history = history_;
    Checkpoint checkpoint = floor_;
    auto put_back = [&] {
        history_ = std::move(history);
        floor_ = std::move(checkpoint);
    };
    std::string why;
    const bool withHistory = !undo.empty() && adopt_undo_state(undo, &why);
    if (!drawing && !undo.empty() && !withHistory)
        return Outcome::refused(
            "le dessin du fichier de récupération est abîmé et son historique ne peut pas être rejoué (" + why +
            ") ; il reste proposé jusqu'à ce qu'il soit ignoré");
    if (!files.recover(&error)) {
        if (withHistory) put_back();
        return Outcome::refused(error);
    }
    // What could not be read is said to the user (the answer) and kept in the log.
    auto say = [&](const std::string& said) {
        host_->log.warning("récupération : " + said);
        return Outcome::done(said);
    };
    if (!drawing) {
        rebuild(false);
        return say("le dessin du fichier était abîmé : le document a été refait à partir de son historique");
    }
    if (undo.empty()) {
        document_replaced();
        return Outcome::done();
    }
    // The document as the file kept it; with its history, the state is rebuilt from the dead
    // session's log, and that must give the same document back (else the document is what counts,
    // and its history starts here, as for a file without one).
    std::string kept = document_svg(*host_->document);
    std::string said;
    if (withHistory) {
        const std::vector<History::StepRecord> steps = history_.steps();
        const uint64_t expected = steps.empty() ? history_.checkpoint_fingerprint() : steps.back().fingerprint;
        // (The dead session's pending lines gave the document it kept, after its last step.)
        rebuild(false);
        if (document_svg(*host_->document) == kept) {
            if (history_.size() == history_.committed_end() && fingerprint() != expected)
                host_->log.warning("récupération : l'état rebâti n'est pas tout à fait celui du dernier pas");
            return Outcome::done();
        }
        said = "l'historique ne redonne pas le document ; il repart de celui-ci";
    } else {
        said = "l'historique n'est pas rejoué (" + why + ") ; il repart du document récupéré";
    }
    put_back();
    SvgImport in;
    if (read_svg(kept, "", &in, &error)) host_->document->replace_with(std::move(in.document));
    document_replaced();
    return say(said);
}

} // namespace host
