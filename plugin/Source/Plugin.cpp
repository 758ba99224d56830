// The plug-in base class: its life (start-up, shut-down, unload, reload), the routing of host messages
// to its virtual handlers, and the error texts shown when the plug-in cannot start.
#include "Plugin.h"

#include "AppContext.h"
#include "SPCallers.h"
#include "Suites.h"
#include "TetraxPlugIn.h"
#include "TetraxSuites.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// [SECTION] Construction and allocation
// [SECTION] Life: start-up, shut-down, unload, reload, lock
// [SECTION] Message routing
// [SECTION] Errors shown to the user
// [SECTION] Default handlers

namespace {

constexpr ASErr kPurgeFlushed = TX_FOURCC('p', 'F', 'l', 's');
constexpr int16_t kErrorStringsID = 16050;
constexpr int16_t kAboutStringsID = 16600;

} // namespace

// ------------------------------------------------------------------------------------------------
// [SECTION] Construction and allocation

Plugin::Plugin(SPPluginRef pluginRef)
    : fPluginRef(pluginRef), fPluginName{}, fSuites(nullptr), fLockCount(0), fPluginAccess(nullptr),
      fApplicationStartedNotifier(nullptr) {
    std::strncpy(fPluginName, "Plugin", sizeof fPluginName - 1);
}

// Reload: only the dynamic type is set; the object's fields are the ones it had.
Plugin::Plugin(long) {}

void* Plugin::operator new(std::size_t size) noexcept { return ::operator new(size, std::nothrow); }

void Plugin::operator delete(void* p) noexcept { ::operator delete(p); }

// Suites still held here come from a start-up that failed after they were acquired: give them back
// rather than leave the host counting holders that are gone.
Plugin::~Plugin() {
    delete fSuites;
    fSuites = nullptr;
}

// ------------------------------------------------------------------------------------------------
// [SECTION] Life: start-up, shut-down, unload, reload, lock

ASErr Plugin::StartupPlugin(SPInterfaceMessage* message) {
    (void)message;
    SetGlobal(this);

    ASErr error = kNoErr;
    fSuites = new Suites;
    if (fSuites == nullptr) {
        error = kOutOfMemoryErr;
    } else {
        error = fSuites->Error();
        fSuites->InitializeRefCount();
        if (error != kNoErr) {
            delete fSuites; // releases what was acquired before the failure
            fSuites = nullptr;
        }
    }

    if (error == kNoErr) error = sSPPlugins->SetPluginName(fPluginRef, fPluginName);

    if (error == kNoErr) {
        char notifierName[sizeof fPluginName + 32];
        std::snprintf(notifierName, sizeof notifierName, "%s App Started Notifier", fPluginName);
        error = sAINotifier->AddNotifier(fPluginRef, notifierName, kAIApplicationStartedNotifier,
                                         &fApplicationStartedNotifier);
    }

    if (error == kNoErr) {
        error = AllocateSuiteTables();
        if (error == kNoErr) (void)FillSuiteTables();
    }
    return error;
}

ASErr Plugin::ShutdownPlugin(SPInterfaceMessage* message) {
    (void)message;
    delete fSuites;
    fSuites = nullptr;
    SetGlobal(nullptr);
    return kNoErr;
}

ASErr Plugin::UnloadPlugin(SPAccessMessage* message) {
    (void)message;
    EmptySuiteTables();
    SetGlobal(nullptr);
    delete fSuites;
    fSuites = nullptr;
    return kNoErr;
}

ASErr Plugin::ReloadPlugin(SPAccessMessage* message) {
    (void)message;
    SetGlobal(this);
    if (fSuites == nullptr) fSuites = new Suites;

    ASErr error = kOutOfMemoryErr;
    if (fSuites != nullptr) {
        error = fSuites->Error();
        fSuites->InitializeRefCount();
    }
    if (error != kNoErr) {
        delete fSuites;
        fSuites = nullptr;
    } else {
        (void)FillSuiteTables();
    }
    return error;
}

ASErr Plugin::LockPlugin(bool lock) {
    if (lock) {
        if (fLockCount++ == 0) sSPAccess->AcquirePlugin(fPluginRef, &fPluginAccess);
    } else if (--fLockCount <= 0) {
        if (fLockCount == 0 && fPluginAccess != nullptr) {
            sSPAccess->ReleasePlugin(fPluginAccess);
            fPluginAccess = nullptr;
        }
        fLockCount = 0;
    }
    return kNoErr;
}

bool Plugin::IsReloadMsg(const char* caller, const char* selector) {
    return std::strcmp(caller, kSPAccessCaller) == 0 && std::strcmp(selector, kSPReloadSelector) == 0;
}

// The one instance of this library is a TetraxPlugIn: the panel's and tool's procedures, which the
// host calls outside any message, find it through gPlugin.
ASErr Plugin::SetGlobal(Plugin* plugin) {
    gPlugin = static_cast<TetraxPlugIn*>(plugin);
    return kNoErr;
}

ASErr Plugin::AllocateSuiteTables() { return kNoErr; }
ASErr Plugin::FillSuiteTables() { return kNoErr; }
ASErr Plugin::EmptySuiteTables() { return kNoErr; }

ASErr Plugin::AcquireOptionalSuites() {
    if (fSuites != nullptr) fSuites->acquire_Optional_Suites();
    return kNoErr;
}

// ------------------------------------------------------------------------------------------------
// [SECTION] Message routing

namespace {

using RouteProc = ASErr (*)(Plugin& plugin, const char* selector, void* message);

template <typename> struct MessageOf;
template <typename M> struct MessageOf<ASErr (Plugin::*)(M*)> { using type = M; };

// Hands the record to a handler as the host's type for its caller.
template <auto Handler> ASErr Route(Plugin& plugin, const char*, void* message) {
    return (plugin.*Handler)(static_cast<typename MessageOf<decltype(Handler)>::type*>(message));
}

ASErr RouteStartup(Plugin&, const char*, void*) { return kNoErr; }

ASErr RoutePurge(Plugin& plugin, const char*, void*) { return plugin.Purge() ? kPurgeFlushed : kNoErr; }

// The application-started notifier turns into the post-start-up step; "AI Notify" then still reaches
// Notify, whose result is the final one. The context guard is popped on every way out.
ASErr RouteNotifier(Plugin& plugin, const char* selector, void* message) {
    AINotifierMessage* notifier = static_cast<AINotifierMessage*>(message);
    AppContext context(notifier->d.self);
    ASErr result = kUnhandledMsgErr;
    if (notifier->type != nullptr && std::strcmp(notifier->type, kAIApplicationStartedNotifier) == 0)
        result = plugin.PostStartupPlugin();
    if ((result == kNoErr || result == kUnhandledMsgErr) && std::strcmp(selector, kSelectorAINotify) == 0)
        result = plugin.Notify(notifier);
    return result;
}

struct MessageRoute {
    const char* caller;
    const char* selector; // null: every selector of the caller
    RouteProc handle;
};

// Every host message the plug-in understands. Callers are tried in this order, then their selectors;
// the first match wins, and a known caller with an unlisted selector is not handled ('!MSG').
// "SP Access" / "Reload" never comes here: PluginMain handles it.
constexpr MessageRoute kRoutes[] = {
    // caller                  selector                                  handler
    {kSPAccessCaller, kSPUnloadSelector, Route<&Plugin::UnloadPlugin>},
    {kSPInterfaceCaller, kSPAboutSelector, Route<&Plugin::About>},
    {kSPInterfaceCaller, kSPStartupSelector, RouteStartup},
    {kSPCacheCaller, kSPPurgeCachesSelector, RoutePurge},
    {kSPPropertiesCaller, kSPPropertiesAcquireSelector, Route<&Plugin::AcquireProperty>},
    {kSPPropertiesCaller, kSPPropertiesReleaseSelector, Route<&Plugin::ReleaseProperty>},
    {kCallerAINotifier, nullptr, RouteNotifier},
    {kActionCaller, kDoActionSelector, Route<&Plugin::GoAction>},
    {kCallerAIMenu, kSelectorAIGoMenuItem, Route<&Plugin::GoMenuItem>},
    {kCallerAIMenu, kSelectorAIUpdateMenuItem, Route<&Plugin::UpdateMenuItem>},
    {kCallerAIFilter, kSelectorAIGetFilterParameters, Route<&Plugin::GetFilterParameters>},
    {kCallerAIFilter, kSelectorAIGoFilter, Route<&Plugin::GoFilter>},
    {kCallerAIPluginGroup, kSelectorAINotifyEdits, Route<&Plugin::PluginGroupNotify>},
    {kCallerAIPluginGroup, kSelectorAIUpdateArt, Route<&Plugin::PluginGroupUpdate>},
    {kCallerAIFileFormat, kSelectorAIGetFileFormatParameters, Route<&Plugin::GetFileFormatParameters>},
    {kCallerAIFileFormat, kSelectorAIGoFileFormat, Route<&Plugin::GoFileFormat>},
    {kCallerAIFileFormat, kSelectorAICheckFileFormat, Route<&Plugin::CheckFileFormat>},
    {kCallerAIFileFormat, kSelectorAIUpdateFileFormat, Route<&Plugin::FileFormatUpdate>},
    {kCallerAIFileFormat, kSelectorAISetFileFormatParameters, Route<&Plugin::SetFileFormatParameters>},
    {kCallerAITool, kSelectorAIEditToolOptions, Route<&Plugin::EditTool>},
    {kCallerAITool, kSelectorAITrackToolCursor, Route<&Plugin::TrackToolCursor>},
    {kCallerAITool, kSelectorAIToolMouseDown, Route<&Plugin::ToolMouseDown>},
    {kCallerAITool, kSelectorAIToolMouseDrag, Route<&Plugin::ToolMouseDrag>},
    {kCallerAITool, kSelectorAIToolMouseUp, Route<&Plugin::ToolMouseUp>},
    {kCallerAITool, kSelectorAISelectTool, Route<&Plugin::SelectTool>},
    {kCallerAITool, kSelectorAIDeselectTool, Route<&Plugin::DeselectTool>},
    {kCallerAITool, kSelectorAIReselectTool, Route<&Plugin::ReselectTool>},
    {kCallerAITool, kSelectorAIToolDecreaseDiameter, Route<&Plugin::DecreaseDiameter>},
    {kCallerAITool, kSelectorAIToolIncreaseDiameter, Route<&Plugin::IncreaseDiameter>},
    {kCallerAILiveEffect, kSelectorAIEditLiveEffectParameters, Route<&Plugin::EditLiveEffectParameters>},
    {kCallerAILiveEffect, kSelectorAIGoLiveEffect, Route<&Plugin::GoLiveEffect>},
    {kCallerAILiveEffect, kSelectorAILiveEffectInterpolate, Route<&Plugin::LiveEffectInterpolate>},
    {kCallerAILiveEffect, kSelectorAILiveEffectInputType, Route<&Plugin::LiveEffectGetInputType>},
    {kCallerAILiveEffect, kSelectorAILiveEffectScaleParameters, Route<&Plugin::LiveEffectScaleParameters>},
    {kCallerAILiveEffect, kSelectorAILiveEffectConvertColorSpace, Route<&Plugin::LiveEffectConvertColorSpace>},
    {kCallerAILiveEffect, kSelectorAILiveEffectAdjustColors, Route<&Plugin::LiveEffectAdjustColors>},
    {kCallerAILiveEffect, kSelectorAILiveEffectHandleMerge, Route<&Plugin::LiveEffectHandleMerge>},
    {kCallerAITimer, kSelectorAIGoTimer, Route<&Plugin::GoTimer>},
    {kCallerAIClipboard, kSelectorAIGoClipboard, Route<&Plugin::GoClipboard>},
    {kCallerAIClipboard, kSelectorAICanCopyClipboard, Route<&Plugin::CanCopyClipboard>},
    {kCallerAIClipboard, kSelectorAICloneClipboard, Route<&Plugin::CloneClipboard>},
    {kCallerAIClipboard, kSelectorAIDisposeClipboard, Route<&Plugin::DisposeClipboard>},
    {kCallerWorkspace, kSelectorWorkspaceWrite, Route<&Plugin::WorkspaceWrite>},
    {kCallerWorkspace, kSelectorWorkspaceRestore, Route<&Plugin::WorkspaceRestore>},
    {kCallerWorkspace, kSelectorWorkspaceDefault, Route<&Plugin::WorkspaceDefault>},
};

} // namespace

ASErr Plugin::Message(const char* caller, const char* selector, void* message) {
    (void)AcquireOptionalSuites();
    for (const MessageRoute& route : kRoutes) {
        if (std::strcmp(caller, route.caller) != 0) continue;
        if (route.selector == nullptr || std::strcmp(selector, route.selector) == 0)
            return route.handle(*this, selector, message);
    }
    return kUnhandledMsgErr;
}

// ------------------------------------------------------------------------------------------------
// [SECTION] Errors shown to the user

// Handler errors go back to the host as they are; only a failed start-up is shown (DefaultError).
void Plugin::ReportError(ASErr error, const char* caller, const char* selector, void* message) {
    (void)error;
    (void)caller;
    (void)selector;
    (void)message;
}

namespace {

// Codes that mean "cancelled", "already reported" or "nothing to do": never shown.
constexpr ASErr kSilentErrors[] = {
    TX_FOURCC('F', 'M', 'T', '?'),
    TX_FOURCC('R', 'F', 'S', 'E'),
    TX_FOURCC('A', 'F', 'T', 'R'),
    TX_FOURCC('V', 'A', 'L', 'D'),
    TX_FOURCC('M', 'O', 'O', 'T'),
    TX_FOURCC('T', 'R', 'S', 'H'),
    TX_FOURCC('C', 'H', 'E', 'K'),
    TX_FOURCC('C', 'H', 'I', 'T'),
    TX_FOURCC('T', 'L', 'T', 'K'),
    TX_FOURCC('p', 'F', 'l', 's'),
    TX_FOURCC('S', '!', 'F', 'd'),
    TX_FOURCC('!', 'A', 'c', 'q'),
    TX_FOURCC('d', 's', 'R', 'P'),
    TX_FOURCC('s', 'k', 'p', 'E'),
    TX_FOURCC('D', 'O', 'N', 'E'),
    TX_FOURCC('S', 'T', 'O', 'P'),
    361,
    0, // end of the table
};

// The code as the user reads it: small numbers in decimal, four-character codes as their characters.
// A byte that is not a printable character would cut the text short or garble it: it shows as '?'.
void CodeText(ASErr error, char (&text)[16]) {
    if (error > 0x4000) {
        for (int i = 0; i < 4; ++i) {
            unsigned char c = static_cast<unsigned char>(static_cast<uint32_t>(error) >> (24 - 8 * i));
            text[i] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
        }
        text[4] = '\0';
    } else {
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(error));
    }
}

// The template comes from the resources, not from the code: it is never used as a format. Its first
// "%s" takes the code text; every other '%' is shown as it stands. The result is cut to the buffer.
void FillTemplate(const char* pattern, const char* codeText, char* out, std::size_t size) {
    std::size_t o = 0;
    bool filled = false;
    for (const char* p = pattern; *p != '\0' && o + 1 < size; ++p) {
        if (!filled && p[0] == '%' && p[1] == 's') {
            for (const char* c = codeText; *c != '\0' && o + 1 < size; ++c) out[o++] = *c;
            filled = true;
            ++p;
        } else {
            out[o++] = *p;
        }
    }
    out[o] = '\0';
}

} // namespace

bool Plugin::FilterError(ASErr error) {
    for (const ASErr* e = kSilentErrors; *e != 0; ++e)
        if (*e == error) return true;
    return false;
}

void Plugin::DefaultError(SPPluginRef pluginRef, ASErr error) {
    if (FilterError(error)) return;

    // After a failed start-up the suites are gone: borrow the basic dialog suite for the alert.
    bool acquiredHere = false;
    if (sADMBasic == nullptr) {
        if (sSPBasic == nullptr) return;
        ASErr acquired = sSPBasic->AcquireSuite(kADMBasicSuiteName, kADMBasicSuiteVersion11,
                                                static_cast<const void**>(static_cast<void*>(&sADMBasic)));
        if (acquired != kNoErr || sADMBasic == nullptr) {
            sADMBasic = nullptr;
            return;
        }
        acquiredHere = true;
    }

    char pattern[128];
    if (FindMsg(pluginRef, error, pattern, sizeof pattern) != nullptr) {
        char text[128];
        if (std::strlen(pattern) < 120) {
            char codeText[16];
            CodeText(error, codeText);
            FillTemplate(pattern, codeText, text, sizeof text);
        } else {
            std::memcpy(text, pattern, sizeof text);
        }
        sADMBasic->ErrorAlert(text);
    }

    if (acquiredHere) {
        sSPBasic->ReleaseSuite(kADMBasicSuiteName, kADMBasicSuiteVersion11);
        sADMBasic = nullptr;
    }
}

// The error-string list holds pairs: a code (decimal, or four characters) and its template. A code
// the list does not hold takes the list's last template, the default message.
char* Plugin::FindMsg(SPPluginRef pluginRef, ASErr error, char* buffer, int length) {
    if (sADMBasic == nullptr || buffer == nullptr || length <= 0) return nullptr;
    int16_t n = 1;
    for (;;) {
        char entry[10] = {};
        ASErr read = sADMBasic->GetIndexString(pluginRef, kErrorStringsID, n, entry, sizeof entry);
        if (read != kNoErr || entry[0] == '\0') {
            if (n == 1) return nullptr;
            n = static_cast<int16_t>(n - 1);
            break;
        }
        ASErr value;
        if (entry[0] == '-' || (entry[0] >= '0' && entry[0] <= '9'))
            value = static_cast<ASErr>(std::strtol(entry, nullptr, 10));
        else value = TX_FOURCC(entry[0], entry[1], entry[2], entry[3]);
        if (value == error) {
            n = static_cast<int16_t>(n + 1);
            break;
        }
        if (n > INT16_MAX - 2) return nullptr; // no list is that long
        n = static_cast<int16_t>(n + 2);
    }
    int16_t size = static_cast<int16_t>(length > INT16_MAX ? INT16_MAX : length);
    buffer[0] = '\0';
    if (sADMBasic->GetIndexString(pluginRef, kErrorStringsID, n, buffer, size) != kNoErr || buffer[0] == '\0')
        return nullptr;
    return buffer;
}

// ------------------------------------------------------------------------------------------------
// [SECTION] Default handlers

ASErr Plugin::GetPluginName(char* name, int length) {
    if (name == nullptr || length <= 0) return kNoErr;
    std::strncpy(name, fPluginName, static_cast<std::size_t>(length) - 1);
    name[length - 1] = '\0';
    return kNoErr;
}

ASErr Plugin::About(SPInterfaceMessage* message) {
    (void)message;
    char text1[256] = {};
    char text2[256] = {};
    sADMBasic->GetIndexString(fPluginRef, kAboutStringsID, 1, text1, sizeof text1);
    sADMBasic->GetIndexString(fPluginRef, kAboutStringsID, 2, text2, sizeof text2);
    sADMBasic->AboutBox(fPluginRef, text1, text2);
    return kNoErr;
}

bool Plugin::Purge() { return false; }

ASErr Plugin::PostStartupPlugin() { return kNoErr; }
ASErr Plugin::AcquireProperty(void*) { return kUnhandledMsgErr; }
ASErr Plugin::ReleaseProperty(void*) { return kUnhandledMsgErr; }

ASErr Plugin::Notify(AINotifierMessage*) { return kNoErr; }
ASErr Plugin::GoAction(void*) { return kNoErr; }
ASErr Plugin::GoMenuItem(AIMenuMessage*) { return kUnhandledMsgErr; }
ASErr Plugin::UpdateMenuItem(AIMenuMessage*) { return kUnhandledMsgErr; }
ASErr Plugin::GetFilterParameters(void*) { return kUnhandledMsgErr; }
ASErr Plugin::GoFilter(void*) { return kUnhandledMsgErr; }
ASErr Plugin::PluginGroupNotify(void*) { return kUnhandledMsgErr; }
ASErr Plugin::PluginGroupUpdate(void*) { return kUnhandledMsgErr; }
ASErr Plugin::GetFileFormatParameters(void*) { return kUnhandledMsgErr; }
ASErr Plugin::GoFileFormat(void*) { return kUnhandledMsgErr; }
ASErr Plugin::CheckFileFormat(void*) { return kUnhandledMsgErr; }
ASErr Plugin::FileFormatUpdate(void*) { return kUnhandledMsgErr; }
ASErr Plugin::SetFileFormatParameters(void*) { return kUnhandledMsgErr; }
ASErr Plugin::EditTool(AIToolMessage*) { return kUnhandledMsgErr; }
ASErr Plugin::TrackToolCursor(AIToolMessage*) { return kUnhandledMsgErr; }
ASErr Plugin::ToolMouseDown(AIToolMessage*) { return kUnhandledMsgErr; }
ASErr Plugin::ToolMouseDrag(AIToolMessage*) { return kUnhandledMsgErr; }
ASErr Plugin::ToolMouseUp(AIToolMessage*) { return kUnhandledMsgErr; }
ASErr Plugin::SelectTool(AIToolMessage*) { return kUnhandledMsgErr; }
ASErr Plugin::DeselectTool(AIToolMessage*) { return kUnhandledMsgErr; }
ASErr Plugin::ReselectTool(AIToolMessage*) { return kNoErr; }
ASErr Plugin::DecreaseDiameter(AIToolMessage*) { return kNoErr; }
ASErr Plugin::IncreaseDiameter(AIToolMessage*) { return kNoErr; }
ASErr Plugin::EditLiveEffectParameters(void*) { return kUnhandledMsgErr; }
ASErr Plugin::GoLiveEffect(void*) { return kUnhandledMsgErr; }
ASErr Plugin::LiveEffectInterpolate(void*) { return kUnhandledMsgErr; }
ASErr Plugin::LiveEffectGetInputType(void*) { return kUnhandledMsgErr; }
ASErr Plugin::LiveEffectConvertColorSpace(void*) { return kUnhandledMsgErr; }
ASErr Plugin::LiveEffectScaleParameters(void*) { return kUnhandledMsgErr; }
ASErr Plugin::LiveEffectAdjustColors(void*) { return kUnhandledMsgErr; }
ASErr Plugin::LiveEffectHandleMerge(void*) { return kUnhandledMsgErr; }
ASErr Plugin::GoTimer(void*) { return kUnhandledMsgErr; }
ASErr Plugin::GoClipboard(void*) { return kUnhandledMsgErr; }
ASErr Plugin::CanCopyClipboard(void*) { return kUnhandledMsgErr; }
ASErr Plugin::CloneClipboard(void*) { return kUnhandledMsgErr; }
ASErr Plugin::DisposeClipboard(void*) { return kUnhandledMsgErr; }
ASErr Plugin::WorkspaceWrite(void*) { return kUnhandledMsgErr; }
ASErr Plugin::WorkspaceRestore(void*) { return kUnhandledMsgErr; }
ASErr Plugin::WorkspaceDefault(void*) { return kUnhandledMsgErr; }
