// A writer killed with SIGKILL at 200 random moments while it saves its document and writes its
// recovery file: afterwards the document is the old content or the new one, never torn, the
// recovery file is whole, and the next start offers it.
#include "AIArt.h"
#include "document/document.h"
#include "export/svg.h"
#include "files/file_io.h"
#include "files/document_files.h"
#include "files/recovery.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

using namespace host;
namespace fs = std::filesystem;

namespace {

AIPathSegment seg(float h, float v) { return {{h, v}, {h, v}, {h, v}, kASTrue}; }

// A document big enough that a write takes a while: 400 figures.
void fill(Document& doc) {
    AIArtHandle root = nullptr;
    doc.first_art_of_layer(doc.layer_at(0), &root);
    for (int i = 0; i < 400; ++i) {
        AIArtHandle g = nullptr, p = nullptr;
        doc.new_art(kGroupArt, kPlaceInsideOnTop, root, &g);
        doc.set_art_name(g, "Quadrilatère • " + std::to_string(i));
        doc.new_art(kPathArt, kPlaceInsideOnTop, g, &p);
        float x = static_cast<float>(i);
        AIPathSegment s[4] = {seg(x, 0), seg(x + 10, 0), seg(x + 10, 10), seg(x, 10)};
        doc.set_segments(p, 0, 4, s);
        doc.set_closed(p, true);
    }
}

// The child: saves and writes its recovery file, turn about, until it is killed. The document
// alternates between two states, A (layer editable) and B (locked).
[[noreturn]] void writer(const fs::path& file, const fs::path& state, int ready) {
    Document doc;
    fill(doc);
    DocumentFiles files(doc, DocumentFileOptions{file.parent_path(), state, std::chrono::milliseconds(0)});
    files.start();
    std::string error;
    for (bool locked = true, first = true;; locked = !locked, first = false) {
        doc.set_layer_editable(doc.layer_at(0), !locked);
        files.idle(DocumentFiles::Clock::now()); // the recovery file
        files.flush_recovery();
        // Set up and a first recovery file written: the parent's clock starts now, however slow
        // the build.
        char go = 1;
        if (first && ::write(ready, &go, 1) != 1) ::_exit(1);
        doc.set_layer_editable(doc.layer_at(0), locked);
        files.save_as(file, &error);
        doc.set_layer_editable(doc.layer_at(0), !locked); // unsaved again
        files.idle(DocumentFiles::Clock::now());
    }
}

} // namespace

TEST(Crash, KilledWhileSavingLeavesTheOldFileOrTheNewOne) {
    fs::path dir = fs::temp_directory_path() / ("tetrax-crash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::path docs = dir / "Documents", state = dir / "state", file = docs / "plan.svg";
    fs::create_directories(docs);

    Document a, b;
    fill(a);
    fill(b);
    b.set_layer_editable(b.layer_at(0), false);
    const std::string textA = document_svg(a), textB = document_svg(b);
    ASSERT_EQ(write_file_atomically(file, textA), 0);

    std::mt19937 random(20261222);
    int offered = 0, torn = 0;
    for (int round = 0; round < 200; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) writer(file, state, ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 25000)(random));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        std::string now;
        ASSERT_TRUE(read_file(file, &now));
        bool whole = now == textA || now == textB;
        torn += whole ? 0 : 1;
        ASSERT_TRUE(whole) << "round " << round << ": " << now.size() << " bytes";

        // The next start: a recovery file left is whole and is offered, then declined.
        Document next;
        DocumentFiles files(next, DocumentFileOptions{docs, state, {}});
        files.start();
        for (auto& e : fs::directory_iterator(state)) {
            if (e.path().extension() != ".tetrax") continue;
            auto r = Recovery::read(e.path());
            ASSERT_TRUE(r) << "round " << round << ": a torn recovery file";
            EXPECT_TRUE(r->svg == textA || r->svg == textB) << "round " << round;
            EXPECT_TRUE(files.offers_recovery()) << "round " << round;
        }
        if (files.offers_recovery()) {
            ++offered;
            files.decline_recovery();
        }
    }
    EXPECT_EQ(torn, 0);
    EXPECT_GT(offered, 0); // some kills came while changes were unsaved
    std::cout << "200 interruptions, " << offered << " avec une récupération proposée\n";
    fs::remove_all(dir);
}
