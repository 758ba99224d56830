// Files: the atomic writer and its French reasons, containment in the documents folder (a table of
// names, links included) and its listing, recovery files (written, found when orphaned, removed), and
// an image placed as a plan.
#include "AIArt.h"
#include "document/document.h"
#include "export/svg.h"
#include "files/file_io.h"
#include "files/document_files.h"
#include "files/documents_folder.h"
#include "files/recovery.h"
#include "test_images.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <set>
#include <thread>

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
    EXPECT_EQ(write_file_atomically(dir / "absent" / "plan.svg", "x", false),
              ENOENT); // a document's folder is not made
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
        {"/etc/passwd",
         "« /etc/passwd » est un chemin absolu : seuls les noms dans le dossier des documents sont acceptés"},
        {"../ailleurs/secret.svg",
         "« ../ailleurs/secret.svg » sort du dossier des documents : « .. » n'est pas accepté"},
        {"plans/../../x.svg", "« plans/../../x.svg » sort du dossier des documents : « .. » n'est pas accepté"},
        {"plans/../a.svg", "« plans/../a.svg » sort du dossier des documents : « .. » n'est pas accepté"},
        {"a\nb.svg", "le nom « a\nb.svg » contient un caractère de contrôle"},
        // No link is followed, even one that stays inside: the folder is checked at every element.
        {"dehors/secret.svg",
         "« dehors/secret.svg » passe par un lien symbolique, que le dossier des documents ne suit pas : refusé"},
        {"dehors/nouveau.svg",
         "« dehors/nouveau.svg » passe par un lien symbolique, que le dossier des documents ne suit pas : refusé"},
        {"lien.svg", "« lien.svg » passe par un lien symbolique, que le dossier des documents ne suit pas : refusé"},
        {"dedans/c.svg",
         "« dedans/c.svg » passe par un lien symbolique, que le dossier des documents ne suit pas : refusé"},
        {std::string(252, 'a') + ".svg",
         "le nom « " + std::string(252, 'a') +
             ".svg » est trop long : 255 octets au plus par nom de fichier ou de dossier"},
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
        // A length that does not fit the file, or is no number, makes it damaged: neither its history
        // nor its SVG can be told apart.
        for (const char* bad :
             {"Tetrax recovery 2\ndocument: \nundo: 99\n\n<svg/>", "Tetrax recovery 2\ndocument: \nundo: x\n\n<svg/>",
              "Tetrax recovery 2\ndocument: \n\n<svg/>"}) {
            put(dir / "recovery-bad.tetrax", bad);
            auto damaged = Recovery::read(dir / "recovery-bad.tetrax");
            ASSERT_TRUE(damaged) << bad;
            EXPECT_TRUE(damaged->damaged && damaged->undo.empty() && damaged->svg.empty()) << bad;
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

// A recovery file cut anywhere is still one: read as far as it goes, each part whole or empty, so
// that it is offered (and never lost without a word) rather than passed over.
TEST_F(Files, ARecoveryFileCutShortIsReadAsFarAsItGoes) {
    const std::string history = "{\"lines\":[\"click 1 1\"]}\n\n", drawing = "<svg>un</svg>";
    {
        Recovery r(dir / "state");
        r.write("/d/plan.svg", drawing, history);
        ASSERT_EQ(r.flush(), 0);
        fs::copy_file(r.file(), dir / "whole");
        r.discard();
    }
    const std::string whole = get(dir / "whole");
    const fs::path cut = dir / "state" / "recovery-4000031.tetrax";
    for (size_t n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE(n);
        put(cut, whole.substr(0, n));
        auto r = Recovery::read(cut);
        ASSERT_TRUE(r) << "a file cut after " << n << " bytes is passed over";
        EXPECT_TRUE(r->document.empty() || r->document == "/d/plan.svg") << r->document;
        EXPECT_TRUE(r->undo.empty() || r->undo == history) << r->undo;
        EXPECT_EQ(drawing.substr(0, r->svg.size()), r->svg);
        EXPECT_EQ(r->damaged, r->undo.empty() || r->svg.empty()) << "only the whole file is whole";
        EXPECT_EQ(r->svg == drawing, n == whole.size());
    }
    put(cut, "Tetrax recovery 3\n");
    EXPECT_FALSE(Recovery::read(cut)) << "not a recovery file of ours";
}

// The state folder and its files are the user's alone whatever the umask, and another user's file,
// a link, or a folder that is not the user's are never read: what such a file's history says would
// run as this session.
TEST_F(Files, RecoveryFilesAreTheUsersAloneAndOnlyTheirsAreRead) {
    const mode_t before = ::umask(002);
    const fs::path state = dir / "state";
    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    {
        Recovery r(state);
        r.write("", "<svg/>");
        ASSERT_EQ(r.flush(), 0);
        EXPECT_EQ(mode(state), fs::perms::owner_all);
        EXPECT_EQ(mode(r.file()), fs::perms::owner_read | fs::perms::owner_write);
        r.discard();
    }
    // As an earlier session left it under that umask: taken back.
    fs::permissions(state,
                    fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string text = "Tetrax recovery 1\ndocument: \n\n<svg/>";
    put(dir / "elsewhere.tetrax", text);
    fs::create_symlink(dir / "elsewhere.tetrax", state / "recovery-4000041.tetrax");
    put(state / "recovery-4000042.tetrax", text);
    const bool root = ::geteuid() == 0; // only root can give a file to another user
    if (root) {
        ASSERT_EQ(::chown((state / "recovery-4000042.tetrax").c_str(), 4242, 4242), 0);
    }
    {
        Recovery r(state);
        EXPECT_TRUE(r.usable());
        EXPECT_EQ(mode(state), fs::perms::owner_all);
        EXPECT_FALSE(Recovery::read(state / "recovery-4000041.tetrax")) << "read through a link";
        if (root) {
            EXPECT_FALSE(r.find_orphan()) << "another user's file is offered";
        }
    }
    EXPECT_TRUE(fs::is_symlink(state / "recovery-4000041.tetrax")); // not ours to remove either
    if (root) {
        // A folder that is another user's: nothing read there, nothing written.
        fs::remove(state / "recovery-4000041.tetrax");
        ASSERT_EQ(::chown((state / "recovery-4000042.tetrax").c_str(), 0, 0), 0);
        ASSERT_EQ(::chown(state.c_str(), 4242, 4242), 0);
        Recovery r(state);
        EXPECT_FALSE(r.usable());
        EXPECT_NE(r.problem().find("appartient à un autre utilisateur"), std::string::npos) << r.problem();
        EXPECT_FALSE(r.find_orphan());
        r.write("", "<svg/>");
        r.flush();
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(state)) left.insert(e.path().filename().string());
        EXPECT_EQ(left, std::set<std::string>{"recovery-4000042.tetrax"});
    }
    ::umask(before);
}

// The path in a recovery file is no proof that the user chose it: the recovered document keeps it
// only inside the documents folder, as a page's name is resolved there; else it has no file, and
// « Enregistrer » asks for a name instead of writing where the file said.
TEST_F(Files, ARecoveredDocumentKeepsItsFileOnlyInsideTheDocumentsFolder) {
    const fs::path docs = dir / "docs", outside = dir / "ailleurs";
    fs::create_directories(docs / "plans");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, docs / "dehors");
    put(outside / "cible.svg", "à garder");
    const struct {
        std::string recorded;
        std::string file; // relative to docs; "" for none
    } kCases[] = {
        {(docs / "plans" / "étage.svg").string(), "plans/étage.svg"},
        {(docs / "plans" / "." / "b.svg").string(), "plans/b.svg"},
        {(outside / "cible.svg").string(), ""},
        {(docs / ".." / "ailleurs" / "cible.svg").string(), ""},
        {(docs / "dehors" / "cible.svg").string(), ""}, // a link out
        {"/etc/passwd", ""},
        {"cible.svg", ""}, // relative: from wherever the session runs
        {docs.string(), ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.recorded);
        put(dir / "state" / "recovery-4000051.tetrax", "Tetrax recovery 1\ndocument: " + c.recorded + "\n\n<svg/>");
        Document doc;
        DocumentFiles files(doc, DocumentFileOptions{docs, dir / "state"});
        files.start();
        ASSERT_TRUE(files.offers_recovery());
        EXPECT_EQ(files.to_json()["recovery"]["damage"], "");
        std::string error;
        ASSERT_TRUE(files.recover(&error)) << error;
        if (c.file.empty()) {
            EXPECT_EQ(files.file(), fs::path());
            EXPECT_EQ(files.name(), fs::path(c.recorded).filename().string())
                << "the name « Enregistrer sous… » proposes";
            EXPECT_FALSE(files.save(&error));
            EXPECT_NE(error.find("pas encore de nom"), std::string::npos) << error;
        } else {
            EXPECT_EQ(files.file().lexically_relative(docs).string(), c.file);
        }
        EXPECT_EQ(get(outside / "cible.svg"), "à garder");
    }
}

// A file whose drawing is damaged and that kept no history is offered, saying that nothing can be
// read; « Récupérer » leaves it where it is, and only declining removes it.
TEST_F(Files, ADamagedRecoveryFileIsOfferedAndKeptUntilDeclined) {
    const fs::path file = dir / "state" / "recovery-4000061.tetrax";
    for (const char* text :
         {"Tetrax recovery 1\ndocument: \n\n<svg><g", "Tetrax recovery 2\ndocument: \nundo: 12\n\n{}", "Tetrax rec"}) {
        SCOPED_TRACE(text);
        put(file, text);
        Document doc;
        DocumentFiles files(doc, DocumentFileOptions{dir / "docs", dir / "state"});
        files.start();
        ASSERT_TRUE(files.offers_recovery()) << "a damaged file is never offered";
        EXPECT_NE(files.to_json()["recovery"]["damage"].get<std::string>().find("ni son dessin ni son historique"),
                  std::string::npos);
        std::string error;
        EXPECT_FALSE(files.recover(&error));
        EXPECT_NE(error.find("il reste proposé"), std::string::npos) << error;
        EXPECT_TRUE(fs::exists(file)) << "removed without the user's word";
        EXPECT_TRUE(files.offers_recovery());
        files.decline_recovery();
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(Files, WhatKilledSessionsLeftWithoutARecoveryFileIsSweptAway) {
    // 4000011 was killed before any change, 4000012 in the middle of a write; 4000013 still runs
    // (its lock is held); 4000014 died with a document to offer.
    for (const char* f :
         {"session-4000011.lock", "session-4000012.lock", "recovery-4000012.tetrax.tmp-4000012",
          "recovery-4000012.tetrax.lock", ".recovery-4000012.tetrax.lock", "session-4000013.lock",
          "recovery-4000013.tetrax.tmp-4000013", "session-4000014.lock", ".recovery-4000014.tetrax.lock", "notes.txt"})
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
    at(0, true); // a lone change: written once quiet for a second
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

// Headers that claim more than their bytes hold, and files that stop or lie: each is read through
// at import and refused, so that nothing is placed that the PDF would leave out or choke on.
TEST_F(Files, AnImageThatCannotBeDrawnIsRefusedAtImportWithWhy) {
    std::string good = testimg::png(8, 8, {9, 9, 9});
    std::string noCrc = good;
    noCrc[noCrc.size() - 13] ^= 0x55; // the last byte of IDAT's CRC (IEND is the last 12)
    std::string jpeg = testimg::jpeg(64, 64, {255, 0, 0}, {0, 0, 255});
    // IHDR of 1 × 1, then an IDAT that announces 2³¹ − 1 bytes and holds four.
    std::string announced =
        testimg::png_header(1, 1).substr(0, 33) + std::string("\x7F\xFF\xFF\xFFIDAT\x78\x01\x00\x00", 12);
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"bombe.jpg", testimg::jpeg_header(32767, 32767),
         "Image trop grande : 32 767 × 32 767 pixels (limite : 50 millions)"},
        {"carre.png", testimg::png_header(20000, 20000),
         "Image trop grande : 20 000 × 20 000 pixels (limite : 50 millions)"},
        {"bande.png", testimg::png_header(1048576, 1),
         "Image trop grande : 1 048 576 × 1 pixels (limite : 32 767 pixels de côté)"},
        {"ligne.png", testimg::png_header(2147483647, 1),
         "Image trop grande : 2 147 483 647 × 1 pixels (limite : 32 767 pixels de côté)"},
        {"annonce.png", announced, "Image PNG tronquée : ses données s'arrêtent avant la fin"},
        {"coupee.png", good.substr(0, good.size() - 40), "Image PNG tronquée : ses données s'arrêtent avant la fin"},
        {"sans-fin.png", good.substr(0, good.size() - 12), "Image PNG tronquée : ses données s'arrêtent avant la fin"},
        {"vide.png", testimg::png_header(4, 4), "Image PNG illisible"},
        {"abimee.png", noCrc, "Image PNG abîmée : une somme de contrôle est fausse"},
        {"vide.jpg", testimg::jpeg_header(40, 30), "Image JPEG illisible"},
        {"coupee.jpg", jpeg.substr(0, jpeg.size() / 2), "Image JPEG tronquée : ses données s'arrêtent avant la fin"},
        // Each scan is read over the whole image: thousands of them take minutes for a few megabytes.
        {"passes.jpg", testimg::jpeg_scans(64, 64, 501), "Image JPEG illisible"},
    };
    Document doc;
    DocumentFiles files(doc, DocumentFileOptions{dir, {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(files.import_image(c.bytes, c.name, &error));
        EXPECT_EQ(error, std::string(c.why) + " ; « " + c.name + " » n'est pas placée");
        EXPECT_EQ(doc.layer_count(), 1);
    }
    std::string error;
    EXPECT_TRUE(files.import_image(good, "bonne.png", &error)) << error;
    EXPECT_TRUE(files.import_image(jpeg, "photo.jpg", &error)) << error;
    EXPECT_TRUE(files.import_image(testimg::jpeg_scans(64, 64, 12), "progressive.jpg", &error)) << error;
    EXPECT_EQ(doc.layer_count(), 4);
}

// The host thread only copies what a recovery write holds: the SVG and the history are made on the
// writer's thread, from the document and the history as they were when the write was due, whatever
// the host thread changes meanwhile.
TEST_F(Files, ARecoveryWriteMakesItsTextsOffTheHostThreadFromACopy) {
    Document doc;
    DocumentFiles files(doc, DocumentFileOptions{dir / "docs", dir / "state"});
    const std::thread::id hostThread = std::this_thread::get_id();
    std::atomic<bool> historyOnHost = false;
    std::atomic<int> historyTexts = 0;
    std::string history = "premier historique";
    files.keep_undo_state({[] { return uint64_t{1}; }, [] { return std::string("jamais"); },
                           [&] {
                               std::string kept = history;
                               return std::function<std::string()>([&, kept] {
                                   historyOnHost = std::this_thread::get_id() == hostThread;
                                   ++historyTexts;
                                   return kept;
                               });
                           }});
    files.start();
    doc.set_layer_title(doc.layer_at(0), "Avant");
    const uint64_t made = svg_texts_made_on_this_thread();
    const auto t0 = DocumentFiles::Clock::now();
    files.idle(t0);
    files.idle(t0 + std::chrono::seconds(2)); // due: the write is handed over
    // Changed before the writer may have begun: the file still holds the state of the write.
    doc.set_layer_title(doc.layer_at(0), "Après");
    history = "second historique";
    files.flush_recovery();
    EXPECT_EQ(svg_texts_made_on_this_thread(), made);
    EXPECT_EQ(historyTexts, 1);
    EXPECT_FALSE(historyOnHost);
    auto r = Recovery::read(dir / "state" / ("recovery-" + std::to_string(::getpid()) + ".tetrax"));
    ASSERT_TRUE(r);
    EXPECT_NE(r->svg.find("tetrax:label=\"Avant\""), std::string::npos);
    EXPECT_EQ(r->svg.find("Après"), std::string::npos);
    EXPECT_EQ(r->undo, "premier historique");
    files.forget_changes();
}
