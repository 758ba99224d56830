/* Tools of the host's tool palette, and the tool messages (caller "AI Tool"). */
#ifndef TETRAX_API_AITOOL_H
#define TETRAX_API_AITOOL_H

#include "SPBasic.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Modifier bits of an AIEvent. */
#define kAIEventCommandKey 0x0100
#define kAIEventShiftKey 0x0200
#define kAIEventOptionKey 0x0800
#define kAIEventControlKey 0x1000

typedef struct AIEvent {
    uint32_t when;      /* milliseconds since the session started */
    uint32_t modifiers; /* kAIEvent...Key bits */
} AIEvent;

/* "AI Track Cursor" (mouse moved, no button), "AI Mouse Down", "AI Mouse Drag", "AI Mouse Up",
 * "AI Select", "AI Deselect", "AI Reselect", "AI Edit Options". cursor is in document points. */
typedef struct AIToolMessage {
    SPMessageData d;
    AIToolHandle tool;
    AIRealPoint cursor;
    AIReal pressure;
    AIEvent* event;
} AIToolMessage;

#define kNoTool (-2) /* as a tool number: a new group or toolset */
#define kToolWantsToTrackCursorOption 1

typedef struct AIAddToolData {
    const char* title;
    const char* tooltip;
    ADMIconRef icon;
    int32_t sameGroupAs;   /* number of a tool whose palette group the new tool joins, or kNoTool */
    int32_t sameToolsetAs; /* number of a tool whose toolset (fly-out) it joins, or kNoTool */
} AIAddToolData;

#define kAIToolSuiteName "AI Tool Suite"
#define kAIToolSuiteVersion 1011
typedef struct AIToolSuite {
    ASErr (*AddTool)(SPPluginRef plugin, const char* name, const AIAddToolData* data, int32_t options,
                     AIToolHandle* tool);
    /* The number of the tool with that title; kNotFoundErr when the host has none. */
    ASErr (*GetToolNumberFromName)(const char* name, int32_t* number);
    ASErr (*SetToolSecondIcon)(AIToolHandle tool, ADMIconRef icon);
    /* Makes the tool the selected tool, with "AI Deselect" to the old one and "AI Select" to it. */
    ASErr (*SetSelectedTool)(AIToolHandle tool);
    ASErr (*GetSelectedTool)(AIToolHandle* tool);
} AIToolSuite;

#ifdef __cplusplus
}
#endif

#endif
