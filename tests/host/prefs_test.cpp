// The preference store: typed round trips through its file, the host's own keys, tolerant reading
// and writes that never damage the old file.
#include "core/host.h"
#include "prefs/prefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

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
