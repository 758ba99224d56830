/* Caller and selector strings of the messages a host sends through PluginMain. Compared exactly. */
#ifndef TETRAX_API_SPCALLERS_H
#define TETRAX_API_SPCALLERS_H

#include "ASTypes.h"

/* Names the two strings that route a host message: the caller says which part of the host is
   speaking, the selector what it wants done. Each group below pairs one caller with its selectors.
   Several selector texts recur under different callers, so a dispatcher has to match the caller
   first and read the selector within it. */
#define kSPAccessCaller "SP Access"
#define kSPUnloadSelector "Unload"
#define kSPReloadSelector "Reload"

#define kSPInterfaceCaller "SP Interface"
#define kSPStartupSelector "Startup"
#define kSPShutdownSelector "Shutdown"
#define kSPAboutSelector "About"

/* Like the access, interface and properties callers, this one brings nothing beyond the
   SPMessageData header, so its handler must not read further into the message. */
#define kSPCacheCaller "SP Cache"
#define kSPPurgeCachesSelector "Plug-in Purge"

#define kSPPropertiesCaller "SP Properties"
#define kSPPropertiesAcquireSelector "Acquire"
#define kSPPropertiesReleaseSelector "Release"

#define kCallerAINotifier "AI Notifier"
#define kSelectorAINotify "AI Notify"

/* "Do Action" is also the text of kSelectorAISetFileFormatParameters; only the caller separates
   the two. */
#define kActionCaller "Action Manager"
#define kDoActionSelector "Do Action"

/* "AI Go" also serves filters, file formats, timers and the clipboard, and "AI Update" also serves
   plug-in groups. */
#define kCallerAIMenu "AI Menu"
#define kSelectorAIGoMenuItem "AI Go"
#define kSelectorAIUpdateMenuItem "AI Update"

#define kCallerAIFilter "AI Filter"
#define kSelectorAIGetFilterParameters "AI Get Parameters"
#define kSelectorAIGoFilter "AI Go"

#define kCallerAIPluginGroup "AI Plugin Group"
#define kSelectorAINotifyEdits "AI Notify Edits"
#define kSelectorAIUpdateArt "AI Update"

#define kCallerAIFileFormat "AI File Format"
#define kSelectorAIGetFileFormatParameters "AI Get Parameters"
#define kSelectorAIGoFileFormat "AI Go"
#define kSelectorAICheckFileFormat "AI Check"
/* Begins with the whole of "AI Update", so a prefix comparison would confuse the two; compare to
   the terminating zero. */
#define kSelectorAIUpdateFileFormat "AI Update AI140"
#define kSelectorAISetFileFormatParameters "Do Action"

/* The message behind the pointer is an AIToolMessage, whose cursor is in document points. */
#define kCallerAITool "AI Tool"
#define kSelectorAIEditToolOptions "AI Edit Options"
#define kSelectorAITrackToolCursor "AI Track Cursor"
#define kSelectorAIToolMouseDown "AI Mouse Down"
#define kSelectorAIToolMouseDrag "AI Mouse Drag"
#define kSelectorAIToolMouseUp "AI Mouse Up"
#define kSelectorAISelectTool "AI Select"
#define kSelectorAIDeselectTool "AI Deselect"
#define kSelectorAIReselectTool "AI Reselect"
#define kSelectorAIToolDecreaseDiameter "AI Decrease Diameter"
#define kSelectorAIToolIncreaseDiameter "AI Increase Diameter"

/* This caller text is itself the start of every selector in its group, another reason to compare
   whole strings. */
#define kCallerAILiveEffect "AI Live Effect"
#define kSelectorAIEditLiveEffectParameters "AI Live Effect Edit Parameters"
#define kSelectorAIGoLiveEffect "AI Live Effect Go Live"
#define kSelectorAILiveEffectInterpolate "AI Live Effect Interpolate Parameters"
#define kSelectorAILiveEffectInputType "AI Live Effect Input Type"
#define kSelectorAILiveEffectScaleParameters "AI Live Effect Scale Parameters"
#define kSelectorAILiveEffectConvertColorSpace "AI Live Effect Convert Color Space"
#define kSelectorAILiveEffectAdjustColors "AI Live Effect Adjust Colors"
#define kSelectorAILiveEffectHandleMerge "AI Live Effect Handle Merge"

#define kCallerAITimer "AI Timer"
#define kSelectorAIGoTimer "AI Go"

#define kCallerAIClipboard "AI Clipboard"
#define kSelectorAIGoClipboard "AI Go"
#define kSelectorAICanCopyClipboard "AI Can Copy"
#define kSelectorAICloneClipboard "AI Clone"
#define kSelectorAIDisposeClipboard "AI Dispose"

#define kCallerWorkspace "Workspace Manager"
#define kSelectorWorkspaceWrite "Write Woskspace"
#define kSelectorWorkspaceRestore "Restore Woskspace"
#define kSelectorWorkspaceDefault "Default Woskspace"

#define kCallerAIAnnotation "AI Annotation"
#define kSelectorAIDrawAnnotation "AI Draw"

#endif
