// The plug-in loader: opens every plug-in library of a folder, keeps each plug-in's globals slot and
// state, and is the one place where the host calls a plug-in's PluginMain (host.send goes here).
#pragma once

#include "core/handles.h"
#include "core/status.h"
#include "loader/stderr_tee.h"
#include "SPBasic.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace host {

class Host;

// One plug-in library, from dlopen to dlclose.
struct LoadedPlugin {
    enum class State {
        Loaded,   // library open, not started yet
        Started,  // "Startup" answered 0
        Failed,   // "Startup" failed: the host goes on without it (code kept mapped until the end)
        Unloaded, // "SP Access" / "Unload" sent: only a reload reaches it
        Stopped,  // "Shutdown" sent
    };

    SPPluginRef ref = nullptr;
    std::filesystem::path file;
    std::filesystem::path resources; // resources/ beside the library (may not exist)
    void* library = nullptr;
    PluginMainProc main = nullptr;
    void* globals = nullptr; // the slot, given back in every message
    std::string name;        // Mac Roman, as given by SetPluginName
    State state = State::Loaded;
    ASErr startupResult = kNoErr;
    int accessCount = 0;
};

// A library that could not be loaded, kept for the dump.
struct LoadFailure {
    std::filesystem::path file;
    std::string reason;
};

const char* state_name(LoadedPlugin::State state);

class PluginLoader {
public:
    // Installs host.send. Opens the temporary file that receives what plug-ins write to standard
    // error during a call.
    explicit PluginLoader(Host& host);
    ~PluginLoader(); // dlclose of every library still open (no message is sent any more)
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Every "*.so" of dir, in name order. A failure names the file and the loader's reason on the
    // log's warning line and the others are still loaded. Returns the number loaded.
    size_t load_folder(const std::filesystem::path& dir);
    // One library: null on failure (then last_error() says why; the library is closed again).
    SPPluginRef load(const std::filesystem::path& file);
    const std::string& last_error() const { return lastError_; }

    // "SP Interface" / "Startup" to every loaded plug-in, in load order. A plug-in whose start-up
    // fails is left out from then on; its registrations (tools, menus, notifiers) are removed.
    void start_all();
    // The application-started notifier, once every plug-in has started.
    void application_started();
    // The application-shutdown notifier, then "SP Interface" / "Shutdown" to every started plug-in,
    // in reverse order, then dlclose. Idempotent.
    void shutdown_all();

    // Sends one message through PluginMain: fills the header (check word, self, globals, the basic
    // suite), sets host.activePlugin for the call, captures standard error, holds the preference
    // store (its writes reach the file together when the outermost call ends), never lets an
    // exception through (it is answered 'CANT' with a misuse line), keeps the globals slot.
    ASErr send(SPPluginRef plugin, const char* caller, const char* selector, SPMessageData* message);

    // Test and host-menu entries: "SP Access" / "Unload" and "Reload", "SP Interface" / "About".
    ASErr unload(SPPluginRef plugin);
    ASErr reload(SPPluginRef plugin);
    ASErr about(SPPluginRef plugin);

    // Around a call of a plug-in's procedure that does not go through PluginMain (dialog procedures):
    // sets activePlugin, captures standard error and holds the preferences like send. Calls nest.
    void begin_call(SPPluginRef plugin, SPPluginRef* saved);
    void end_call(SPPluginRef saved);
    // Between these, what plug-ins write to standard error is captured once for all their calls and
    // then dropped, neither echoed nor kept (a state rebuilt for undo: it was said the first time).
    void begin_quiet();
    void end_quiet();
    // Once per input line: the next call looks whether someone else has taken standard error over.
    void recheck_stderr() { stderr_.recheck(); }

    LoadedPlugin* find(SPPluginRef plugin);
    const LoadedPlugin* find(SPPluginRef plugin) const;
    // First plug-in whose display name (UTF-8) or file name (with or without "lib" and ".so") matches.
    LoadedPlugin* find_by_name(const std::string& name);
    const std::vector<LoadedPlugin*>& plugins() const { return order_; }
    const std::vector<LoadFailure>& failures() const { return failures_; }
    // Display name in UTF-8 ("" for a null or unknown reference).
    std::string display_name(SPPluginRef plugin) const;

    // SP Plug-ins Suite.
    Status set_name(SPPluginRef plugin, const char* name);
    Status get_name(SPPluginRef plugin, const char** name);
    // SP Access Suite: an access reference per acquisition.
    Status acquire_access(SPPluginRef plugin, SPAccessRef* access);
    Status release_access(SPAccessRef access);
    Status access_plugin(SPAccessRef access, SPPluginRef* plugin);
    // AI Context Suite: pushes nest, pops must come in reverse order.
    Status push_context(SPPluginRef plugin, AIAppContextHandle* context);
    Status pop_context(AIAppContextHandle context);
    size_t context_depth() const { return contexts_.size(); }

    // "plugins" of the dump: name, file, state (and the libraries that could not be loaded).
    nlohmann::json to_json() const;
    // Bumped by every change of what to_json() shows.
    uint64_t revision() const { return revision_; }

private:
    struct Access {
        SPPluginRef plugin;
    };
    void begin_capture();
    void end_capture();
    void close(LoadedPlugin& p);
    void forget_registrations(SPPluginRef plugin);

    Host& host_;
    HandleTable<LoadedPlugin, Kind::Plugin> table_;
    HandleTable<Access, Kind::Access> access_;
    std::vector<LoadedPlugin*> order_;
    std::vector<LoadFailure> failures_;
    std::vector<HandleId> contexts_;
    uint64_t nextContext_ = 1;
    std::string lastError_;
    bool shutDown_ = false;
    uint64_t revision_ = 0;

    // Standard error during calls: to the terminal as it is written, and a copy for the dump.
    StderrTee stderr_;
    bool quiet_ = false; // a replay: what the calls write is dropped
};

} // namespace host
