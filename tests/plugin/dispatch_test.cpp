// Routing of host messages through the real entry point: what is handled, what is answered 0 with the
// warning line on standard error, and how handler exceptions come back as error codes.
#include "plugin_fixture.h"

#include "AIMenu.h"
#include "AIUnicodeString.h"
#include "AINotifier.h"
#include "notifiers/notifiers.h"
#include "SPCallers.h"
#include "alloc_counter.h"
#include "loader/loader.h"
#include "menus/menus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tetrax_test::PluginSession;

// Passes the message through the session's host to its plug-in and hands back the plug-in's answer
// unchanged, so a test can compare the error code itself.
ASErr Send(PluginSession& s, const char* caller, const char* selector, SPMessageData* message) {
    return s.host().send(s.plugin(), caller, selector, message);
}

// For messages sent without any payload of their own: the zeroed message lives on this frame, so
// it is valid only until the call returns.
ASErr Send(PluginSession& s, const char* caller, const char* selector) {
    SPMessageData message{};
    return Send(s, caller, selector, &message);
}

// Built without a line end, because LinesSince strips them before the two are compared.
std::string Warning(const std::string& caller, const std::string& selector) {
    return "Warning: Unhandled plugin message: caller \"" + caller + "\" selector \"" + selector + "\"";
}

// The lines written since `from`, without their line ends.
std::vector<std::string> LinesSince(PluginSession& s, size_t from) {
    std::vector<std::string> lines;
    // `from` is an earlier size of the session's growing list, so nothing written since gives an
    // empty result.
    for (size_t i = from; i < s.stderr_lines().size(); ++i) {
        // A copy, so that trimming leaves the session's own record intact.
        std::string line = s.stderr_lines()[i];
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A caller and selector pair; the test of handled messages borrows it for its table too.
struct Unhandled {
    const char* caller;
    const char* selector;
};

TEST(Dispatch, UnhandledMessagesAreAnsweredZeroWithOneWarningLine) {
    PluginSession s;
    s.start();
    const Unhandled cases[] = {
        {kSPPropertiesCaller, kSPPropertiesAcquireSelector},
        {kSPPropertiesCaller, kSPPropertiesReleaseSelector},
        {kCallerAIAnnotation, "AI Hide"},
        {kCallerAIFilter, kSelectorAIGoFilter},
        {kCallerWorkspace, kSelectorWorkspaceWrite},
        {kSPAccessCaller, "Gone"},
        {"Zorglub Caller", "AI Go"},
    };
    for (const Unhandled& c : cases) {
        // Taken anew for each case, after the start, so neither start-up output nor an earlier
        // case's warning is counted.
        const size_t before = s.stderr_lines().size();
        EXPECT_EQ(Send(s, c.caller, c.selector), kNoErr) << c.caller << " / " << c.selector;
        // Comparing whole vectors checks the count as well as the text: no line, or the same
        // warning twice, fails.
        EXPECT_EQ(LinesSince(s, before), std::vector<std::string>{Warning(c.caller, c.selector)});
    }
}

TEST(Dispatch, HandledMessagesWriteNothing) {
    PluginSession s;
    s.start();
    const Unhandled cases[] = {
        {kCallerAITool, kSelectorAIReselectTool}, {kCallerAITool, kSelectorAIToolDecreaseDiameter},
        {kActionCaller, kDoActionSelector},       {kSPCacheCaller, kSPPurgeCachesSelector},
        {kSPInterfaceCaller, kSPStartupSelector},
    };
    // Taken once for the whole loop: a line written by any of these messages makes the final check
    // fail.
    const size_t before = s.stderr_lines().size();
    for (const Unhandled& c : cases)
        EXPECT_EQ(Send(s, c.caller, c.selector), kNoErr) << c.caller << " / " << c.selector;
    EXPECT_TRUE(LinesSince(s, before).empty());
}

TEST(Dispatch, TheHostsAboutMessageShowsTheTwoAboutTexts) {
    PluginSession s;
    s.start();
    EXPECT_EQ(s.host().loader->about(s.plugin()), kNoErr);
    const nlohmann::json dump = s.dump();
    // Has to stop the test here, since the next lines index the first entry.
    ASSERT_EQ(dump["about"].size(), 1u) << dump["about"].dump();
    EXPECT_EQ(dump["about"][0][0], "MRV•Tetrax 2.3");
    EXPECT_NE(dump["about"][0][1].get<std::string>().find("quadrilatères"), std::string::npos);
}

TEST(Dispatch, ANotifierOfAnotherKindAndSelectorIsUnhandled) {
    PluginSession s;
    s.start();
    AINotifierMessage message{};
    message.type = "AI Art Selection Changed Notifier";
    const size_t before = s.stderr_lines().size();
    EXPECT_EQ(Send(s, kCallerAINotifier, "AI Other", &message.d), kNoErr);
    EXPECT_EQ(LinesSince(s, before), std::vector<std::string>{Warning(kCallerAINotifier, "AI Other")});
    // The same notifier with "AI Notify" is Notify's, which ignores it.
    EXPECT_EQ(Send(s, kCallerAINotifier, kSelectorAINotify, &message.d), kNoErr);
    // `before` has not moved, so the count of 1 is still the "AI Other" warning and the second
    // send added nothing.
    EXPECT_EQ(LinesSince(s, before).size(), 1u);
}

TEST(Dispatch, AHostFailureInsideAHandlerComesBackAsItsCode) {
    PluginSession s;
    s.start();
    // The item is looked up under either title, so the test does not depend on whether the panel
    // starts shown or hidden.
    AIMenuItemHandle showHide = s.menus().find_item("Masquer MRV•Tetrax");
    if (showHide == nullptr) showHide = s.menus().find_item("Afficher MRV•Tetrax");
    ASSERT_NE(showHide, nullptr);

    // The update builds its text as a host Unicode string, whose failure is thrown as ai::Error.
    const ASErr failure = TX_FOURCC('U', 'N', 'I', 'C');
    // The last argument limits the fault to one call, which is why the same message can succeed
    // when sent again below.
    s.faults().fail(kAIUnicodeStringSuiteName, "InitializeFromPlatform", failure, 1);
    AIMenuMessage message{};
    message.menuItem = showHide;
    EXPECT_EQ(Send(s, kCallerAIMenu, kSelectorAIUpdateMenuItem, &message.d), failure);
    // The identical message goes through once the fault is spent, so the failed update left
    // nothing behind that blocks the next one.
    EXPECT_EQ(Send(s, kCallerAIMenu, kSelectorAIUpdateMenuItem, &message.d), kNoErr) << "healed";
}

TEST(Dispatch, AnExceptionOtherThanAHostErrorBecomesCANT) {
    PluginSession s;
    s.start();
    // The application-shutdown notification takes the panel away; a second application-started
    // notification then has to build it again, and cannot get the memory.
    s.host().notifiers->notify(kAIApplicationShutdownNotifier);
    // Without this the test could pass for the wrong reason: a panel still present would not need
    // to be built again.
    ASSERT_EQ(s.dialog("Tetrax"), nullptr);

    s.allow_misuse();
    AINotifierMessage message{};
    message.type = kAIApplicationStartedNotifier;
    // Declared outside the block so that the checks, which may allocate memory themselves, run
    // only after `noMemory` has gone out of scope.
    ASErr result;
    {
        tetrax_test::FailAllocations noMemory;
        result = Send(s, kCallerAINotifier, kSelectorAINotify, &message.d);
    }
    // A failed allocation carries no host error code, so the general code is expected, unlike the
    // previous test where the host's own code comes back.
    EXPECT_EQ(result, kCantHappenErr);
    // The failed build must not leave a partly made panel registered under this name.
    EXPECT_EQ(s.dialog("Tetrax"), nullptr);

    // With memory again, the panel comes back (once).
    EXPECT_EQ(Send(s, kCallerAINotifier, kSelectorAINotify, &message.d), kNoErr);
    EXPECT_NE(s.dialog("Tetrax"), nullptr);
}

} // namespace
