// The tetrax program as a user runs it: `run` with its exit codes and messages, a clean shut-down
// after a bad line, `serve` refusing a foreign address, opening the browser without showing its token
// to other users, and ending cleanly on SIGTERM, and the launcher's script example from the README.
#include "program.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <random>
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
    for (int i = 0; i < 200 && !fs::exists(dir / "args"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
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

// Standard error as a terminal shows it: nothing but UTF-8 and line ends.
::testing::AssertionResult PrintableText(const std::string& text) {
    std::string repaired = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (repaired != nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore))
        return ::testing::AssertionFailure() << "bytes that are not UTF-8 in: " << repaired;
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            return ::testing::AssertionFailure() << "control byte in: " << repaired;
    return ::testing::AssertionSuccess();
}

// Bytes that are not UTF-8, from every way in of a session, in `run` and in `serve`: nothing aborts,
// the shut-down writes happen, the dump is JSON with U+FFFD in place of each bad byte, and the
// terminal sees a printable excerpt of what was skipped.
TEST_F(CliTest, TextsThatAreNotUtf8NeverAbortASession) {
    std::mt19937 random(9);
    std::string noise(3000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string prefsText, workspaceText, pluginFile, script;
        int code;
        std::string inErr, inDump;
    } cases[] = {
        {"a preferences line saved as Latin-1", "MRVTetrax/Caf\xE9\tbool\ttrue\n", "", "", "dump\n", 0,
         "ligne 1 ignorée (ce n'est pas du texte UTF-8) : « MRVTetrax/Caf" + r + "\\tbool\\ttrue »", ""},
        {"3000 random bytes of preferences", noise, "", "", "dump\n", 0, "préférences : ligne 1 ignorée", ""},
        {"a workspace line", "", "palette 1 10 \xE9\x1B 20 Tetrax\n", "", "dump\n", 0,
         "ligne illisible ignorée : « palette 1 10 " + r + "\\x1B 20 Tetrax »", ""},
        {"a plug-in file name", "", "", "caf\xE9.so", "dump\n", 0, "caf" + r + ".so", "\"caf" + r + ".so\""},
        {"a script line", "", "", "", "tool \"Outil Caf\xE9\x1B[2J\"\ndump\n", 2,
         "script:1: outil inconnu : « Outil Caf" + r + "\\x1B[2J »", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(prefs);
        fs::remove(dir / "workspace");
        if (!c.prefsText.empty()) std::ofstream(prefs, std::ios::binary) << c.prefsText;
        if (!c.workspaceText.empty()) std::ofstream(dir / "workspace", std::ios::binary) << c.workspaceText;
        std::vector<std::string> args = {"run", script(c.script).string(), "--prefs", prefs.string()};
        if (c.workspaceText.empty()) args.push_back("--no-workspace");
        if (!c.pluginFile.empty()) {
            fs::create_directories(dir / "plugins");
            std::ofstream(dir / "plugins" / c.pluginFile) << "not a library";
            args.insert(args.begin(), {"--plugins", (dir / "plugins").string()});
        }
        ASSERT_EQ(run(args), c.code) << err();
        EXPECT_TRUE(PrintableText(err()));
        EXPECT_NE(err().find(c.inErr), std::string::npos) << err();
        if (c.code == 0) {
            nlohmann::json d = nlohmann::json::parse(out()); // strict: refuses bytes that are not UTF-8
            EXPECT_NE(d.dump().find(c.inDump), std::string::npos);
        }
        if (c.pluginFile.empty()) {
            EXPECT_NE(read(prefs).find("PanneauVisible"), std::string::npos) << "shut-down writes";
        }
        fs::remove_all(dir / "plugins");
    }

    // The page's session publishes its state from the start: the same preferences must not end it.
    std::ofstream(prefs, std::ios::binary | std::ios::trunc) << cases[0].prefsText;
    pid_t pid = spawn({"serve", "--port", "0", "--no-open", "--no-workspace", "--prefs", prefs.string()});
    for (int i = 0; i < 100 && out().find("token=") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, SIGTERM);
    EXPECT_EQ(wait(pid), 0) << err();
    EXPECT_TRUE(PrintableText(err()));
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
    EXPECT_TRUE(WIFEXITED(json_tool) && WEXITSTATUS(json_tool) == 0) << "state.json:\n"
                                                                     << read(dir / "state.json").substr(0, 400);
    EXPECT_TRUE(fs::exists(dir / "rectangle.svg"));
}

} // namespace
