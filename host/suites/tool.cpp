// "AI Tool Suite": the plug-ins' tools in the host's palette, over the ToolPalette model.
#include "adm/dialog_manager.h"
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "tools/tools.h"
#include "AITool.h"

namespace host {
namespace {

constexpr const char* kSuite = kAIToolSuiteName;
ToolPalette& tools() { return *current().tools; }

// The icon's resource ID; false (misuse) for a stale or foreign icon. A null icon is no icon.
bool icon_id(Call& c, ADMIconRef icon, int32_t* id) {
    *id = 0;
    if (!icon) return true;
    DialogManager* adm = c.host().adm.get();
    if (!c.check(adm ? adm->icon(icon) : nullptr, "stale or foreign icon")) return false;
    *id = adm->icon_resource_id(icon);
    return true;
}

ASErr AddTool(SPPluginRef plugin, const char* name, const AIAddToolData* data, int32_t options, AIToolHandle* tool) {
    if (tool) *tool = nullptr;
    return call(kSuite, "AddTool", [&](Call& c) -> Status {
        if (!data) return {kBadParameterErr, "description d'outil nulle"};
        int32_t icon = 0;
        if (!icon_id(c, data->icon, &icon)) return kBadHandleErr;
        return tools().add_tool(plugin, name, data->title, data->tooltip, icon, data->sameGroupAs, data->sameToolsetAs,
                                options, tool);
    });
}

ASErr GetToolNumberFromName(const char* name, int32_t* number) {
    return call(kSuite, "GetToolNumberFromName", [&](Call&) { return tools().number_from_name(name, number); });
}

ASErr SetToolSecondIcon(AIToolHandle tool, ADMIconRef icon) {
    return call(kSuite, "SetToolSecondIcon", [&](Call& c) -> Status {
        int32_t id = 0;
        if (!icon_id(c, icon, &id)) return kBadHandleErr;
        return tools().set_second_icon(tool, id);
    });
}

ASErr SetSelectedTool(AIToolHandle tool) {
    return call(kSuite, "SetSelectedTool", [&](Call& c) -> ASErr {
        if (!c.check(tools().tool(tool), "outil périmé ou étranger")) return kBadHandleErr;
        // What the tools answer to their select messages is theirs; the selection itself succeeded.
        tools().select(tool);
        return kNoErr;
    });
}

ASErr GetSelectedTool(AIToolHandle* tool) {
    return call(kSuite, "GetSelectedTool", [&](Call&) -> Status {
        if (!tool) return {kBadParameterErr, "pointeur de résultat nul"};
        *tool = tools().selected();
        return kNoErr;
    });
}

const AIToolSuite gTool = {AddTool, GetToolNumberFromName, SetToolSecondIcon, SetSelectedTool, GetSelectedTool};

} // namespace

void register_tool_suite(SuiteRegistry& registry) { registry.add(kAIToolSuiteName, kAIToolSuiteVersion, &gTool); }

} // namespace host
