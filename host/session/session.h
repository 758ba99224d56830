// A running session: the Host and its plug-ins, the host thread's loop over input lines, the idle
// step (redraw, annotations, snapshot, replies), the nested loop of modal dialogs and alerts, and
// the executor of input lines (PROTOCOL.md, the verbs in verbs.h) shared by the page, the script
// runner and the tests. Its snapshots are the Publisher's (publisher.h).
//
// The session belongs to the thread that builds it: that thread runs start(), run(), execute()
// and stop(). post(), snapshot(), subscribe(), request_quit() may be called from any thread.
#pragma once

#include "core/host.h"
#include "tools/editor.h"
#include "session/history.h"
#include "session/publisher.h"
#include "session/session_port.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host {

class DocumentCopy;
class PrefStore;
struct DrawingScale;
struct Verb;
struct Words;

struct SessionOptions {
    HostOptions host;
    std::filesystem::path pluginDir; // every *.so there is loaded; empty: none
    bool publish = true;             // publish snapshots at idle (front ends); off for scripts and tests
    std::filesystem::path open;      // the document to open before start (run_script, serve)
};

// The result of one input line.
struct Outcome {
    enum Status : uint8_t {
        Ok,      // done; text holds the output of lines that produce one (dump, svg)
        Refused, // refused as on screen (disabled item, no modal open...): French text
        Invalid, // cannot be parsed, or names something that does not exist: French text
    };
    Status status = Ok;
    std::string text;
    bool ok() const { return status == Ok; }
    static Outcome done(std::string text = {}) { return {Ok, std::move(text)}; }
    static Outcome refused(std::string why) { return {Refused, std::move(why)}; }
    static Outcome invalid(std::string why) { return {Invalid, std::move(why)}; }
};

// One line of input with where its answer goes.
struct Input {
    std::string line;
    SessionPort::Reply reply; // may be empty
    int lineNo = 0;           // scripts: the line's number
    Source from = Source::Script;
};

// Where the session's loops take their input: the page's queue, a script, a test's lines.
class Feed {
public:
    virtual ~Feed() = default;
    // The next line; false when there is none any more (end of script, quit requested). Lines
    // taken inside a modal loop are the modal's input.
    virtual bool next(Input& input) = 0;
    // More input is already waiting (the idle step is put off until the queue is empty).
    virtual bool pending() const { return false; }
    // The line's outcome. Default: its reply.
    virtual void done(Input& input, Outcome& outcome);
    // A modal dialog or alert was open when the input ran out: the session closes it as Annuler.
    virtual void left_open(const std::string& what);
};

class Session : public SessionPort, public ModalLoop {
public:
    // Builds the Host and every model on the calling thread, which becomes the host thread.
    explicit Session(SessionOptions options);
    ~Session() override; // stop() when started
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Host& host() { return *host_; }
    const SessionOptions& options() const { return options_; }

    // Opens the plug-in libraries and reads their resource folders; no message is sent yet. A front
    // end that serves resources starts after this (resource_file is then safe from its threads).
    void load();
    // load() if needed, then the start-up messages, the application-started notifier, the workspace
    // restored, the first snapshot published. A start-up alert runs the modal loop on the feed.
    void start();
    // Saves the workspace, sends the application-shutdown notifier and the shut-down messages,
    // closes the libraries. Idempotent. Preferences were stored by the store as they changed.
    void stop();
    bool started() const { return started_; }
    bool stopped() const { return stopped_; }

    // The loops read their input from the feed (default: the queue of post()). Set it before start():
    // a start-up alert runs the modal loop already.
    void set_feed(Feed* feed) { feed_ = feed ? feed : &queue_; }
    // The host thread's loop: start() if needed, then lines from the feed until it runs out or quit,
    // then stop().
    void run();
    // Executes one line now, on the host thread (modal dialogs it opens take their input from the
    // feed). Lines not addressed to an open modal are refused while it is open; lines from the page
    // that name a file are refused.
    Outcome execute(std::string_view line, Source from = Source::Script);
    // The idle step: the plug-ins told of a changed document, invalid dialogs redrawn, annotations
    // drawn if invalid, snapshot published (when publishing and changed), waiting replies sent.
    void idle();
    // Stops the loops (a script's fatal line): an open modal is closed as Annuler, then run() ends.
    void abort() { aborting_ = true; }
    bool quitting() const { return quit_.load() || aborting_; }

    // The dump (PROTOCOL.md): the snapshot without "seq".
    nlohmann::json state() const;
    std::string dump_text() const; // state() as indented JSON text

    // SessionPort
    using SessionPort::post;
    void post(std::string line, Reply reply, Source from) override;
    std::shared_ptr<const std::string> snapshot(uint64_t* seq = nullptr) const override;
    std::shared_ptr<const std::string> page_snapshot(uint64_t* seq = nullptr) const override;
    int subscribe(Listener listener) override;
    void unsubscribe(int id) override;
    std::shared_ptr<const SnapshotDelta> delta(uint64_t seq) const override;
    std::optional<std::filesystem::path> resource_file(const std::string& kind, int id) const override;
    void request_quit() override;

    // ModalLoop: nested loop on the host thread, input from the feed, only lines addressed to the
    // modal; a snapshot is published each time it waits.
    void run_until(const std::function<bool()>& done) override;

    // Replies go out at the next idle step, after the snapshot that shows their effect.
    void queue_reply(Reply reply, Outcome outcome);

    // Undo and redo (undo.cpp). « Annuler » rebuilds the state before the last step: the plug-ins
    // are shut down without a trace, the models built anew, and the input log replayed into fresh
    // instances with their outward effects held back; « Rétablir » rebuilds the state after the step
    // taken back. false (and nothing changes) when there is nothing to take back or bring again.
    bool undo();
    bool redo();
    const History& history() const { return history_; }
    // Memory held by the history: its log and steps, and the documents of its checkpoints (for the
    // benchmarks' figures). The checkpoints inside the log, and how many lines the last rebuild
    // replayed.
    size_t history_bytes() const;
    size_t checkpoint_count() const { return marks_.size(); }
    size_t last_replayed() const { return lastReplayed_; }
    // The recovery file's history write: the copy made on the host thread, and the function that
    // makes its text from it (on the writer's thread).
    std::function<std::string()> history_copy() const { return undo_state_copy(); }
    // Opens a document file (host thread): false with *message on failure, the document unchanged;
    // on success *message holds what was left out ("" when nothing).
    bool open_document(const std::filesystem::path& file, std::string* message);

private:
    // The page's queue: lines posted from any thread; runs of queued moves are coalesced.
    class QueueFeed : public Feed {
    public:
        explicit QueueFeed(Session& s) : session_(s) {}
        bool next(Input& input) override;
        bool pending() const override;
        void done(Input& input, Outcome& outcome) override; // replied at the next idle step
        void push(Input input);
        std::deque<Input> drain();
        void wake();

    private:
        Session& session_;
        mutable std::mutex mutex_;
        std::condition_variable cv_;
        std::deque<Input> queue_;
    };

    // The verbs' handlers (verbs.cpp), called by execute() once the line has its verb's form.
    friend std::span<const Verb> verbs();
    Outcome tool(const Words& words);
    Outcome tool_options(const Words& words);
    Outcome mouse(const Words& words);
    Outcome item(const Words& words);
    Outcome menu(const Words& words);
    Outcome command(const Words& words);
    Outcome menus_open(const Words& words);
    Outcome dialog_verb(const Words& words);
    Outcome key(const Words& words);
    Outcome alert(const Words& words);
    Outcome view(const Words& words);
    Outcome screen(const Words& words);
    Outcome layer(const Words& words);
    Outcome select(const Words& words);
    Outcome marquee(const Words& words);
    Outcome edit(const Words& words);
    Outcome transform(const Words& words);
    Outcome align(const Words& words);
    Outcome distribute(const Words& words);
    Outcome stroke(const Words& words);
    Outcome palette(const Words& words);
    Outcome save(const Words& words);
    Outcome svg(const Words& words);
    Outcome dump(const Words& words);
    Outcome quit(const Words& words);
    Outcome undo_verb(const Words& words);
    Outcome redo_verb(const Words& words);
    // calibrate_verbs.cpp: the scale calibrated from a known length, given to the plug-in as a user
    // gives it, and the document's scale kept in step with the panel's popup.
    Outcome calibrate(const Words& words);
    Outcome calibrate_check(const Words& words);
    void scale_chosen(std::string_view dialog, int32_t id, int32_t position); // after the popup's choice
    void scales_at_start(); // the plug-ins started: the panel's scale seen, a new document takes it
    void scale_to_plugin(); // a document came with its scale: the plug-in takes it
    bool apply_scale(const DrawingScale& scale, bool keepPanel, std::string* why);
    Outcome survey(const Words& words);      // survey_verbs.cpp
    Outcome room_length(const Words& words); // room_verbs.cpp
    Outcome room(const Words& words);
    // Names of the undo steps the lines commit (the verbs' step column).
    std::string step_mouse(const Words& words) const;
    std::string step_item(const Words& words) const;
    std::string step_menu(const Words& words) const;
    std::string step_tool_options(const Words& words) const;
    std::string step_layer(const Words& words) const;
    std::string step_document(const Words& words) const;
    // undo.cpp: the log and the steps after a logged line; the menu items and the dump's names.
    void after_logged_line(const Verb& verb, const Words& words, std::string_view line, const std::string& runKey,
                           size_t logSize, uint64_t modalsBefore, bool ok);
    void show_history();
    void add_history_items();
    // snapping.cpp: « Affichage › Magnétisme » and the mouse lines moved onto the snap point.
    static constexpr const char* kSnapKeyLabel = "F9";
    void add_snap_items();
    void show_snap(); // the item's tick as the snapper has it
    // The mouse line with the pointer snapped, or "" when it stays where it is.
    std::string snap_mouse_line(const Words& words);
    void run_deferred();
    // The state of the checkpoint and the log after it: the plug-ins shut down without a trace,
    // the models made anew, the checkpoint's script and the log replayed into fresh instances.
    // keepArrangement: the palettes' places and the tool stay as the user has them now (an undo); a
    // recovered history brings back the dead session's own. Returns the fingerprint of what the
    // lines gave, before that.
    // The replay starts from `from` (one of marks_), else from the latest checkpoint that serves
    // the log as it stands.
    struct Checkpoint;
    uint64_t rebuild(bool keepArrangement = true, const Checkpoint* from = nullptr);
    // What a rebuild keeps of the live session, saved whole before it and put back whole after
    // (undo.cpp).
    struct Survivors;
    Survivors survivors();
    // keepArrangement: the places and the tool as saved (an undo), else as the replay left them.
    // Answers how many of the lines it ran failed.
    size_t put_back(Survivors kept, bool keepArrangement);
    // « Annuler » (back) or « Rétablir »: the state rebuilt and checked against the one recorded; on
    // a difference the history and the state go back as they were, with a warning.
    bool step_through_history(bool back);
    // The start-up messages and the host's own menu items, on the present models.
    void bring_up();
    Outcome open(const Words& words);
    Outcome export_verb(const Words& words);
    Outcome document(const Words& words);
    Outcome document_action(const Words& words);
    // pdf_verbs.cpp: plans in PDF placed on layers of their own, their scale given to the panel.
    Outcome import_pdf(const Words& words);
    Outcome place_pdf(std::string_view bytes, const std::string& name, std::string_view pages);
    Outcome pdf_page_list(std::string_view bytes, const std::string& name);
    // measure_verbs.cpp: the figures' measures as CSV (scripts), the « Mesures » palette's lines.
    Outcome measures(const Words& words);
    Outcome figures(const Words& words);
    bool taken_while_modal(const Verb& verb, const Words& words) const;
    bool modal_or_alert_open() const;
    std::string modal_title() const;
    void close_open_modal();
    void flush_replies();

    SessionOptions options_;
    std::unique_ptr<Host> host_;
    Publisher publisher_;
    QueueFeed queue_{*this};
    Feed* feed_ = &queue_;
    bool loaded_ = false, started_ = false, stopped_ = false;
    std::atomic<bool> quit_{false};
    bool aborting_ = false;
    int modalDepth_ = 0;

    std::vector<std::pair<Reply, Outcome>> replies_;

    // Undo.
    History history_;
    struct Place {
        std::string name; // Mac Roman
        bool visible;
        int16_t top, left;
    };
    std::vector<Place> palette_places() const;
    void put_places(const std::vector<Place>& places);
    // Where the history starts: the session's start, or the last document that took the place of
    // another (new, opened, recovered). A rebuild starts the plug-ins afresh from it, then replays
    // the log; nothing from before it is kept, neither the documents nor the images they held.
    struct Checkpoint {
        std::shared_ptr<const PrefStore> prefs; // as the plug-ins read them when they start
        int screen[2] = {0, 0};                 // the screen they start on
        std::vector<Place> places;              // the palettes as they are put after start-up
        // Lines run after start-up: the answers to start-up alerts, the settings of the panel, the
        // document's scale given to the plug-in. The document goes in once documentAt of them ran.
        std::vector<std::string> script;
        size_t documentAt = 0;
        std::string svg;                               // the document as the recovery file keeps it
        std::shared_ptr<const DocumentCopy> document;  // the document a rebuild puts in
        int layersMade = 0;                            // the count that names the next new layer
        std::string upload;                            // pieces of a file the page was sending
        std::shared_ptr<const Editor::Lasting> editor; // clipboard, steps (not kept by a recovery file)
        // A checkpoint inside the log: the log's lines before it are not replayed, and it serves the
        // states whose log reaches `from` (the end of the figure drawn after it). The plug-in is
        // given the document's scale once the document is in.
        size_t at = 0, from = 0;
        // The view the lines after it were given in: the selection tool's handles and the anchors are
        // hit within so many view pixels, so a replay in another zoom would press other handles.
        // Absent in a recovery file written before it was kept: the replay takes the view as it is.
        struct ViewAt {
            double zoom = 1, centerH = 0, centerV = 0;
            int32_t width = 0, height = 0;
        };
        std::optional<ViewAt> view;
    };
    static Checkpoint::ViewAt view_at(const View& view);
    Checkpoint floor_;
    // Checkpoints inside the log, oldest first, so that a replay runs the lines after the nearest one
    // only. One is made where the plug-in's state is known from a short script: no construction under
    // way, and the next step a figure drawn from its first click, which gives the plug-in's figure
    // state anew (candidate_ waits for that step). A rebuild from one that does not give the state
    // recorded starts again from floor_.
    std::vector<Checkpoint> marks_;
    std::optional<Checkpoint> candidate_;
    size_t lastReplayed_ = 0;
    // Log lines between checkpoints; TETRAX_UNDO_SPACING sets another (tests that want checkpoints
    // in short sessions).
    size_t markSpacing_ = 600;
    static constexpr size_t kMaxMarks = 512; // beyond, every other older one goes
    // The live state as a checkpoint at the end of the log (settings script, document copy shared
    // with the last checkpoint's).
    Checkpoint checkpoint_here() const;
    // After a commit: the candidate kept when its step drew a figure, and a new candidate when due.
    void mark_after_commit(size_t stepBegin, bool figureStep);
    // A line was written at `index` of the log: the checkpoints that relied on it go.
    void log_written(size_t index);
    void forget_marks();
    const Checkpoint& checkpoint_for(size_t logSize) const;
    // The live session becomes a checkpoint: a new document, opened or recovered has taken the place
    // of the one before, and its plug-ins start again from the settings seen, so that every replay
    // from here starts from the state the user has.
    void new_checkpoint();
    // The lines logged since the checkpoint was made (the plug-in given its scale) belong to it: the
    // history starts after them.
    void seal_checkpoint();
    // The lines that put the tool in hand and the panel's settings (shape, Tracer mode, diagonal,
    // help) where they are.
    std::vector<std::string> settings_script() const;
    // What a step left, as a number: the document and the dialogs (their display lists aside, drawn
    // at idle), before the view and the arrangement are put back.
    uint64_t fingerprint() const;

public:
    // Art hashed for fingerprints, by handle: the revision it had, its hash.
    using ArtHashes = std::unordered_map<HandleId, std::pair<uint64_t, uint64_t>>;

private:
    mutable ArtHashes artHashes_;
    void put_checkpoint_document(const Checkpoint& c);
    int executeDepth_ = 0;
    bool replaying_ = false;
    bool upChangedDocument_ = false; // the last mouse line's mouse-up changed the document
    uint64_t notifiedRevision_ = 0;  // the document's revision the plug-ins last heard of
    bool pressEndedByBox_ = false;   // a box that the last press opened took its mouse-up
    std::string stepDone_;           // named by a model during the line (host.stepDone)
    enum class Deferred : uint8_t { None, Undo, Redo };
    Deferred deferred_ = Deferred::None; // chosen from the menu: done once the line has returned
    AIMenuItemHandle undoItem_ = nullptr, redoItem_ = nullptr, snapItem_ = nullptr;
    bool snapped_ = false;       // the line being run is the snapped form of the one given
    uint64_t pressRevision_ = 0; // the document's revision when the button went down
    // When the idle step wants to run again with no input (the recovery file's next write).
    std::optional<std::chrono::steady_clock::time_point> wake_;
    std::string upload_;   // a file the page is sending in pieces (document upload)
    void leave_document(); // before a document takes the place of this one
    void document_replaced();
    // The undo history as the recovery file keeps it (undo.cpp), and a recovered one taken up: the
    // state rebuilt from it, with « Annuler » acting on the dead session's steps. false (nothing
    // changed, *why in French) for a text of another form, or with a line the log never keeps.
    std::string undo_state_text() const;
    friend struct SessionProbe; // tests: undo_state_copy() against undo_state_text()
    // The same text, made later on any thread by the function returned, from a copy taken now.
    std::function<std::string()> undo_state_copy() const;
    mutable std::shared_ptr<const std::string> floorSvgCopy_; // the checkpoint's document, as last copied
    bool adopt_undo_state(const std::string& text, std::string* why);
    Outcome recover_document();
};

} // namespace host
