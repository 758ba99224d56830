// The session: start and stop, the host thread's loops, the idle step, snapshots, and the executor
// of input lines.
//
// [SECTION] feeds   [SECTION] start and stop   [SECTION] loops and idle   [SECTION] snapshots
// [SECTION] executor
#include "session/session.h"

#include "adm/dialog_manager.h"
#include "adm/workspace.h"
#include "annotate/annotators.h"
#include "document/document.h"
#include "document/view.h"
#include "export/svg.h"
#include "loader/loader.h"
#include "menus/menus.h"
#include "notifiers/notifiers.h"
#include "prefs/prefs.h"
#include "resources/resources.h"
#include "session/words.h"
#include "text/macroman.h"
#include "tools/tools.h"
#include "ADMDialog.h"
#include "AIMenu.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <utility>

namespace host {

// ---------------------------------------------------------------------------------------------------
// [SECTION] feeds

void Feed::done(Input& input, Outcome& outcome) {
    if (input.reply) input.reply(outcome.ok(), std::move(outcome.text));
}

void Feed::left_open(const std::string& what) {
    current().log.warning("plus aucune entrée : « " + what + " » est fermé comme par Annuler");
}

namespace {

bool is_move(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    return i != std::string::npos && line.compare(i, 5, "move ") == 0;
}

std::string quote(std::string_view s) { return "« " + std::string(s) + " »"; }

} // namespace

bool Session::QueueFeed::next(Input& input) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !queue_.empty() || session_.quit_.load(); });
    if (session_.quit_.load()) return false;
    // Only the last of a run of queued moves reaches the plug-in; the others are answered at once.
    while (queue_.size() >= 2 && is_move(queue_[0].line) && is_move(queue_[1].line)) {
        session_.queue_reply(std::move(queue_.front().reply), Outcome::done());
        queue_.pop_front();
    }
    input = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

bool Session::QueueFeed::pending() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

void Session::QueueFeed::push(Input input) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(input));
    }
    cv_.notify_one();
}

void Session::QueueFeed::done(Input& input, Outcome& outcome) {
    session_.queue_reply(std::move(input.reply), std::move(outcome));
}

std::deque<Input> Session::QueueFeed::drain() {
    std::lock_guard lock(mutex_);
    return std::exchange(queue_, {});
}

void Session::QueueFeed::wake() {
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] start and stop

Session::Session(SessionOptions options) : options_(std::move(options)) {
    host_ = std::make_unique<Host>(options_.host);
    build_models(*host_);
    host_->modal = this;
}

Session::~Session() {
    stop();
    host_.reset();
}

void Session::load() {
    if (loaded_) return;
    loaded_ = true;
    Host& h = *host_;
    const std::filesystem::path& dir = options_.pluginDir;
    if (!dir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec))
            h.log.warning("dossier des modules externes introuvable : " + dir.string());
        else
            h.loader->load_folder(dir);
    }
    // Resources first: a plug-in reads its string lists and icons while it starts.
    for (LoadedPlugin* p : h.loader->plugins()) {
        std::error_code ec;
        if (std::filesystem::is_directory(p->resources, ec)) h.resources->load(p->ref, p->resources);
    }
}

void Session::start() {
    if (started_) return;
    load();
    started_ = true;
    Host& h = *host_;
    h.loader->start_all();
    h.loader->application_started();
    for (LoadedPlugin* p : h.loader->plugins()) {
        if (p->state != LoadedPlugin::State::Started) continue;
        SPPluginRef ref = p->ref;
        h.menus->add_host_item("Aide", "À propos du module « " + macroman_to_utf8(p->name) + " »…",
                               [this, ref] { host_->loader->about(ref); });
    }
    if (h.workspace) h.workspace->restore();
    idle();
}

void Session::stop() {
    if (!started_ || stopped_) return;
    stopped_ = true;
    Host& h = *host_;
    // Before the shut-down notifier: plug-ins destroy their palettes there.
    if (h.workspace) h.workspace->save();
    h.loader->shutdown_all();
    flush_replies();
    // Lines still queued get an answer: nothing will run them now.
    quit_ = true;
    for (Input& rest : queue_.drain())
        if (rest.reply) rest.reply(false, "la session est terminée");
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] loops and idle

void Session::run() {
    if (!started_) start();
    while (!quitting()) {
        if (!feed_->pending()) idle();
        Input input;
        if (!feed_->next(input)) break;
        Outcome outcome = execute(input.line);
        feed_->done(input, outcome);
    }
    idle();
    stop();
}

void Session::run_until(const std::function<bool()>& done) {
    ++modalDepth_;
    int closing = 0;
    while (!done()) {
        if (quitting() || closing > 0) {
            // Quit, a fatal script line or the end of the input: close it as Annuler would.
            if (closing++ > 4) {
                host_->log.warning("impossible de fermer " + quote(modal_title()) + " : la boucle modale est abandonnée");
                break;
            }
            close_open_modal();
            continue;
        }
        if (!feed_->pending()) idle();
        Input input;
        if (!feed_->next(input)) {
            if (done()) break;
            if (!quitting()) feed_->left_open(modal_title());
            closing = 1;
            close_open_modal();
            continue;
        }
        Outcome outcome = execute(input.line);
        feed_->done(input, outcome);
    }
    --modalDepth_;
}

void Session::close_open_modal() {
    DialogManager& dm = *host_->adm;
    if (dm.alert_open()) {
        dm.dismiss_alert();
        return;
    }
    if (!dm.modal_open()) return;
    if (dm.key_escape()) return;
    // No usable Annuler: end it with Annuler's result all the same.
    if (AdmDialog* d = dm.dialog(dm.find("modal"))) dm.end_modal(*d, kADMCancelItemID);
}

bool Session::modal_or_alert_open() const { return host_->adm->alert_open() || host_->adm->modal_open(); }

std::string Session::modal_title() const {
    DialogManager& dm = *host_->adm;
    if (const std::string* a = dm.open_alert()) return *a;
    if (const AdmDialog* d = dm.dialog(dm.find("modal")))
        return macroman_to_utf8(d->title.empty() ? d->name : d->title);
    return {};
}

void Session::idle() {
    Host& h = *host_;
    h.adm->redraw_invalid();
    if (h.annotators->invalid()) h.annotators->draw();
    if (options_.publish) publish();
    flush_replies();
}

void Session::queue_reply(Reply reply, Outcome outcome) {
    if (reply) replies_.emplace_back(std::move(reply), std::move(outcome));
}

void Session::flush_replies() {
    auto replies = std::move(replies_);
    replies_.clear();
    for (auto& [reply, outcome] : replies) reply(outcome.ok(), std::move(outcome.text));
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] snapshots

nlohmann::json Session::state() const {
    const Host& h = *host_;
    nlohmann::json j;
    j["screen"] = {{"width", h.options.screenWidth}, {"height", h.options.screenHeight}};
    j["document"] = h.document->to_json();
    j["view"] = h.view->to_json();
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
    return j;
}

// Texts are repaired where they enter; a bad byte that got past them all shows as U+FFFD rather than
// abort the session.
std::string Session::dump_text() const { return state().dump(2, ' ', false, nlohmann::json::error_handler_t::replace); }

namespace {

// The members of state() in the order its object prints them (sorted by key).
enum Member : size_t {
    kAbout, kAlert, kAlerts, kAnnotations, kCursor, kCursorHotspot, kDialogs, kDocument, kLog, kMenus, kModal,
    kPlugins, kPreferences, kScreen, kSounds, kStderr, kTools, kUrls, kView, kMemberCount
};
constexpr const char* kMemberKeys[kMemberCount] = {
    "about", "alert", "alerts", "annotations", "cursor", "cursorHotspot", "dialogs", "document", "log", "menus",
    "modal", "plugins", "preferences", "screen", "sounds", "stderr", "tools", "urls", "view"};

void append_quoted(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

} // namespace

std::vector<size_t> Session::refresh_sections() {
    const Host& h = *host_;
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
    if (!known || h.view->revision() != viewRevision_ || !sections_[kView].present) {
        viewRevision_ = h.view->revision();
        put_json(kView, h.view->to_json());
    }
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
    std::sort(changed.begin(), changed.end());
    return changed;
}

void Session::publish() {
    std::vector<size_t> changed = refresh_sections();
    if (changed.empty()) return;
    uint64_t seq;
    {
        std::lock_guard lock(snapMutex_);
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
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(snapMutex_);
        seq_ = seq;
        snapshot_ = snap;
        delta_ = std::move(delta);
        for (auto& [id, l] : listeners_) listeners.push_back(l);
    }
    for (auto& l : listeners) l(snap, seq);
}

std::shared_ptr<const SnapshotDelta> Session::delta(uint64_t seq) const {
    std::lock_guard lock(snapMutex_);
    return delta_ && delta_->seq == seq ? delta_ : nullptr;
}

void Session::post(std::string line, Reply reply) { queue_.push(Input{std::move(line), std::move(reply), 0}); }

std::shared_ptr<const std::string> Session::snapshot(uint64_t* seq) const {
    std::lock_guard lock(snapMutex_);
    if (seq) *seq = snapshot_ ? seq_ : 0;
    return snapshot_;
}

int Session::subscribe(Listener listener) {
    std::lock_guard lock(snapMutex_);
    int id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void Session::unsubscribe(int id) {
    std::lock_guard lock(snapMutex_);
    listeners_.erase(id);
}

std::optional<std::filesystem::path> Session::resource_file(const std::string& kind, int id) const {
    // Resource folders are read once, by load(), before any front end runs: reading them from a
    // server thread afterwards is safe.
    if (!loaded_ || !host_->resources) return std::nullopt;
    return host_->resources->file(std::string_view(kind), id);
}

void Session::request_quit() {
    quit_ = true;
    queue_.wake();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] executor

namespace {

// Arity check: between min and max words (the verb included).
bool arity(const Words& w, size_t min, size_t max) { return w.size() >= min && w.size() <= max; }

Outcome usage(std::string_view verb, std::string_view form) {
    return Outcome::invalid("« " + std::string(verb) + " » s'écrit : " + std::string(form));
}

Outcome from(const UserResult& r) { return r.ok ? Outcome::done() : Outcome::refused(r.error); }

bool write_file(const std::string& path, const std::string& text, std::string* why) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.close();
    if (!out) {
        *why = "impossible d'écrire " + quote(path);
        return false;
    }
    return true;
}

} // namespace

bool Session::known_verb(std::string_view verb) {
    static constexpr std::string_view kVerbs[] = {"tool", "tool-options", "move", "down", "up", "drag", "click",
                                                  "item", "menu", "command", "dialog", "key", "alert", "view",
                                                  "layer", "save", "svg", "dump", "quit"};
    for (std::string_view v : kVerbs)
        if (v == verb) return true;
    return false;
}

bool Session::modal_input(const Words& w) const {
    std::string_view verb = w[0];
    if (verb == "key" || verb == "alert" || verb == "dump" || verb == "svg" || verb == "quit") return true;
    if (verb == "item" && w.size() > 1) {
        if (w[1] == "modal") return true;
        const DialogManager& dm = *host_->adm;
        ADMDialogRef top = dm.find("modal");
        return top && dm.find(w[1]) == top;
    }
    return verb == "dialog" && w[1] == "modal" && w[2] == "move";
}

Outcome Session::execute(std::string_view line) {
    Words words;
    const char* error = nullptr;
    if (!split_words(line, words, &error)) return Outcome::invalid(error);
    if (words.empty()) return Outcome::done();
    // An unknown verb is a mistake in the line, whatever is open.
    if (!known_verb(words[0])) return Outcome::invalid("commande inconnue : " + quote(words[0]));
    if (modal_or_alert_open() && !modal_input(words))
        return Outcome::refused(quote(modal_title()) +
                                " est ouvert : seules les lignes qui lui sont adressées sont acceptées");
    Outcome outcome = run_line(words);
    // Menus show what the plug-ins last said of their items; after anything but a mouse move or a
    // look at the state, ask them again, so that an open menu never offers a stale command.
    std::string_view verb = words[0];
    if (verb != "move" && verb != "drag" && verb != "view" && verb != "dump" && verb != "svg" && verb != "quit" &&
        !modal_or_alert_open())
        host_->menus->update();
    return outcome;
}

Outcome Session::run_line(const Words& w) {
    std::string_view verb = w[0];
    Host& h = *host_;
    if (verb == "move" || verb == "down" || verb == "up" || verb == "drag" || verb == "click") return mouse(w);
    if (verb == "item" || verb == "menu") {
        // Panel items change the figure state the labels are drawn from, not always the document.
        h.annotators->invalidate_all();
        if (verb == "item") return item(w);
    }
    if (verb == "tool") {
        if (w.size() < 2) return usage(verb, "tool TITRE");
        std::string title = w.join(1);
        AIToolHandle t = h.tools->find(title);
        if (!t) return Outcome::invalid("outil inconnu : " + quote(title));
        h.tools->select(t);
        return Outcome::done();
    }
    if (verb == "tool-options") {
        if (!arity(w, 1, 1)) return usage(verb, "tool-options");
        if (h.tools->edit_options() == kWrongPhaseErr) return Outcome::refused("l'outil sélectionné n'a pas d'options");
        return Outcome::done();
    }
    if (verb == "menu") return menu(w);
    if (verb == "command") return command(w);
    if (verb == "dialog") return dialog_verb(w);
    if (verb == "key") return key(w);
    if (verb == "alert") {
        if (!arity(w, 2, 2) || w[1] != "ok") return usage(verb, "alert ok");
        if (!h.adm->alert_open()) return Outcome::refused("aucune alerte n'est ouverte");
        return from(h.adm->dismiss_alert());
    }
    if (verb == "view") return view(w);
    if (verb == "layer") return layer(w);
    if (verb == "save") return save(w);
    if (verb == "svg") {
        if (!arity(w, 1, 1)) return usage(verb, "svg");
        return svg();
    }
    if (verb == "dump") return dump(w);
    if (verb == "quit") {
        if (!arity(w, 1, 1)) return usage(verb, "quit");
        quit_ = true;
        queue_.wake();
        return Outcome::done();
    }
    return Outcome::invalid("commande inconnue : " + quote(verb));
}

Outcome Session::mouse(const Words& w) {
    std::string_view verb = w[0];
    if (w.size() < 3) return usage(verb, std::string(verb) + " X Y [option shift command control]");
    auto x = parse_number(w[1]);
    auto y = parse_number(w[2]);
    if (!x || !y) return Outcome::invalid("coordonnées incorrectes : " + quote(w[1]) + " " + quote(w[2]));
    AIRealPoint p{static_cast<AIReal>(*x), static_cast<AIReal>(*y)};
    if (!std::isfinite(p.h) || !std::isfinite(p.v)) return Outcome::invalid("coordonnées hors limites");
    uint32_t mods = 0;
    std::string_view bad;
    if (!parse_modifiers(w, 3, &mods, &bad)) return Outcome::invalid("touche de modification inconnue : " + quote(bad));
    uint32_t ev = event_modifiers(mods);

    ToolPalette& tools = *host_->tools;
    using M = ToolPalette::Mouse;
    auto elsewhere = [&] {
        return !tools.has_position() || tools.position().h != p.h || tools.position().v != p.v;
    };
    if (verb == "move") {
        tools.mouse(M::Move, p, ev);
    } else if (verb == "drag") {
        if (!tools.button_down()) return Outcome::refused("le bouton de la souris n'est pas enfoncé");
        tools.mouse(M::Drag, p, ev);
    } else if (verb == "up") {
        if (!tools.button_down()) return Outcome::refused("le bouton de la souris n'est pas enfoncé");
        if (elsewhere()) tools.mouse(M::Drag, p, ev);
        tools.mouse(M::Up, p, ev);
    } else { // down, click: a real mouse gets there first
        if (tools.button_down()) return Outcome::refused("le bouton de la souris est déjà enfoncé");
        if (elsewhere()) tools.mouse(M::Move, p, ev);
        tools.mouse(M::Down, p, ev);
        // (A tool change during the press ends it: then there is no mouse-up to send.)
        if (verb == "click" && tools.button_down()) tools.mouse(M::Up, p, ev);
    }
    return Outcome::done();
}

Outcome Session::item(const Words& w) {
    if (w.size() < 4) return usage("item", "item DIALOGUE ID set|click|press|release|step|choose|slide|focus …");
    DialogManager& dm = *host_->adm;
    std::string_view dialogName = w[1];
    ADMDialogRef ref = dm.find(dialogName);
    if (!ref) {
        if (dialogName == "modal") return Outcome::refused("aucune boîte de dialogue modale n'est ouverte");
        return Outcome::invalid("boîte de dialogue inconnue : " + quote(dialogName));
    }
    auto id = parse_integer(w[2]);
    if (!id) return Outcome::invalid("numéro d'élément incorrect : " + quote(w[2]));
    AdmDialog* d = dm.dialog(ref);
    if (!d || !dm.get_item(*d, *id))
        return Outcome::invalid("la boîte " + quote(macroman_to_utf8(d ? d->name : std::string(dialogName))) +
                                " n'a pas d'élément " + std::to_string(*id));
    std::string_view verb = w[3];
    uint32_t mods = 0;
    std::string_view bad;
    if (verb == "set") {
        if (w.size() < 5) return usage("item", "item DIALOGUE ID set TEXTE");
        return from(dm.type_text(dialogName, *id, w.join(4)));
    }
    if (verb == "click" || verb == "press" || verb == "release") {
        if (!parse_modifiers(w, 4, &mods, &bad)) return Outcome::invalid("touche de modification inconnue : " + quote(bad));
        uint32_t tm = tracker_modifiers(mods);
        if (verb == "click") return from(dm.click(dialogName, *id, tm));
        if (verb == "press") return from(dm.press(dialogName, *id, tm));
        return from(dm.release(dialogName, *id, tm));
    }
    if (verb == "step") {
        if (w.size() < 5) return usage("item", "item DIALOGUE ID step N [shift]");
        auto n = parse_integer(w[4]);
        if (!n) return Outcome::invalid("nombre de pas incorrect : " + quote(w[4]));
        if (!parse_modifiers(w, 5, &mods, &bad)) return Outcome::invalid("touche de modification inconnue : " + quote(bad));
        return from(dm.step(dialogName, *id, *n, (mods & kModShift) != 0));
    }
    if (verb == "choose") {
        if (w.size() != 5) return usage("item", "item DIALOGUE ID choose N");
        auto n = parse_integer(w[4]);
        if (!n) return Outcome::invalid("position incorrecte : " + quote(w[4]));
        return from(dm.choose(dialogName, *id, *n));
    }
    if (verb == "slide") {
        if (w.size() < 5 || w.size() > 6 || (w.size() == 6 && w[5] != "final"))
            return usage("item", "item DIALOGUE ID slide VALEUR [final]");
        auto v = parse_number(w[4]);
        if (!v) return Outcome::invalid("valeur incorrecte : " + quote(w[4]));
        return from(dm.slide(dialogName, *id, *v, w.size() == 6));
    }
    if (verb == "focus") {
        if (w.size() != 4) return usage("item", "item DIALOGUE ID focus");
        return from(dm.focus(dialogName, *id));
    }
    return Outcome::invalid("action inconnue sur un élément : " + quote(verb));
}

Outcome Session::menu(const Words& w) {
    if (!arity(w, 3, 3)) return usage("menu", "menu DIALOGUE N");
    DialogManager& dm = *host_->adm;
    if (!dm.find(w[1])) {
        if (w[1] == "modal") return Outcome::refused("aucune boîte de dialogue modale n'est ouverte");
        return Outcome::invalid("boîte de dialogue inconnue : " + quote(w[1]));
    }
    auto n = parse_integer(w[2]);
    if (!n) return Outcome::invalid("position incorrecte : " + quote(w[2]));
    return from(dm.menu(w[1], *n));
}

Outcome Session::command(const Words& w) {
    if (w.size() < 2) return usage("command", "command TEXTE");
    MenuBar& menus = *host_->menus;
    // Opening a menu: the plug-ins bring their items up to date first.
    menus.update();
    std::string text = w.join(1);
    std::string error;
    switch (menus.choose(text, &error)) {
    case MenuBar::Choice::Done: return Outcome::done();
    case MenuBar::Choice::NotFound: return Outcome::invalid(error);
    case MenuBar::Choice::Disabled:
    case MenuBar::Choice::Submenu: return Outcome::refused(error);
    }
    return Outcome::done();
}

Outcome Session::dialog_verb(const Words& w) {
    if (w.size() < 3) return usage("dialog", "dialog DIALOGUE move HAUT GAUCHE | dialog DIALOGUE close");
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
        return from(dm.move_dialog(w[1], *top, *left));
    }
    if (w[2] == "close") {
        if (!arity(w, 3, 3)) return usage("dialog", "dialog DIALOGUE close");
        return from(dm.close_palette(w[1]));
    }
    return Outcome::invalid("action inconnue sur une boîte de dialogue : " + quote(w[2]));
}

Outcome Session::key(const Words& w) {
    if (!arity(w, 2, 2) || (w[1] != "return" && w[1] != "escape")) return usage("key", "key return | key escape");
    DialogManager& dm = *host_->adm;
    if (modal_or_alert_open()) return from(w[1] == "return" ? dm.key_return() : dm.key_escape());
    if (w[1] == "escape") return Outcome::done(); // nothing to cancel
    // Return with no modal: the selected tool's options.
    if (host_->tools->edit_options() == kWrongPhaseErr) return Outcome::refused("l'outil sélectionné n'a pas d'options");
    return Outcome::done();
}

Outcome Session::view(const Words& w) {
    if (w.size() != 4 && w.size() != 6) return usage("view", "view ZOOM CX CY [LARGEUR HAUTEUR]");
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

Outcome Session::layer(const Words& w) {
    if (!arity(w, 3, 3)) return usage("layer", "layer N lock|unlock|current");
    auto n = parse_integer(w[1]);
    Document& doc = *host_->document;
    AILayerHandle l = n ? doc.layer_at(*n) : nullptr;
    if (!l) return Outcome::invalid("calque inconnu : " + quote(w[1]));
    if (w[2] == "lock") doc.set_layer_editable(l, false);
    else if (w[2] == "unlock") doc.set_layer_editable(l, true);
    else if (w[2] == "current") doc.set_current_layer(l);
    else return usage("layer", "layer N lock|unlock|current");
    return Outcome::done();
}

Outcome Session::save(const Words& w) {
    if (!arity(w, 2, 2)) return usage("save", "save FICHIER");
    std::string why;
    if (!write_file(std::string(w[1]), document_svg(*host_->document), &why)) return Outcome::refused(why);
    return Outcome::done();
}

Outcome Session::svg() { return Outcome::done(document_svg(*host_->document)); }

Outcome Session::dump(const Words& w) {
    if (!arity(w, 1, 2)) return usage("dump", "dump [FICHIER]");
    std::string text = dump_text();
    if (w.size() == 1) return Outcome::done(std::move(text));
    std::string why;
    if (!write_file(std::string(w[1]), text + "\n", &why)) return Outcome::refused(why);
    return Outcome::done();
}

} // namespace host
