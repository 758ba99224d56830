// The host's own tools as one table: a row per tool says what the palette and the page show of it
// (title, key, tooltip, cursor, glyph), and a class per tool says what it does with the mouse.
// A new host tool is a row and its class in host_tools.cpp.
#pragma once

#include "ASTypes.h"

#include <cstdint>
#include <memory>
#include <span>

namespace host {

class Editor;

// One host tool at work, over the Editor that holds what it acts on. Points are document points,
// modifiers kAIEvent...Key bits.
class HostTool {
public:
    virtual ~HostTool() = default;
    // A press. True when it starts a drag: drag() and up() then follow it until the button is
    // released or another tool is chosen.
    virtual bool down(AIRealPoint p, uint32_t modifiers) = 0;
    virtual void drag(AIRealPoint, uint32_t) {}
    virtual void up(AIRealPoint, uint32_t) {}
};

// How the page shows the tool's cursor: CSS cursor values; pressed while the button is down, alt
// while Alt is held (null: css still).
struct ToolCursor {
    const char* css = nullptr;
    const char* pressed = nullptr;
    const char* alt = nullptr;
};

// Where the palette puts the tool: in a group of its own, or beside the row before it (in its
// group, or in its fly-out).
enum class ToolPlace : uint8_t { NewGroup, PreviousGroup, PreviousToolset };

struct HostToolRow {
    const char* name;    // UTF-8 internal name: plug-ins look tools up by it
    const char* title;   // UTF-8, what the palette shows
    const char* key;     // the key that chooses it in the page (a lower-case letter), or null
    const char* tooltip; // UTF-8
    ToolCursor cursor;
    const char* glyph; // SVG markup drawn in a 24 × 24 box, or null (the page writes two letters)
    // What the page knows of how the tool acts: "hand" reads its drags in the view of the press.
    const char* handler;
    ToolPlace place;
    std::unique_ptr<HostTool> (*make)(Editor&);
};

// The built-in tools, palette order; the first is selected at start.
std::span<const HostToolRow> host_tool_rows();

} // namespace host
