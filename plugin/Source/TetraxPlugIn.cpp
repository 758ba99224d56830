// The plug-in's own class: what it adds to the frame's start-up (menus, notifiers, tool, annotator),
// the panel's life between the host's start and shut-down notifications, and the dispatch wrapper
// that turns exceptions into error codes.
#include "TetraxPlugIn.h"

#include "IAIUnicodeString.h"
#include "SPCallers.h"
#include "TetraxDialogue.h"
#include "TetraxGlobals.h"
#include "TetraxSuites.h"
#include "TetraxTraces.h"

#include <cstring>
#include <new>

TetraxPlugIn* gPlugin = nullptr;

// ------------------------------------------------------------------------------------------------
// Construction

Plugin* AllocatePlugin(SPPluginRef pluginRef) {
    void* place = Plugin::operator new(sizeof(TetraxPlugIn));
    if (place == nullptr) return nullptr;
    return new (place) TetraxPlugIn(pluginRef);
}

Plugin* FixupReload(Plugin* plugin) {
    TetraxPlugIn::FixupVTable(static_cast<TetraxPlugIn*>(plugin));
    return plugin;
}

TetraxPlugIn::TetraxPlugIn(SPPluginRef pluginRef)
    : Plugin(pluginRef), fPanneau(nullptr), fMenuAfficheMasque(nullptr), fMenuAbout(nullptr),
      fNotifierShutdown(nullptr), fNotifierDocument(nullptr), fAnnotator(nullptr) {
    std::strncpy(fPluginName, "Tetrax", sizeof fPluginName - 1);
    fPluginName[sizeof fPluginName - 1] = '\0';
}

TetraxPlugIn::TetraxPlugIn(long value) : Plugin(value) {}

// The code may have been loaded at another address: a do-nothing construction in place links the
// object to the current code again. Its default member initialisers would run as well, so the two
// fields they cover are carried across.
void TetraxPlugIn::FixupVTable(TetraxPlugIn* plugin) {
    const bool dockCodeKept = plugin->fDockCodeKept;
    const int32_t dockCode = plugin->fDockCode;
    new (plugin) TetraxPlugIn(0L);
    plugin->fDockCodeKept = dockCodeKept;
    plugin->fDockCode = dockCode;
}

// The panel is normally gone by now (shut-down); without the host's dialog suite it cannot be taken
// down cleanly, and the host disposes of its palette itself.
TetraxPlugIn::~TetraxPlugIn() {
    if (fPanneau != nullptr && sADMDialog != nullptr) {
        delete fPanneau;
        fPanneau = nullptr;
        PaletteFlo = nullptr;
    }
}

// ------------------------------------------------------------------------------------------------
// Start-up and shut-down

ASErr TetraxPlugIn::StartupPlugin(SPInterfaceMessage* message) {
    ASErr error = Plugin::StartupPlugin(message);
    if (error != kNoErr) return error;

    // Without these the plug-in still runs, only without the missing menus, notifier or tool.
    (void)ai::Guarded([&] { return AddMenus(message); });
    (void)ai::Guarded([&] { return AddNotifiers(message); });
    (void)ai::Guarded([&] { return AddTools(message); }); // reads the stored settings first

    return ai::Guarded([&] { return AddAnnotator(message); });
}

ASErr TetraxPlugIn::AddNotifiers(SPInterfaceMessage* message) {
    (void)message;
    const ASErr err = sAINotifier->AddNotifier(fPluginRef, "TransormButtonsDialog AI Application Shutdown Notifier",
                                               kAIApplicationShutdownNotifier, &fNotifierShutdown);
    // Without it the panel still works; it only learns of another tool's changes at its next edit.
    sAINotifier->AddNotifier(fPluginRef, "Tetrax AI Document Changed Notifier", kAIDocumentChangedNotifier,
                             &fNotifierDocument);
    return err;
}

ASErr TetraxPlugIn::PostStartupPlugin() {
    if (fPanneau != nullptr) return kNoErr;
    fPanneau = new TetraxDialogue(fPluginRef);
    ActiveZones(false);
    ActiverMenu(false);
    return kNoErr;
}

// At the application's shut-down the panel goes while the host still shows it; its dock position is
// read now, for the shut-down message to store. A changed document reaches the panel.
ASErr TetraxPlugIn::Notify(AINotifierMessage* message) {
    // The panel shows the figure as the document now holds it, or empty fields when it is gone.
    if (fNotifierDocument != nullptr && message->notifier == fNotifierDocument) {
        RelitFigure();
        ChampsFigure();
        return kNoErr;
    }
    if (fNotifierShutdown != nullptr && message->notifier == fNotifierShutdown && fPanneau != nullptr) {
        const char* groupName = nullptr;
        int32_t code = 0;
        if (sADMDialogGroup->GetDialogGroupInfo(PaletteFlo, &groupName, &code) == kNoErr) {
            fDockCode = code;
            fDockCodeKept = true;
        }
        delete fPanneau;
        fPanneau = nullptr;
        PaletteFlo = nullptr;
    }
    return kNoErr;
}

ASErr TetraxPlugIn::ShutdownPlugin(SPInterfaceMessage* message) {
    // An unloaded plug-in holds no suites: there is nothing it could store.
    if (SuitesAcquired()) {
        bool haveCode = false;
        int32_t code = 0;
        if (fPanneau != nullptr) {
            const char* groupName = nullptr;
            haveCode = sADMDialogGroup->GetDialogGroupInfo(PaletteFlo, &groupName, &code) == kNoErr;
        } else if (fDockCodeKept) {
            code = fDockCode;
            haveCode = true;
        }
        if (haveCode) sAIPreference->PutIntegerPreference("Tetrax", "kADM_DPDockCodeStr", code);
        sAIPreference->PutBooleanPreference("MRVTetrax", "PanneauVisible", PanneauVisible);
        sAIPreference->PutBooleanPreference("MRVTetrax", "PanneauGrand", PanneauGrand);

        // No application-shutdown notification came (its notifier could not be added): the panel
        // goes now, while the suites that its destruction needs are still held.
        if (fPanneau != nullptr) {
            delete fPanneau;
            fPanneau = nullptr;
            PaletteFlo = nullptr;
        }
    }
    message->d.globals = nullptr;
    return Plugin::ShutdownPlugin(message);
}

// ------------------------------------------------------------------------------------------------
// Dispatch

ASErr TetraxPlugIn::Message(const char* caller, const char* selector, void* message) {
    ASErr result = ai::Guarded([&] { return Plugin::Message(caller, selector, message); });
    if (result == kNoErr) return result;
    if (result != kUnhandledMsgErr) {
        ReportError(result, caller, selector, message);
        return result;
    }
    // The annotator has no handler slot in the base class.
    if (std::strcmp(caller, kCallerAIAnnotation) == 0 && std::strcmp(selector, kSelectorAIDrawAnnotation) == 0)
        result = ai::Guarded([&] { return toolAnnotate(static_cast<AIAnnotatorMessage*>(message)); });
    return result;
}
