// The host's tool palette: built-in tools and the plug-ins' tools, their groups and toolsets, the
// selected tool, and the mouse input that becomes the selected tool's messages.
#pragma once

#include "core/handles.h"
#include "core/mouse.h"
#include "core/status.h"
#include "tools/host_tools.h"
#include "AITool.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Host;

class ToolPalette {
public:
    struct Tool {
        SPPluginRef plugin = nullptr; // null: a host tool (the Editor takes its mouse input)
        std::string name;             // Mac Roman: the internal name ("Host Eyedropper Tool")
        std::string title;            // Mac Roman: what the palette shows ("Outil Pipette")
        std::string tooltip;          // Mac Roman
        int32_t icon = 0;             // icon resource IDs of the plug-in (0: none)
        int32_t secondIcon = 0;
        int32_t options = 0;
        int32_t number = 0;
        int32_t group = 0;                // palette group
        int32_t toolset = 0;              // fly-out within the group
        const HostToolRow* row = nullptr; // a host tool's row (null: a plug-in's, or one that does nothing)
    };

    // A move is a drag when the button is down: mouse() alone tells them apart.
    using Mouse = MouseKind;

    // The built-in tools, from host_tool_rows(); the first is selected.
    explicit ToolPalette(Host& host);

    // A host tool from its row (which must outlive the palette), placed as the row says beside the
    // last tool added from a row. Null when it cannot be added.
    AIToolHandle add_host_tool(const HostToolRow& row);

    // A host tool with no row, which does nothing with the mouse (tests add sibling tools such as
    // "Outil Cartouche" before plug-ins start).
    // sameGroupAs / sameToolsetAs: tool numbers or kNoTool, as for AddTool.
    AIToolHandle add_host_tool(const char* name, const char* title, int32_t sameGroupAs = kNoTool,
                               int32_t sameToolsetAs = kNoTool, const char* tooltip = nullptr);

    // AI Tool Suite operations. Group semantics: sameGroupAs kNoTool makes a new group; otherwise
    // the tool joins that tool's group. sameToolsetAs kNoTool makes a new toolset in the group;
    // otherwise the tool joins that tool's toolset (and its group). An unknown number is
    // kBadParameterErr.
    Status add_tool(SPPluginRef plugin, const char* name, const char* title, const char* tooltip, int32_t icon,
                    int32_t sameGroupAs, int32_t sameToolsetAs, int32_t options, AIToolHandle* tool);
    // By internal name first, then by title (Mac Roman). kNotFoundErr when the host has none.
    Status number_from_name(const char* name, int32_t* number) const;
    Status set_second_icon(AIToolHandle tool, int32_t icon);
    // "AI Deselect" to the previous plug-in tool, then "AI Select" to the new one; "AI Reselect"
    // when it is selected already. The cursor goes back to the arrow on a change.
    ASErr select(AIToolHandle tool);
    AIToolHandle selected() const { return to_handle<AIToolHandle>(selected_); }

    // By title or internal name, UTF-8; null when none.
    AIToolHandle find(std::string_view utf8) const;
    const Tool* tool(AIToolHandle tool) const;
    const Tool* selected_tool() const;

    // "AI Edit Options" to the selected tool. kWrongPhaseErr when it is a host tool.
    ASErr edit_options();

    // Escape: a construction under way with the selected plug-in tool (a guide it made since it was
    // selected) is abandoned as choosing the tool again abandons it, "AI Deselect" then "AI Select",
    // and its guide and empty group go at once. False when there was none.
    bool abandon_construction();

    // Mouse input at a document point. Move: "AI Track Cursor" (no button; only to tools with the
    // tracking option) or "AI Mouse Drag" (button down). Down/Up: "AI Mouse Down"/"AI Mouse Up".
    // A host tool's input goes to the host's Editor instead.
    // modifiers: kAIEvent...Key bits. No allocation.
    // The point is clamped to the pasteboard first: no document holds a point beyond it.
    ASErr mouse(Mouse kind, AIRealPoint point, uint32_t modifiers);
    static AIRealPoint on_pasteboard(double h, double v);
    bool button_down() const { return buttonDown_; }
    // The mouse position last given (valid once has_position()).
    bool has_position() const { return hasPosition_; }
    AIRealPoint position() const { return position_; }

    // A plug-in that failed to start or shut down loses its tools (the arrow tool is selected
    // instead when one of them was selected, without messages).
    void remove_plugin(SPPluginRef plugin);

    // "tools" of the dump: {"selected": title, "list": [...]}, palette order. A host tool's row adds
    // what the page shows of it: "key", "cursor" {"css", "pressed", "alt"}, "glyph", "handler".
    nlohmann::json to_json() const;
    // Bumped by every change of what to_json() shows.
    uint64_t revision() const { return revision_; }

private:
    ASErr send_tool(HandleId tool, const char* selector, AIRealPoint point, uint32_t modifiers);
    const Tool* by_number(int32_t number) const;

    Host& host_;
    HandleTable<Tool, Kind::Tool> table_;
    std::vector<HandleId> order_;
    HandleId selected_ = 0;
    int32_t nextNumber_ = 0, nextGroup_ = 0, nextToolset_ = 0;
    int32_t lastRowTool_ = kNoTool; // the tool number of the last row added
    bool buttonDown_ = false;
    uint64_t selectedSince_ = 0; // the document's art rank when the selected tool was chosen
    bool hasPosition_ = false;
    AIRealPoint position_{0, 0};
    uint64_t revision_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace host
