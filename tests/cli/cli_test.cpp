// The tetrax program as a user runs it: `run` with its exit codes and messages, a clean shut-down
// after a bad line, `serve` refusing a foreign address and ending cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = fs::path(TETRAX_BIN_DIR) / "tetrax";

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A temporary folder for preferences, scripts and captured output.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "tetrax-cli-XXXXXX").string();
        dir = ::mkdtemp(templ.data());
        prefs = dir / "preferences";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path script(const std::string& text) {
        fs::path p = dir / ("script" + std::to_string(++scripts) + ".tetrax");
        std::ofstream(p) << text;
        return p;
    }
    // Starts the program with stdout and stderr in files; returns its pid.
    pid_t spawn(std::vector<std::string> args) {
        args.insert(args.begin(), kProgram.string());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }
    int wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int run(std::vector<std::string> args) { return wait(spawn(std::move(args))); }
    std::string out() { return read(dir / "out"); }
    std::string err() { return read(dir / "err"); }

    fs::path dir, prefs;
    int scripts = 0;
};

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

} // namespace
