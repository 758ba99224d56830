// The verbs of the input lines (PROTOCOL.md): their table, the executor that reads it, and each
// verb's handler.
#include "session/verbs.h"

#include "adm/dialog_input.h"
#include "adm/dialog_manager.h"
#include "annotate/annotators.h"
#include "document/document.h"
#include "document/view.h"
#include "export/svg.h"
#include "loader/loader.h"
#include "measure/calibration.h"
#include "menus/menus.h"
#include "session/words.h"
#include "snap/snapper.h"
#include "text/macroman.h"
#include "tools/editor.h"
#include "tools/tools.h"
#include "ADMDialog.h"
#include "AIArt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <fstream>

namespace host {

namespace {

std::string quote(std::string_view s) { return "« " + std::string(s) + " »"; }

// Arity check: between min and max words (the verb included).
bool arity(const Words& w, size_t min, size_t max) { return w.size() >= min && w.size() <= max; }

// Handlers whose verb has several forms call this overload with the one form that was meant, such
// as "item DIALOGUE ID set TEXTE". The overload that takes the words quotes the verb's whole usage
// from the table instead.
Outcome usage(std::string_view verb, std::string_view form) {
    return Outcome::invalid("« " + std::string(verb) + " » s'écrit : " + std::string(form));
}

// A failure reported by the dialog input becomes refused, not invalid: the handler had already
// accepted the words of the line, and it was the dialog that could not take them.
Outcome from(const UserResult& r) { return r.ok ? Outcome::done() : Outcome::refused(r.error); }

// The stream's state is tested between the stages, so a failure to open, to write or to close ends
// at the same test and gives the same message. Once the file has opened, its former content is
// gone even if the write then fails.
bool write_file(const std::string& path, const std::string& text, std::string* why) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed by hand rather than by the destructor: buffered bytes may go out only here, and a
    // failure at that point has to show in the stream's state before the test below.
    if (out) out.close();
    if (!out) {
        *why = "impossible d'écrire " + quote(path);
        return false;
    }
    return true;
}

} // namespace

namespace {

// Run keys: a run of moves (or drags, or intermediate slides of one item) keeps its last line.
std::string same_verb(const Words& w) { return std::string(w[0]); }
// Survey lines that only compute: only the last of a run is kept.
std::string survey_without_draw(const Words& w) {
    // Words 0 to 6 are the verb and its six lengths, so the options start at index 7. "survey 4 3
    // 4 3 5 5" gets the key "survey" and can be replaced within a run; the same line ending in
    // "draw" gets an empty key and is logged for itself.
    for (size_t i = 7; i < w.size(); ++i)
        if (w[i] == "draw") return {};
    return "survey";
}
// The key names the dialog and the item, so slides of two different items do not merge. "item D 12
// slide 0.5" gives "item D 12". With "final" the line has six words, gets no key and is logged for
// itself. Reading w[3] relies on execute asking for a key only when the line has its verb's
// minimum of words, four here.
std::string slide_of_item(const Words& w) {
    if (w[3] != "slide" || w.size() != 5) return {};
    return "item " + std::string(w[1]) + " " + std::string(w[2]);
}

} // namespace

// The table is static, so the span and the pointers find_verb takes from it stay valid for the
// whole run. Its word counts are a first filter that execute applies; the words of an action, such
// as "item … choose N", are left to the handler. A new verb needs its row here and its handler in
// Session, and execute needs no change.
std::span<const Verb> verbs() {
    using M = Verb::Modal;
    using S = Session;
    // The maximum for verbs with no tight limit of their own. Several take free text to the end of
    // the line, as tool and command do, and each space in a title there makes one more word.
    constexpr uint8_t any = Words::kMax;
    // name, usage, words min..max, modal, refreshes menus, redraws, path word, handler, logged, run key,
    // step name
    static constexpr Verb kVerbs[] = {
        {"tool", "tool TITRE", 2, any, M::Refused, true, false, 0, &S::tool, true, nullptr, nullptr},
        {"tool-options", "tool-options", 1, 1, M::Refused, true, false, 0, &S::tool_options, true, nullptr,
         &S::step_tool_options},
        {"move", "move X Y [option shift command control]", 3, any, M::Refused, false, false, 0, &S::mouse, true,
         &same_verb, nullptr},
        {"down", "down X Y [option shift command control]", 3, any, M::Refused, true, false, 0, &S::mouse, true,
         nullptr, &S::step_mouse},
        {"up", "up X Y [option shift command control]", 3, any, M::Refused, true, false, 0, &S::mouse, true, nullptr,
         &S::step_mouse},
        {"drag", "drag X Y [option shift command control]", 3, any, M::Refused, false, false, 0, &S::mouse, true,
         &same_verb, nullptr},
        {"click", "click X Y [option shift command control]", 3, any, M::Refused, true, false, 0, &S::mouse, true,
         nullptr, &S::step_mouse},
        {"item", "item DIALOGUE ID set|click|press|release|step|choose|slide|focus …", 4, any, M::Addressed, true, true,
         0, &S::item, true, &slide_of_item, &S::step_item},
        {"menu", "menu DIALOGUE N", 3, 3, M::Refused, true, true, 0, &S::menu, true, nullptr, &S::step_menu},
        {"command", "command TEXTE", 2, any, M::Refused, true, true, 0, &S::command, true, nullptr, nullptr},
        {"menus", "menus open", 2, 2, M::Refused, false, false, 0, &S::menus_open, false, nullptr, nullptr},
        {"dialog",
         "dialog DIALOGUE move HAUT GAUCHE | dialog DIALOGUE close | dialog DIALOGUE place shown|hidden HAUT GAUCHE", 3,
         any, M::Addressed, true, false, 0, &S::dialog_verb, true, nullptr, nullptr},
        {"key",
         "key return|escape|delete|backspace|left|right|up|down (shift+ : 10 pt) | key ctrl+x|c|v|d|a|z|y|1|0 | key "
         "ctrl+shift+a|z",
         2, 2, M::Taken, true, false, 0, &S::key, true, nullptr, &S::step_tool_options},
        {"alert", "alert ok", 2, 2, M::Taken, true, false, 0, &S::alert, true, nullptr, nullptr},
        {"screen", "screen LARGEUR HAUTEUR", 3, 3, M::Refused, false, false, 0, &S::screen, true, &same_verb, nullptr},
        // Logged: the presses that follow are hit in view pixels (handles, anchors, snapping), and a
        // replay must read them in the view they were given in.
        {"view", "view ZOOM CX CY [LARGEUR HAUTEUR]", 4, 6, M::Refused, false, false, 0, &S::view, true, &same_verb,
         nullptr},
        {"layer",
         "layer new | layer N lock|unlock|show|hide|current|delete|selection | layer N rename TITRE | layer N move M",
         2, any, M::Refused, true, false, 0, &S::layer, true, nullptr, &S::step_layer},
        {"select", "select X Y [shift]", 3, 4, M::Refused, true, false, 0, &S::select, true, nullptr, nullptr},
        {"marquee", "marquee X1 Y1 X2 Y2 [shift]", 5, 6, M::Refused, true, false, 0, &S::marquee, true, nullptr,
         nullptr},
        {"edit", "edit cut|copy|paste|duplicate|delete|all|none", 2, 2, M::Refused, true, false, 0, &S::edit, true,
         nullptr, nullptr},
        {"transform",
         "transform move DX DY | transform scale SX SY [REF] | transform rotate DEGRÉS [REF] | transform bounds X Y L "
         "H [REF] | transform angle DEGRÉS [REF]",
         3, 7, M::Refused, true, false, 0, &S::transform, true, nullptr, nullptr},
        {"align", "align left|hcentre|right|top|vcentre|bottom", 2, 2, M::Refused, true, false, 0, &S::align, true,
         nullptr, nullptr},
        {"distribute", "distribute h|v", 2, 2, M::Refused, true, false, 0, &S::distribute, true, nullptr, nullptr},
        {"stroke", "stroke RRVVBB|- LARGEUR|- [none|dash|dot]", 3, 4, M::Refused, true, false, 0, &S::stroke, true,
         nullptr, nullptr},
        {"palette", "palette Calques|Transformation|Contour|Mesures place HAUT GAUCHE", 5, 5, M::Refused, false, false,
         0, &S::palette, false, nullptr, nullptr},
        {"undo", "undo", 1, 1, M::Refused, true, true, 0, &S::undo_verb, false, nullptr, nullptr},
        {"redo", "redo", 1, 1, M::Refused, true, true, 0, &S::redo_verb, false, nullptr, nullptr},
        {"open", "open FICHIER", 2, 2, M::Refused, true, true, 1, &S::open, false, nullptr, nullptr},
        {"save", "save [FICHIER]", 1, 2, M::Refused, true, false, 1, &S::save, false, nullptr, nullptr},
        {"export", "export FICHIER.pdf", 2, 2, M::Refused, false, false, 1, &S::export_verb, false, nullptr, nullptr},
        {"document", "document ACTION [NOM] [replace|PAGES]", 2, 4, M::Refused, true, true, 0, &S::document, true,
         nullptr, &S::step_document},
        {"import-pdf", "import-pdf FICHIER.pdf [PAGES]", 2, 3, M::Refused, true, true, 1, &S::import_pdf, true, nullptr,
         nullptr},
        {"calibrate", "calibrate X1 Y1 X2 Y2 LONGUEUR | calibrate cancel", 2, any, M::Refused, true, true, 0,
         &S::calibrate, true, nullptr, nullptr},
        {"calibrate-check", "calibrate-check LONGUEUR", 2, any, M::Refused, false, false, 0, &S::calibrate_check, false,
         nullptr, nullptr},
        {"survey", "survey AB BC CD DA AC BD [angle A|B|C|D DEGRÉS]… [precision LONGUEUR [ANGLE]] [draw [X Y]]", 7, any,
         M::Refused, true, false, 0, &S::survey, true, &survey_without_draw, nullptr},
        {"room-length", "room-length LONGUEUR", 2, any, M::Refused, true, false, 0, &S::room_length, true, nullptr,
         nullptr},
        {"room", "room close | room name N NOM | room side N I LONGUEUR", 2, any, M::Refused, true, false, 0, &S::room,
         true, nullptr, nullptr},
        {"measures", "measures FICHIER.csv|FICHIER.xlsx [mm|cm|m]", 2, 3, M::Refused, false, false, 1, &S::measures,
         false, nullptr, nullptr},
        {"figures",
         "figures unit mm|cm|m | figures select N [shift] | figures export NOM[.csv|.xlsx] [replace] | "
         "figures category N TEXTE | figures height N LONGUEUR | figures count CATÉGORIE",
         3, 4, M::Refused, true, false, 0, &S::figures, true, nullptr, nullptr},
        {"svg", "svg", 1, 1, M::Taken, false, false, 0, &S::svg, false, nullptr, nullptr},
        {"dump", "dump [FICHIER]", 1, 2, M::Taken, false, false, 1, &S::dump, false, nullptr, nullptr},
        {"quit", "quit", 1, 1, M::Taken, false, false, 0, &S::quit, false, nullptr, nullptr},
    };
    return kVerbs;
}

// Exact comparison, first match. A null answer means the verb is unknown, and callers must test it
// before reading a column.
const Verb* find_verb(std::string_view name) {
    for (const Verb& v : verbs())
        if (v.name == name) return &v;
    return nullptr;
}

// Decides from the text alone, without running the line. The line must split, name a verb marked
// as logged, have a permitted number of words and name no path. So "undo" gives false because its
// row is not logged, and an import-pdf line that names a file gives false although its row is.
bool kept_in_log(std::string_view line) {
    Words w;
    const char* error = nullptr;
    if (!split_words(line, w, &error) || w.empty()) return false;
    const Verb* verb = find_verb(w[0]);
    return verb && verb->logged && w.size() >= verb->minWords && w.size() <= verb->maxWords && !verb->names_path(w);
}

namespace {

// The answer to a line that does not have its verb's form.
Outcome usage(const Words& w) {
    const Verb* v = find_verb(w[0]);
    return usage(w[0], v ? v->usage : std::string_view());
}

} // namespace

// Reads the table's modal column for execute, which asks only while a modal dialog or an alert is
// open. Refused and Taken settle the matter by themselves; Addressed depends on the dialog that
// the second word names.
bool Session::taken_while_modal(const Verb& verb, const Words& w) const {
    switch (verb.modal) {
    case Verb::Modal::Refused: return false;
    case Verb::Modal::Taken: return true;
    case Verb::Modal::Addressed: {
        // The word "modal" passes without a lookup. If no modal dialog is there, because an alert
        // is what is open, the handlers of item and dialog look it up themselves and refuse the
        // line.
        if (w[1] == "modal") return true;
        const DialogManager& dm = *host_->adm;
        ADMDialogRef top = dm.find("modal");
        // The modal dialog may also be called by its own name: both lookups must then lead to the
        // same reference. With no modal dialog top is null, and the line is not taken.
        return top && dm.find(w[1]) == top;
    }
    }
    return false;
}

// A line is split, matched to its verb, and refused if its source or an open box forbids it; only
// then does it touch any state. After that come the snapping, the log, the handler, and last the
// menus and a deferred undo. The function is re-entered, by a snapped pointer line and by the
// lines that a modal dialog takes while the handler that opened it is still running. A blank line
// counts as done.
Outcome Session::execute(std::string_view line, Source from) {
    Words words;
    const char* error = nullptr;
    if (!split_words(line, words, &error)) return Outcome::invalid(error);
    if (words.empty()) return Outcome::done();
    // An unknown verb is a mistake in the line, whatever is open.
    const Verb* verb = find_verb(words[0]);
    // Broadly, the handlers answer invalid when the line writes or names something wrong, and
    // refused when the line is good but the present state cannot take it. Keep to that when adding
    // an answer.
    if (!verb) return Outcome::invalid("commande inconnue : " + quote(words[0]));
    // Whoever holds the page must not write where the user can write: the page downloads the
    // document through the server's own route.
    if (from == Source::Page && verb->names_path(words))
        return Outcome::refused("refusé depuis la page : « " + std::string(words[0]) +
                                " FICHIER » nomme un fichier de cette machine, ce que seul un script peut faire");
    // Comes before the word count, so a line whose verb must wait hears about the open box even
    // when it is also badly formed.
    if (modal_or_alert_open() && !taken_while_modal(*verb, words))
        return Outcome::refused(quote(modal_title()) +
                                " est ouvert : seules les lignes qui lui sont adressées sont acceptées");
    // After the refusals, so a refused line invalidates nothing; before the word count, so a badly
    // formed line of such a verb still does.
    if (verb->redraws) {
        host_->annotators->invalidate_all();
        host_->adm->invalidate_all();
    }
    // The handlers lean on this test: they read the words up to their row's minimum without
    // checking, as mouse does with w[1] and w[2], and test for themselves only the words that may
    // be absent.
    bool wellFormed = words.size() >= verb->minWords && words.size() <= verb->maxWords;
    // The pointer snapped before any tool sees it: the snapped line runs (and is logged) instead, so
    // that a replay, which never snaps, gives the tools the same points.
    if (wellFormed && verb->run == &Session::mouse && !replaying_ && !snapped_) {
        // An empty answer means there is nothing to replace, and the line goes on below as it was
        // given.
        std::string snapped = snap_mouse_line(words);
        if (!snapped.empty()) {
            // The flag keeps the inner call from snapping the line a second time and so from
            // recursing without end. The inner call does the logging and the running, and this one
            // returns its outcome at once, so the pointer acts once and the log holds the snapped
            // coordinates.
            snapped_ = true;
            Outcome outcome = execute(snapped, from);
            snapped_ = false;
            return outcome;
        }
    }
    // Logged before it runs: the lines a modal it opens takes come after it, as a replay needs them.
    std::string runKey = verb->runKey && wellFormed ? verb->runKey(words) : std::string();
    // A replay records nothing, or running the log's lines again would make the log grow. A line
    // with the wrong number of words is not recorded either.
    bool logged = verb->logged && wellFormed && !replaying_;
    // Both counts are taken before the line is recorded or run, and go to after_logged_line as its
    // starting point. Reading them any later would let the line itself, or lines nested in it,
    // count as already there.
    size_t logSize = history_.size();
    uint64_t modalsBefore = host_->adm->modals_run();
    // At a depth above 0 another handler is still on the stack, waiting on the dialog it opened. A
    // line for that dialog must not clear the stepDone_ that belongs to the outer line.
    if (executeDepth_ == 0) {
        stepDone_.clear();
        host_->loader->recheck_stderr();
    }
    // A line with a run key, such as a move, is not recorded here: it goes with its key to
    // after_logged_line once it has run. The others are recorded at once, for the order explained
    // above.
    if (logged && runKey.empty()) {
        history_.record(line);
        log_written(history_.size() - 1);
    }
    // Counts the handlers on the stack. It must come back down before the last test of this
    // function, which runs a deferred undo at depth 0 alone.
    ++executeDepth_;
    Outcome outcome = wellFormed ? (this->*verb->run)(words) : usage(words);
    --executeDepth_;
    if (logged) after_logged_line(*verb, words, line, runKey, logSize, modalsBefore, outcome.ok());
    // Menus show what the plug-ins last said of their items; after anything but a mouse move or a
    // look at the state, ask them again, so that an open menu never offers a stale command.
    if (verb->refreshesMenus && !modal_or_alert_open() && !replaying_) {
        // The test above sees the state that the handler left: a line that dismissed the last
        // alert gets its refresh, while one sent to a dialog that stays open does not.
        host_->menus->update();
        show_history();
        show_snap();
    }
    // An undo or redo asked for by a key waits until here, when the outermost handler has
    // returned, so that history does not move under a handler still running. The outcome is
    // already settled by then, and what run_deferred does no longer alters it.
    if (executeDepth_ == 0 && deferred_ != Deferred::None) run_deferred();
    return outcome;
}

// The title is the whole rest of the line, joined again, so a title with spaces needs nothing
// special. A title that no tool has leaves the selected tool as it was.
Outcome Session::tool(const Words& w) {
    std::string title = w.join(1);
    AIToolHandle t = host_->tools->find(title);
    if (!t) return Outcome::invalid("outil inconnu : " + quote(title));
    host_->tools->select(t);
    return Outcome::done();
}

Outcome Session::tool_options(const Words&) {
    // Only this error code becomes a refusal; whatever else edit_options returns counts as done.
    if (host_->tools->edit_options() == kWrongPhaseErr)
        return Outcome::refused("l'outil sélectionné n'a pas d'options");
    return Outcome::done();
}

Outcome Session::alert(const Words& w) {
    if (w[1] != "ok") return usage(w);
    // The table lets this verb through whatever is open, so the handler itself has to check that
    // there is an alert to dismiss.
    if (!host_->adm->alert_open()) return Outcome::refused("aucune alerte n'est ouverte");
    return from(host_->input->dismiss_alert());
}

Outcome Session::quit(const Words&) {
    // The flag is set before the wake-up call, so that whatever wake() rouses finds it already
    // set.
    quit_ = true;
    queue_.wake();
    return Outcome::done();
}

// One handler serves move, down, up, drag and click. The palette knows whether the button is down;
// the session adds what outlives the line: whether a box ended the press, the document's revision
// at the press, and whether the last mouse-up changed the document. A press normally runs down,
// drags, up, and a click does down and up at one point within a single line.
Outcome Session::mouse(const Words& w) {
    std::string_view verb = w[0];
    auto x = parse_number(w[1]);
    auto y = parse_number(w[2]);
    if (!x || !y) return Outcome::invalid("coordonnées incorrectes : " + quote(w[1]) + " " + quote(w[2]));
    // No infinite or not-a-number coordinate may reach the tools. A not-a-number differs even from
    // itself, so the comparison in elsewhere() would hold at every line.
    if (!std::isfinite(*x) || !std::isfinite(*y)) return Outcome::invalid("coordonnées hors limites");
    // From here on the converted point counts, not the typed numbers: it goes to the tools, and
    // elsewhere() compares it with the palette's last position.
    const AIRealPoint p = ToolPalette::on_pasteboard(*x, *y);
    uint32_t mods = 0;
    std::string_view bad;
    if (!parse_modifiers(w, 3, &mods, &bad)) return Outcome::invalid("touche de modification inconnue : " + quote(bad));
    uint32_t ev = event_modifiers(mods);

    ToolPalette& tools = *host_->tools;
    using M = ToolPalette::Mouse;
    // A click sequence is finished when its last mouse-up writes the figure: that makes a step.
    upChangedDocument_ = false;
    // Shared by up, by click and by a press that a box cut short. Comparing the document's
    // revision on both sides of the mouse-up tells whether it wrote something: an intermediate
    // click of a figure that leaves the document alone leaves upChangedDocument_ false.
    auto up = [&] {
        uint64_t before = host_->document->revision();
        tools.mouse(M::Up, p, ev);
        upChangedDocument_ = host_->document->revision() != before;
    };
    // Decides whether a Move must come first, so that a tool sees the pointer arrive before the
    // button changes. With the pointer last at 10 20, "click 10 20" sends Down and Up, while
    // "click 30 20" sends Move, Down and Up. With no position yet the answer is yes.
    auto elsewhere = [&] { return !tools.has_position() || tools.position().h != p.h || tools.position().v != p.v; };
    // The palette sends a move with the button down as a drag: "drag" only insists on the button.
    if (verb == "move") {
        tools.mouse(M::Move, p, ev);
    } else if (verb == "drag" || verb == "up") {
        // What remains of a press that a box ended: the box had the button.
        if (!tools.button_down() && pressEndedByBox_) {
            // Leftover drags are swallowed and keep the flag, the leftover mouse-up is swallowed
            // and clears it. After a "down" that opened an alert, "drag", "drag" and "up" are all
            // answered as done without reaching the tools, and one more "up" is refused because
            // the button is not down.
            pressEndedByBox_ = verb == "drag";
            return Outcome::done();
        }
        if (!tools.button_down()) return Outcome::refused("le bouton de la souris n'est pas enfoncé");
        if (verb == "drag") {
            tools.mouse(M::Move, p, ev);
        } else {
            // A release away from the last position first drags the pointer there, so the tool has
            // seen the end point before the button goes up.
            if (elsewhere()) tools.mouse(M::Move, p, ev);
            up();
        }
    } else { // down, click: a real mouse gets there first
        if (tools.button_down()) return Outcome::refused("le bouton de la souris est déjà enfoncé");
        // A new press starts afresh. Were the flag still set from a press whose mouse-up never
        // came, a stray drag or up after this one could be swallowed instead of refused.
        pressEndedByBox_ = false;
        if (elsewhere()) tools.mouse(M::Move, p, ev);
        // This count and the revision are read after the Move and before the Down, so what they
        // later differ by comes from the press itself and not from the pointer's arrival.
        const uint64_t boxes = host_->adm->boxes_shown();
        pressRevision_ = host_->document->revision();
        tools.mouse(M::Down, p, ev);
        // An alert or a modal dialog that the press opened took the mouse: the button was let go on
        // it, so the press ends there, as a click's does (the page's own mouse-up came while the box
        // was open, which refused it). A tool change during the press ends it too, with no mouse-up.
        const bool boxed = host_->adm->boxes_shown() != boxes;
        if ((verb == "click" || boxed) && tools.button_down()) {
            up();
            // Only a "down" still has drags and a mouse-up to come. A click carries its own
            // release, so nothing after it is to be swallowed.
            pressEndedByBox_ = verb == "down";
        }
    }
    return Outcome::done();
}

// Finds the dialog, then the item, then the action, so that the actions share the same answers to
// a wrong name or number. The actions go through the dialog input under the name as typed, which
// may be "modal".
Outcome Session::item(const Words& w) {
    DialogManager& dm = *host_->adm;
    std::string_view dialogName = w[1];
    ADMDialogRef ref = dm.find(dialogName);
    if (!ref) {
        if (dialogName == "modal") return Outcome::refused("aucune boîte de dialogue modale n'est ouverte");
        return Outcome::invalid("boîte de dialogue inconnue : " + quote(dialogName));
    }
    auto id = parse_integer(w[2]);
    if (!id) return Outcome::invalid("numéro d'élément incorrect : " + quote(w[2]));
    // The reference may be known and still give no dialog object, so the pointer is tested along
    // with the item. A dialog's own name is converted from MacRoman before it goes into the
    // message.
    AdmDialog* d = dm.dialog(ref);
    if (!d || !dm.get_item(*d, *id))
        return Outcome::invalid("la boîte " + quote(macroman_to_utf8(d ? d->name : std::string(dialogName))) +
                                " n'a pas d'élément " + std::to_string(*id));
    std::string_view verb = w[3];
    uint32_t mods = 0;
    std::string_view bad;
    if (verb == "set") {
        // The table promises only four words, up to the action itself, so each action checks its
        // own arguments and quotes its own form rather than the verb's whole usage. The text to
        // set is the rest of the line and may contain spaces.
        if (w.size() < 5) return usage("item", "item DIALOGUE ID set TEXTE");
        return from(host_->input->type_text(dialogName, *id, w.join(4)));
    }
    if (verb == "click" || verb == "press" || verb == "release") {
        if (!parse_modifiers(w, 4, &mods, &bad))
            return Outcome::invalid("touche de modification inconnue : " + quote(bad));
        // Dialog items take the parsed keys through tracker_modifiers, whereas mouse sends them to
        // the tools through event_modifiers. The two conversions must not be swapped.
        uint32_t tm = tracker_modifiers(mods);
        if (verb == "click") return from(host_->input->click(dialogName, *id, tm));
        if (verb == "press") return from(host_->input->press(dialogName, *id, tm));
        return from(host_->input->release(dialogName, *id, tm));
    }
    if (verb == "step") {
        if (w.size() < 5) return usage("item", "item DIALOGUE ID step N [shift]");
        auto n = parse_integer(w[4]);
        if (!n) return Outcome::invalid("nombre de pas incorrect : " + quote(w[4]));
        if (!parse_modifiers(w, 5, &mods, &bad))
            return Outcome::invalid("touche de modification inconnue : " + quote(bad));
        // Shift alone has an effect here; any other modifier that parse_modifiers accepts is read
        // and then ignored.
        return from(host_->input->step(dialogName, *id, *n, (mods & kModShift) != 0));
    }
    if (verb == "choose") {
        if (w.size() != 5) return usage("item", "item DIALOGUE ID choose N");
        auto n = parse_integer(w[4]);
        if (!n) return Outcome::invalid("position incorrecte : " + quote(w[4]));
        UserResult r = host_->input->choose(dialogName, *id, *n);
        // The session hears of the choice only once the dialog has accepted it; a refused choice
        // leaves the scale alone.
        if (r.ok) scale_chosen(dialogName, *id, *n);
        return from(r);
    }
    if (verb == "slide") {
        if (w.size() < 5 || w.size() > 6 || (w.size() == 6 && w[5] != "final"))
            return usage("item", "item DIALOGUE ID slide VALEUR [final]");
        auto v = parse_number(w[4]);
        if (!v) return Outcome::invalid("valeur incorrecte : " + quote(w[4]));
        // The test above lets a sixth word through only if it is "final", so the count alone gives
        // the last argument.
        return from(host_->input->slide(dialogName, *id, *v, w.size() == 6));
    }
    if (verb == "focus") {
        if (w.size() != 4) return usage("item", "item DIALOGUE ID focus");
        return from(host_->input->focus(dialogName, *id));
    }
    return Outcome::invalid("action inconnue sur un élément : " + quote(verb));
}

Outcome Session::menu(const Words& w) {
    DialogManager& dm = *host_->adm;
    // Looked up here, before the input is asked, so that a missing modal dialog and an unknown
    // name get different answers: the first is refused, the second invalid.
    if (!dm.find(w[1])) {
        if (w[1] == "modal") return Outcome::refused("aucune boîte de dialogue modale n'est ouverte");
        return Outcome::invalid("boîte de dialogue inconnue : " + quote(w[1]));
    }
    auto n = parse_integer(w[2]);
    if (!n) return Outcome::invalid("position incorrecte : " + quote(w[2]));
    return from(host_->input->menu(w[1], *n));
}

Outcome Session::command(const Words& w) {
    MenuBar& menus = *host_->menus;
    // Opening a menu: the plug-ins bring their items up to date first.
    menus.update();
    std::string text = w.join(1);
    std::string error;
    // A text that matches no command is a mistake in the line and so invalid. A command that is
    // greyed out, or a title that only opens a submenu, does exist but cannot be chosen, and so is
    // refused.
    switch (menus.choose(text, &error)) {
    case MenuBar::Choice::Done: return Outcome::done();
    case MenuBar::Choice::NotFound: return Outcome::invalid(error);
    case MenuBar::Choice::Disabled:
    case MenuBar::Choice::Submenu: return Outcome::refused(error);
    }
    return Outcome::done();
}

// A menu of the bar opens: the plug-ins bring their items up to date, as before any menu is shown.
Outcome Session::menus_open(const Words& w) {
    if (w[1] != "open") return usage(w);
    // The table does not mark this verb as refreshing the menus, so this call is the one update
    // the line makes.
    host_->menus->update();
    return Outcome::done();
}

// "move" and "close" go through the dialog input, as a user's gestures do. "place" writes to the
// dialog manager directly. Each action checks its own word count, since the table allows from
// three words up.
Outcome Session::dialog_verb(const Words& w) {
    DialogManager& dm = *host_->adm;
    if (!dm.find(w[1])) {
        if (w[1] == "modal") return Outcome::refused("aucune boîte de dialogue modale n'est ouverte");
        return Outcome::invalid("boîte de dialogue inconnue : " + quote(w[1]));
    }
    if (w[2] == "move") {
        if (!arity(w, 5, 5)) return usage("dialog", "dialog DIALOGUE move HAUT GAUCHE");
        auto top = parse_integer(w[3]);
        auto left = parse_integer(w[4]);
        if (!top || !left) return Outcome::invalid("position incorrecte : " + quote(w[3]) + " " + quote(w[4]));
        return from(host_->input->move_dialog(w[1], *top, *left));
    }
    if (w[2] == "close") {
        if (!arity(w, 3, 3)) return usage("dialog", "dialog DIALOGUE close");
        return from(host_->input->close_palette(w[1]));
    }
    if (w[2] == "place") {
        // A palette put where the session keeps it (as an undo leaves it): nothing is told to it.
        const char* form = "dialog DIALOGUE place shown|hidden HAUT GAUCHE";
        if (!arity(w, 6, 6) || (w[3] != "shown" && w[3] != "hidden")) return usage("dialog", form);
        auto top = parse_integer(w[4]);
        auto left = parse_integer(w[5]);
        // The range is tested before the casts below: 40000 does not fit in 16 bits and would wrap
        // round to -25536. The null tests come first because the comparisons read the values.
        if (!top || !left || *top < INT16_MIN || *top > INT16_MAX || *left < INT16_MIN || *left > INT16_MAX)
            return Outcome::invalid("position incorrecte : " + quote(w[4]) + " " + quote(w[5]));
        // "place" is for palettes alone: any other dialog, a modal one included, is refused before
        // its visibility or position is touched.
        AdmDialog* d = dm.dialog(dm.find(w[1]));
        if (!d || !d->palette()) return Outcome::refused("le dialogue " + quote(w[1]) + " n'est pas une palette");
        dm.show(*d, w[3] == "shown");
        dm.set_place(*d, static_cast<int16_t>(*top), static_cast<int16_t>(*left));
        return Outcome::done();
    }
    return Outcome::invalid("action inconnue sur une boîte de dialogue : " + quote(w[2]));
}

namespace {

// "ctrl+shift+left" → modifiers and the key's name.
struct KeyPress {
    bool ctrl = false, shift = false, alt = false;
    // A view into the word given to parse_key, not a copy, so a KeyPress must not outlive that
    // word.
    std::string_view name;
};

// Takes one modifier off the front at each turn. "ctrl+shift+left" sets ctrl, then shift, and
// leaves "left" as the name. The order of the modifiers does not matter and a repeated one changes
// nothing, but an unknown one gives no result at all. Whether the name is a real key is for the
// caller to find out.
std::optional<KeyPress> parse_key(std::string_view word) {
    KeyPress k;
    for (;;) {
        size_t plus = word.find('+');
        // A plus sign at the very end is the key and not a separator: "ctrl++" gives ctrl and the
        // name "+".
        if (plus == std::string_view::npos || plus + 1 == word.size()) break;
        std::string_view mod = word.substr(0, plus);
        if (mod == "ctrl" || mod == "command") k.ctrl = true;
        else if (mod == "shift") k.shift = true;
        else if (mod == "alt" || mod == "option") k.alt = true;
        else return std::nullopt;
        word.remove_prefix(plus + 1);
    }
    k.name = word;
    return k;
}

} // namespace

// The tests run from whatever has the first claim on the key down to the selection: an open box,
// the calibration, a construction, a room or path under way, then the editing commands. The order
// decides who gets Escape, Return and Backspace, so a new case must be placed with care. A key
// that no case takes falls through to the usage at the end.
Outcome Session::key(const Words& w) {
    auto k = parse_key(w[1]);
    if (!k) return usage(w);
    // Plain means no modifier at all, so "shift+escape" matches none of the Escape cases and ends
    // in the usage.
    bool plain = !k->ctrl && !k->shift && !k->alt;
    DialogInput& input = *host_->input;
    // The table lets key lines through while a box is open, so this is where all but a plain
    // Return or Escape are kept from the document behind it.
    if (modal_or_alert_open()) {
        if (plain && (k->name == "return" || k->name == "escape"))
            return from(k->name == "return" ? input.key_return() : input.key_escape());
        return Outcome::refused(quote(modal_title()) + " est ouvert : seules Entrée et Échap lui vont");
    }
    Editor& ed = *host_->editor;
    auto done_if = [](bool did, const char* why) { return did ? Outcome::done() : Outcome::refused(why); };
    const char* none = "rien n'est sélectionné";
    if (plain && k->name == "escape" && host_->calibration->takes_mouse()) {
        host_->calibration->end(); // the calibration first: it holds the mouse
        return Outcome::done();
    }
    // Answered as done even when there was nothing to abandon or deselect: a surplus Escape is not
    // an error.
    if (plain && k->name == "escape") {
        // The plug-in's construction under way first, then the pen's path, then the selection.
        if (!host_->tools->abandon_construction()) ed.escape();
        return Outcome::done();
    }
    if (plain && k->name == "f9") {
        // execute shows the snapping state again after the line, but not during a replay; the call
        // here covers both.
        host_->snapper->set_enabled(!host_->snapper->enabled());
        show_snap();
        return Outcome::done();
    }
    // Return goes to the first that can use it: the room under way, then the open path, and last
    // the options of the selected tool.
    if (plain && k->name == "return") {
        // The room under way closes (Return on an empty entry: the page sends the typed ones).
        if (ed.room_under_way()) {
            std::string why;
            // A room that cannot close refuses the key with its reason. It does not fall through
            // to the path or the options, which would hide why nothing closed.
            return ed.room_close(&why) ? Outcome::done() : Outcome::refused(why);
        }
        if (ed.end_path()) return Outcome::done();
        // Return otherwise: the selected tool's options.
        if (host_->tools->edit_options() == kWrongPhaseErr)
            return Outcome::refused("l'outil sélectionné n'a pas d'options");
        return Outcome::done();
    }
    // Must stay ahead of the deletion below: while a room is under way a plain Backspace belongs
    // to it and not to the selection. "shift+backspace" is not plain and still deletes the
    // selection.
    if (plain && k->name == "backspace" && ed.room_under_way()) return done_if(ed.room_back(), none);
    if (!k->ctrl && !k->alt && (k->name == "delete" || k->name == "backspace"))
        return done_if(ed.remove_selection(), none);
    // Up is +1 and down is -1 because the document's vertical axis points upwards. The loop below
    // multiplies these unit steps, so "shift+up" nudges the selection by 0 and 10, and a bare
    // "left" by -1 and 0.
    static const struct {
        std::string_view name;
        float h, v;
    } kArrows[] = {{"left", -1, 0}, {"right", 1, 0}, {"up", 0, 1}, {"down", 0, -1}};
    for (const auto& a : kArrows)
        if (!k->ctrl && !k->alt && k->name == a.name) {
            float step = k->shift ? 10.0f : 1.0f;
            return done_if(ed.nudge(a.h * step, a.v * step), none);
        }
    if (k->ctrl && !k->alt) {
        std::string_view n = k->name;
        // Undo and redo act once the line has returned, as from the menu: the key's line is no input
        // to replay.
        if (n == "z" || (n == "y" && !k->shift)) {
            // "ctrl+z" undoes; "ctrl+shift+z" and "ctrl+y" redo. "ctrl+shift+y" does not enter
            // this branch and ends in the usage.
            bool back = n == "z" && !k->shift;
            // Checked now because the deferred work runs when the outcome is already fixed: this
            // is the last moment at which the line can still be refused.
            if (back ? !history_.can_undo() : !history_.can_redo())
                return Outcome::refused(back ? "il n'y a rien à annuler" : "il n'y a rien à rétablir");
            deferred_ = back ? Deferred::Undo : Deferred::Redo;
            return Outcome::done();
        }
        if (!k->shift) {
            if (n == "x") return done_if(ed.cut(), none);
            if (n == "c") return done_if(ed.copy(), none);
            if (n == "v") return done_if(ed.paste(), "le presse-papiers est vide ou le calque ne peut rien recevoir");
            if (n == "d") return done_if(ed.duplicate(), none);
            if (n == "a") {
                ed.select_all();
                return Outcome::done();
            }
            if (n == "1") return ed.actual_size(), Outcome::done();
            if (n == "0") return ed.fit_artboard(), Outcome::done();
        } else if (n == "a") {
            ed.deselect();
            return Outcome::done();
        }
    }
    return usage(w);
}

Outcome Session::select(const Words& w) {
    auto x = parse_number(w[1]);
    auto y = parse_number(w[2]);
    if (!x || !y) return Outcome::invalid("coordonnées incorrectes : " + quote(w[1]) + " " + quote(w[2]));
    // Once the fourth word is known to be "shift", the word count alone tells select_at whether
    // Shift was held.
    if (w.size() == 4 && w[3] != "shift") return usage(w);
    host_->editor->select_at({static_cast<AIReal>(*x), static_cast<AIReal>(*y)}, w.size() == 4);
    return Outcome::done();
}

Outcome Session::marquee(const Words& w) {
    std::optional<double> c[4];
    // Parses and tests in one expression, stopping at the first bad coordinate so that the answer
    // can quote that very word.
    for (size_t i = 0; i < 4; ++i)
        if (!(c[i] = parse_number(w[i + 1]))) return Outcome::invalid("coordonnée incorrecte : " + quote(w[i + 1]));
    if (w.size() == 6 && w[5] != "shift") return usage(w);
    // Reads the optional without a test, so it may be used only after the loop above, which
    // returns unless all four coordinates hold a value.
    auto f = [](std::optional<double> d) { return static_cast<float>(*d); };
    host_->editor->select_in(f(c[0]), f(c[1]), f(c[2]), f(c[3]), w.size() == 6);
    return Outcome::done();
}

// The same editor calls as the ctrl keys make in key. "all" and "none" are answered as done
// whatever they found; the others are refused when the editor reports that nothing was done.
Outcome Session::edit(const Words& w) {
    Editor& ed = *host_->editor;
    std::string_view a = w[1];
    const char* none = "rien n'est sélectionné";
    auto done_if = [](bool did, const char* why) { return did ? Outcome::done() : Outcome::refused(why); };
    if (a == "cut") return done_if(ed.cut(), none);
    if (a == "copy") return done_if(ed.copy(), none);
    if (a == "paste") return done_if(ed.paste(), "le presse-papiers est vide ou le calque ne peut rien recevoir");
    if (a == "duplicate") return done_if(ed.duplicate(), none);
    if (a == "delete") return done_if(ed.remove_selection(), none);
    if (a == "all") return ed.select_all(), Outcome::done();
    if (a == "none") return ed.deselect(), Outcome::done();
    return usage(w);
}

// The numbers of a transform line, then its reference point (the centre when it has none).
Outcome Session::transform(const Words& w) {
    Editor& ed = *host_->editor;
    std::string_view what = w[1];
    struct Form {
        std::string_view name;
        size_t numbers;
    };
    // Each form with the count of numbers it takes. A new form also needs its branch in the chain
    // below, where a name that matches nothing else ends in set_bounds.
    static constexpr Form kForms[] = {{"move", 2}, {"scale", 2}, {"rotate", 1}, {"bounds", 4}, {"angle", 1}};
    const Form* form = nullptr;
    for (const Form& f : kForms)
        if (f.name == what) form = &f;
    if (!form) return usage(w);
    // Index of the word just after the numbers, where the reference point may stand. For "scale"
    // it is 2 + 2 = 4, so the line has four or five words; for "bounds" it is 6, so six or seven.
    // "move" takes no reference, so it must have exactly four.
    const size_t refAt = 2 + form->numbers;
    if (w.size() < refAt || w.size() > refAt + 1 || (what == "move" && w.size() != refAt)) return usage(w);
    double n[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < form->numbers; ++i) {
        auto x = parse_number(w[2 + i]);
        if (!x || !std::isfinite(*x)) return Outcome::invalid("nombre incorrect : " + quote(w[2 + i]));
        n[i] = *x;
    }
    Editor::Ref ref = Editor::Ref::Centre;
    if (w.size() > refAt) {
        auto r = Editor::ref_from_word(w[refAt]);
        if (!r)
            return Outcome::invalid("point de référence inconnu : " + quote(w[refAt]) +
                                    " (tl t tr l centre r bl b br)");
        ref = *r;
    }
    // These editor calls, like align and distribute below, return null on success and otherwise
    // the reason, which becomes the refusal.
    const char* why = what == "move"     ? ed.move_by(n[0], n[1])
                      : what == "scale"  ? ed.scale_by(n[0], n[1], ref)
                      : what == "rotate" ? ed.rotate_by(n[0], ref)
                      : what == "angle"  ? ed.set_angle(n[0], ref)
                                         : ed.set_bounds(n[0], n[1], n[2], n[3], ref);
    return why ? Outcome::refused(why) : Outcome::done();
}

Outcome Session::align(const Words& w) {
    static constexpr std::pair<std::string_view, Editor::Align> kWays[] = {
        {"left", Editor::Align::Left}, {"hcentre", Editor::Align::HCentre}, {"right", Editor::Align::Right},
        {"top", Editor::Align::Top},   {"vcentre", Editor::Align::VCentre}, {"bottom", Editor::Align::Bottom},
    };
    for (const auto& [word, how] : kWays)
        if (w[1] == word) {
            const char* why = host_->editor->align(how);
            return why ? Outcome::refused(why) : Outcome::done();
        }
    return usage(w);
}

Outcome Session::distribute(const Words& w) {
    if (w[1] != "h" && w[1] != "v") return usage(w);
    // The argument is true for "h" and false for "v"; the test above leaves no third case.
    const char* why = host_->editor->distribute(w[1] == "h");
    return why ? Outcome::refused(why) : Outcome::done();
}

Outcome Session::palette(const Words& w) {
    auto top = parse_integer(w[3]), left = parse_integer(w[4]);
    // A place on any screen: beyond that it is no place the page could have sent.
    constexpr int32_t kFar = 1 << 20;
    // The limit, 1 << 20, is 1,048,576 on either side of zero, and the limit itself passes. The
    // two null tests have to stay ahead of the comparisons that read the values.
    if (w[2] != "place" || !top || !left || std::abs(*top) > kFar || std::abs(*left) > kFar) return usage(w);
    if (!host_->editor->set_palette_place(w[1], *top, *left))
        return Outcome::invalid("palette inconnue : " + quote(w[1]));
    return Outcome::done();
}

// Fills a Contour from the line, and "-" skips a field, which then keeps its initial state. The
// whole line is parsed before the selection is looked at, so a wrong colour or width is invalid
// even with nothing selected, and set_contour runs only when every word given was good.
Outcome Session::stroke(const Words& w) {
    Editor& ed = *host_->editor;
    Editor::Contour c;
    if (w[1] != "-") {
        std::string_view hex = w[1];
        // The cast is needed because isxdigit is undefined for negative values, which the bytes of
        // an accented letter are wherever char is signed.
        auto digit = [](char x) { return std::isxdigit(static_cast<unsigned char>(x)) != 0; };
        if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), digit))
            return Outcome::invalid("couleur incorrecte : " + quote(w[1]) + " (six chiffres hexadécimaux, RRVVBB)");
        Rgb rgb;
        // Takes two digits at a time: "FF8000" gives 255, 128 and 0. The check above has allowed
        // six hexadecimal digits and nothing else, so stoi cannot throw and each value fits in a
        // byte.
        for (size_t i = 0; i < 3; ++i)
            rgb[i] = static_cast<uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
        c.color = rgb;
    }
    if (w[2] != "-") {
        auto width = parse_number(w[2]);
        // Both ends of the range are allowed, zero included. The isfinite test is needed beside
        // the comparisons, because a not-a-number is neither below 0 nor above the maximum and
        // would pass them.
        if (!width || !std::isfinite(*width) || *width < 0 || *width > Editor::kMaxStrokeWidth)
            return Outcome::invalid("épaisseur incorrecte : " + quote(w[2]) + " (de 0 à 1000 pt)");
        c.width = static_cast<float>(*width);
    }
    if (w.size() == 4) {
        static constexpr std::pair<std::string_view, Editor::Dash> kDashes[] = {
            {"none", Editor::Dash::None}, {"dash", Editor::Dash::Dashed}, {"dot", Editor::Dash::Dotted}};
        auto it = std::find_if(std::begin(kDashes), std::end(kDashes), [&](const auto& d) { return d.first == w[3]; });
        if (it == std::end(kDashes)) return usage(w);
        c.dash = it->second;
    }
    if (ed.selection().empty()) return Outcome::refused("rien n'est sélectionné");
    if (!ed.contour()) return Outcome::refused("la sélection ne contient aucun tracé");
    ed.set_contour(c);
    return Outcome::done();
}

Outcome Session::view(const Words& w) {
    // The table allows four to six words, but the width and the height come together or not at
    // all, so five is ruled out here.
    if (w.size() == 5) return usage(w);
    auto zoom = parse_number(w[1]);
    auto cx = parse_number(w[2]);
    auto cy = parse_number(w[3]);
    if (!zoom || !cx || !cy) return Outcome::invalid("vue incorrecte");
    bool ok;
    if (w.size() == 6) {
        auto width = parse_integer(w[4]);
        auto height = parse_integer(w[5]);
        if (!width || !height) return Outcome::invalid("taille de vue incorrecte : " + quote(w[4]) + " " + quote(w[5]));
        ok = host_->view->set(*zoom, *cx, *cy, *width, *height);
    } else {
        ok = host_->view->set(*zoom, *cx, *cy);
    }
    if (!ok) return Outcome::invalid("vue incorrecte : le zoom et la taille doivent être positifs");
    return Outcome::done();
}

Outcome Session::screen(const Words& w) {
    auto width = parse_integer(w[1]);
    auto height = parse_integer(w[2]);
    // Dialog places are 16-bit: so is the screen.
    if (!width || !height || *width < 1 || *height < 1 || *width > INT16_MAX || *height > INT16_MAX)
        return Outcome::invalid("taille d'écran incorrecte : " + quote(w[1]) + " " + quote(w[2]));
    host_->options.screenWidth = static_cast<int>(*width);
    host_->options.screenHeight = static_cast<int>(*height);
    return Outcome::done();
}

// Handles "layer new" first, then "layer N action". The calls to step come after the change has
// succeeded, so a failed action names no step. "current" and "selection" name none here.
Outcome Session::layer(const Words& w) {
    Document& doc = *host_->document;
    Editor& ed = *host_->editor;
    if (w[1] == "new") {
        if (w.size() != 2) return usage(w);
        // Above the current layer, and current: what a new layer is for is drawing on it.
        AILayerHandle made = nullptr;
        // The new layer must be inserted before the current one changes, since its place is given
        // relative to it. The handle in made is used only after success.
        if (doc.insert_layer(doc.current_layer(), kPlaceAbove, &made) != kNoErr)
            return Outcome::refused("calque impossible");
        doc.set_current_layer(made);
        ed.step("Nouveau calque");
        return Outcome::done();
    }
    if (w.size() < 3) return usage(w);
    auto n = parse_integer(w[1]);
    // A word that is not a number and a number that no layer has both end as a null handle, and so
    // share one answer.
    AILayerHandle l = n ? doc.layer_at(*n) : nullptr;
    if (!l) return Outcome::invalid("calque inconnu : " + quote(w[1]));
    std::string_view a = w[2];
    if (a == "rename") {
        if (w.size() < 4) return usage(w);
        std::string title = w.join(3);
        // A title made of nothing but spaces is rejected before the layer is touched. The title is
        // the rest of the line, so it may contain spaces between its words.
        if (title.find_first_not_of(' ') == std::string::npos) return Outcome::invalid("un calque a besoin d'un nom");
        doc.set_layer_title(l, title);
        ed.step("Nom du calque");
        return Outcome::done();
    }
    if (a == "move") {
        // A missing or surplus word and a word that is not a number all leave this empty, and get
        // the usage.
        auto to = w.size() == 4 ? parse_integer(w[3]) : std::nullopt;
        if (!to) return usage(w);
        if (doc.move_layer(l, *to) != kNoErr) return Outcome::invalid("place de calque inconnue : " + quote(w[3]));
        // Moving a layer to the place it already has succeeds but changes nothing, so it makes no
        // step to undo.
        if (*to != *n) ed.step("Ordre des calques");
        return Outcome::done();
    }
    if (w.size() != 3) return usage(w);
    if (a == "lock" || a == "unlock") {
        doc.set_layer_editable(l, a == "unlock");
        ed.step(a == "lock" ? "Verrouillage du calque" : "Déverrouillage du calque");
    } else if (a == "show" || a == "hide") {
        doc.set_layer_visible(l, a == "show");
        ed.step(a == "show" ? "Affichage du calque" : "Masquage du calque");
    } else if (a == "current") {
        doc.set_current_layer(l);
    } else if (a == "delete") {
        if (doc.delete_layer(l) != kNoErr) return Outcome::refused("le dernier calque ne peut pas être supprimé");
        ed.step("Suppression de calque");
    } else if (a == "selection") {
        // Checked before the move, so that the selection does not end up on a hidden or locked
        // layer, and so that the answer can name the layer.
        const Layer* target = doc.find(l);
        if (!target->visible || !target->editable)
            return Outcome::refused("le calque " + quote(target->title) + " est masqué ou verrouillé");
        if (!ed.move_selection_to(l)) return Outcome::refused("rien n'est sélectionné");
    } else {
        return usage(w);
    }
    return Outcome::done();
}

// The drawing comes back as the text of the outcome. The table lets this line through while a box
// is open and keeps it out of the log, since it reads the document and changes nothing.
Outcome Session::svg(const Words&) { return Outcome::done(document_svg(*host_->document)); }

// Without a file name the text is the answer itself; with one it goes to that file with a final
// newline added, and the answer carries no text. From the page, execute refuses the form that
// names a path before it gets here.
Outcome Session::dump(const Words& w) {
    std::string text = dump_text();
    if (w.size() == 1) return Outcome::done(std::move(text));
    std::string why;
    if (!write_file(std::string(w[1]), text + "\n", &why)) return Outcome::refused(why);
    return Outcome::done();
}

} // namespace host
