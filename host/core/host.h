// The host: one instance per session, owning every model the plug-ins reach through suites.
// All of it belongs to the host thread. Suite trampolines find it through host::current().
#pragma once

#include "core/faults.h"
#include "core/handles.h"
#include "core/log.h"
#include "core/registry.h"
#include "SPBasic.h"

#include <filesystem>
#include <functional>
#include <memory> // shared_ptr: models may stay incomplete types here
#include <string>
#include <vector>

namespace host {

class UnicodeStrings; // text/unicode_strings.h
class Document;       // document/document.h
class View;           // document/view.h
class PrefStore;      // prefs/prefs.h
class Resources;      // resources/resources.h
class DialogManager;  // adm/dialog_manager.h
class Workspace;      // adm/workspace.h
class MenuBar;        // menus/menus.h
class ToolPalette;    // tools/tools.h
class Annotators;     // annotate/annotators.h
class Notifiers;      // notifiers/notifiers.h
class PluginLoader;   // loader/loader.h
class DocumentFiles;  // files/document_files.h

// What the user was shown or given, in order: the dump's alerts, sounds, urls, cursor and the lines
// plug-ins wrote to standard error.
struct Record {
    std::vector<std::string> alerts;      // UTF-8, every alert text shown
    std::vector<int32_t> sounds;          // sound resource IDs played
    std::vector<std::string> urls;        // addresses opened
    int32_t cursor = 0;                   // cursor resource ID in force (0: the arrow)
    std::vector<std::string> pluginStderr;
    // Bumped by every change of the above: whoever writes one calls touch().
    uint64_t revision = 0;
    void touch() { ++revision; }
};

// The names of the undo steps that « Annuler » and « Rétablir » would take back and bring again
// ("" for none), as the session's history holds them; the dump's "history".
struct UndoNames {
    std::string undo, redo;
    uint64_t revision = 0; // bumped by whoever sets them
};

// Runs a nested event loop on the host thread until done() answers true; modal dialogs and alerts
// use it. The session installs one; tests may install their own.
class ModalLoop {
public:
    virtual ~ModalLoop() = default;
    virtual void run_until(const std::function<bool()>& done) = 0;
};

struct HostOptions {
    std::filesystem::path prefsFile;  // empty: preferences are kept in memory only
    bool workspace = true;            // restore palettes' visibility and place after start-up
    std::filesystem::path workspaceFile; // empty: beside prefsFile ("workspace")
    int screenWidth = 1280, screenHeight = 800;
    std::filesystem::path documentsFolder; // empty: the XDG documents folder's Tetrax
    std::filesystem::path recoveryFolder;  // empty: no recovery files
};

class Host {
public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    HostOptions options;
    SuiteRegistry registry;
    Faults faults;
    Log log;
    Record record;
    UndoNames undoNames;
    // A model whose user action makes one undo step (a host tool's move, a deletion, a paste) names
    // it here once the action is done; the session installs it. Lines of plug-in input name their
    // steps in the session's verb table instead.
    std::function<void(const std::string& name)> stepDone;

    std::shared_ptr<UnicodeStrings> strings;
    std::shared_ptr<Document> document;
    std::shared_ptr<View> view;
    std::shared_ptr<PrefStore> prefs;
    std::shared_ptr<Resources> resources;
    std::shared_ptr<DialogManager> adm;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<MenuBar> menus;
    std::shared_ptr<ToolPalette> tools;
    std::shared_ptr<Annotators> annotators;
    std::shared_ptr<Notifiers> notifiers;
    std::shared_ptr<PluginLoader> loader;
    std::shared_ptr<DocumentFiles> files; // the document's file, recovery

    ModalLoop* modal = nullptr;

    // Sends a message to a plug-in through its PluginMain: fills the header (check word, self,
    // the plug-in's globals slot, the basic suite), calls, keeps the slot. Installed by the loader.
    std::function<ASErr(SPPluginRef plugin, const char* caller, const char* selector, SPMessageData* message)> send;

    // The plug-in whose code is running now (innermost message or procedure call), or null.
    SPPluginRef activePlugin = nullptr;
};

// The host of this thread's session; aborts when there is none.
Host& current();
bool has_current();

// Creates every model and registers every suite (host/core/models.cpp).
void build_models(Host& host);
// Every model anew but the view and the resources, the preference store given in place of a new one
// (a session rebuilt from its input log). The plug-ins must have been shut down; the suites stay
// registered, since their tables reach the models through the host.
void rebuild_models(Host& host, std::shared_ptr<PrefStore> prefs);

} // namespace host
