// The session: start and stop, the host thread's loops, the idle step, what front ends call. The
// verbs of the input lines are in verbs.cpp, the publisher in publisher.cpp.
//
// [SECTION] feeds   [SECTION] start and stop   [SECTION] loops and idle   [SECTION] front ends
#include "session/session.h"

#include "adm/dialog_input.h"
#include "adm/dialog_manager.h"
#include "adm/workspace.h"
#include "annotate/annotators.h"
#include "document/document.h"
#include "export/svg.h"
#include "files/document_files.h"
#include "files/svg_reader.h"
#include "loader/loader.h"
#include "menus/menus.h"
#include "notifiers/notifiers.h"
#include "prefs/prefs.h"
#include "resources/resources.h"
#include "text/macroman.h"
#include "tools/editor.h"

#include "AINotifier.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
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
    auto ready = [&] { return !queue_.empty() || session_.quit_.load(); };
    if (session_.wake_) {
        // Nothing to run by then: an empty line, so that the idle step runs.
        if (!cv_.wait_until(lock, *session_.wake_, ready)) {
            input = Input{};
            return true;
        }
    } else {
        cv_.wait(lock, ready);
    }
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

Session::Session(SessionOptions options)
    : options_(std::move(options)), host_(std::make_unique<Host>(options_.host)), publisher_(*host_) {
    build_models(*host_);
    host_->modal = this;
    host_->stepDone = [this](const std::string& name) { stepDone_ = name; };
    if (const char* spacing = std::getenv("TETRAX_UNDO_SPACING"))
        if (long n = std::strtol(spacing, nullptr, 10); n > 0) markSpacing_ = static_cast<size_t>(n);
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
        else h.loader->load_folder(dir);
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
    // What the plug-ins read as they start: an undo replays their start-up against the same values.
    floor_ = Checkpoint{};
    floor_.prefs = std::make_shared<const PrefStore>(h.prefs->detached());
    floor_.screen[0] = h.options.screenWidth;
    floor_.screen[1] = h.options.screenHeight;
    floor_.view = view_at(*h.view);
    bring_up();
    if (h.workspace) h.workspace->restore();
    floor_.places = palette_places();
    // The document as the start left it: made at the panel's scale, or opened before start.
    floor_.svg = document_svg(*h.document);
    floor_.document = h.document->copy();
    floor_.layersMade = h.document->layers_made();
    if (!h.files->file().empty()) scale_to_plugin(); // a document opened before start
    seal_checkpoint();
    // The menus are shown from now on: their items must say what the plug-ins make of them.
    h.menus->update();
    h.files->keep_undo_state({[this] { return history_.version(); }, [this] { return undo_state_text(); },
                              [this] { return undo_state_copy(); }});
    h.files->before_replacing([this] { leave_document(); });
    h.files->start();
    if (!h.files->recovery_problem().empty()) h.log.warning(h.files->recovery_problem());
    idle();
}

void Session::bring_up() {
    Host& h = *host_;
    h.loader->start_all();
    h.loader->application_started();
    add_history_items();
    add_snap_items();
    h.editor->add_menu_items();
    scales_at_start();
    for (LoadedPlugin* p : h.loader->plugins()) {
        if (p->state != LoadedPlugin::State::Started) continue;
        SPPluginRef ref = p->ref;
        h.menus->add_host_item("Aide", "À propos du module « " + macroman_to_utf8(p->name) + " »…",
                               [this, ref] { host_->loader->about(ref); });
    }
}

bool Session::open_document(const std::filesystem::path& file, std::string* message) {
    if (!host_->files->open(file, message)) return false;
    document_replaced();
    return true;
}

// A construction under way cannot go on in another document: the plug-in would reach for a guide and
// a group that go with this one. It ends as at a tool change, while its art is still here to go.
void Session::leave_document() {
    if (!replaying_ && host_->tools) host_->tools->abandon_construction();
}

void Session::document_replaced() {
    // A replay takes the document from its checkpoint; before start, start() takes it as it finds it.
    if (replaying_ || !started_) return;
    new_checkpoint();
}

void Session::stop() {
    if (!started_ || stopped_) return;
    stopped_ = true;
    Host& h = *host_;
    // Before the shut-down notifier: plug-ins destroy their palettes there.
    if (h.workspace) h.workspace->save();
    h.loader->shutdown_all();
    // Anything a failed write kept waiting gets its last chance.
    if (h.prefs) h.prefs->flush();
    h.files->finish();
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
        Outcome outcome = execute(input.line, input.from);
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
                host_->log.warning("impossible de fermer " + quote(modal_title()) +
                                   " : la boucle modale est abandonnée");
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
        Outcome outcome = execute(input.line, input.from);
        feed_->done(input, outcome);
    }
    --modalDepth_;
}

void Session::close_open_modal() {
    DialogManager& dm = *host_->adm;
    if (dm.alert_open()) {
        dm.close_alert();
        return;
    }
    if (!dm.modal_open()) return;
    if (host_->input->key_escape()) return;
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
    // Before the redraw, so that what a plug-in shows of the document is drawn with it. Not inside a
    // modal loop: the plug-in that opened it is still in its call.
    if (h.document && h.notifiers && h.document->revision() != notifiedRevision_ && !modal_or_alert_open()) {
        notifiedRevision_ = h.document->revision();
        h.notifiers->notify(kAIDocumentChangedNotifier);
    }
    h.adm->redraw_invalid();
    if (h.annotators->invalid()) h.annotators->draw();
    if (replaying_) return; // a state being rebuilt is not shown, and its replies wait for it
    wake_ = h.files->idle(std::chrono::steady_clock::now());
    if (options_.publish) publisher_.publish();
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
// [SECTION] front ends

void Session::post(std::string line, Reply reply, Source from) {
    queue_.push(Input{std::move(line), std::move(reply), 0, from});
}

nlohmann::json Session::state() const { return publisher_.state(); }

// Texts are repaired where they enter; a bad byte that got past them all shows as U+FFFD rather than
// abort the session.
std::string Session::dump_text() const { return state().dump(2, ' ', false, nlohmann::json::error_handler_t::replace); }

std::shared_ptr<const std::string> Session::snapshot(uint64_t* seq) const { return publisher_.snapshot(seq); }
std::shared_ptr<const std::string> Session::page_snapshot(uint64_t* seq) const { return publisher_.page_snapshot(seq); }

int Session::subscribe(Listener listener) { return publisher_.subscribe(std::move(listener)); }

void Session::unsubscribe(int id) { publisher_.unsubscribe(id); }

std::shared_ptr<const SnapshotDelta> Session::delta(uint64_t seq) const { return publisher_.delta(seq); }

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

} // namespace host
