// The plug-in base class: its life from start-up to shut-down, the suites it holds, the routing of
// host messages to virtual handlers, and the path by which a start-up error reaches the user.
#pragma once

#include "AIAnnotator.h"
#include "AIMenu.h"
#include "AINotifier.h"
#include "AITool.h"
#include "SPBasic.h"

#include <cstddef>

// Turns the host's messages into virtual calls on one object that lives from start-up to
// shut-down. PluginMain keeps that object in the message's globals field, so its fields carry
// state from one message to the next. StartupPlugin must succeed before the object is kept,
// ShutdownPlugin comes just before its deletion, and ReloadPlugin follows FixupReload. Other
// messages reach Message only while fSuites is not null. An error left at the end goes to
// ReportError if the object still exists, otherwise to the static DefaultError.
class Suites;

class Plugin {
public:
    explicit Plugin(SPPluginRef pluginRef);
    // Sets the dynamic type only (reload: the object's fields are kept as they are).
    explicit Plugin(long);

    // Allocation never throws: null when memory is short.
    static void* operator new(std::size_t size) noexcept;
    // Allocates nothing, so a constructor can run over an object already in memory. It has to be
    // declared here because the class's own operator new hides the global placement form.
    static void* operator new(std::size_t size, void* where) noexcept {
        (void)size;
        return where;
    }
    static void operator delete(void* p) noexcept;
    // Called by the language only when a constructor run through the placement form throws; the
    // memory was not allocated there, so nothing is freed.
    static void operator delete(void* p, void* where) noexcept {
        (void)p;
        (void)where;
    }

    // Slot order matters: it is the order of the host-visible virtual table.
    virtual ~Plugin();
    virtual void ReportError(ASErr error, const char* caller, const char* selector, void* message);
    virtual ASErr LockPlugin(bool lock);
    // An error here makes PluginMain delete the object without calling ShutdownPlugin, so whatever
    // was acquired before the failure is left to the destructor.
    virtual ASErr StartupPlugin(SPInterfaceMessage* message);
    virtual ASErr PostStartupPlugin();
    // The object is deleted afterwards even when this returns an error, which then goes to
    // DefaultError.
    virtual ASErr ShutdownPlugin(SPInterfaceMessage* message);
    virtual ASErr UnloadPlugin(SPAccessMessage* message);
    virtual ASErr ReloadPlugin(SPAccessMessage* message);
    virtual ASErr AcquireProperty(void* message);
    virtual ASErr ReleaseProperty(void* message);
    virtual ASErr GetPluginName(char* name, int length);
    virtual ASErr About(SPInterfaceMessage* message);
    virtual bool Purge();
    // Also receives the start-up message, right after StartupPlugin succeeds with suites held.
    // Returning kUnhandledMsgErr only logs a warning: PluginMain turns it into kNoErr.
    virtual ASErr Message(const char* caller, const char* selector, void* message);
    virtual ASErr SetGlobal(Plugin* plugin);
    virtual ASErr AllocateSuiteTables();
    virtual ASErr FillSuiteTables();
    virtual ASErr EmptySuiteTables();
    virtual ASErr AcquireOptionalSuites();

    virtual ASErr Notify(AINotifierMessage* message);
    virtual ASErr GoAction(void* message);
    virtual ASErr GoMenuItem(AIMenuMessage* message);
    virtual ASErr UpdateMenuItem(AIMenuMessage* message);
    virtual ASErr GetFilterParameters(void* message);
    virtual ASErr GoFilter(void* message);
    virtual ASErr PluginGroupNotify(void* message);
    virtual ASErr PluginGroupUpdate(void* message);
    virtual ASErr GetFileFormatParameters(void* message);
    virtual ASErr GoFileFormat(void* message);
    virtual ASErr CheckFileFormat(void* message);
    virtual ASErr FileFormatUpdate(void* message);
    virtual ASErr SetFileFormatParameters(void* message);
    virtual ASErr EditTool(AIToolMessage* message);
    virtual ASErr TrackToolCursor(AIToolMessage* message);
    virtual ASErr ToolMouseDown(AIToolMessage* message);
    virtual ASErr ToolMouseDrag(AIToolMessage* message);
    virtual ASErr ToolMouseUp(AIToolMessage* message);
    virtual ASErr SelectTool(AIToolMessage* message);
    virtual ASErr DeselectTool(AIToolMessage* message);
    virtual ASErr ReselectTool(AIToolMessage* message);
    virtual ASErr DecreaseDiameter(AIToolMessage* message);
    virtual ASErr IncreaseDiameter(AIToolMessage* message);
    virtual ASErr EditLiveEffectParameters(void* message);
    virtual ASErr GoLiveEffect(void* message);
    virtual ASErr LiveEffectInterpolate(void* message);
    virtual ASErr LiveEffectGetInputType(void* message);
    virtual ASErr LiveEffectConvertColorSpace(void* message);
    virtual ASErr LiveEffectScaleParameters(void* message);
    virtual ASErr LiveEffectAdjustColors(void* message);
    virtual ASErr LiveEffectHandleMerge(void* message);
    virtual ASErr GoTimer(void* message);
    virtual ASErr GoClipboard(void* message);
    virtual ASErr CanCopyClipboard(void* message);
    virtual ASErr CloneClipboard(void* message);
    virtual ASErr DisposeClipboard(void* message);
    virtual ASErr WorkspaceWrite(void* message);
    virtual ASErr WorkspaceRestore(void* message);
    virtual ASErr WorkspaceDefault(void* message);

    // Tests the pointer alone, not Suites::Error().
    bool SuitesAcquired() const { return fSuites != nullptr; }

    // Static, so PluginMain can ask before FixupReload without going through the object's virtual
    // table.
    static bool IsReloadMsg(const char* caller, const char* selector);
    static void DefaultError(SPPluginRef pluginRef, ASErr error);
    static bool FilterError(ASErr error);
    static char* FindMsg(SPPluginRef pluginRef, ASErr error, char* buffer, int length);

protected:
    SPPluginRef fPluginRef;
    char fPluginName[256];
    Suites* fSuites;
    int32_t fLockCount;
    SPAccessRef fPluginAccess;
    AINotifierHandle fApplicationStartedNotifier;
};

// Provided by the plug-in's own class (TetraxPlugIn.cpp).
Plugin* AllocatePlugin(SPPluginRef pluginRef);
// PluginMain uses the returned pointer for the current message but does not store it in globals,
// so the object must stay at the same address.
Plugin* FixupReload(Plugin* plugin);

// The message is read as SPMessageData before any test, so it must not be null. Exceptions stop
// here and become kCantHappenErr.
extern "C" __attribute__((visibility("default"))) ASErr PluginMain(const char* caller, const char* selector,
                                                                   void* message);
