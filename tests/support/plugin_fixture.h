// The plug-in test fixture: a whole session around the real plug-in, driven by input lines as the
// page would send them, with modal dialogs answered from lines queued in advance.
//
//     tetrax_test::PluginSession s;            // temp preferences, no workspace, strict
//     s.start();                               // load, start, application-started notifier
//     s.run("tool \"Outil Tetrax\"");
//     s.then("item modal 1 click");            // for the next modal dialog to open
//     s.run("click 0 0");
//     EXPECT_EQ(s.dump()["alerts"].size(), 0u);
//
// One PluginSession at a time per thread (one host per thread). Strict mode: a misuse line in the
// host's log fails the test at the end, unless allowed. Faults (withhold, fail) and host tools set
// up before start() reach the plug-in's start-up; load() opens the library without a message, so
// its allocations can be made to fail from its very first message:
//
//     s.withhold("AI Tool Suite");                 // start-up fails, DefaultError shows why
//     s.start();
//
//     s.load();
//     tetrax_test::FailAllocations none(0);        // allocations of this thread fail...
//     none.only_from(s.plugin_code());             // ... but only those the plug-in's code makes
//     s.start();                                   // AllocatePlugin gets null: '!MEM'
//     EXPECT_EQ(s.alerts().size(), 1u);
#pragma once

#include "core/host.h"
#include "session/session.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class Document;
class DialogManager;
class PrefStore;
class ToolPalette;
class MenuBar;
struct AdmDialog;
struct AdmItem;
} // namespace host

namespace tetrax_test {

// Set the fields one by one (designated initializers that skip fields trip -Wextra).
struct PluginSessionOptions {
    // Folder of the plug-in to load. Empty: $TETRAX_PLUGIN_DIR, else the build's plug-in folder.
    std::filesystem::path pluginDir;
    // Preferences file. Empty: a fresh one in a temporary folder (removed at the end). Give the same
    // file to two sessions in a row to see what the first stored.
    std::filesystem::path prefsFile;
    // Text written into the preferences file before start (only when it is the fixture's own file).
    std::string prefsText;
    bool workspace = false;               // off: the plug-in's own Show choices stand
    std::filesystem::path recoveryFolder; // empty: no recovery files
    host::PdfBudget pdfBudget;            // what one page of an imported PDF plan may cost
    bool strict = true;
    bool publish = false; // on: every idle step publishes, as for the page
};

class PluginSession {
public:
    explicit PluginSession(PluginSessionOptions options = {});
    ~PluginSession(); // stop(), then the strict checks
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // --- Before start(): fault set-up and host tweaks (e.g. host().tools->add_host_tool(...)).
    host::Host& host();
    host::Faults& faults();
    PluginSession& withhold(std::string suite, int32_t version = -1);
    PluginSession& fail(std::string suite, std::string op, ASErr code, int times = -1, int skip = 0);
    // Opens the plug-in libraries and reads their resources; no message yet. Fails the test when no
    // plug-in could be loaded.
    void load();
    // load() if needed, then starts the plug-ins and sends the application-started notifier.
    void start();
    // The application-shutdown notifier, the shut-down messages, the libraries closed. Idempotent.
    void stop();

    // --- Input, as the page sends it (PROTOCOL.md). Each line is followed by the idle step.
    host::Outcome run(std::string_view line);
    // As run, and the test fails (with the line and the reason) unless the line was done.
    void run_ok(std::string_view line);
    void run_all(std::initializer_list<std::string_view> lines);
    // Queues a line for the next modal dialog or alert that opens. When a modal opens and no line
    // is queued, it is closed as Annuler (an alert: OK) and noted in auto_closed().
    PluginSession& then(std::string line);
    size_t pending_then() const { return then_.size(); }
    const std::vector<std::string>& auto_closed() const { return autoClosed_; }
    // Outcomes of the queued lines that were refused, in order.
    const std::vector<host::Outcome>& then_refusals() const { return thenRefusals_; }

    // The mouse, straight to the tool palette, no parsing and no idle step: what the allocation
    // tests measure. modifiers: kAIEvent...Key bits.
    ASErr move(float x, float y, uint32_t modifiers = 0);
    ASErr down(float x, float y, uint32_t modifiers = 0);
    ASErr up(float x, float y, uint32_t modifiers = 0);
    void idle();

    // --- State.
    nlohmann::json dump() const;
    host::Session& session() { return *session_; }
    host::Document& document();
    host::DialogManager& dialogs();
    host::PrefStore& prefs();
    host::ToolPalette& tools();
    host::MenuBar& menus();
    const host::Record& record() const;
    const std::vector<std::string>& alerts() const;
    const std::vector<int32_t>& sounds() const;
    int32_t cursor() const;
    const std::vector<std::string>& urls() const;
    const std::vector<std::string>& stderr_lines() const;
    // A dialog by name (or "modal") and one of its items by ID; null when missing.
    host::AdmDialog* dialog(std::string_view name);
    host::AdmItem* item(std::string_view dialog, int32_t itemID);
    // The first plug-in loaded (null before start), and an address in its code (its PluginMain):
    // FailAllocations(n).only_from(s.plugin_code()) fails the plug-in's own allocations only.
    SPPluginRef plugin() const;
    const void* plugin_code() const;
    const std::filesystem::path& prefs_file() const { return prefsFile_; }

    // --- Strict mode.
    // Misuse lines containing `what` (all of them when empty) do not fail the test.
    void allow_misuse(std::string what = {});
    const std::vector<std::string>& misuses() const;

private:
    class Feed;
    PluginSessionOptions options_;
    std::filesystem::path tempDir_;
    std::filesystem::path prefsFile_;
    std::unique_ptr<host::Session> session_;
    std::unique_ptr<Feed> feed_;
    std::deque<std::string> then_;
    std::vector<std::string> autoClosed_;
    std::vector<host::Outcome> thenRefusals_;
    std::vector<std::string> allowed_;
    bool allowAll_ = false;
    bool loaded_ = false;
};

} // namespace tetrax_test
