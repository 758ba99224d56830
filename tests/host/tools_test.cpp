// The tool palette: groups and toolsets as AddTool asks for them, tool numbers from names, the
// select/deselect messages and the mouse messages with their cursor and modifiers.
#include "core/host.h"
#include "suites/suites.h"
#include "tools/tools.h"
#include "AITool.h"
#include "SPCallers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using host::ToolPalette;

// One message as it reached the send hook. The fields are copied out while the message is being
// delivered, so tests can check them after the sender has returned.
struct Sent {
    SPPluginRef plugin;
    std::string selector;
    AIToolHandle tool;
    AIRealPoint cursor;
    uint32_t modifiers;
};

class ToolsTest : public ::testing::Test {
protected:
    // Installing a send hook stops messages at the fixture: they are recorded in order and
    // answered with kNoErr, and no plug-in code runs.
    ToolsTest() {
        host.tools = std::make_unique<ToolPalette>(host);
        host.send = [this](SPPluginRef p, const char* caller, const char* selector, SPMessageData* m) -> ASErr {
            EXPECT_STREQ(caller, kCallerAITool);
            // The cast holds only for messages of the tool caller, which is why the caller is
            // checked first.
            auto* t = reinterpret_cast<AIToolMessage*>(m);
            // A message without an event is recorded as 0xFFFFFFFF, which keeps it apart from an
            // event with no modifier key down, recorded as 0.
            sent.push_back({p, selector, t->tool, t->cursor, t->event ? t->event->modifiers : 0xFFFFFFFFu});
            return kNoErr;
        };
    }
    ToolPalette& tools() { return *host.tools; }
    int32_t number(const char* name) {
        int32_t n = -1;
        EXPECT_EQ(tools().number_from_name(name, &n), kNoErr) << name;
        return n;
    }
    // The title doubles as the tool's name, so later lookups by either find it. group and toolset
    // take the number of an existing tool to join, or kNoTool to start a new one.
    AIToolHandle add(SPPluginRef p, const char* title, int32_t group, int32_t toolset, int32_t options = 0) {
        AIToolHandle t = nullptr;
        EXPECT_EQ(tools().add_tool(p, title, title, "tip", 1012, group, toolset, options, &t), kNoErr);
        return t;
    }
    std::vector<std::string> selectors() const {
        std::vector<std::string> out;
        for (const Sent& s : sent) out.push_back(s.selector);
        return out;
    }

    host::Host host;
    std::vector<Sent> sent;
    // Arbitrary distinct values: the tests only pass them along and compare them, and never
    // dereference them.
    SPPluginRef pluginA = reinterpret_cast<SPPluginRef>(0x1001);
    SPPluginRef pluginB = reinterpret_cast<SPPluginRef>(0x1002);
};

TEST_F(ToolsTest, GroupsAndToolsetsFollowTheAddToolData) {
    int32_t eyedropper = number("Host Eyedropper Tool");
    const ToolPalette::Tool* eye = tools().tool(tools().find("Host Eyedropper Tool"));
    ASSERT_NE(eye, nullptr);
    AIToolHandle sibling = tools().add_host_tool("Outil Cartouche", "Outil Cartouche");
    int32_t cartouche = number("Outil Cartouche");

    const ToolPalette::Tool* own = tools().tool(add(pluginA, "Nouveau groupe", kNoTool, kNoTool));
    const ToolPalette::Tool* flyout = tools().tool(add(pluginA, "Dans la pipette", eyedropper, eyedropper));
    const ToolPalette::Tool* besides = tools().tool(add(pluginA, "A côté", cartouche, kNoTool));
    const ToolPalette::Tool* cart = tools().tool(sibling);

    // A new group and toolset of its own.
    for (int32_t other : {eye->group, cart->group}) EXPECT_NE(own->group, other);
    EXPECT_NE(own->toolset, eye->toolset);
    // The eyedropper's fly-out.
    EXPECT_EQ(flyout->group, eye->group);
    EXPECT_EQ(flyout->toolset, eye->toolset);
    // The sibling's group, in a toolset of its own.
    EXPECT_EQ(besides->group, cart->group);
    EXPECT_NE(besides->toolset, cart->toolset);

    // Numbers are distinct and found again by title.
    EXPECT_EQ(number("Dans la pipette"), flyout->number);
    EXPECT_NE(flyout->number, eye->number);

    // Palette order keeps a toolset together: the fly-out member follows the eyedropper.
    nlohmann::json list = tools().to_json()["list"];
    size_t eyeAt = 0, flyAt = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]["name"] == "Host Eyedropper Tool") eyeAt = i;
        if (list[i]["title"] == "Dans la pipette") flyAt = i;
    }
    EXPECT_GT(flyAt, eyeAt);
    EXPECT_EQ(list[flyAt]["icon"], 1012);
}

TEST_F(ToolsTest, UnknownNamesAndNumbersAreAnswered) {
    int32_t n = 77;
    EXPECT_EQ(tools().number_from_name("Outil Jalon", &n), kNotFoundErr);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(number("Outil Pipette"), number("Host Eyedropper Tool")); // the title finds it too

    host.log.quiet = true;
    AIToolHandle t = reinterpret_cast<AIToolHandle>(0x1);
    const auto stale = reinterpret_cast<AIToolHandle>(0x05000999);
    EXPECT_EQ(tools().add_tool(pluginA, "x", "x", "", 0, 9999, kNoTool, 0, &t), kBadParameterErr);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(tools().select(stale), kBadHandleErr);
    EXPECT_TRUE(host.log.misuses().empty()); // the model answers codes; its suite logs them

    // Through the suite, each misuse is one line that names its operation (the handle is checked
    // once, not again by the model).
    host::register_tool_suite(host.registry);
    const void* table = nullptr;
    ASSERT_EQ(host.registry.acquire(kAIToolSuiteName, kAIToolSuiteVersion, &table), kNoErr);
    auto* suite = static_cast<const AIToolSuite*>(table);
    AIAddToolData data{"x", "", nullptr, 9999, kNoTool};
    EXPECT_EQ(suite->AddTool(pluginA, "x", &data, 0, &t), kBadParameterErr);
    EXPECT_EQ(suite->SetSelectedTool(stale), kBadHandleErr);
    ASSERT_EQ(host.log.misuses().size(), 2u);
    EXPECT_NE(host.log.misuses()[0].find("AI Tool Suite AddTool: sameGroupAs ne nomme aucun outil"), std::string::npos);
    EXPECT_NE(host.log.misuses()[1].find("AI Tool Suite SetSelectedTool"), std::string::npos);
    host.registry.release(kAIToolSuiteName, kAIToolSuiteVersion);
}

TEST_F(ToolsTest, SelectingSendsDeselectThenSelect) {
    AIToolHandle a = add(pluginA, "Outil A", kNoTool, kNoTool);
    AIToolHandle b = add(pluginB, "Outil B", kNoTool, kNoTool);
    host.record.cursor = 1203;

    tools().select(a);
    EXPECT_EQ(host.record.cursor, 0); // a change of tool brings the arrow back
    tools().select(b);
    tools().select(b);
    tools().select(tools().find("Outil Plume")); // a host tool gets no message
    ASSERT_EQ(selectors(),
              (std::vector<std::string>{kSelectorAISelectTool, kSelectorAIDeselectTool, kSelectorAISelectTool,
                                        kSelectorAIReselectTool, kSelectorAIDeselectTool}));
    EXPECT_EQ(sent[1].plugin, pluginA);
    EXPECT_EQ(sent[1].tool, a);
    EXPECT_EQ(sent[2].plugin, pluginB);
    EXPECT_EQ(sent[2].tool, b);
    EXPECT_EQ(tools().to_json()["selected"], "Outil Plume");
}

TEST_F(ToolsTest, MouseInputReachesTheSelectedPluginTool) {
    AIToolHandle tracking = add(pluginA, "Suit", kNoTool, kNoTool, kToolWantsToTrackCursorOption);
    AIToolHandle silent = add(pluginA, "Muet", kNoTool, kNoTool, 0);

    tools().select(tracking);
    // Drops the select message, so that sent[0] is the first mouse message.
    sent.clear();
    using M = ToolPalette::Mouse;
    // The same Move input gives two selectors: with the button up it tracks the cursor, between
    // Down and Up it is a drag.
    tools().mouse(M::Move, {10, 20}, kAIEventOptionKey);
    tools().mouse(M::Down, {11, 21}, kAIEventShiftKey);
    tools().mouse(M::Move, {12, 22}, 0); // with the button down: a drag
    tools().mouse(M::Up, {13, 23}, kAIEventCommandKey | kAIEventControlKey);
    ASSERT_EQ(selectors(), (std::vector<std::string>{kSelectorAITrackToolCursor, kSelectorAIToolMouseDown,
                                                     kSelectorAIToolMouseDrag, kSelectorAIToolMouseUp}));
    EXPECT_EQ(sent[0].cursor.h, 10);
    EXPECT_EQ(sent[0].cursor.v, 20);
    // Literal values pin the bits a plug-in receives in the event; the last one, 0x1100, shows
    // that two keys held together are both passed on.
    EXPECT_EQ(sent[0].modifiers, 0x0800u);
    EXPECT_EQ(sent[1].modifiers, 0x0200u);
    EXPECT_EQ(sent[3].modifiers, 0x1100u);
    EXPECT_FALSE(tools().button_down());

    // Without the tracking option, moves are not sent.
    tools().select(silent);
    sent.clear();
    tools().mouse(M::Move, {1, 1}, 0);
    EXPECT_TRUE(sent.empty());
    // The palette records the pointer position even when the selected tool is told nothing.
    EXPECT_EQ(tools().position().h, 1);
}

TEST_F(ToolsTest, OptionsGoToPluginToolsOnly) {
    // Nothing has been selected yet, so the palette's initial tool, a host one, is current and the
    // call is refused.
    EXPECT_EQ(tools().edit_options(), kWrongPhaseErr); // the arrow tool has none
    tools().select(add(pluginA, "Réglable", kNoTool, kNoTool));
    sent.clear();
    EXPECT_EQ(tools().edit_options(), kNoErr);
    EXPECT_EQ(selectors(), std::vector<std::string>{kSelectorAIEditToolOptions});
}

TEST_F(ToolsTest, RemovingAPluginDropsItsToolsAndTheSelection) {
    AIToolHandle a = add(pluginA, "Outil A", kNoTool, kNoTool);
    tools().select(a);
    tools().remove_plugin(pluginA);
    // The handle must stop resolving once its plug-in is removed, rather than lead to a dead
    // record.
    EXPECT_EQ(tools().tool(a), nullptr);
    EXPECT_NE(tools().selected_tool(), nullptr);
    // A null plugin marks a host tool: the selection falls back to one instead of becoming empty.
    EXPECT_EQ(tools().selected_tool()->plugin, nullptr);
}

// The host's own tips are written in UTF-8 and kept in Mac Roman: no letter of them may come out as
// the '?' of a character Mac Roman lacks.
TEST_F(ToolsTest, HostToolTipsCrossMacRomanWhole) {
    nlohmann::json list = tools().to_json()["list"];
    ASSERT_GE(list.size(), 8u);
    for (const nlohmann::json& t : list) {
        std::string tip = t["tooltip"];
        EXPECT_EQ(tip.find('?'), std::string::npos) << tip;
        if (t["title"] == "Outil Mesure") {
            EXPECT_NE(tip.find("∆x et ∆y"), std::string::npos) << tip;
        }
    }
}

} // namespace
