// "AI Tool Suite": the plug-ins' tools in the host's palette, over the ToolPalette model.
#include "adm/dialog_manager.h"
#include "core/host.h"
#include "suites/suites.h"
#include "tools/tools.h"
#include "AITool.h"

namespace host {
namespace {

constexpr const char* kSuite = kAIToolSuiteName;

// The icon's resource ID; false (misuse) for a stale or foreign icon. A null icon is no icon.
bool icon_id(const char* op, ADMIconRef icon, int32_t* id) {
    *id = 0;
    if (!icon) return true;
    Host& h = current();
    if (!h.adm || !h.adm->icon(icon)) {
        h.log.misuse(kSuite, op, "stale or foreign icon");
        return false;
    }
    *id = h.adm->icon_resource_id(icon);
    return true;
}

ASErr AddTool(SPPluginRef plugin, const char* name, const AIAddToolData* data, int32_t options, AIToolHandle* tool) {
    if (tool) *tool = nullptr;
    HOST_FAULT(kSuite, "AddTool");
    Host& h = current();
    if (!data) {
        h.log.misuse(kSuite, "AddTool", "null tool description");
        return kBadParameterErr;
    }
    int32_t icon = 0;
    if (!icon_id("AddTool", data->icon, &icon)) return kBadHandleErr;
    return h.tools->add_tool(plugin, name, data->title, data->tooltip, icon, data->sameGroupAs, data->sameToolsetAs,
                             options, tool);
}

ASErr GetToolNumberFromName(const char* name, int32_t* number) {
    HOST_FAULT(kSuite, "GetToolNumberFromName");
    return current().tools->number_from_name(name, number);
}

ASErr SetToolSecondIcon(AIToolHandle tool, ADMIconRef icon) {
    HOST_FAULT(kSuite, "SetToolSecondIcon");
    int32_t id = 0;
    if (!icon_id("SetToolSecondIcon", icon, &id)) return kBadHandleErr;
    return current().tools->set_second_icon(tool, id);
}

ASErr SetSelectedTool(AIToolHandle tool) {
    HOST_FAULT(kSuite, "SetSelectedTool");
    Host& h = current();
    if (!h.tools->tool(tool)) {
        h.log.misuse(kSuite, "SetSelectedTool", "stale or foreign tool");
        return kBadHandleErr;
    }
    // What the tools answer to their select messages is theirs; the selection itself succeeded.
    h.tools->select(tool);
    return kNoErr;
}

ASErr GetSelectedTool(AIToolHandle* tool) {
    HOST_FAULT(kSuite, "GetSelectedTool");
    if (!tool) {
        current().log.misuse(kSuite, "GetSelectedTool", "null result pointer");
        return kBadParameterErr;
    }
    *tool = current().tools->selected();
    return kNoErr;
}

const AIToolSuite gTool = {AddTool, GetToolNumberFromName, SetToolSecondIcon, SetSelectedTool, GetSelectedTool};

} // namespace

void register_tool_suite(SuiteRegistry& registry) { registry.add(kAIToolSuiteName, kAIToolSuiteVersion, &gTool); }

} // namespace host
