// The tool palette model and the "AI Tool" messages.
#include "tools/tools.h"

#include "tools/editor.h"
#include "measure/calibration.h"

#include "core/host.h"
#include "document/document.h"
#include "text/macroman.h"
#include "SPCallers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace host {

// Keeps the tools in a handle table and their palette order in a separate list of ids, holds one
// as selected, and turns mouse input into calls for it. Built-in and plug-in tools both enter
// through add_tool(); whether a tool has a plugin later decides its route, to the Editor or
// through send_tool(), which builds the plug-in's message. The constructor adds the built-in rows,
// so one of them is selected before a plug-in adds its own. mouse(), select() and the pressure in
// the messages share buttonDown_, so it has to be set before a message is sent.
ToolPalette::ToolPalette(Host& host) : host_(host) {
    order_.reserve(32);
    for (const HostToolRow& row : host_tool_rows()) {
        AIToolHandle t = add_host_tool(row);
        // selected_ starts at 0, which counts as no tool chosen; once a row has filled it, the
        // later rows leave it alone.
        if (!selected_) selected_ = from_handle(t);
    }
}

const ToolPalette::Tool* ToolPalette::by_number(int32_t number) const {
    for (HandleId id : order_)
        if (const Tool* t = table_.find(id); t && t->number == number) return t;
    return nullptr;
}

AIToolHandle ToolPalette::add_host_tool(const char* name, const char* title, int32_t sameGroupAs, int32_t sameToolsetAs,
                                        const char* tooltip) {
    AIToolHandle handle = nullptr;
    std::string macTitle = utf8_to_macroman(title ? title : "");
    std::string macName = utf8_to_macroman(name ? name : "");
    // Without a tooltip the title serves as one, already converted.
    std::string macTip = tooltip ? utf8_to_macroman(tooltip) : macTitle;
    // The null plugin is what marks a host tool from here on: mouse() and send_tool() both test
    // it.
    if (add_tool(nullptr, macName.c_str(), macTitle.c_str(), macTip.c_str(), 0, sameGroupAs, sameToolsetAs, 0,
                 &handle) != kNoErr)
        return nullptr;
    return handle;
}

AIToolHandle ToolPalette::add_host_tool(const HostToolRow& row) {
    // The first row has no tool to stand beside, so it opens a new group whatever its place says.
    const bool beside = row.place != ToolPlace::NewGroup && lastRowTool_ != kNoTool;
    // PreviousToolset passes the same number twice, and add_tool() then goes by the toolset;
    // PreviousGroup passes it as the group only, which gives the tool a toolset of its own there.
    AIToolHandle t =
        add_host_tool(row.name, row.title, beside ? lastRowTool_ : kNoTool,
                      beside && row.place == ToolPlace::PreviousToolset ? lastRowTool_ : kNoTool, row.tooltip);
    // add_tool() knows nothing of rows, so the row is attached afterwards. lastRowTool_ moves on
    // success only: after a row that failed, the next one goes beside the last row that was really
    // added.
    if (Tool* made = table_.find(t)) {
        made->row = &row;
        lastRowTool_ = made->number;
    }
    return t;
}

Status ToolPalette::add_tool(SPPluginRef plugin, const char* name, const char* title, const char* tooltip, int32_t icon,
                             int32_t sameGroupAs, int32_t sameToolsetAs, int32_t options, AIToolHandle* out) {
    if (out) *out = nullptr;
    if (!title && !name) return Status{kBadParameterErr, "ni nom ni titre"};
    int32_t group, toolset;
    // The toolset is looked at first and brings its group with it, so sameGroupAs is ignored when
    // both are given.
    if (sameToolsetAs != kNoTool) {
        const Tool* t = by_number(sameToolsetAs);
        if (!t) return Status{kBadParameterErr, "sameToolsetAs ne nomme aucun outil"};
        group = t->group;
        toolset = t->toolset;
    } else if (sameGroupAs != kNoTool) {
        const Tool* t = by_number(sameGroupAs);
        if (!t) return Status{kBadParameterErr, "sameGroupAs ne nomme aucun outil"};
        group = t->group;
        toolset = nextToolset_++;
    } else {
        group = nextGroup_++;
        toolset = nextToolset_++;
    }
    // The refusals all lie above this point, so a refused call uses up no table entry, number,
    // group or toolset.
    auto [id, t] = table_.emplace();
    t->plugin = plugin;
    t->name = name ? name : title;
    t->title = title ? title : name;
    t->tooltip = tooltip ? tooltip : "";
    t->icon = icon;
    t->options = options;
    t->number = nextNumber_++;
    t->group = group;
    t->toolset = toolset;
    // Palette order: after the last tool of its toolset, else of its group, else at the end.
    auto pos = order_.end();
    // pos moves on at each match and ends behind the last tool of the group. In a group just made
    // nothing matches, and the tool goes to the end.
    for (auto it = order_.begin(); it != order_.end(); ++it) {
        const Tool* o = table_.find(*it);
        if (o && o->group == group) pos = it + 1;
    }
    // Runs second so that a toolset match overrides the group's position. With A (group 0, toolset
    // 0), B (group 0, toolset 1) and C (group 1, toolset 2), a tool joining toolset 0 gets
    // position 2 from the first loop, then 1 from this one: A, new, B, C.
    for (auto it = order_.begin(); it != order_.end(); ++it) {
        const Tool* o = table_.find(*it);
        if (o && o->toolset == toolset) pos = it + 1;
    }
    order_.insert(pos, id);
    ++revision_;
    if (out) *out = to_handle<AIToolHandle>(id);
    return kNoErr;
}

Status ToolPalette::number_from_name(const char* name, int32_t* number) const {
    if (!number || !name) return Status{kBadParameterErr, "argument nul"};
    // Two full passes rather than one test of both fields: an internal name further down the
    // palette must win over an equal title nearer the top.
    for (HandleId id : order_)
        if (const Tool* t = table_.find(id); t && t->name == name) {
            *number = t->number;
            return kNoErr;
        }
    for (HandleId id : order_)
        if (const Tool* t = table_.find(id); t && t->title == name) {
            *number = t->number;
            return kNoErr;
        }
    return kNotFoundErr;
}

Status ToolPalette::set_second_icon(AIToolHandle handle, int32_t icon) {
    Tool* t = table_.find(handle);
    if (!t) return Status{kBadHandleErr, "outil périmé ou étranger"};
    t->secondIcon = icon;
    ++revision_;
    return kNoErr;
}

ASErr ToolPalette::send_tool(HandleId id, const char* selector, AIRealPoint point, uint32_t modifiers) {
    const Tool* t = table_.find(id);
    // Host tools take no messages. Answering kNoErr lets select() call this for the old and the
    // new tool without asking which kind each is.
    if (!t || !t->plugin || !host_.send) return kNoErr;
    AIEvent event{};
    // Milliseconds since the palette was built, cut to 32 bits: the count wraps after about 49.7
    // days.
    event.when = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
    event.modifiers = modifiers;
    AIToolMessage msg{};
    msg.tool = to_handle<AIToolHandle>(id);
    msg.cursor = point;
    msg.pressure = buttonDown_ ? 1.0f : 0.0f;
    // The event and the message live on this stack frame, so both pointers hold only while the
    // call lasts.
    msg.event = &event;
    return host_.send(t->plugin, kCallerAITool, selector, &msg.d);
}

ASErr ToolPalette::select(AIToolHandle handle) {
    HandleId id = from_handle(handle);
    if (!table_.find(id)) return kBadHandleErr;
    if (id == selected_) return send_tool(id, kSelectorAIReselectTool, position_, 0);
    HandleId previous = selected_;
    // Changed before the Editor, the calibration and the plug-ins are called, so code that asks
    // for the selected tool during those calls gets the new one.
    selected_ = id;
    if (host_.editor) host_.editor->tool_changed();
    if (host_.calibration) host_.calibration->end();
    ++revision_;
    // The record is touched only when the cursor really changes.
    if (host_.record.cursor != 0) {
        host_.record.cursor = 0;
        host_.record.touch();
    }
    // A tool change ends any press in progress: the old tool never sees its mouse-up.
    buttonDown_ = false;
    send_tool(previous, kSelectorAIDeselectTool, position_, 0);
    // The construction of the tool left can never go on (selecting it again starts afresh): its
    // guide and its empty group would only clutter the document and the saved file.
    const Tool* old = table_.find(previous);
    // Looked up again after the message, so no tool pointer is held across a call into a plug-in.
    // selectedSince_ still holds the old tool's mark here; it must not be renewed before the
    // leftovers are disposed of.
    if (old && old->plugin && host_.document) host_.document->dispose_leftovers(selectedSince_);
    if (host_.document) selectedSince_ = host_.document->art_made();
    // Only this result reaches the caller. The answer to the deselect message is dropped, so a
    // tool cannot refuse to be left.
    return send_tool(id, kSelectorAISelectTool, position_, 0);
}

bool ToolPalette::abandon_construction() {
    const Tool* t = table_.find(selected_);
    // The guide is looked for from selectedSince_ on, so one that was there before the tool was
    // chosen does not count as its construction.
    if (!t || !t->plugin || !host_.document || !host_.document->has_guide_since(selectedSince_)) return false;
    buttonDown_ = false;
    // The same order as in select(): button released, deselect, dispose, new mark, select. The
    // selected tool stays the same, so revision_ and the cursor are left alone.
    send_tool(selected_, kSelectorAIDeselectTool, position_, 0);
    host_.document->dispose_leftovers(selectedSince_);
    selectedSince_ = host_.document->art_made();
    send_tool(selected_, kSelectorAISelectTool, position_, 0);
    return true;
}

AIToolHandle ToolPalette::find(std::string_view utf8) const {
    std::string mac = utf8_to_macroman(utf8);
    // Titles go first here, the reverse of number_from_name(): a text that is one tool's title and
    // another's internal name finds the former.
    for (HandleId id : order_)
        if (const Tool* t = table_.find(id); t && t->title == mac) return to_handle<AIToolHandle>(id);
    for (HandleId id : order_)
        if (const Tool* t = table_.find(id); t && t->name == mac) return to_handle<AIToolHandle>(id);
    return nullptr;
}

const ToolPalette::Tool* ToolPalette::tool(AIToolHandle handle) const { return table_.find(from_handle(handle)); }
const ToolPalette::Tool* ToolPalette::selected_tool() const { return table_.find(selected_); }

ASErr ToolPalette::edit_options() {
    const Tool* t = table_.find(selected_);
    if (!t || !t->plugin) return kWrongPhaseErr;
    return send_tool(selected_, kSelectorAIEditToolOptions, position_, 0);
}

AIRealPoint ToolPalette::on_pasteboard(double h, double v) {
    constexpr double limit = kAIPasteboardLimit;
    // Clamped as doubles before narrowing, so a huge coordinate becomes the limit instead of
    // overflowing the smaller type.
    return {static_cast<AIReal>(std::clamp(h, -limit, limit)), static_cast<AIReal>(std::clamp(v, -limit, limit))};
}

ASErr ToolPalette::mouse(Mouse kind, AIRealPoint point, uint32_t modifiers) {
    point = on_pasteboard(point.h, point.v);
    position_ = point;
    hasPosition_ = true;
    // Calibrating: the mouse draws the known length, whatever the tool.
    if (host_.calibration && host_.calibration->takes_mouse()) {
        // A move leaves the button as it was: Down sets true, the moves after it keep true, Up
        // sets false.
        if (kind != Mouse::Move) buttonDown_ = kind == Mouse::Down;
        host_.calibration->mouse(kind, point, buttonDown_);
        return kNoErr;
    }
    const Tool* t = table_.find(selected_);
    // A host tool's input ends here, with its row (null for a tool added without one) telling the
    // Editor which tool is meant.
    if (t && !t->plugin && host_.editor) {
        if (kind != Mouse::Move) buttonDown_ = kind == Mouse::Down;
        host_.editor->mouse(t->row, kind, point, modifiers);
        return kNoErr;
    }
    // The Editor gets no mouse events while a plug-in tool is selected, so it is told separately
    // of a press that goes elsewhere.
    if (kind == Mouse::Down && host_.editor) host_.editor->press_elsewhere();
    switch (kind) {
    case Mouse::Move:
        if (buttonDown_) return send_tool(selected_, kSelectorAIToolMouseDrag, point, modifiers);
        if (t && (t->options & kToolWantsToTrackCursorOption))
            return send_tool(selected_, kSelectorAITrackToolCursor, point, modifiers);
        return kNoErr;
    // The button state changes before the message is built, so a press carries pressure 1 and a
    // release 0.
    case Mouse::Down: buttonDown_ = true; return send_tool(selected_, kSelectorAIToolMouseDown, point, modifiers);
    case Mouse::Up: buttonDown_ = false; return send_tool(selected_, kSelectorAIToolMouseUp, point, modifiers);
    }
    return kNoErr;
}

void ToolPalette::remove_plugin(SPPluginRef plugin) {
    // Table entry and order entry go in the same step, so order_ keeps no id of a removed tool.
    // The plugin must not be null: host tools hold a null one and would match.
    std::erase_if(order_, [&](HandleId id) {
        const Tool* t = table_.find(id);
        if (!t || t->plugin != plugin) return false;
        table_.erase(id);
        return true;
    });
    ++revision_;
    // The selected tool was among those removed. The first tool in palette order takes its place,
    // or 0 when none is left, and a press in progress ends with it.
    if (!table_.find(selected_)) {
        selected_ = order_.empty() ? 0 : order_.front();
        buttonDown_ = false;
    }
}

nlohmann::json ToolPalette::to_json() const {
    nlohmann::json list = nlohmann::json::array();
    for (HandleId id : order_) {
        const Tool* t = table_.find(id);
        if (!t) continue;
        list.push_back({{"title", macroman_to_utf8(t->title)},
                        {"name", macroman_to_utf8(t->name)},
                        {"tooltip", macroman_to_utf8(t->tooltip)},
                        {"number", t->number},
                        {"icon", t->icon},
                        {"secondIcon", t->secondIcon},
                        {"group", t->group},
                        {"toolset", t->toolset},
                        {"plugin", t->plugin ? nlohmann::json(host_.plugin_name(t->plugin)) : nlohmann::json(nullptr)},
                        {"options", t->options}});
        // Plug-in tools and host tools added without a row have none of the fields below.
        if (const HostToolRow* row = t->row) {
            // What a row leaves out is left out here too: a null in the dump stands for a number
            // that was not finite.
            nlohmann::json& entry = list.back();
            auto put = [](nlohmann::json& to, const char* key, const char* value) {
                if (value) to[key] = value;
            };
            nlohmann::json cursor = nlohmann::json::object();
            put(cursor, "css", row->cursor.css);
            put(cursor, "pressed", row->cursor.pressed);
            put(cursor, "alt", row->cursor.alt);
            put(entry, "key", row->key);
            // A row with no cursor value at all gets no "cursor" key, rather than an empty object.
            if (!cursor.empty()) entry["cursor"] = std::move(cursor);
            put(entry, "glyph", row->glyph);
            put(entry, "handler", row->handler);
        }
    }
    const Tool* s = table_.find(selected_);
    return {{"selected", s ? nlohmann::json(macroman_to_utf8(s->title)) : nlohmann::json(nullptr)},
            {"list", std::move(list)}};
}

} // namespace host
