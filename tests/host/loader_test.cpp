// The loader: libraries that cannot be used are named with the reason and skipped; with the echo
// fixture plug-in, the start-up order, the globals slot, standard error capture, an exception
// answered 'CANT', unload and reload, shut-down order, and the context suite's checks.
#include "core/host.h"
#include "loader/loader.h"
#include "loader/stderr_tee.h"
#include "menus/menus.h"
#include "session/session.h"
#include "tools/tools.h"
#include "AIContext.h"
#include "PlatformResources.h"
#include "SPCallers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A temporary plug-in folder, removed at the end.
class PluginFolder {
public:
    PluginFolder() {
        std::string templ = (fs::temp_directory_path() / "tetrax-loader-XXXXXX").string();
        dir_ = ::mkdtemp(templ.data());
    }
    ~PluginFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& path() const { return dir_; }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    void copy(const fs::path& from, const std::string& name) const { fs::copy_file(from, dir_ / name); }

private:
    fs::path dir_;
};

// A real shared library without PluginMain: the platform library this program links with.
fs::path platform_library() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&TXInstallPlatform), &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

fs::path echo_plugin() {
#ifdef TETRAX_ECHO_PLUGIN
    if (fs::exists(TETRAX_ECHO_PLUGIN)) return TETRAX_ECHO_PLUGIN;
#endif
    return {};
}

host::SessionOptions options(const fs::path& dir) {
    host::SessionOptions o;
    o.pluginDir = dir;
    o.host.workspace = false;
    o.publish = false;
    return o;
}

bool has_line(const std::vector<std::string>& lines, const std::string& what, size_t* at = nullptr) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(what) != std::string::npos) {
            if (at) *at = i;
            return true;
        }
    return false;
}

TEST(Loader, UnusableLibrariesAreNamedAndTheOthersStillLoad) {
    PluginFolder folder;
    folder.write("pas-une-bibliotheque.so", "ceci n'est pas un module\n");
    fs::path platform = platform_library();
    ASSERT_FALSE(platform.empty());
    folder.copy(platform, "sans-point-entree.so");
    folder.write("notes.txt", "ignored: not a .so\n");
    fs::path echo = echo_plugin();
    if (!echo.empty()) folder.copy(echo, "libecho.so");

    host::Session session(options(folder.path()));
    session.host().log.quiet = true;
    session.start();
    const auto& warnings = session.host().log.warnings();
    size_t at = 0;
    ASSERT_TRUE(has_line(warnings, "pas-une-bibliotheque.so", &at));
    EXPECT_NE(warnings[at].find("illisible"), std::string::npos) << warnings[at]; // dlerror's reason follows
    ASSERT_TRUE(has_line(warnings, "sans-point-entree.so", &at));
    EXPECT_NE(warnings[at].find("PluginMain"), std::string::npos) << warnings[at];
    EXPECT_FALSE(has_line(warnings, "notes.txt"));

    nlohmann::json plugins = session.state()["plugins"];
    size_t unreadable = 0;
    for (const auto& p : plugins) unreadable += p["state"] == "unreadable";
    EXPECT_EQ(unreadable, 2u);
    if (echo.empty()) GTEST_SKIP() << "echo fixture plug-in not built (TETRAX_ECHO_PLUGIN)";
    ASSERT_EQ(session.host().loader->plugins().size(), 1u);
    EXPECT_EQ(session.host().loader->plugins()[0]->state, host::LoadedPlugin::State::Started);
}

class EchoTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path echo = echo_plugin();
        if (echo.empty()) GTEST_SKIP() << "echo fixture plug-in not built (TETRAX_ECHO_PLUGIN)";
        folder.copy(echo, "libecho.so");
    }
    void TearDown() override {
        for (const char* name :
             {"ECHO_FAIL_STARTUP", "ECHO_THROW", "ECHO_SAY", "ECHO_CRASH", "ECHO_HOLD", "ECHO_HOLD_FILE"})
            unsetenv(name);
    }
    std::unique_ptr<host::Session> start() {
        auto s = std::make_unique<host::Session>(options(folder.path()));
        s->host().log.quiet = true;
        s->start();
        return s;
    }
    static host::LoadedPlugin& echo(host::Session& s) { return *s.host().loader->plugins().at(0); }
    PluginFolder folder;
};

TEST_F(EchoTest, StartsNamesItselfAndHearsTheStartedNotifier) {
    auto s = start();
    host::Host& h = s->host();
    EXPECT_EQ(echo(*s).state, host::LoadedPlugin::State::Started);
    EXPECT_EQ(h.loader->display_name(echo(*s).ref), "Echo");
    EXPECT_NE(echo(*s).globals, nullptr);
    const auto& lines = h.record.pluginStderr;
    EXPECT_TRUE(has_line(lines, "echo: AI Notifier / AI Notify AI Application Started Notifier"))
        << ::testing::PrintToString(lines);
    EXPECT_FALSE(has_line(lines, "lost globals"));
    EXPECT_NE(h.tools->find("Outil Écho"), nullptr);
    // Its menu item asks for update messages: the first came before any menu was shown.
    EXPECT_EQ(h.menus->find_item("Écho…"), nullptr);
    EXPECT_NE(h.menus->find_item("Écho mis à jour"), nullptr);
    EXPECT_EQ(s->state()["plugins"][0]["state"], "started");
}

TEST_F(EchoTest, MessagesCarryTheToolAndTheModifiers) {
    auto s = start();
    EXPECT_TRUE(s->execute("tool \"Outil Écho\"").ok());
    EXPECT_TRUE(s->execute("click 12.5 30 option shift").ok());
    // The update message renames the item before the command is looked up.
    EXPECT_EQ(s->execute("command \"Écho…\"").status, host::Outcome::Invalid);
    EXPECT_TRUE(s->execute("command \"Écho mis à jour\"").ok());
    const auto& lines = s->host().record.pluginStderr;
    EXPECT_TRUE(has_line(lines, "echo: AI Tool / AI Select"));
    EXPECT_TRUE(has_line(lines, "echo: AI Tool / AI Mouse Down at 12.5 30 mods 2560"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(has_line(lines, "echo: AI Menu / AI Update"));
    EXPECT_TRUE(has_line(lines, "echo: AI Menu / AI Go"));
}

// What a plug-in writes to standard error reaches the terminal while its call still runs (the call
// waits here until the terminal shows its line), and the dump keeps a copy.
// Calls in quick succession with the host writing between them: the copying thread, woken by one
// call's or the host's lines, must never take the next call's first bytes as no call's, nor the
// host's as a call's. (It did about once in four thousand calls.)
TEST(StderrTee, EveryCallKeepsExactlyWhatItWrote) {
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
    int wrong = 0;
    std::string first;
    {
        host::StderrTee tee;
        for (int i = 0; i < 20000; ++i) {
            tee.begin();
            std::fprintf(stderr, "appel %d\n", i);
            std::string kept = tee.end();
            if (kept != "appel " + std::to_string(i) + "\n" && wrong++ == 0) first = std::to_string(i) + ": " + kept;
            if (i % 3 == 0) std::fprintf(stderr, "hôte %d\n", i);
        }
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(wrong, 0) << "first: " << first;
}

TEST_F(EchoTest, StandardErrorReachesTheTerminalWhileTheCallRuns) {
    const fs::path terminal = folder.path() / "terminal", release = folder.path() / "release";
    setenv("ECHO_HOLD", "AI Go", 1);
    setenv("ECHO_HOLD_FILE", release.c_str(), 1);
    auto s = start();
    auto shown = [&] {
        std::ifstream in(terminal);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int fd = ::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    std::atomic<bool> seen{false};
    std::thread watcher([&] {
        for (int i = 0; i < 1000 && !seen; ++i) { // 10 s at most
            seen = shown().find("echo: en attente dans AI Go") != std::string::npos;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ofstream(release) << "";
    });
    const bool ok = s->execute("command \"Écho mis à jour\"").ok();
    watcher.join();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(seen) << shown();
    EXPECT_TRUE(has_line(s->host().record.pluginStderr, "echo: en attente dans AI Go"));
}

// Standard error is the session's pipe from call to call; others may take fd 2 over all the same.
// Taken between two lines, the next line's calls write where its owner put it and the dump keeps a
// copy; given back, the session's terminal gets them again; kept beyond the session, the session's
// end leaves it where it is.
TEST_F(EchoTest, StandardErrorTakenOverBySomeoneElseStillGoesWhereItShould) {
    const fs::path terminal = folder.path() / "terminal", taken = folder.path() / "taken",
                   kept = folder.path() / "kept";
    auto shown = [](const fs::path& file) {
        std::fflush(stderr);
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto put_on_fd2 = [](const fs::path& file) {
        std::fflush(stderr);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    };
    auto ai_go = [](const std::string& text) {
        int n = 0;
        for (size_t at = text.find("echo: AI Menu / AI Go"); at != std::string::npos;
             at = text.find("echo: AI Menu / AI Go", at + 1))
            ++n;
        return n;
    };
    const int saved = ::dup(STDERR_FILENO);
    put_on_fd2(terminal); // the session's terminal
    auto s = start();
    SPPluginRef ref = echo(*s).ref;
    const auto& record = s->host().record.pluginStderr;

    const int pipe = ::dup(STDERR_FILENO); // as a test's capture saves what it takes over
    put_on_fd2(taken);
    EXPECT_TRUE(s->execute("command \"Écho mis à jour\"").ok());
    EXPECT_EQ(ai_go(shown(taken)), 1);
    EXPECT_EQ(std::count(record.begin(), record.end(), "echo: AI Menu / AI Go"), 1);
    s->host().loader->about(ref); // no line: nobody looks, and the line goes straight where fd 2 is
    EXPECT_NE(shown(taken).find("echo: SP Interface / About"), std::string::npos);
    ::dup2(pipe, STDERR_FILENO); // given back
    ::close(pipe);
    std::fprintf(stderr, "une ligne de l'hôte\n"); // right before a call, and no plug-in's
    EXPECT_TRUE(s->execute("command \"Écho mis à jour\"").ok());
    EXPECT_EQ(std::count(record.begin(), record.end(), "echo: AI Menu / AI Go"), 2);
    EXPECT_FALSE(has_line(record, "une ligne de l'hôte"));

    put_on_fd2(kept); // and never given back
    EXPECT_TRUE(s->execute("command \"Écho mis à jour\"").ok());
    EXPECT_EQ(std::count(record.begin(), record.end(), "echo: AI Menu / AI Go"), 3);
    s.reset();
    std::fprintf(stderr, "après la session\n");
    const std::string k = shown(kept);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    const std::string t = shown(terminal);
    EXPECT_NE(t.find("AI Application Started Notifier"), std::string::npos) << t;
    EXPECT_EQ(ai_go(t), 1) << t; // the line after the give-back, not those while it was taken
    EXPECT_NE(t.find("une ligne de l'hôte"), std::string::npos) << t;
    EXPECT_EQ(t.find("SP Interface / About"), std::string::npos) << t;
    EXPECT_EQ(ai_go(shown(taken)), 1);
    EXPECT_EQ(ai_go(k), 1) << k;
    EXPECT_NE(k.find("echo: SP Interface / Shutdown"), std::string::npos) << k;
    EXPECT_NE(k.find("après la session"), std::string::npos) << k;
}

// A plug-in that crashes inside a call: what it wrote before (and a sanitizer's report) is on the
// terminal all the same.
TEST_F(EchoTest, ACrashInACallStillShowsWhatWasWrittenBeforeIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ECHO_CRASH", "AI Go", 1);
#ifdef __SANITIZE_ADDRESS__
    const char* shown = "dernier mot avant la chute.*(runtime error|AddressSanitizer)";
#else
    const char* shown = "dernier mot avant la chute";
#endif
    EXPECT_DEATH(
        {
            auto s = start();
            s->execute("command \"Écho mis à jour\"");
        },
        shown);
}

TEST_F(EchoTest, AFailedStartUpLeavesNothingBehind) {
    setenv("ECHO_FAIL_STARTUP", "1", 1);
    auto s = start();
    host::Host& h = s->host();
    EXPECT_EQ(echo(*s).state, host::LoadedPlugin::State::Failed);
    EXPECT_EQ(h.registry.outstanding(), 0); // it released what it acquired
    EXPECT_EQ(h.tools->find("Outil Écho"), nullptr);
    EXPECT_TRUE(has_line(h.log.warnings(), "n'a pas démarré"));
    EXPECT_FALSE(has_line(h.record.pluginStderr, "AI Notifier")); // no notifier for a plug-in that is not there
    s->stop();
}

TEST_F(EchoTest, AnExceptionIsAnsweredCant) {
    setenv("ECHO_THROW", kSelectorAIEditToolOptions, 1);
    auto s = start();
    host::Host& h = s->host();
    s->execute("tool \"Outil Écho\"");
    AIToolMessage msg{};
    msg.tool = h.tools->selected();
    EXPECT_EQ(h.send(echo(*s).ref, kCallerAITool, kSelectorAIEditToolOptions, &msg.d), kCantHappenErr);
    EXPECT_TRUE(has_line(h.log.misuses(), "exception"));
    EXPECT_EQ(h.activePlugin, nullptr); // restored on the way out
}

// A plug-in that writes Latin-1 (or any bytes): the dump keeps its line with U+FFFD for the bad byte.
TEST_F(EchoTest, BytesAPluginWritesThatAreNotUtf8ReachTheDumpRepaired) {
    setenv("ECHO_SAY", "Caf\xE9 cr\xE9\xE9", 1);
    auto s = start();
    EXPECT_TRUE(has_line(s->host().record.pluginStderr, "Caf\xEF\xBF\xBD cr\xEF\xBF\xBD\xEF\xBF\xBD"));
    const nlohmann::json d = nlohmann::json::parse(s->dump_text()); // strict UTF-8
    EXPECT_NE(d["stderr"].dump().find("Caf\xEF\xBF\xBD"), std::string::npos);
}

TEST_F(EchoTest, UnloadAndReloadKeepTheGlobals) {
    auto s = start();
    host::Host& h = s->host();
    SPPluginRef ref = echo(*s).ref;
    void* globals = echo(*s).globals;
    EXPECT_EQ(h.loader->reload(ref), kWrongPhaseErr); // not unloaded
    EXPECT_EQ(h.loader->unload(ref), kNoErr);
    EXPECT_EQ(echo(*s).state, host::LoadedPlugin::State::Unloaded);
    EXPECT_EQ(h.loader->reload(ref), kNoErr);
    EXPECT_EQ(echo(*s).state, host::LoadedPlugin::State::Started);
    EXPECT_EQ(echo(*s).globals, globals);
    EXPECT_TRUE(has_line(h.record.pluginStderr, "echo: SP Access / Unload"));
    EXPECT_TRUE(has_line(h.record.pluginStderr, "echo: SP Access / Reload"));
}

TEST_F(EchoTest, ShutDownComesAfterTheShutdownNotifier) {
    auto s = start();
    host::Host& h = s->host();
    s->stop();
    size_t notified = 0, shutdown = 0;
    ASSERT_TRUE(has_line(h.record.pluginStderr, "AI Application Shutdown Notifier", &notified));
    ASSERT_TRUE(has_line(h.record.pluginStderr, "echo: SP Interface / Shutdown", &shutdown));
    EXPECT_LT(notified, shutdown);
    EXPECT_EQ(h.registry.outstanding(), 0);
    EXPECT_EQ(echo(*s).library, nullptr); // closed
    EXPECT_EQ(s->state()["plugins"][0]["state"], "stopped");
}

TEST_F(EchoTest, ContextsPopInReverseOrder) {
    auto s = start();
    host::Host& h = s->host();
    const void* table = nullptr;
    ASSERT_EQ(h.registry.acquire(kAIAppContextSuiteName, kAIAppContextSuiteVersion, &table), kNoErr);
    auto* ctx = static_cast<const AIAppContextSuite*>(table);
    SPPluginRef ref = echo(*s).ref;
    AIAppContextHandle a = nullptr, b = nullptr;
    ASSERT_EQ(ctx->PushAppContext(ref, &a), kNoErr);
    ASSERT_EQ(ctx->PushAppContext(ref, &b), kNoErr);
    EXPECT_EQ(ctx->PopAppContext(a), kBadHandleErr);
    ASSERT_TRUE(has_line(h.log.misuses(), "dans le désordre"));
    EXPECT_EQ(ctx->PopAppContext(b), kNoErr);
    EXPECT_EQ(ctx->PopAppContext(a), kNoErr);
    EXPECT_EQ(ctx->PopAppContext(a), kBadHandleErr); // stale now
    AIAppContextHandle c = nullptr;
    EXPECT_EQ(ctx->PushAppContext(reinterpret_cast<SPPluginRef>(0x01000999), &c), kBadHandleErr);
    EXPECT_EQ(h.log.misuses().size(), 3u);
    h.registry.release(kAIAppContextSuiteName, kAIAppContextSuiteVersion);
}

} // namespace
