// Undo and redo: the input log kept as lines run, the steps they commit and their names, the
// « Édition » menu's two items, and the rebuild of a state by replaying the log into fresh plug-in
// instances.
//
// Why a replay: a plug-in keeps state of its own (its figure, what its panel's next edit acts on)
// that the host cannot read, so snapshots of the host's models alone would leave it out of step.
// A session is a sequence of input lines and the plug-ins are deterministic: the same lines into a
// fresh instance give the same state, exactly. The live instances are shut down first (a library
// with no unique symbols really unloads, and the next dlopen starts from fresh globals).
//
// [SECTION] the log and the steps   [SECTION] step names   [SECTION] menu and verbs
// [SECTION] rebuilding a state
#include "session/session.h"

#include "adm/dialog_manager.h"
#include "annotate/annotators.h"
#include "document/document.h"
#include "loader/loader.h"
#include "menus/menus.h"
#include "prefs/prefs.h"
#include "session/verbs.h"
#include "session/words.h"
#include "text/macroman.h"
#include "tools/tools.h"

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

void Session::after_logged_line(const Verb& verb, const Words& words, std::string_view line,
                                const std::string& runKey, size_t logSize, uint64_t modalsBefore, bool ok) {
    if (!runKey.empty()) {
        if (ok) history_.record(line, runKey);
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
    if (name.empty() && verb.step) {
        const DialogManager& dm = *host_->adm;
        if (dm.modals_run() == modalsBefore) name = (this->*verb.step)(words);
        else if (dm.last_modal_result() != kADMCancelItemID) name = title_name(dm.last_modal_title());
        // (A dialog closed by Annuler changed nothing: its lines join the next step.)
    }
    if (!name.empty() && history_.commit(std::move(name))) show_history();
}

void Session::reset_history() {
    history_.reset();
    show_history();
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
    if (w[2] == "lock") return "Verrouillage du calque";
    if (w[2] == "unlock") return "Déverrouillage du calque";
    return "Choix du calque courant";
}

std::string Session::step_document(const Words& w) const {
    // Opening or starting a document begins a new history; of the rest only a placed image changes it.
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
    if (!started_ || modal_or_alert_open() || !history_.undo()) return false;
    rebuild();
    return true;
}

bool Session::redo() {
    if (!started_ || modal_or_alert_open() || !history_.redo()) return false;
    rebuild();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] rebuilding a state

namespace {

// The log as the input of the rebuilt session: its start-up modals and the modals its lines open
// take their answers from it too. Never "pending": the idle step runs between its lines as it ran
// between the user's (while replaying it only draws: nothing half-built is published), so that
// panels and labels are drawn when they were, from the same state.
class ReplayFeed : public Feed {
public:
    explicit ReplayFeed(const std::vector<std::string>& lines) : lines_(lines) {}
    bool next(Input& input) override {
        if (next_ >= lines_.size()) return false;
        input.line = lines_[next_++];
        input.reply = nullptr;
        input.lineNo = static_cast<int>(next_);
        return true;
    }
    bool pending() const override { return false; }
    // The next line is one of a run (a move, a drag, a slide): the page's queue would not have let
    // the idle step run before it either, and it draws what it changes again anyway.
    bool run_comes() const {
        if (next_ >= lines_.size()) return false;
        Words w;
        const char* error = nullptr;
        if (!split_words(lines_[next_], w, &error) || w.empty()) return false;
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
    const std::vector<std::string>& lines_;
    size_t next_ = 0;
    size_t failed_ = 0;
};

std::string quoted_word(const std::string& utf8) { return "\"" + utf8 + "\""; }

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

void Session::rebuild() {
    Host& h = *host_;
    // What the user arranged, and the records of what was shown (history, not state): kept from the
    // live session. The view object itself is kept by rebuild_models.
    std::vector<Place> places = palette_places();
    std::string tool;
    if (const ToolPalette::Tool* t = h.tools->selected_tool()) tool = macroman_to_utf8(t->title);
    Record record = h.record;
    size_t misuses = h.log.misuses().size(), warnings = h.log.warnings().size();
    Faults faults = std::exchange(h.faults, Faults{}); // a test's faults are not the replay's
    std::vector<std::filesystem::path> files;
    for (const LoadedPlugin* p : h.loader->plugins()) files.push_back(p->file);
    PrefStore live = *h.prefs;
    const int screen[2] = {h.options.screenWidth, h.options.screenHeight};

    // The live instances go without a trace: what they store as they shut down stays in a store
    // that writes no file, and the workspace is not saved.
    *h.prefs = h.prefs->detached();
    h.loader->shutdown_all();
    rebuild_models(h, std::make_unique<PrefStore>(basePrefs_->detached()));
    for (const std::filesystem::path& f : files) h.loader->load(f);
    h.loader->begin_quiet();

    ReplayFeed feed(history_.lines());
    Feed* saved = feed_;
    feed_ = &feed;
    replaying_ = true;
    // The screen as the plug-ins first met it (they place their dialogs from it); its changes since
    // are lines of the log.
    h.options.screenWidth = baseScreen_[0];
    h.options.screenHeight = baseScreen_[1];
    bring_up();
    put_places(basePlaces_); // as the workspace gave them after the first start-up
    Input input;
    for (size_t executed = 0;; ++executed) {
        apply_document_base(executed);
        if (!feed.run_comes()) idle();
        if (!feed.next(input)) break;
        Outcome outcome = execute(input.line);
        feed.done(input, outcome);
    }
    if (modal_or_alert_open()) {
        feed.count_failure();
        close_open_modal();
    }
    replaying_ = false;
    feed_ = saved;
    h.loader->end_quiet();

    // The preferences: the values the replay left, written to the same file from the next change on.
    h.prefs->adopt_file(live);
    h.options.screenWidth = screen[0];
    h.options.screenHeight = screen[1];
    put_places(places);
    // The tool stays the one in the user's hand; choosing it again is input like any other.
    const ToolPalette::Tool* now = h.tools->selected_tool();
    if (!tool.empty() && (!now || macroman_to_utf8(now->title) != tool)) {
        std::string line = "tool " + quoted_word(tool);
        if (execute(line).ok() == false) feed.count_failure();
    }
    // The mouse has not moved: the cursor in force stays too, until the next move sets it.
    h.record = std::move(record);
    h.log.truncate(misuses, warnings);
    h.faults = std::move(faults);
    if (feed.failed() > 0)
        h.log.warning("annulation : " + std::to_string(feed.failed()) +
                      " ligne(s) de l'historique n'ont pas eu le même effet une seconde fois");
    h.menus->update();
    show_history();
    // Drawn now: a caller may look before the next idle step.
    idle();
    publisher_.models_replaced();
}

} // namespace host
