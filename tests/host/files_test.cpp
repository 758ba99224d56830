// Files: the atomic writer and its French reasons, containment in the documents folder (a table of
// names, links included) and its listing, recovery files (written, found when orphaned, removed), and
// an image placed as a plan.
#include "AIArt.h"
#include "document/document.h"
#include "files/file_io.h"
#include "files/document_files.h"
#include "files/documents_folder.h"
#include "files/recovery.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <set>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace host;
namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tetrax-files-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void put(const fs::path& f, const std::string& text) {
        fs::create_directories(f.parent_path());
        std::ofstream(f, std::ios::binary) << text;
    }
    std::string get(const fs::path& f) {
        std::string t;
        read_file(f, &t);
        return t;
    }
    fs::path dir;
};

} // namespace

TEST_F(Files, WritesReplaceWholeOrLeaveTheOldFileAndSayWhyInFrench) {
    fs::path f = dir / "sub" / "plan.svg";
    ASSERT_EQ(write_file_atomically(f, "ancien"), 0); // the folder is made
    EXPECT_EQ(get(f), "ancien");
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(write_file_atomically(f, "nouveau"), 0);
    EXPECT_EQ(get(f), "nouveau");
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read); // its mode is kept

    // Failures: the reason comes back, nothing is left behind, the old file stands.
    fs::create_directories(dir / "dossier.svg");
    EXPECT_EQ(write_file_atomically(dir / "dossier.svg", "x"), EISDIR);
    EXPECT_EQ(write_file_atomically(f / "dessous.svg", "x"), ENOTDIR);
    EXPECT_EQ(write_file_atomically(dir / "absent" / "plan.svg", "x", false), ENOENT); // a document's folder is not made
    EXPECT_FALSE(fs::exists(dir / "absent"));
    EXPECT_EQ(get(f), "nouveau");
    // Nothing else in the folder a person browses: the writers lock the folder itself, and the
    // empty hidden lock that earlier versions left beside a file goes at its next write.
    put(dir / "sub" / ".plan.svg.lock", "");
    ASSERT_EQ(write_file_atomically(f, "nouveau"), 0);
    std::set<std::string> entries;
    for (auto& e : fs::directory_iterator(dir / "sub")) entries.insert(e.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"plan.svg"}));

    EXPECT_EQ(french_reason(EACCES), "permission refusée");
    EXPECT_EQ(french_reason(ENOSPC), "plus de place sur le disque");
    EXPECT_EQ(french_reason(ENOTDIR), "un élément du chemin n'est pas un dossier");
}

TEST_F(Files, NamesStayInsideTheDocumentsFolder) {
    fs::path root = dir / "Tetrax", outside = dir / "ailleurs";
    fs::create_directories(root / "plans");
    fs::create_directories(outside);
    put(outside / "secret.svg", "x");
    fs::create_directory_symlink(outside, root / "dehors");
    fs::create_directory_symlink(root / "plans", root / "dedans");
    fs::create_symlink(outside / "secret.svg", root / "lien.svg");
    DocumentsFolder folder(root);

    const std::pair<std::string, std::string> cases[] = {
        {"plan.svg", "plan.svg"},
        {"plans/étage 1.svg", "plans/étage 1.svg"},
        {"plans/./b.svg", "plans/b.svg"},
        {"", "aucun nom de fichier n'a été donné"},
        {"/etc/passwd", "« /etc/passwd » est un chemin absolu : seuls les noms dans le dossier des documents sont acceptés"},
        {"../ailleurs/secret.svg", "« ../ailleurs/secret.svg » sort du dossier des documents : « .. » n'est pas accepté"},
        {"plans/../../x.svg", "« plans/../../x.svg » sort du dossier des documents : « .. » n'est pas accepté"},
        {"plans/../a.svg", "« plans/../a.svg » sort du dossier des documents : « .. » n'est pas accepté"},
        {"a\nb.svg", "le nom « a\nb.svg » contient un caractère de contrôle"},
        // No link is followed, even one that stays inside: the folder is checked at every element.
        {"dehors/secret.svg", "« dehors/secret.svg » passe par un lien symbolique, que le dossier des documents ne suit pas : refusé"},
        {"dehors/nouveau.svg", "« dehors/nouveau.svg » passe par un lien symbolique, que le dossier des documents ne suit pas : refusé"},
        {"lien.svg", "« lien.svg » passe par un lien symbolique, que le dossier des documents ne suit pas : refusé"},
        {"dedans/c.svg", "« dedans/c.svg » passe par un lien symbolique, que le dossier des documents ne suit pas : refusé"},
        {std::string(252, 'a') + ".svg", "le nom « " + std::string(252, 'a') + ".svg » est trop long : 255 octets au plus par nom de fichier ou de dossier"},
        {std::string(251, 'a') + ".svg", std::string(251, 'a') + ".svg"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        auto p = folder.resolve(name, &error);
        if (p) EXPECT_EQ(p->lexically_relative(root).string(), expected);
        else EXPECT_EQ(error, expected);
    }

    put(root / "b.svg", "x");
    put(root / "a.SVG", "x");
    put(root / "notes.txt", "x");
    put(root / ".cache.svg", "x");
    std::string error;
    auto list = folder.list("", &error);
    ASSERT_TRUE(list) << error;
    std::string names;
    for (const auto& e : *list) names += (e.folder ? "[" + e.name + "] " : e.name + " ");
    EXPECT_EQ(names, "[plans] a.SVG b.svg ");
    EXPECT_FALSE(folder.list("dehors", &error));
    EXPECT_FALSE(folder.list("../", &error));
}

TEST_F(Files, RecoveryFilesAreWrittenFoundWhenOrphanedAndRemoved) {
    // Two sessions that are gone, one whose lock is still held (it runs), and a stray file.
    put(dir / "recovery-4000001.tetrax", "Tetrax recovery 1\ndocument: /d/ancien.svg\n\n<svg/>");
    put(dir / "recovery-4000002.tetrax", "Tetrax recovery 1\ndocument: \n\n<svg>récent</svg>");
    fs::last_write_time(dir / "recovery-4000001.tetrax", fs::file_time_type::clock::now() - std::chrono::hours(1));
    put(dir / "recovery-4000003.tetrax", "Tetrax recovery 1\ndocument: /d/vivant.svg\n\n<svg/>");
    int held = ::open((dir / "session-4000003.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    put(dir / "recovery-4000004.tetrax", "autre chose");

    {
        Recovery r(dir);
        auto found = r.find_orphan();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->file.filename(), "recovery-4000002.tetrax"); // the newest of the orphans
        EXPECT_EQ(found->document, "");
        EXPECT_EQ(found->svg, "<svg>récent</svg>");
        Recovery::remove(found->file);
        found = r.find_orphan();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->document, "/d/ancien.svg");
        Recovery::remove(found->file);
        EXPECT_FALSE(r.find_orphan()); // the running one and the stray file are not offered

        r.write("/d/plan.svg", "<svg>un</svg>");
        r.write("/d/plan.svg", "<svg>deux</svg>");
        EXPECT_EQ(r.flush(), 0);
        auto mine = Recovery::read(r.file());
        ASSERT_TRUE(mine);
        EXPECT_EQ(mine->document, "/d/plan.svg");
        EXPECT_EQ(mine->svg, "<svg>deux</svg>");
        EXPECT_EQ(mine->undo, "");
        // The session's history beside the document, any bytes in it (blank lines too).
        r.write("/d/plan.svg", "<svg>trois</svg>", "{\"l\":\"a\\n\n\nb\"}");
        EXPECT_EQ(r.flush(), 0);
        mine = Recovery::read(r.file());
        ASSERT_TRUE(mine);
        EXPECT_EQ(mine->undo, "{\"l\":\"a\\n\n\nb\"}");
        EXPECT_EQ(mine->svg, "<svg>trois</svg>");
        // A length that does not fit the file, or is no number, makes it unreadable.
        for (const char* bad : {"Tetrax recovery 2\ndocument: \nundo: 99\n\n<svg/>",
                                "Tetrax recovery 2\ndocument: \nundo: x\n\n<svg/>",
                                "Tetrax recovery 2\ndocument: \n\n<svg/>"}) {
            put(dir / "recovery-bad.tetrax", bad);
            EXPECT_FALSE(Recovery::read(dir / "recovery-bad.tetrax")) << bad;
        }
        fs::remove(dir / "recovery-bad.tetrax");
        r.discard();
        EXPECT_FALSE(fs::exists(r.file()));
        r.write("", "<svg>trois</svg>");
        r.flush();
    }
    // A session that ends without discarding leaves its file, unlocked: the next one is offered it.
    Recovery next(dir);
    EXPECT_FALSE(next.find_orphan()) << "same process id: its own file is never offered";
    ::close(held);
}

TEST_F(Files, WhatKilledSessionsLeftWithoutARecoveryFileIsSweptAway) {
    // 4000011 was killed before any change, 4000012 in the middle of a write; 4000013 still runs
    // (its lock is held); 4000014 died with a document to offer.
    for (const char* f : {"session-4000011.lock", "session-4000012.lock", "recovery-4000012.tetrax.tmp-4000012",
                          "recovery-4000012.tetrax.lock", ".recovery-4000012.tetrax.lock", "session-4000013.lock", "recovery-4000013.tetrax.tmp-4000013",
                          "session-4000014.lock", ".recovery-4000014.tetrax.lock", "notes.txt"})
        put(dir / f, "");
    put(dir / "recovery-4000014.tetrax", "Tetrax recovery 1\ndocument: \n\n<svg/>");
    int held = ::open((dir / "session-4000013.lock").c_str(), O_RDWR);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    {
        Recovery r(dir);
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
        std::string own = "session-" + std::to_string(::getpid()) + ".lock";
        EXPECT_EQ(left, (std::set<std::string>{own, "session-4000013.lock", "recovery-4000013.tetrax.tmp-4000013",
                                               "session-4000014.lock", "recovery-4000014.tetrax",
                                               ".recovery-4000014.tetrax.lock", "notes.txt"}));
        EXPECT_TRUE(r.find_orphan());
    }
    ::close(held);
}

TEST_F(Files, TheRecoveryFileWaitsForAQuietMomentOrTenSecondsOfChanges) {
    Document doc;
    DocumentFiles files(doc, DocumentFileOptions{dir / "docs", dir / "state"});
    files.start();
    using ms = std::chrono::milliseconds;
    const auto t0 = DocumentFiles::Clock::now();
    std::vector<int> writes; // when (ms after t0) the recovery file was written
    auto at = [&](int t, bool change) {
        if (change) doc.set_artboard(500 + static_cast<float>(t % 7), 700);
        uint64_t before = files.revision();
        files.idle(t0 + ms(t));
        if (files.revision() != before) writes.push_back(t);
    };
    at(0, true);        // a lone change: written once quiet for a second
    at(500, false);
    at(1000, false);
    for (int t = 2000; t <= 17000; t += 100) at(t, true); // a guide following the mouse for 15 s
    at(17500, false);
    at(18000, false);
    EXPECT_EQ(writes, (std::vector<int>{1000, 12000, 18000}));
    files.finish();
}

TEST_F(Files, AnImportedImageIsPlacedOnALockedPlanLayerAtItsOwnResolution) {
    Document doc;
    DocumentFiles files(doc, DocumentFileOptions{dir, {}});
    std::string error;
    // 288 × 144 pixels at 144 dpi: 2 × 1 inches, centred on the A4 artboard.
    ASSERT_TRUE(files.import_image(testimg::png(288, 144, {1, 2, 3}, 144), "scan.png", &error)) << error;
    // Without a resolution: fitted to the artboard (here by its width).
    ASSERT_TRUE(files.import_image(testimg::png(100, 50, {1, 2, 3}), "photo.png", &error)) << error;
    EXPECT_FALSE(files.import_image("GIF89a...", "anim.gif", &error));
    EXPECT_EQ(error, "« anim.gif » n'est pas une image PNG ou JPEG lisible");
    ASSERT_EQ(doc.layer_count(), 3);
    EXPECT_EQ(doc.layer_index(doc.current_layer()), 0); // drawing goes on where it was
    for (int i : {1, 2}) {
        const Layer& plan = *doc.find(doc.layer_at(i));
        EXPECT_EQ(plan.title, "Plan");
        EXPECT_FALSE(plan.editable);
    }
    auto placement = [&](int layer) {
        const Art& img = *doc.find(doc.find(doc.find(doc.layer_at(layer))->group)->children.at(0));
        EXPECT_EQ(img.type, kImageArt);
        return img.image.placement;
    };
    AIRealMatrix scan = placement(1), photo = placement(2); // each new plan goes under the others
    // (PNG states whole pixels per metre: 144 dpi is 5669 of them, 143.99 dpi.)
    EXPECT_NEAR(scan.a * 288, 144, 0.01);
    EXPECT_NEAR(-scan.d * 144, 72, 0.01);
    EXPECT_NEAR(scan.tx, (595.28 - 144) / 2, 0.01);
    EXPECT_NEAR(scan.ty, (841.89 + 72) / 2, 0.01);
    EXPECT_NEAR(photo.a * 100, 595.28, 1e-3);
    EXPECT_NEAR(photo.tx, 0, 1e-3);
    EXPECT_TRUE(files.dirty());
}
