// The tetrax program as a user runs it: `run` with its exit codes and messages, a clean shut-down
// after a bad line, `serve` refusing a foreign address, opening the browser without showing its token
// to other users, and ending cleanly on SIGTERM.
#include "program.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace tetrax_cli_test;

namespace {

class CliTest : public ProgramTest {};

TEST_F(CliTest, ADumpScriptShowsTheStartedPlugin) {
    ASSERT_EQ(run({"run", script("dump\n").string(), "--prefs", prefs.string(), "--no-workspace"}), 0) << err();
    nlohmann::json dump = nlohmann::json::parse(out());
    EXPECT_EQ(dump["alert"], nullptr);
    EXPECT_EQ(dump["alerts"], nlohmann::json::array());
    ASSERT_FALSE(dump["plugins"].empty()) << "no plug-in beside the program";
    EXPECT_EQ(dump["plugins"][0]["file"], "libtetrax.so");
    EXPECT_EQ(dump["plugins"][0]["state"], "started") << err();
}

TEST_F(CliTest, ABadLineExitsTwoWithItsNumberAfterACleanShutDown) {
    fs::path s = script("# commentaire\nmove 1 2\nvole 3 4\ndump\n");
    EXPECT_EQ(run({"run", s.string(), "--prefs", prefs.string(), "--no-workspace"}), 2);
    EXPECT_NE(err().find("script:3: commande inconnue : « vole »"), std::string::npos) << err();
    EXPECT_EQ(out(), ""); // the dump of line 4 never ran
    // The shut-down messages ran: the plug-in stores its panel flags there.
    EXPECT_NE(read(prefs).find("PanneauVisible"), std::string::npos) << read(prefs);
}

TEST_F(CliTest, PreferencesComeFromTheEnvironmentWithoutTheOption) {
    fs::path envPrefs = dir / "env-preferences";
    setenv("TETRAX_PREFS", envPrefs.c_str(), 1);
    int code = run({"run", script("quit\n").string(), "--no-workspace"});
    unsetenv("TETRAX_PREFS");
    EXPECT_EQ(code, 0) << err();
    EXPECT_TRUE(fs::exists(envPrefs));
}

TEST_F(CliTest, AMissingScriptIsExitOne) {
    EXPECT_EQ(run({"run", (dir / "absent.tetrax").string(), "--prefs", prefs.string()}), 1);
    EXPECT_NE(err().find("impossible de lire"), std::string::npos) << err();
}

TEST_F(CliTest, ServeRefusesAnAddressThatIsNotLocal) {
    EXPECT_EQ(run({"serve", "--address", "192.168.1.10", "--no-open", "--prefs", prefs.string()}), 1);
    EXPECT_NE(err().find("192.168.1.10"), std::string::npos) << err();
}

TEST_F(CliTest, ServePrintsItsAddressAndEndsCleanlyOnSigterm) {
    pid_t pid = spawn({"serve", "--port", "0", "--no-open", "--no-workspace", "--prefs", prefs.string()});
    std::string printed;
    for (int i = 0; i < 100 && printed.find("token=") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        printed = out();
    }
    EXPECT_NE(printed.find("http://127.0.0.1:"), std::string::npos) << printed << err();
    EXPECT_NE(printed.find("?token="), std::string::npos);
    kill(pid, SIGTERM);
    EXPECT_EQ(wait(pid), 0) << err();
    EXPECT_NE(out().find("session terminée"), std::string::npos);
    EXPECT_NE(read(prefs).find("PanneauVisible"), std::string::npos) << read(prefs);
}

// Every user of the machine reads command lines and environments: the browser opener gets neither the
// token in its arguments nor in its environment, but a file of the user's runtime folder that only
// the user can read, which forwards to the address with the token; the file goes with the session.
TEST_F(CliTest, ServeOpensTheBrowserWithoutShowingItsToken) {
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    const fs::path opener = dir / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n"
                             "f=${1#file://}\n"
                             "stat -c %a \"$f\" > \"$SEEN/mode\"\n"
                             "cp \"$f\" \"$SEEN/content\"\n"
                             "env > \"$SEEN/env\"\n"
                             "printf '%s\\n' \"$@\" > \"$SEEN/args.tmp\" && mv \"$SEEN/args.tmp\" \"$SEEN/args\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    const char* oldRun = std::getenv("XDG_RUNTIME_DIR");
    const std::string oldRunText = oldRun ? oldRun : "";
    setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    setenv("SEEN", dir.c_str(), 1);
    pid_t pid = spawn({"serve", "--port", "0", "--no-workspace", "--prefs", prefs.string()});
    setenv("PATH", oldPath.c_str(), 1);
    if (oldRun) setenv("XDG_RUNTIME_DIR", oldRunText.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    unsetenv("SEEN");
    for (int i = 0; i < 200 && !fs::exists(dir / "args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string printed = out();
    size_t at = printed.find("http://");
    ASSERT_NE(at, std::string::npos) << printed << err();
    const std::string url = printed.substr(at, printed.find('\n', at) - at);
    const std::string token = url.substr(url.find("token=") + 6);
    ASSERT_EQ(token.size(), 32u) << url;

    const std::string args = read(dir / "args");
    EXPECT_EQ(args.find(token), std::string::npos) << args;
    EXPECT_EQ(read(dir / "env").find(token), std::string::npos);
    EXPECT_EQ(read(dir / "mode"), "600\n");
    EXPECT_NE(read(dir / "content").find(url), std::string::npos) << read(dir / "content");
    const fs::path file = args.substr(7, args.size() - 8); // "file://…\n"
    EXPECT_EQ(file.parent_path(), dir / "run") << args;

    kill(pid, SIGTERM);
    EXPECT_EQ(wait(pid), 0) << err();
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
