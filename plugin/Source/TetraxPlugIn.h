// The plug-in's own class: start-up and shut-down, menus, the tool and the annotator.
// Methods are implemented where their subject lives: TetraxPlugIn.cpp (life), TetraxMenu.cpp
// (menus), TetraxOutil.cpp (the tool), TetraxAnnotations.cpp (the annotator).
#pragma once

#include "Plugin.h"

class TetraxDialogue;

class TetraxPlugIn : public Plugin {
public:
    explicit TetraxPlugIn(SPPluginRef pluginRef);
    explicit TetraxPlugIn(long); // sets the dynamic type only (reload)
    ~TetraxPlugIn() override;

    ASErr StartupPlugin(SPInterfaceMessage* message) override;
    ASErr PostStartupPlugin() override;
    ASErr ShutdownPlugin(SPInterfaceMessage* message) override;
    ASErr Message(const char* caller, const char* selector, void* message) override;
    ASErr Notify(AINotifierMessage* message) override;
    ASErr GoMenuItem(AIMenuMessage* message) override;
    ASErr UpdateMenuItem(AIMenuMessage* message) override;
    ASErr EditTool(AIToolMessage* message) override;
    ASErr TrackToolCursor(AIToolMessage* message) override;
    ASErr ToolMouseDown(AIToolMessage* message) override;
    ASErr ToolMouseDrag(AIToolMessage* message) override;
    ASErr ToolMouseUp(AIToolMessage* message) override;
    ASErr SelectTool(AIToolMessage* message) override;
    ASErr DeselectTool(AIToolMessage* message) override;

    ASErr AddMenus(SPInterfaceMessage* message);
    ASErr AddNotifiers(SPInterfaceMessage* message);
    ASErr AddTools(SPInterfaceMessage* message);
    ASErr AddAnnotator(SPInterfaceMessage* message);
    void ActiverMenu(bool enable);
    ASErr CreationGroupe(AIToolMessage* message);
    ASErr toolAnnotate(AIAnnotatorMessage* message);

    static void FixupVTable(TetraxPlugIn* plugin);

    TetraxDialogue* Panneau() const { return fPanneau; }

private:
    TetraxDialogue* fPanneau;
    AIMenuItemHandle fMenuAfficheMasque;
    AIMenuItemHandle fMenuAbout;
    AINotifierHandle fNotifierShutdown;
    AINotifierHandle fNotifierDocument;
    AIAnnotatorHandle fAnnotator;
    bool fDockCodeKept = false; // the dock code read at the application-shutdown notification
    int32_t fDockCode = 0;
};

// The one instance while it exists (set by SetGlobal through Plugin).
extern TetraxPlugIn* gPlugin;
