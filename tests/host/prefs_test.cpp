// The preference store: typed round trips through its file, the host's own keys, tolerant reading,
// writes that never damage the old file, a plug-in call's writes in one piece, files that cannot be
// read, links, stale temporary files and other sessions on the same file.
#include "adm/plugin_call.h"
#include "core/host.h"
#include "loader/loader.h"
#include "prefs/prefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace host;
namespace fs = std::filesystem;

namespace {

class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tetrax-prefs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        file = dir / "sub" / "preferences"; // the folder is created on the first write
        host.log.quiet = true;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string read() const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    Host host;
    fs::path dir, file;
};

} // namespace

TEST_F(Prefs, ValuesRoundTripThroughTheFile) {
    {
        PrefStore p(file, &host.log);
        EXPECT_FALSE(p.loaded_any());
        EXPECT_EQ(p.put_bool("MRVTetrax", "Son", true), kNoErr);
        EXPECT_EQ(p.put_int("Tetrax", "kADM_DPDockCodeStr", 7168), kNoErr);
        EXPECT_EQ(p.put_real("MRVTetrax", "EchelleNumPersoReal", 0.1), kNoErr);
        EXPECT_EQ(p.put_string("Tetrax", "kADM_DPDockGroupStr", "SDK\tDialogs\\é\n"), kNoErr);
        EXPECT_EQ(p.put_real(nullptr, "hostKey", -2.5), kNoErr);
    }
    // Host defaults are not written out; they are not the user's settings.
    EXPECT_EQ(read().find("snapomatic"), std::string::npos);
    EXPECT_NE(read().find("MRVTetrax/Son\tbool\ttrue\n"), std::string::npos);
    EXPECT_NE(read().find("MRVTetrax/EchelleNumPersoReal\treal\t0.1\n"), std::string::npos);

    PrefStore p(file, &host.log);
    EXPECT_TRUE(p.loaded_any());
    bool b = false;
    int32_t i = 0;
    double d = 0;
    std::string s;
    EXPECT_EQ(p.get_bool("MRVTetrax", "Son", &b), kNoErr);
    EXPECT_TRUE(b);
    EXPECT_EQ(p.get_int("Tetrax", "kADM_DPDockCodeStr", &i), kNoErr);
    EXPECT_EQ(i, 7168);
    EXPECT_EQ(p.get_real("MRVTetrax", "EchelleNumPersoReal", &d), kNoErr);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(p.get_string("Tetrax", "kADM_DPDockGroupStr", &s), kNoErr);
    EXPECT_EQ(s, "SDK\tDialogs\\é\n");
    EXPECT_EQ(p.get_real(nullptr, "hostKey", &d), kNoErr);
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(p.to_json()["MRVTetrax/Son"], nlohmann::json::parse(R"({"type":"boolean","value":true})"));
    EXPECT_TRUE(host.log.warnings().empty());
}

TEST_F(Prefs, AbsentKeysAndOtherTypesLeaveTheValueAlone) {
    PrefStore p; // memory only
    ASSERT_EQ(p.put_bool("MRVTetrax", "Son", true), kNoErr);
    double d = 42;
    int32_t i = 42;
    bool b = false;
    EXPECT_EQ(p.get_real("MRVTetrax", "Son", &d), kNotFoundErr); // a boolean is not a real
    EXPECT_EQ(p.get_int("MRVTetrax", "Absent", &i), kNotFoundErr);
    EXPECT_EQ(p.get_bool(nullptr, "Son", &b), kNotFoundErr); // no prefix is another key
    EXPECT_EQ(d, 42);
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(b);
    EXPECT_EQ(p.get_bool("MRVTetrax", nullptr, &b), kBadParameterErr);
    EXPECT_EQ(p.put_real("MRVTetrax", "X", std::numeric_limits<double>::infinity()), kNotFiniteErr);

    // The host's smart-guide colour is there from the start, under the bare suffix.
    EXPECT_EQ(p.get_real(nullptr, "snapomatic/Color/red", &d), kNoErr);
    EXPECT_EQ(d, 0.29);
    EXPECT_EQ(p.get_real(nullptr, "snapomatic/Color/green", &d), kNoErr);
    EXPECT_EQ(d, 0.66);
    EXPECT_EQ(p.to_json()["snapomatic/Color/blue"]["value"], 1.0);
}

TEST_F(Prefs, CorruptLinesAreSkippedAndTheFileKeptUntilAPut) {
    const std::string corrupt = "MRVTetrax/Son\tbool\ttrue\n"
                                "garbage without tabs\n"
                                "MRVTetrax/Calque\tbool\tmaybe\n"
                                "MRVTetrax/TaillePalette\tint\t12abc\n"
                                "MRVTetrax/X\tcolour\tred\n"
                                "\n"
                                "MRVTetrax/EchelleNum\treal\t2.5\n";
    write(corrupt);
    PrefStore p(file, &host.log);
    ASSERT_EQ(host.log.warnings().size(), 4u);
    EXPECT_NE(host.log.warnings()[0].find("préférences : ligne 2 ignorée ("), std::string::npos);
    EXPECT_NE(host.log.warnings()[3].find("ligne 5 ignorée"), std::string::npos);
    bool b = false;
    double d = 0;
    EXPECT_EQ(p.get_bool("MRVTetrax", "Son", &b), kNoErr);
    EXPECT_EQ(p.get_real("MRVTetrax", "EchelleNum", &d), kNoErr);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(p.get_bool("MRVTetrax", "Calque", &b), kNotFoundErr);
    EXPECT_EQ(read(), corrupt); // reading never rewrites

    ASSERT_EQ(p.put_bool("MRVTetrax", "Calque", true), kNoErr);
    EXPECT_EQ(read(), "MRVTetrax/Calque\tbool\ttrue\nMRVTetrax/EchelleNum\treal\t2.5\nMRVTetrax/Son\tbool\ttrue\n");
}

TEST_F(Prefs, AFailedWriteKeepsTheOldFileAndTheOldValue) {
    write("MRVTetrax/Son\tbool\ttrue\n");
    PrefStore p(file, &host.log);
    // The temporary file's place is taken by a folder: the write cannot happen.
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid());
    fs::create_directories(tmp);
    EXPECT_EQ(p.put_bool("MRVTetrax", "Son", false), kFileErr);
    EXPECT_EQ(p.put_int("MRVTetrax", "New", 1), kFileErr);
    EXPECT_EQ(read(), "MRVTetrax/Son\tbool\ttrue\n");
    bool b = false;
    int32_t i = 0;
    EXPECT_EQ(p.get_bool("MRVTetrax", "Son", &b), kNoErr);
    EXPECT_TRUE(b);
    EXPECT_EQ(p.get_int("MRVTetrax", "New", &i), kNotFoundErr);
    ASSERT_EQ(host.log.warnings().size(), 2u);
    EXPECT_NE(host.log.warnings()[0].find("préférences : écriture impossible"), std::string::npos);

    fs::remove(tmp);
    EXPECT_EQ(p.put_bool("MRVTetrax", "Son", false), kNoErr);
    EXPECT_EQ(read(), "MRVTetrax/Son\tbool\tfalse\n");
}

TEST_F(Prefs, AnUnreadableFileGivesDefaultsWithAWarning) {
    fs::create_directories(file); // a folder where the file should be
    PrefStore p(file, &host.log);
    EXPECT_FALSE(p.loaded_any());
    ASSERT_EQ(host.log.warnings().size(), 1u);
    double d = 0;
    EXPECT_EQ(p.get_real(nullptr, "snapomatic/Color/blue", &d), kNoErr);
    EXPECT_EQ(d, 1.0);
}

// The writes of a plug-in's message, or of one of its dialog procedures, reach the file in one
// replacement when the outermost call ends: a kill in between leaves the old file, never a part.
TEST_F(Prefs, WritesOfOnePluginCallReachTheFileTogether) {
    host.prefs = std::make_unique<PrefStore>(file, &host.log);
    host.loader = std::make_unique<PluginLoader>(host);
    const std::vector<std::pair<const char*, std::function<void(const std::function<void()>&)>>> calls = {
        {"message",
         [&](const std::function<void()>& body) {
             SPPluginRef saved = nullptr;
             host.loader->begin_call(nullptr, &saved);
             body();
             host.loader->end_call(saved);
         }},
        {"dialog procedure", [&](const std::function<void()>& body) { call_plugin(host, nullptr, "test", body); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        fs::remove_all(dir);
        call([&] {
            EXPECT_EQ(host.prefs->put_bool("MRVTetrax", "Son", true), kNoErr);
            EXPECT_EQ(host.prefs->put_real("MRVTetrax", "EchelleNum", 2), kNoErr);
            call([&] { EXPECT_EQ(host.prefs->put_int("MRVTetrax", "TaillePalette", 1), kNoErr); });
            EXPECT_FALSE(fs::exists(file)); // not even after the nested call
            bool b = false;
            EXPECT_EQ(host.prefs->get_bool("MRVTetrax", "Son", &b), kNoErr); // yet the value is there
            EXPECT_TRUE(b);
        });
        EXPECT_EQ(read(),
                  "MRVTetrax/EchelleNum\treal\t2\nMRVTetrax/Son\tbool\ttrue\nMRVTetrax/TaillePalette\tint\t1\n");
    }
    EXPECT_TRUE(host.log.warnings().empty());
}

// A held write that fails is said once; its values stay and reach the file with the next one.
TEST_F(Prefs, AHeldWriteThatFailsWaitsForTheNextOne) {
    PrefStore p(file, &host.log);
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid());
    fs::create_directories(tmp); // the temporary file's place is taken
    for (const char* key : {"A", "B"}) {
        p.hold();
        EXPECT_EQ(p.put_bool("MRVTetrax", key, true), kNoErr);
        p.release();
    }
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(host.log.warnings().size(), 1u);
    EXPECT_NE(host.log.warnings()[0].find("écriture impossible"), std::string::npos);
    fs::remove(tmp);
    EXPECT_TRUE(p.flush());
    EXPECT_EQ(read(), "MRVTetrax/A\tbool\ttrue\nMRVTetrax/B\tbool\ttrue\n");
}

// A file that exists but cannot be read is never written over, whatever the session puts; it says
// so once and keeps its values in memory. Root reads a mode 000 file: that case is then skipped.
TEST_F(Prefs, AnUnreadableFileIsLeftAloneAndSaidOnce) {
    struct Case {
        const char* name;
        std::function<bool()> make; // false: not possible here
        std::function<void()> check;
    };
    const std::string old = "MRVTetrax/Son\tbool\ttrue\n";
    const std::vector<Case> cases = {
        {"mode 000",
         [&] {
             write(old);
             fs::permissions(file, fs::perms::none);
             return ::geteuid() != 0;
         },
         [&] {
             EXPECT_EQ(fs::status(file).permissions(), fs::perms::none);
             fs::permissions(file, fs::perms::owner_read);
             EXPECT_EQ(read(), old);
         }},
        {"loop of links",
         [&] {
             fs::create_directories(file.parent_path());
             fs::create_symlink("preferences", file);
             return true;
         },
         [&] {
             ASSERT_TRUE(fs::is_symlink(file));
             EXPECT_EQ(fs::read_symlink(file), "preferences");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        host.log.clear();
        if (!c.make()) continue;
        {
            PrefStore p(file, &host.log);
            ASSERT_EQ(host.log.warnings().size(), 1u);
            EXPECT_NE(host.log.warnings()[0].find("fichier illisible"), std::string::npos) << host.log.warnings()[0];
            EXPECT_NE(host.log.warnings()[0].find("n'est pas modifié"), std::string::npos);
            EXPECT_EQ(p.put_bool("MRVTetrax", "Son", false), kNoErr);
            p.hold();
            EXPECT_EQ(p.put_bool("MRVTetrax", "PanneauVisible", true), kNoErr);
            p.release();
            bool b = true;
            EXPECT_EQ(p.get_bool("MRVTetrax", "Son", &b), kNoErr);
            EXPECT_FALSE(b);
        }
        EXPECT_EQ(host.log.warnings().size(), 1u);
        c.check();
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

// A path that is a link stands for the file it names: that file gets the new content, the link stays.
TEST_F(Prefs, WritesGoThroughLinksToTheFileTheyName) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // (link in the file's folder, what it names)
        std::string named;                                      // the file written, from the folder
    };
    const std::vector<Case> cases = {
        {"absolute", {{"preferences", "ABS"}}, "elsewhere/real"},
        {"relative", {{"preferences", "../elsewhere/real"}}, "../elsewhere/real"},
        {"chain", {{"preferences", "second"}, {"second", "../elsewhere/real"}}, "../elsewhere/real"},
        {"dangling", {{"preferences", "../elsewhere/new"}}, "../elsewhere/new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(file.parent_path());
        fs::create_directories(dir / "elsewhere");
        std::ofstream(dir / "elsewhere" / "real") << "MRVTetrax/Son\tbool\ttrue\n";
        for (const auto& [link, to] : c.links)
            fs::create_symlink(to == "ABS" ? dir / "elsewhere" / "real" : fs::path(to), file.parent_path() / link);
        const fs::path named = c.named == "elsewhere/real" ? dir / "elsewhere" / "real" : file.parent_path() / c.named;
        {
            PrefStore p(file, &host.log);
            ASSERT_EQ(p.put_bool("MRVTetrax", "Calque", true), kNoErr);
        }
        for (const auto& [link, to] : c.links) EXPECT_TRUE(fs::is_symlink(file.parent_path() / link)) << link;
        std::ifstream in(named);
        std::stringstream got;
        got << in.rdbuf();
        EXPECT_EQ(got.str(), c.name == std::string("dangling")
                                 ? "MRVTetrax/Calque\tbool\ttrue\n"
                                 : "MRVTetrax/Calque\tbool\ttrue\nMRVTetrax/Son\tbool\ttrue\n");
        for (const auto& e : fs::directory_iterator(named.parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    EXPECT_TRUE(host.log.warnings().empty());
}

// Temporary files that a killed writer left are removed by the next session that opens the file.
TEST_F(Prefs, ALaterStartRemovesStaleTemporaryFiles) {
    write("MRVTetrax/Son\tbool\ttrue\n");
    const std::vector<std::string> stale = {"preferences.tmp-4242", "preferences.tmp-1", "preferences.tmp"};
    const std::vector<std::string> kept = {"preferences.tmpx", "autre.tmp-4242", "workspace"};
    for (const auto& n : stale) std::ofstream(file.parent_path() / n) << "MRVTetrax/Son\tbool\tfa";
    for (const auto& n : kept) std::ofstream(file.parent_path() / n) << "x";
    PrefStore p(file, &host.log);
    EXPECT_TRUE(p.loaded_any());
    for (const auto& n : stale) EXPECT_FALSE(fs::exists(file.parent_path() / n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(file.parent_path() / n)) << n;
}

// Another session on the same file: a write lays only this session's changes over what the file
// holds now, under the file's lock, so no session's update is lost.
TEST_F(Prefs, SessionsOnOneFileLoseNoUpdate) {
    {
        PrefStore a(file, &host.log), b(file, &host.log);
        ASSERT_EQ(a.put_bool("MRVTetrax", "Son", false), kNoErr);
        ASSERT_EQ(b.put_bool("MRVTetrax", "Calque", true), kNoErr);
        ASSERT_EQ(a.put_int("MRVTetrax", "TaillePalette", 2), kNoErr);
        bool son = true;
        EXPECT_EQ(b.get_bool("MRVTetrax", "Son", &son), kNoErr) << "b reads what a wrote when it writes";
        EXPECT_FALSE(son);
    }
    EXPECT_EQ(read(), "MRVTetrax/Calque\tbool\ttrue\nMRVTetrax/Son\tbool\tfalse\nMRVTetrax/TaillePalette\tint\t2\n");

    // Processes writing at the same time: every key of each is there at the end.
    constexpr int kWriters = 3, kKeys = 25;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            PrefStore mine(file, &host.log);
            int bad = 0;
            for (int k = 0; k < kKeys; ++k)
                bad += mine.put_int("Ecrivain", (std::to_string(w) + "/" + std::to_string(k)).c_str(), k) != kNoErr;
            ::_exit(bad);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    PrefStore all(file, &host.log);
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k) {
            int32_t v = -1;
            EXPECT_EQ(all.get_int("Ecrivain", (std::to_string(w) + "/" + std::to_string(k)).c_str(), &v), kNoErr)
                << w << "/" << k;
            EXPECT_EQ(v, k);
        }
    bool calque = false;
    EXPECT_EQ(all.get_bool("MRVTetrax", "Calque", &calque), kNoErr);
    EXPECT_TRUE(calque);
}
