// The plug-in test fixture: a session around the real plug-in with an auto-answering modal loop.
#include "plugin_fixture.h"

#include "adm/dialog_manager.h"
#include "document/document.h"
#include "loader/loader.h"
#include "menus/menus.h"
#include "prefs/prefs.h"
#include "tools/tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tetrax_test {

// The modal loop's input: lines queued with then(); none left closes the modal.
class PluginSession::Feed : public host::Feed {
public:
    explicit Feed(PluginSession& s) : s_(s) {}
    // Hands over the oldest queued line; false tells the modal loop that there is no more input.
    bool next(host::Input& input) override {
        if (s_.then_.empty()) return false;
        input.line = std::move(s_.then_.front());
        s_.then_.pop_front();
        input.reply = nullptr;
        return true;
    }
    // A line with the status Invalid fails the test at once, since the test itself is miswritten.
    // Other refusals may be what the test wants to see, so they are only kept for then_refusals().
    void done(host::Input& input, host::Outcome& outcome) override {
        if (outcome.status == host::Outcome::Invalid)
            ADD_FAILURE() << "modal line \"" << input.line << "\" cannot run: " << outcome.text;
        if (!outcome.ok()) s_.thenRefusals_.push_back(outcome);
    }
    void left_open(const std::string& what) override { s_.autoClosed_.push_back(what); }

private:
    // The session owns this feed, and the feed works directly on its private queue and result
    // lists.
    PluginSession& s_;
};

namespace {

// The environment variable wins over the folder compiled in, and an empty variable counts as
// unset. With neither, the path is empty.
std::filesystem::path default_plugin_dir() {
    if (const char* env = std::getenv("TETRAX_PLUGIN_DIR"); env && *env) return env;
#ifdef TETRAX_PLUGIN_DIR
    return TETRAX_PLUGIN_DIR;
#else
    return {};
#endif
}

} // namespace

// Settles the preferences file first because the session options need its path, then creates the
// session, and last attaches the feed that answers its modal dialogs.
PluginSession::PluginSession(PluginSessionOptions options) : options_(std::move(options)) {
    prefsFile_ = options_.prefsFile;
    if (prefsFile_.empty()) {
        // mkdtemp replaces the X characters in place, so it needs a writable string rather than a
        // constant.
        std::string templ = (std::filesystem::temp_directory_path() / "tetrax-test-XXXXXX").string();
        if (char* dir = ::mkdtemp(templ.data())) tempDir_ = dir;
        prefsFile_ = tempDir_ / "preferences";
        // This sits inside the branch for the fixture's own file, so a preferences file supplied
        // by the test is never overwritten.
        if (!options_.prefsText.empty()) std::ofstream(prefsFile_, std::ios::binary) << options_.prefsText;
    }
    host::SessionOptions so;
    so.pluginDir = options_.pluginDir.empty() ? default_plugin_dir() : options_.pluginDir;
    so.host.prefsFile = prefsFile_;
    so.host.workspace = options_.workspace;
    so.host.recoveryFolder = options_.recoveryFolder;
    so.host.pdfBudget = options_.pdfBudget;
    // With a preferences file from the test there is no temporary folder, and workspaceFile keeps
    // the default of the host options.
    if (!tempDir_.empty()) so.host.workspaceFile = tempDir_ / "workspace";
    so.publish = options_.publish;
    session_ = std::make_unique<host::Session>(std::move(so));
    feed_ = std::make_unique<Feed>(*this);
    // The session gets a plain pointer while feed_ keeps ownership, which is why the destructor
    // detaches it before the session goes.
    session_->set_feed(feed_.get());
}

// stop() comes first so that misuses logged during shut-down are checked too. The log belongs to
// the host, so it must be read before session_.reset(), and the temporary folder goes last, once
// the session that was given paths in it is gone.
PluginSession::~PluginSession() {
    stop();
    if (options_.strict) {
        for (const std::string& line : session_->host().log.misuses()) {
            bool allowed = allowAll_;
            // One matching fragment is enough, and it may stand anywhere in the line.
            for (const std::string& a : allowed_) allowed = allowed || line.find(a) != std::string::npos;
            if (!allowed) ADD_FAILURE() << "misuse of the host interface: " << line;
        }
        // A leftover line means that a modal dialog the test counted on did not open, or took
        // fewer lines than expected.
        if (!then_.empty())
            ADD_FAILURE() << then_.size() << " queued modal line(s) never used, first: " << then_.front();
    }
    session_->set_feed(nullptr);
    session_.reset();
    if (!tempDir_.empty()) {
        // The error_code form reports a failed removal without throwing, which matters because an
        // exception leaving a destructor ends the program.
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

host::Host& PluginSession::host() { return session_->host(); }
host::Faults& PluginSession::faults() { return host().faults; }

// Returns the session so that several faults can be chained before start().
PluginSession& PluginSession::withhold(std::string suite, int32_t version) {
    faults().withhold(std::move(suite), version);
    return *this;
}

PluginSession& PluginSession::fail(std::string suite, std::string op, ASErr code, int times, int skip) {
    faults().fail(std::move(suite), std::move(op), code, times, skip);
    return *this;
}

// The flag is set before the work, so a second call does nothing even if the first found no
// plug-in. The failure is non-fatal: the test goes on, with plugin() and plugin_code() answering
// null.
void PluginSession::load() {
    if (loaded_) return;
    loaded_ = true;
    session_->load();
    if (host().loader->plugins().empty())
        ADD_FAILURE() << "no plug-in loaded from " << session_->options().pluginDir
                      << " (set TETRAX_PLUGIN_DIR or build the plug-in)";
}

// Calls load() itself, which does nothing if the test has already called it, for example to get
// plugin_code() before the first message.
void PluginSession::start() {
    if (session_->started()) return;
    load();
    session_->start();
}

void PluginSession::stop() { session_->stop(); }

// The idle step runs whether or not the line was accepted, and the outcome returned is the one
// from before it.
host::Outcome PluginSession::run(std::string_view line) {
    host::Outcome outcome = session_->execute(line);
    session_->idle();
    return outcome;
}

// The failure is non-fatal, so run_all() still sends the lines that follow a refused one.
void PluginSession::run_ok(std::string_view line) {
    host::Outcome outcome = run(line);
    if (!outcome.ok()) ADD_FAILURE() << "line \"" << line << "\" was not done: " << outcome.text;
}

void PluginSession::run_all(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) run_ok(line);
}

// Lines are used first in, first out. Queue them before the run() that opens the dialog, because
// the feed is asked for input while that dialog is open.
PluginSession& PluginSession::then(std::string line) {
    then_.push_back(std::move(line));
    return *this;
}

// Goes past session_->execute(), so no idle step follows; a test that needs one calls idle()
// itself.
ASErr PluginSession::move(float x, float y, uint32_t modifiers) {
    return host().tools->mouse(host::ToolPalette::Mouse::Move, AIRealPoint{x, y}, modifiers);
}

ASErr PluginSession::down(float x, float y, uint32_t modifiers) {
    return host().tools->mouse(host::ToolPalette::Mouse::Down, AIRealPoint{x, y}, modifiers);
}

ASErr PluginSession::up(float x, float y, uint32_t modifiers) {
    return host().tools->mouse(host::ToolPalette::Mouse::Up, AIRealPoint{x, y}, modifiers);
}

void PluginSession::idle() { session_->idle(); }

nlohmann::json PluginSession::dump() const { return session_->state(); }

host::Document& PluginSession::document() { return *host().document; }
host::DialogManager& PluginSession::dialogs() { return *host().adm; }
host::PrefStore& PluginSession::prefs() { return *host().prefs; }
host::ToolPalette& PluginSession::tools() { return *host().tools; }
host::MenuBar& PluginSession::menus() { return *host().menus; }
const host::Record& PluginSession::record() const { return session_->host().record; }
const std::vector<std::string>& PluginSession::alerts() const { return record().alerts; }
const std::vector<int32_t>& PluginSession::sounds() const { return record().sounds; }
int32_t PluginSession::cursor() const { return record().cursor; }
const std::vector<std::string>& PluginSession::urls() const { return record().urls; }
const std::vector<std::string>& PluginSession::stderr_lines() const { return record().pluginStderr; }

host::AdmDialog* PluginSession::dialog(std::string_view name) { return dialogs().dialog(dialogs().find(name)); }

// The dialog is checked first because get_item() takes it by reference; a missing dialog gives
// null here.
host::AdmItem* PluginSession::item(std::string_view dialogName, int32_t itemID) {
    host::AdmDialog* d = dialog(dialogName);
    return d ? dialogs().item(dialogs().get_item(*d, itemID)) : nullptr;
}

// The list is empty until load() has found a plug-in, hence the null answer.
SPPluginRef PluginSession::plugin() const {
    const auto& plugins = session_->host().loader->plugins();
    return plugins.empty() ? nullptr : plugins.front()->ref;
}

const void* PluginSession::plugin_code() const {
    const auto& plugins = session_->host().loader->plugins();
    if (plugins.empty()) return nullptr;
    // The cast turns a function pointer into a plain address, which only_from() compares with the
    // loaded segments and does not call.
    return reinterpret_cast<const void*>(plugins.front()->main);
}

// The log is checked in the destructor, so this can be called even after the misuse has happened,
// as long as the session is alive.
void PluginSession::allow_misuse(std::string what) {
    if (what.empty()) allowAll_ = true;
    else allowed_.push_back(std::move(what));
}

const std::vector<std::string>& PluginSession::misuses() const { return session_->host().log.misuses(); }

} // namespace tetrax_test
