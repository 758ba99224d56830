// The plug-in's life through the real entry point: start-up and shut-down, what a failed start-up
// shows and gives back, unloading and reloading, and what the shut-down stores.
#include "plugin_fixture.h"

#include "AINotifier.h"
#include "notifiers/notifiers.h"
#include "SPCallers.h"
#include "loader/loader.h"
#include "prefs/prefs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tetrax_test::PluginSession;

// The loader is asked afresh on each call, so the answer follows a start, unload or reload. A
// plug-in the loader does not know reads "none". Callers wrap the result in std::string, since
// comparing two const char* would compare addresses.
const char* StateOf(PluginSession& s) {
    const host::LoadedPlugin* p = s.host().loader->find(s.plugin());
    return p ? host::state_name(p->state) : "none";
}

// Counts every line on stderr, whatever wrote it, so a count means something only against one
// taken earlier in the same session.
size_t WarningsIn(PluginSession& s) { return s.stderr_lines().size(); }

// Delivers one message straight to the plug-in with a zeroed SPMessageData, and returns the
// answer.
ASErr Send(PluginSession& s, const char* caller, const char* selector) {
    SPMessageData message{};
    return s.host().send(s.plugin(), caller, selector, &message);
}

TEST(Lifecycle, StartsWithoutAlertAndGivesEverySuiteBackAtShutDown) {
    PluginSession s;
    s.start();
    EXPECT_EQ(std::string(StateOf(s)), "started");
    EXPECT_TRUE(s.alerts().empty());
    // An exact count: a change in the number of suites the plug-in holds after start-up must be
    // carried over here.
    EXPECT_EQ(s.host().registry.outstanding(), 5 + 127);
    EXPECT_EQ(s.host().notifiers->count(kAIApplicationStartedNotifier), 1u);
    EXPECT_EQ(s.host().notifiers->count(kAIApplicationShutdownNotifier), 1u);

    s.stop();
    EXPECT_EQ(s.host().registry.outstanding(), 0);
    // Read after stop(), because the keys checked below are those the shut-down leaves behind.
    const nlohmann::json prefs = s.dump()["preferences"];
    EXPECT_TRUE(prefs.contains("MRVTetrax/PanneauVisible")) << prefs.dump();
    EXPECT_TRUE(prefs.contains("MRVTetrax/PanneauGrand"));
    // The panel was taken down by the application-shutdown notification: its dock code was read
    // then and is stored now.
    EXPECT_TRUE(prefs.contains("Tetrax/kADM_DPDockCodeStr")) << prefs.dump();
}

// One way to break the start-up. With a null op the whole suite is withheld and code goes unused;
// otherwise that one call of the suite fails with code.
struct FailedStart {
    const char* what;
    const char* suite;
    const char* op; // null: the suite is withheld
    ASErr code;
    const char* alert; // null: nothing is shown
};

class FailedStartTest : public ::testing::TestWithParam<FailedStart> {};

// The fault has to be in place before start(), which is where the suites are acquired and the
// calls made.
TEST_P(FailedStartTest, ShowsTheCodeAndGivesBackWhatWasAcquired) {
    const FailedStart& c = GetParam();
    PluginSession s;
    if (c.op == nullptr) s.withhold(c.suite);
    else s.fail(c.suite, c.op, c.code, 1);
    s.allow_misuse();
    s.start();

    EXPECT_EQ(std::string(StateOf(s)), "failed") << c.what;
    // The whole list is compared, so a second alert would fail the case as surely as a wrong text.
    if (c.alert == nullptr) EXPECT_TRUE(s.alerts().empty()) << c.what;
    else EXPECT_EQ(s.alerts(), std::vector<std::string>{c.alert}) << c.what;
    // The ADM Basic Suite borrowed for the alert went back too.
    EXPECT_EQ(s.host().registry.outstanding(), 0) << c.what;
}

// Cases are named by position, case0 to case3, so inserting a row renumbers those after it; the
// what text identifies the row in a failure. 0x4000 is 4 × 4096 = 16384, the decimal in its alert,
// while codes made of four printable characters appear as those characters.
INSTANTIATE_TEST_SUITE_P(
    Lifecycle, FailedStartTest,
    ::testing::Values(
        // The host's "suite not found" is one of the codes never shown.
        FailedStart{"a missing suite", "AI Layer Suite", nullptr, 0, nullptr},
        FailedStart{"0x4000 is shown in decimal", "SP Plug-ins Suite", "SetPluginName", 0x4000,
                    "MRV•Tetrax n'a pas pu démarrer (erreur 16384)."},
        FailedStart{"a four-character code", "AI Notifier Suite", "AddNotifier", TX_FOURCC('N', 'O', 'T', '!'),
                    "MRV•Tetrax n'a pas pu démarrer (erreur NOT!)."},
        FailedStart{"the annotator fails the start-up with its own template", "AI Annotator Suite", "AddAnnotator",
                    TX_FOURCC('!', 'M', 'E', 'M'), "Mémoire insuffisante : MRV•Tetrax ne peut pas démarrer (!MEM)."}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return "case" + std::to_string(info.index); });

// Unlike the failures in the table above, an error from this menu call neither stops the start-up
// nor raises an alert.
TEST(Lifecycle, AFailedMenuOrToolStepLeavesTheStartUpSuccessful) {
    PluginSession s;
    s.fail("AI Menu Suite", "CountMenuGroups", TX_FOURCC('M', 'E', 'N', 'U'));
    s.allow_misuse();
    s.start();
    EXPECT_EQ(std::string(StateOf(s)), "started");
    EXPECT_TRUE(s.alerts().empty());
}

TEST(Lifecycle, AnUnloadedPlugInIgnoresEverythingButAReload) {
    PluginSession s;
    s.start();
    // Kept so that the reload can be held to the same number of suites as the first start.
    const int held = s.host().registry.outstanding();

    ASSERT_EQ(s.host().loader->unload(s.plugin()), kNoErr);
    EXPECT_EQ(s.host().registry.outstanding(), 0);
    // An unhandled message would write its warning line: ignored, it writes nothing.
    const size_t before = WarningsIn(s);
    // The answer is kNoErr whether the message is ignored or handled, as the same call after the
    // reload shows; only the count of stderr lines tells the two apart.
    EXPECT_EQ(Send(s, kSPPropertiesCaller, kSPPropertiesAcquireSelector), kNoErr);
    EXPECT_EQ(Send(s, kCallerAITool, kSelectorAIToolMouseDown), kNoErr);
    EXPECT_EQ(WarningsIn(s), before);

    ASSERT_EQ(s.host().loader->reload(s.plugin()), kNoErr);
    EXPECT_EQ(s.host().registry.outstanding(), held);
    EXPECT_EQ(Send(s, kSPPropertiesCaller, kSPPropertiesAcquireSelector), kNoErr);
    EXPECT_EQ(WarningsIn(s), before + 1) << "handled again after the reload";
}

TEST(Lifecycle, AReloadThatCannotGetItsSuitesStaysUnloaded) {
    PluginSession s;
    s.start();
    ASSERT_EQ(s.host().loader->unload(s.plugin()), kNoErr);
    // Withheld only after the unload, so the first start succeeds and the reload alone meets the
    // missing suite.
    s.withhold("ADM Dialog Suite");
    EXPECT_EQ(s.host().loader->reload(s.plugin()), kSuiteNotFoundErr);
    EXPECT_EQ(s.host().registry.outstanding(), 0);
    const size_t before = WarningsIn(s);
    EXPECT_EQ(Send(s, kSPPropertiesCaller, kSPPropertiesAcquireSelector), kNoErr);
    EXPECT_EQ(WarningsIn(s), before);

    // Lifting the fault lets the same plug-in reload, so a failed attempt is not final.
    s.faults().clear();
    EXPECT_EQ(s.host().loader->reload(s.plugin()), kNoErr);
}

TEST(Lifecycle, TheApplicationStartedNotifierBuildsOnePanel) {
    PluginSession s;
    s.start();
    // Checks that the panel exists before the second notification; otherwise the single panel
    // counted below could be one that notification had built.
    ASSERT_NE(s.dialog("Tetrax"), nullptr);
    s.host().notifiers->notify(kAIApplicationStartedNotifier);
    size_t panels = 0;
    // The dump is held in a variable because the loop walks a reference into it.
    const nlohmann::json dump = s.dump();
    for (const nlohmann::json& d : dump["dialogs"]) panels += d["name"] == "Tetrax";
    EXPECT_EQ(panels, 1u);
}

// The withheld suite makes the start-up fail, as in the first row of the table; the shut-down
// message is then sent directly and must still be answered without error.
TEST(Lifecycle, AShutDownWithNoObjectAnswersZero) {
    PluginSession s;
    s.withhold("AI Layer Suite");
    s.allow_misuse();
    s.start();
    EXPECT_EQ(Send(s, kSPInterfaceCaller, kSPShutdownSelector), kNoErr);
}

} // namespace
