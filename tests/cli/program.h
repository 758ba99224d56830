// Running the real tetrax program from a test: its path, a temporary folder for preferences and
// scripts, and its standard output and error kept in files.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tetrax_cli_test {

namespace fs = std::filesystem;

const fs::path kProgram = fs::path(TETRAX_BIN_DIR) / "tetrax";

inline std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A temporary folder for preferences, scripts and captured output, and the program run in it.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "tetrax-cli-XXXXXX").string();
        dir = ::mkdtemp(templ.data());
        prefs = dir / "preferences";
        // The program's recovery files and documents stay in the test's folder.
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (dir / "Documents").c_str(), 1);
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

} // namespace tetrax_cli_test
