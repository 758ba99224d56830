// The one rule for a file that must stay under a folder (the page's files, the plug-ins' resources).
#include "core/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A root is not below itself, with or without the trailing slash, and /srv/web-other shares the
// first characters of /srv/web but not its last element.
TEST(Paths, ContainmentIsByPathElement) {
    struct Case {
        const char* root;
        const char* file;
        bool below;
    };
    const Case cases[] = {
        {"/srv/web", "/srv/web/a.js", true},  {"/srv/web", "/srv/web/js/a.js", true},
        {"/srv/web/", "/srv/web/a.js", true}, {"/srv/web", "/srv/web", false},
        {"/srv/web/", "/srv/web/", false},    {"/srv/web", "/srv/web-other/a", false},
        {"/srv/web", "/srv", false},          {"/srv/web", "/etc/passwd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(host::lies_below(c.root, c.file), c.below) << c.root << " " << c.file;
}

TEST(Paths, ANameIsResolvedThroughItsLinksAndMustStayBelow) {
    // root/ a.txt, sub/b.txt, in -> sub, out -> ../outside.txt, dir/ ; outside.txt and root-other/c.txt beside it.
    const fs::path top = fs::temp_directory_path() / ("tetrax-paths-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process number may have left.
    fs::remove_all(top);
    const fs::path root = top / "root";
    fs::create_directories(root / "sub");
    fs::create_directories(root / "dir");
    fs::create_directories(top / "root-other");
    for (const fs::path& f :
         {root / "a.txt", root / "sub" / "b.txt", top / "outside.txt", top / "root-other" / "c.txt"})
        std::ofstream(f) << "x";
    // A link's target is read from the folder holding the link: "sub" leads to root/sub, and
    // "../outside.txt" leaves root.
    fs::create_directory_symlink("sub", root / "in");
    fs::create_symlink("../outside.txt", root / "out");

    struct Case {
        const char* rel;
        const char* expected;
    };
    // A null means refused. "sub/../a.txt" is refused although it would end inside root, while
    // "./a.txt" passes; "dir" exists but is no regular file.
    const Case cases[] = {
        {"a.txt", "a.txt"},
        {"sub/b.txt", "sub/b.txt"},
        {"in/b.txt", "sub/b.txt"},
        {"./a.txt", "a.txt"},
        {"out", nullptr},
        {"../outside.txt", nullptr},
        {"sub/../a.txt", nullptr},
        {"../root-other/c.txt", nullptr},
        {"dir", nullptr},
        {"missing", nullptr},
        {"", nullptr},
        {"sub\\b.txt", nullptr},
        {"/etc/passwd", nullptr},
    };
    for (const Case& c : cases) {
        auto got = host::regular_file_below(root, c.rel);
        if (c.expected) {
            ASSERT_TRUE(got) << c.rel;
            // The result is the resolved path, so "in/b.txt" gives sub/b.txt. The expected side is
            // made canonical too, since the temporary folder may itself be reached through a link.
            EXPECT_EQ(*got, fs::canonical(root / c.expected)) << c.rel;
        } else {
            EXPECT_FALSE(got) << c.rel << " gave " << got.value_or("");
        }
    }
    fs::remove_all(top);
}

} // namespace
