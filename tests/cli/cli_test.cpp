// The tetrax program as a user runs it: `run` with its exit codes and messages, a clean shut-down
// after a bad line, `serve` refusing a foreign address and ending cleanly on SIGTERM, and the
// launcher's script example from the README.
#include "program.h"

#include <nlohmann/json.hpp>

#include <signal.h>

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

// The README's example exactly as a user types it, through the launcher: its standard output is the
// dump alone, whatever the build says. The launcher builds the default preset, so only that build's
// tests run it (elsewhere it would start a whole other build).
TEST_F(CliTest, TheReadmeScriptThroughTheLauncherGivesAJsonFile) {
    const fs::path root = TETRAX_SOURCE_DIR;
    std::error_code ec;
    if (fs::canonical(kProgram, ec) != fs::canonical(root / "build" / "default" / "bin" / "tetrax", ec))
        GTEST_SKIP() << "the launcher runs the default build, not this one";

    const std::string readme = read(root / "README.md");
    const std::string command = "./tetrax run figure.tetrax > state.json";
    size_t at = readme.find(command);
    ASSERT_NE(at, std::string::npos) << "the README no longer shows the script example";
    size_t begin = readme.find("```\n", readme.find("```", at + command.size()) + 3);
    ASSERT_NE(begin, std::string::npos);
    begin += 4;
    const size_t end = readme.find("```", begin);
    ASSERT_NE(end, std::string::npos);
    std::ofstream(dir / "figure.tetrax") << readme.substr(begin, end - begin);

    // From the folder that holds the script, as the README's relative names expect; the launcher
    // is the repository's, and TETRAX_PREFS keeps the user's own preferences out of it.
    const std::string shell = "cd '" + dir.string() + "' && TETRAX_PREFS='" + prefs.string() + "' '" +
                              (root / "tetrax").string() + "' run figure.tetrax > state.json 2> launcher.err";
    const int status = std::system(shell.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read(dir / "launcher.err");

    const std::string check = "python3 -m json.tool '" + (dir / "state.json").string() + "' > /dev/null 2>&1";
    const int json_tool = std::system(check.c_str());
    EXPECT_TRUE(WIFEXITED(json_tool) && WEXITSTATUS(json_tool) == 0)
        << "state.json:\n" << read(dir / "state.json").substr(0, 400);
    EXPECT_TRUE(fs::exists(dir / "rectangle.svg"));
}

} // namespace
