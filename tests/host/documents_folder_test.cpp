// The documents folder against what can change in it: links left or swapped in by someone else
// (dangling, to a folder outside, in the document's own place, and a name flipped between a file and
// a link while the session saves and opens), with openat2 and with the walk of older kernels; and
// names that are not UTF-8 or that two spellings share, listed so that each one opens its own file.
#include "document/document.h"
#include "export/svg.h"
#include "files/document_files.h"
#include "files/documents_folder.h"
#include "files/file_io.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <unistd.h>

using namespace host;
namespace fs = std::filesystem;

namespace {

// Each test runs with openat2 and with the element by element walk.
class DocumentsFolderTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        use_openat2(GetParam());
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '-';
        dir = fs::temp_directory_path() / ("tetrax-folder-" + std::to_string(::getpid()) + "-" + test);
        fs::remove_all(dir);
        root = dir / "Tetrax";
        outside = dir / "ailleurs";
        fs::create_directories(root);
        fs::create_directories(outside);
        // A document that only the file outside holds: an artboard of 111 × 222 points.
        Document far;
        far.set_artboard(111, 222);
        victim = document_svg(far);
        put(outside / "victime.svg", victim);
    }
    void TearDown() override {
        use_openat2(true);
        fs::remove_all(dir);
    }
    static void put(const fs::path& f, const std::string& text) {
        fs::create_directories(f.parent_path());
        std::ofstream(f, std::ios::binary) << text;
    }
    static std::string get(const fs::path& f) {
        std::string t;
        read_file(f, &t);
        return t;
    }
    static std::set<std::string> names(const fs::path& d) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(d)) out.insert(e.path().filename().string());
        return out;
    }
    fs::path dir, root, outside;
    std::string victim;
};

INSTANTIATE_TEST_SUITE_P(Kernels, DocumentsFolderTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "openat2" : "walk"; });

} // namespace

TEST_P(DocumentsFolderTest, LinksInTheFolderLeadNoWriteAndNoReadOutside) {
    fs::create_symlink(outside / "créé.svg", root / "piège.svg"); // dangling: a write would create it
    fs::create_symlink(outside / "créé.pdf", root / "piège.pdf");
    fs::create_symlink(outside / "créé.csv", root / "mesures.csv");
    fs::create_directory_symlink(outside, root / "dehors");
    Document doc;
    DocumentFiles files(doc, DocumentFileOptions{root, {}});
    std::string error;

    // Paths as the verbs resolved them a moment before the link was made: the write itself refuses.
    EXPECT_FALSE(files.save_as(root / "piège.svg", &error));
    EXPECT_EQ(error, "Impossible d'enregistrer « piège.svg » : le chemin passe par un lien symbolique, que le "
                     "dossier des documents ne suit pas");
    EXPECT_FALSE(files.export_pdf(root / "piège.pdf", &error));
    EXPECT_NE(files.folder().write(root / "mesures.csv", "a;b\n"), 0);
    EXPECT_FALSE(files.save_as(root / "dehors" / "x.svg", &error));
    EXPECT_FALSE(files.export_pdf(root / "dehors" / "x.pdf", &error));
    EXPECT_EQ(names(outside), std::set<std::string>{"victime.svg"});

    // The document's own file swapped for a link out: « Enregistrer » refuses, and so does opening it.
    ASSERT_TRUE(files.save_as(root / "plan.svg", &error)) << error;
    fs::remove(root / "plan.svg");
    fs::create_symlink(outside / "victime.svg", root / "plan.svg");
    EXPECT_FALSE(files.save(&error));
    EXPECT_NE(error.find("lien symbolique"), std::string::npos) << error;
    EXPECT_EQ(get(outside / "victime.svg"), victim);
    EXPECT_FALSE(files.open(root / "plan.svg", &error));
    EXPECT_FALSE(files.open(root / "dehors" / "victime.svg", &error));
    EXPECT_NE(doc.artboard_width(), 111.0f);

    // And no lock file beside the user's files.
    EXPECT_EQ(names(root), (std::set<std::string>{"plan.svg", "piège.svg", "piège.pdf", "mesures.csv", "dehors"}));
}

TEST_P(DocumentsFolderTest, ANameFlippingBetweenAFileAndALinkOutIsNeverFollowed) {
    Document doc;
    DocumentFiles files(doc, DocumentFileOptions{root, {}});
    const std::string inside = document_svg(Document());
    std::atomic<bool> stop{false};
    std::atomic<int> flips{0};
    // Each flip is a rename, so that the name always stands for something: a file, then a link out.
    std::thread flipper([&] {
        const fs::path file = root / ".f", link = root / ".l", name = root / "plan.svg";
        while (!stop) {
            { std::ofstream(file, std::ios::binary) << inside; }
            std::rename(file.c_str(), name.c_str());
            ::symlink((outside / "victime.svg").c_str(), link.c_str());
            std::rename(link.c_str(), name.c_str());
            ++flips;
        }
    });
    int saved = 0, refused = 0, opened = 0, readOutside = 0;
    std::string error;
    for (int i = 0; i < 2000; ++i) {
        (files.save_as(root / "plan.svg", &error) ? saved : refused)++;
        if (files.open(root / "plan.svg", &error)) {
            ++opened;
            if (doc.artboard_width() == 111.0f) ++readOutside;
        }
    }
    stop = true;
    flipper.join();
    EXPECT_EQ(get(outside / "victime.svg"), victim); // 0 files outside written
    EXPECT_EQ(names(outside), std::set<std::string>{"victime.svg"});
    EXPECT_EQ(readOutside, 0);
    // Both states were met, or the loop proved nothing.
    EXPECT_GT(saved, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);
    EXPECT_GT(flips.load(), 100);
}

TEST_P(DocumentsFolderTest, NamesThatAreNotUtf8OrLookAlikeAreListedApartAndOpenTheirOwnFile) {
    auto svg = [](float width) {
        Document d;
        d.set_artboard(width, 400);
        return document_svg(d);
    };
    // An old archive's Latin-1 names, two of them repaired alike, and one name in both spellings.
    const std::pair<std::string, float> files[] = {
        {"plan\xE9.svg", 301},        {"x\xE8.svg", 302},        {"x\xE9.svg", 303},
        {"caf\xC3\xA9.svg", 304},     {"cafe\xCC\x81.svg", 305}, {"archiv\xE9s/vieux.svg", 306},
        {std::string(255, 'a'), 307}, // not an SVG: not listed
    };
    for (const auto& [name, width] : files) put(root / name, svg(width));
    DocumentsFolder folder(root);
    std::string error;
    auto list = folder.list("", &error);
    ASSERT_TRUE(list) << error;
    std::string shown;
    for (const auto& e : *list) {
        EXPECT_TRUE(is_utf8(e.name)) << e.name;
        shown += (e.folder ? "[" + e.name + "]" : e.name) + (e.note.empty() ? "" : " (" + e.note + ")") + "\n";
    }
    EXPECT_EQ(shown, "[archiv\uFFFDs]\ncaf\u00E9.svg (accents composés)\ncafe\u0301.svg (accents décomposés)\n"
                     "plan\uFFFD.svg\nx\uFFFDE8.svg\nx\uFFFDE9.svg\n");

    // Each name as shown opens the file it was shown for.
    const std::pair<std::string, float> opens[] = {
        {"plan\uFFFD.svg", 301}, {"x\uFFFDE8.svg", 302},  {"x\uFFFDE9.svg", 303},
        {"caf\u00E9.svg", 304},  {"cafe\u0301.svg", 305}, {"archiv\uFFFDs/vieux.svg", 306},
    };
    Document doc;
    DocumentFiles documents(doc, DocumentFileOptions{root, {}});
    for (const auto& [name, width] : opens) {
        SCOPED_TRACE(name);
        auto p = folder.resolve(name, &error);
        ASSERT_TRUE(p) << error;
        std::string message;
        ASSERT_TRUE(documents.open(*p, &message)) << message;
        EXPECT_EQ(doc.artboard_width(), width);
        EXPECT_TRUE(is_utf8(documents.name()));
    }
    EXPECT_EQ(documents.name(), "vieux.svg");
    auto inner = folder.list("archiv\uFFFDs", &error);
    ASSERT_TRUE(inner) << error;
    ASSERT_EQ(inner->size(), 1u);
    EXPECT_EQ((*inner)[0].name, "vieux.svg");
    // A new name with a replacement character stands for itself.
    auto fresh = folder.resolve("neuf\uFFFD.svg", &error);
    ASSERT_TRUE(fresh) << error;
    EXPECT_EQ(fresh->filename().string(), "neuf\uFFFD.svg");
}
