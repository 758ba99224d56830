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
// [SECTION] rebuilding a state   [SECTION] the history in the recovery file
#include "session/session.h"

#include "adm/dialog_manager.h"
#include "export/svg.h"
#include "files/document_files.h"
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
#include "snap/snapper.h"

#include <nlohmann/json.hpp>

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
    // The layers' other actions are named by the editor, which knows whether they did anything.
    if (w.size() == 3 && w[2] == "current") return "Choix du calque courant";
    return {};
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

void Session::rebuild(bool keepArrangement) {
    Host& h = *host_;
    // What the user arranged, and the records of what was shown (history, not state): kept from the
    // live session. The view object itself is kept by rebuild_models.
    std::vector<Place> places = palette_places();
    std::string tool;
    if (const ToolPalette::Tool* t = h.tools->selected_tool()) tool = macroman_to_utf8(t->title);
    Record record = h.record;
    // The view and the « Calques » palette stay as they are, as the other palettes do: the host
    // tools' zooms and scrolls are lines of the log too.
    const double zoom = h.view->zoom();
    const AIRealPoint center = h.view->center();
    const bool layersPalette = h.editor->layers_palette();
    const Figures::Palette measuresPalette = h.figures->palette();
    const bool snapChosen = h.snapper->chosen(), snapOn = h.snapper->enabled();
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
    if (keepArrangement) put_places(places);
    h.editor->show_layers_palette(layersPalette);
    h.figures->set_palette(measuresPalette);
    // The user's choice of snapping is no part of the document: it stays as it is.
    if (snapChosen) h.snapper->set_enabled(snapOn);
    show_snap();
    if (h.view->zoom() != zoom || h.view->center().h != center.h || h.view->center().v != center.v)
        h.view->move_by_host(zoom, center.h, center.v);
    // The tool stays the one in the user's hand; choosing it again is input like any other.
    const ToolPalette::Tool* now = h.tools->selected_tool();
    if (keepArrangement && !tool.empty() && (!now || macroman_to_utf8(now->title) != tool)) {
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
    // New models: the publisher compares them whole, in this very publication (told after it, it
    // would first send the new history over the old document, a state that never was).
    publisher_.models_replaced();
    // Drawn now: a caller may look before the next idle step.
    idle();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] the history in the recovery file
//
// Everything a rebuild starts from, as JSON: the log, the steps, the floor, the documents that
// replaced the one before, the preferences, screen and palette places the plug-ins first met.
// Asked for only when the recovery file is due for a write (at most once a second, and only after a
// change of the document or of the steps).

std::string Session::undo_state_text() const {
    nlohmann::json steps = nlohmann::json::array(), bases = nlohmann::json::array(),
                   places = nlohmann::json::array();
    for (const auto& [name, end] : history_.steps()) steps.push_back({name, end});
    for (const auto& [position, svg] : documentBases_) bases.push_back({position, svg});
    for (const Place& p : basePlaces_) places.push_back({macroman_to_utf8(p.name), p.visible, p.top, p.left});
    nlohmann::json state = {{"lines", history_.lines()},
                            {"steps", std::move(steps)},
                            {"floor", history_.floor()},
                            {"documents", std::move(bases)},
                            {"preferences", basePrefs_ ? basePrefs_->to_json() : nlohmann::json::object()},
                            {"screen", {baseScreen_[0], baseScreen_[1]}},
                            {"places", std::move(places)}};
    // A line that is not UTF-8 cannot have been typed by the page; it is kept readable, not thrown on.
    return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Session::adopt_undo_state(const std::string& text, std::string* why) {
    History history;
    std::vector<std::pair<size_t, std::string>> bases;
    std::vector<Place> places;
    std::optional<PrefStore> prefs;
    int screen[2];
    try {
        nlohmann::json state = nlohmann::json::parse(text);
        std::vector<std::pair<std::string, size_t>> steps;
        for (const auto& s : state.at("steps")) steps.emplace_back(s.at(0).get<std::string>(), s.at(1).get<size_t>());
        auto lines = state.at("lines").get<std::vector<std::string>>();
        // The file is not the log: it is replayed with the rights of the log's own lines, no more
        // (no file written, none named), or not at all.
        for (size_t i = 0; i < lines.size(); ++i)
            if (!kept_in_log(lines[i])) {
                *why = "sa ligne " + std::to_string(i + 1) + " « " + printable(lines[i], 60) +
                       " » n'est pas de celles qu'un historique garde";
                return false;
            }
        if (!history.restore(std::move(lines), std::move(steps), state.at("floor").get<size_t>())) {
            *why = "ses étapes ne correspondent pas à ses lignes";
            return false;
        }
        for (const auto& b : state.at("documents")) {
            size_t position = b.at(0).get<size_t>();
            if (position > history.size()) {
                *why = "un document y est placé hors de ses lignes";
                return false;
            }
            bases.emplace_back(position, b.at(1).get<std::string>());
        }
        for (const auto& p : state.at("places"))
            places.push_back({utf8_to_macroman(p.at(0).get<std::string>()), p.at(1).get<bool>(),
                              p.at(2).get<int16_t>(), p.at(3).get<int16_t>()});
        prefs = PrefStore::from_json(state.at("preferences"));
        screen[0] = state.at("screen").at(0).get<int>();
        screen[1] = state.at("screen").at(1).get<int>();
    } catch (const nlohmann::json::exception&) {
        *why = "il est illisible";
        return false;
    }
    if (!prefs) {
        *why = "ses préférences sont illisibles";
        return false;
    }
    history_ = std::move(history);
    documentBases_ = std::move(bases);
    basePlaces_ = std::move(places);
    basePrefs_ = std::make_shared<const PrefStore>(std::move(*prefs));
    baseScreen_[0] = screen[0];
    baseScreen_[1] = screen[1];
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
    auto bases = documentBases_;
    auto places = basePlaces_;
    auto prefs = basePrefs_;
    int screen[2] = {baseScreen_[0], baseScreen_[1]};
    auto put_back = [&] {
        history_ = std::move(history);
        documentBases_ = std::move(bases);
        basePlaces_ = std::move(places);
        basePrefs_ = std::move(prefs);
        baseScreen_[0] = screen[0];
        baseScreen_[1] = screen[1];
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
        rebuild(false);
        if (document_svg(*host_->document) == kept) return Outcome::done();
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
