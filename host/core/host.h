// The host: one instance per session, owning every model the plug-ins reach through suites.
// All of it belongs to the host thread. Suite trampolines find it through host::current(); models
// never do: each gets what it uses when it is made.
#pragma once

#include "core/faults.h"
#include "core/handles.h"
#include "core/log.h"
#include "core/registry.h"
#include "files/pdf_budget.h"
#include "SPBasic.h"

#include <filesystem>
#include <functional>
#include <memory> // unique_ptr: models stay incomplete types here
#include <string>
#include <vector>

namespace host {

class UnicodeStrings; // text/unicode_strings.h
class Document;       // document/document.h
class View;           // document/view.h
class PrefStore;      // prefs/prefs.h
class Resources;      // resources/resources.h
class DialogManager;  // adm/dialog_manager.h
class DialogInput;    // adm/dialog_input.h
class Workspace;      // adm/workspace.h
class MenuBar;        // menus/menus.h
class ToolPalette;    // tools/tools.h
class Editor;         // tools/editor.h
class Calibration;    // measure/calibration.h
class Figures;        // measure/figures.h
class Snapper;        // snap/snapper.h
class Annotators;     // annotate/annotators.h
class Notifiers;      // notifiers/notifiers.h
class PluginLoader;   // loader/loader.h
class DocumentFiles;  // files/document_files.h

// What the user was shown or given, in order: the dump's alerts, sounds, urls, cursor and the lines
// plug-ins wrote to standard error.
struct Record {
    std::vector<std::string> alerts; // UTF-8, every alert text shown
    std::vector<int32_t> sounds;     // sound resource IDs played
    std::vector<std::string> urls;   // addresses opened
    int32_t cursor = 0;              // cursor resource ID in force (0: the arrow)
    std::vector<std::string> pluginStderr;
    // Bumped by every change of the above: whoever writes one calls touch().
    uint64_t revision = 0;
    void touch() { ++revision; }
};

// The names of the undo steps that « Annuler » and « Rétablir » would take back and bring again
// ("" for none), as the session's history holds them; the dump's "history".
struct UndoNames {
    std::string undo, redo;
    size_t depth = 0;      // how many steps « Annuler » can take back, one after the other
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
    std::filesystem::path prefsFile;     // empty: preferences are kept in memory only
    bool workspace = true;               // restore palettes' visibility and place after start-up
    std::filesystem::path workspaceFile; // empty: beside prefsFile ("workspace")
    int screenWidth = 1280, screenHeight = 800;
    std::filesystem::path documentsFolder; // empty: the XDG documents folder's Tetrax
    std::filesystem::path recoveryFolder;  // empty: no recovery files
    PdfBudget pdfBudget;                   // what one page of an imported PDF plan may cost
};

// Sends a message to a plug-in through its PluginMain: fills the header (check word, self, the
// plug-in's globals slot, the basic suite), calls, keeps the slot.
using SendMessage =
    std::function<ASErr(SPPluginRef plugin, const char* caller, const char* selector, SPMessageData* message)>;

class Host {
    // This thread's pointer to the host, set first and cleared last, so that a plug-in's code run
    // while the models go (its unload) still finds them.
    struct ThreadSlot {
        explicit ThreadSlot(Host* host);
        ~ThreadSlot();
    } slot_;

public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    HostOptions options;
    Faults faults;
    SuiteRegistry registry{&faults};
    Log log;
    Record record;
    UndoNames undoNames;
    // A model whose user action makes one undo step (a host tool's move, a deletion, a paste) names
    // it here once the action is done; the session installs it. Lines of plug-in input name their
    // steps in the session's verb table instead.
    std::function<void(const std::string& name)> stepDone;

    ModalLoop* modal = nullptr;
    SendMessage send; // installed by the loader
    // The name a plug-in shows (its file's, as the dump and the page say it); "" when no loader knows
    // it. Installed by the loader, so that the models that name plug-ins need only this.
    std::function<std::string(SPPluginRef plugin)> pluginName;
    std::string plugin_name(SPPluginRef plugin) const {
        return plugin && pluginName ? pluginName(plugin) : std::string();
    }
    // The plug-in whose code is running now (innermost message or procedure call), or null.
    SPPluginRef activePlugin = nullptr;

    // The models, each made after what it uses and so gone before it (members go in reverse
    // order): the loader, declared last, unloads the plug-ins while every model is still there.
    std::unique_ptr<UnicodeStrings> strings;
    std::unique_ptr<PrefStore> prefs;
    std::unique_ptr<Document> document;
    std::unique_ptr<View> view;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<DialogManager> adm;
    std::unique_ptr<DialogInput> input; // the user's input on adm's dialogs
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<MenuBar> menus;
    std::unique_ptr<ToolPalette> tools;
    std::unique_ptr<Editor> editor;           // the host tools at work, the clipboard, « Édition »
    std::unique_ptr<Calibration> calibration; // Objet › Étalonner l'échelle…
    std::unique_ptr<Figures> figures;         // the document's figures and their measures (« Mesures »)
    std::unique_ptr<Snapper> snapper;         // « Affichage › Magnétisme »: the pointer pulled onto the paths
    std::unique_ptr<Annotators> annotators;
    std::unique_ptr<Notifiers> notifiers;
    std::unique_ptr<PluginLoader> loader;
    // The document's file and its recovery: it outlives a rebuilt state (undo), following the new
    // document, and goes first.
    std::unique_ptr<DocumentFiles> files;
};

// The host of this thread's session; aborts when there is none.
Host& current();
bool has_current();

// Creates every model and registers every suite (host/session/composition.cpp, the composition root,
// with the host's constructor and destructor, which need the models' types).
void build_models(Host& host);
// Every model anew but the view and the resources, the preference store given in place of a new one
// (a session rebuilt from its input log). The plug-ins must have been shut down; the suites stay
// registered, since their tables reach the models through the host.
void rebuild_models(Host& host, std::unique_ptr<PrefStore> prefs);

} // namespace host
