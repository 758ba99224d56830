// Resource folders: the plug-in's own manifest, and manifests that try to reach outside their folder.
#include "core/host.h"
#include "resources/resources.h"
#include "text/macroman.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace host;
namespace fs = std::filesystem;

// Loads and lookups by handle must use the same value, so each test loads its folder under this
// one.
const SPPluginRef kPlugin = to_handle<SPPluginRef>(make_id(Kind::Plugin, 7));

class ResourcesTest : public ::testing::Test {
protected:
    Host host;
    fs::path dir;

    ResourcesTest() {
        host.resources = std::make_unique<Resources>(&host.log);
        host.log.quiet = true;
        // The fixture is built while its test is already current, so current_test_info() is not
        // null here; the test's name keeps the folders of different tests apart.
        dir = fs::temp_directory_path() /
              ("tetrax-res-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "res" / "pictures");
    }
    // Runs even when an ASSERT has failed, since that only returns from the test body.
    ~ResourcesTest() override { fs::remove_all(dir); }

    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a test calls load().
        std::ofstream(p, std::ios::binary) << text;
    }
};

TEST_F(ResourcesTest, ThePluginsOwnFolder) {
    Resources& r = *host.resources;
    ASSERT_TRUE(r.load(kPlugin, TETRAX_SOURCE_DIR "/plugin/resources"));
    EXPECT_TRUE(host.log.warnings().empty());
    ASSERT_NE(r.string_entry(kPlugin, 16050, 1), nullptr);
    EXPECT_EQ(*r.string_entry(kPlugin, 16050, 1), "!MEM");
    // Strings are numbered from 1, so index 0 has no entry although the list exists.
    EXPECT_EQ(r.string_entry(kPlugin, 16050, 0), nullptr);
    // The stored bytes are Mac Roman; the bullet matches this UTF-8 literal only after conversion.
    EXPECT_EQ(macroman_to_utf8(*r.string_entry(kPlugin, 16600, 1)), "MRV•Tetrax 2.3");
    const auto* menu = r.menu(kPlugin, 128);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->size(), 10u);
    // The menu vector counts from 0, unlike the strings: [4] is the fifth entry and [9] the last
    // of the ten.
    EXPECT_TRUE((*menu)[4].separator);
    EXPECT_NE((*menu)[9].text.front(), 'M'); // the help entry starts as "show"
    const ImageResource* cursor = r.cursor(kPlugin, 1204);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->hotspotX, 10);
    EXPECT_TRUE(fs::exists(cursor->file));
    EXPECT_EQ(r.file("sound", 9001)->filename(), "9001.wav");
    EXPECT_EQ(r.file("picture", 1056)->filename(), "1056.svg");
    EXPECT_FALSE(r.file("picture", 1032)); // an icon, not a picture
    EXPECT_FALSE(r.file("nonsense", 1032));
}

TEST_F(ResourcesTest, NoEntryReachesOutsideItsFolder) {
    // The target exists, so the refusals of 2 to 5 below cannot be put down to a missing file.
    write(dir / "secret.svg", "<svg/>");
    write(dir / "res" / "pictures" / "ok.svg", "<svg/>");
    fs::create_symlink(dir / "secret.svg", dir / "res" / "pictures" / "link.svg");
    write(dir / "res" / "manifest.json", R"({
      "pictures": {
        "1": {"file": "pictures/ok.svg", "width": 4, "height": 4},
        "2": {"file": "../secret.svg"},
        "3": {"file": ")" + (dir / "secret.svg").string() +
                                             R"("},
        "4": {"file": "pictures/../../secret.svg"},
        "5": {"file": "pictures/link.svg"},
        "6": {"file": "pictures/missing.svg"},
        "x": {"file": "pictures/ok.svg"}
      },
      "sounds": {"9": {"file": "../secret.svg"}}
    })");
    // A bad entry is dropped on its own: load() still succeeds and picture 1 stays usable.
    ASSERT_TRUE(host.resources->load(kPlugin, dir / "res"));
    EXPECT_TRUE(host.resources->file(kPlugin, ResourceKind::Picture, 1));
    for (int id : {2, 3, 4, 5, 6}) EXPECT_FALSE(host.resources->file(kPlugin, ResourceKind::Picture, id)) << id;
    EXPECT_FALSE(host.resources->file("sound", 9));
    // One warning for each dropped entry: pictures 2 to 6 make five, the key "x" is the sixth and
    // sound 9 the seventh.
    EXPECT_EQ(host.log.warnings().size(), 7u);
}

TEST_F(ResourcesTest, MissingOrCorruptManifestGivesNoResources) {
    EXPECT_FALSE(host.resources->load(kPlugin, dir / "nowhere"));
    // The array is closed but neither object is, so the JSON ends too early to parse.
    write(dir / "res" / "manifest.json", "{\"strings\": {\"1\": [\"a\"]");
    EXPECT_FALSE(host.resources->load(kPlugin, dir / "res"));
    EXPECT_FALSE(host.resources->has(kPlugin));
    EXPECT_EQ(host.resources->string_entry(kPlugin, 1, 1), nullptr);
    // One warning for each failed load; the lookups on a plug-in without resources add none.
    EXPECT_EQ(host.log.warnings().size(), 2u);
}

} // namespace
