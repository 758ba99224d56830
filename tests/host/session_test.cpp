// The session: coalescing of queued moves, lines routed to an open modal (and refused otherwise),
// quitting with a modal open, snapshots, and the executor's answers to bad lines.
#include "adm/dialog_manager.h"
#include "document/document.h"
#include "session/session.h"
#include "tools/tools.h"
#include "patch_ops.h"
#include "AIArt.h"
#include "AITool.h"
#include "SPCallers.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A session with one fake plug-in tool: what the tool receives is recorded, and a test may act
// inside its mouse-down (as a plug-in showing an alert would).
class SessionTest : public ::testing::Test {
protected:
    // Logging is quieted, the tool added and the send hook installed before start(), so messages
    // sent during start-up already reach the hook. The fake tool is then made the current one,
    // since mouse lines go to the selected tool.
    SessionTest() : session(options()) {
        host::Host& h = session.host();
        h.log.quiet = true;
        // The tracking option asks for the cursor messages that moves with the button up produce;
        // without it the "AI Track Cursor" entries expected below would have no reason to arrive.
        h.tools->add_tool(fake, "Faux", "Faux", "", 0, kNoTool, kNoTool, kToolWantsToTrackCursorOption, &tool);
        h.send = [this](SPPluginRef, const char* caller, const char* selector, SPMessageData* m) -> ASErr {
            // Messages of other callers are answered with success and not recorded. The cast below
            // depends on this test, because the data is an AIToolMessage just when the caller is
            // the tool one.
            if (std::strcmp(caller, kCallerAITool) != 0) return kNoErr;
            auto* t = reinterpret_cast<AIToolMessage*>(m);
            char line[96];
            // %g drops trailing zeros, so a press at (5, 5) is recorded as "AI Mouse Down 5 5",
            // the exact text the tests compare with.
            std::snprintf(line, sizeof line, "%s %g %g", selector, static_cast<double>(t->cursor.h),
                          static_cast<double>(t->cursor.v));
            received.push_back(line);
            // onDown runs inside the tool's message, after the press has been recorded. An alert
            // opened here therefore holds the click halfway, and its mouse-up can be recorded only
            // after onDown returns.
            if (std::strcmp(selector, kSelectorAIToolMouseDown) == 0 && onDown) onDown();
            return kNoErr;
        };
        session.start();
        session.execute("tool Faux");
        // Whatever start-up and the tool's selection sent is dropped, so each test's record begins
        // with its own lines.
        received.clear();
    }
    // Static because it is called to initialise session, at a point where the members declared
    // after it do not exist yet.
    static host::SessionOptions options() {
        host::SessionOptions o;
        o.host.workspace = false;
        o.publish = true;
        return o;
    }
    // Posts a line whose reply is kept in replies (in order of arrival).
    void post(const std::string& line) {
        // The line is captured by value: the reply may come from run(), long after the caller's
        // string is gone.
        session.post(line, [this, line](bool ok, std::string text) { replies.push_back({line, ok, std::move(text)}); });
    }
    struct Reply {
        std::string line;
        bool ok;
        std::string text;
    };
    // Gives the first reply to that text, or null if none came, so a line posted twice is seen
    // through its first answer. The pointer goes into replies and is good only until another reply
    // is added.
    const Reply* reply_to(const std::string& line) const {
        for (const Reply& r : replies)
            if (r.line == line) return &r;
        return nullptr;
    }

    // A made-up address that serves as an identity; the fixture's hook ignores it and nothing here
    // reads through it.
    SPPluginRef fake = reinterpret_cast<SPPluginRef>(0x1001);
    AIToolHandle tool = nullptr;
    host::Session session;
    std::vector<std::string> received;
    std::vector<Reply> replies;
    std::function<void()> onDown;
};

TEST_F(SessionTest, OnlyTheLastOfARunOfQueuedMovesReachesTheTool) {
    // The lines are all queued before run() starts, which is what lets moves pile up. The click
    // separates two runs: 1, 2, 3 shrink to the move to 3 3, and 6, 7 to the move to 7 7. The
    // final quit is what makes run() return.
    for (const char* l : {"move 1 1", "move 2 2", "move 3 3", "click 5 5", "move 6 6", "move 7 7", "quit"}) post(l);
    session.run();
    EXPECT_EQ(received, (std::vector<std::string>{"AI Track Cursor 3 3", "AI Track Cursor 5 5", "AI Mouse Down 5 5",
                                                  "AI Mouse Up 5 5", "AI Track Cursor 7 7"}));
    ASSERT_EQ(replies.size(), 7u); // the coalesced moves are answered too
    for (const Reply& r : replies) EXPECT_TRUE(r.ok) << r.line << ": " << r.text;
}

TEST_F(SessionTest, AnOpenAlertTakesOnlyItsOwnLines) {
    // The alert opens within the press of "click 1 1", so the lines queued behind it are read
    // while that click is still unfinished, up to "alert ok", which closes it.
    onDown = [this] { session.host().adm->error_alert("Construction impossible !"); };
    for (const char* l : {"click 1 1", "move 2 2", "tool Faux", "dump", "alert ok", "move 3 3", "quit"}) post(l);
    session.run();
    const Reply* refused = reply_to("move 2 2");
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->ok);
    EXPECT_NE(refused->text.find("Construction impossible !"), std::string::npos) << refused->text;
    EXPECT_FALSE(reply_to("tool Faux")->ok);
    const Reply* dump = reply_to("dump");
    ASSERT_TRUE(dump && dump->ok);
    // This dump was taken while the alert was open, so "alert" holds its text. The check of
    // "alerts" at the end shows that the list still names it after closing.
    EXPECT_EQ(nlohmann::json::parse(dump->text)["alert"], "Construction impossible !");
    EXPECT_TRUE(reply_to("alert ok")->ok);
    // The click's mouse-up comes after the alert; the move refused inside it never arrived.
    EXPECT_EQ(received, (std::vector<std::string>{"AI Track Cursor 1 1", "AI Mouse Down 1 1", "AI Mouse Up 1 1",
                                                  "AI Track Cursor 3 3"}));
    EXPECT_EQ(session.state()["alerts"], nlohmann::json::array({"Construction impossible !"}));
}

// An alert that a press opens takes the mouse: the press ends with it. The page's mouse-up comes
// while the alert is open (refused); a script's comes after it (nothing left to do); either way the
// next press is taken.
TEST_F(SessionTest, APressThatOpensAnAlertEndsWithIt) {
    int downs = 0;
    onDown = [&] {
        // The counter makes the presses alternate: those at 1 1 and 7 7 (counts 0 and 2) open an
        // alert, those at 5 5 and 9 9 (counts 1 and 3) do not.
        if (downs++ % 2 == 0) session.host().adm->error_alert("Impossible. Calque verrouillé.");
    };
    for (const char* l : {"down 1 1", "up 1 1", "alert ok", "down 5 5", "up 5 5", "down 7 7", "alert ok", "up 7 7",
                          "click 9 9", "quit"})
        post(l);
    session.run();
    ASSERT_EQ(replies.size(), 10u);
    // "up 1 1" is read while the alert is open and refused. "up 7 7" is read once the alert has
    // closed, and is accepted although that press is already over.
    for (const Reply& r : replies) EXPECT_EQ(r.ok, r.line != "up 1 1") << r.line << ": " << r.text;
    // There is one mouse-up per press. Those at 1 1 and 7 7 come from the alert's end, not from an
    // "up" line, so the late "up 7 7" must not add a second.
    EXPECT_EQ(received, (std::vector<std::string>{"AI Track Cursor 1 1", "AI Mouse Down 1 1", "AI Mouse Up 1 1",
                                                  "AI Track Cursor 5 5", "AI Mouse Down 5 5", "AI Mouse Up 5 5",
                                                  "AI Track Cursor 7 7", "AI Mouse Down 7 7", "AI Mouse Up 7 7",
                                                  "AI Track Cursor 9 9", "AI Mouse Down 9 9", "AI Mouse Up 9 9"}));
}

TEST_F(SessionTest, QuitWithAnAlertOpenClosesItAndEnds) {
    onDown = [this] {
        // Quitting is asked for before the alert exists, so the alert opens with the quit already
        // pending. No "alert ok" is queued: if the session did not close the alert itself, run()
        // would not return.
        session.request_quit();
        session.host().adm->error_alert("Impossible. Calque verrouillé.");
    };
    post("click 1 1");
    post("move 9 9");
    session.run();
    EXPECT_TRUE(session.stopped());
    EXPECT_EQ(session.state()["alert"], nullptr);
    ASSERT_NE(reply_to("move 9 9"), nullptr); // answered, not run
    EXPECT_FALSE(reply_to("move 9 9")->ok);
    EXPECT_EQ(std::count(received.begin(), received.end(), std::string("AI Track Cursor 9 9")), 0);
}

TEST_F(SessionTest, SnapshotsCarryASequenceTheDumpDoesNot) {
    uint64_t heard = 0;
    // The listener reads the snapshot from within the call, so the new one must already be in
    // place, under the same number, when listeners are told.
    int id = session.subscribe([&](std::shared_ptr<const std::string>, uint64_t seq) {
        heard = seq;
        EXPECT_EQ(nlohmann::json::parse(*session.snapshot())["seq"], seq);
    });
    post("move 4 4");
    post("quit");
    session.run();
    // The listener refers to a local of this test while the session belongs to the fixture and
    // lives longer, so it is taken off before the test ends.
    session.unsubscribe(id);
    uint64_t seq = 0;
    auto snap = session.snapshot(&seq);
    ASSERT_TRUE(snap);
    // The last number heard is the current one: no snapshot was published without its listener
    // being told.
    EXPECT_EQ(seq, heard);
    nlohmann::json state = nlohmann::json::parse(*snap);
    for (const char* key : {"screen", "document", "view", "dialogs", "modal", "alert", "alerts", "menus", "tools",
                            "sounds", "cursor", "urls", "stderr", "preferences", "annotations", "plugins", "log"})
        EXPECT_TRUE(state.contains(key)) << key;
    EXPECT_FALSE(session.state().contains("seq"));
    EXPECT_EQ(state["tools"]["selected"], "Faux");
}

// Each snapshot must read exactly as the dump prints the state, and each patch must take the
// previous snapshot to the new one.
TEST_F(SessionTest, EverySnapshotIsTheStateAndEveryDeltaLeadsToIt) {
    uint64_t seq = 0;
    auto snap = session.snapshot(&seq);
    ASSERT_TRUE(snap);
    // The copy a reader would hold. It is carried from line to line and changed by patches alone,
    // apart from its number, so an error in one patch would still show in later comparisons.
    nlohmann::json shown = nlohmann::json::parse(*snap);
    // The second "move 5 5" repeats the first, a line that may leave nothing to publish. The
    // others touch the view, layers, tools, a drag and the figures, so that patches reach
    // different parts of the state.
    for (const char* line : {"move 5 5", "move 5 5", "view 2 100 100 640 480", "layer 0 lock", "click 10 10",
                             "layer 0 unlock", "view 1 10 10", "move 7 8 shift", "tool Outil Mesure", "down 0 0",
                             "drag 72 0", "up 72 0", "figures unit mm", "calibrate 0 0 72 0 127 cm"}) {
        SCOPED_TRACE(line);
        session.execute(line);
        // execute() changes the state; idle() is where the session gets to publish it, so the
        // snapshot is read after both.
        session.idle();
        uint64_t now = 0;
        auto text = session.snapshot(&now);
        std::string expected = session.state().dump();
        // The comparison is of text, not of parsed values, so the number must come first and the
        // rest match the dump byte for byte. With number 7, the opening brace of the dump becomes
        // {"seq":7, and the remainder follows unchanged.
        expected.replace(0, 1, "{\"seq\":" + std::to_string(now) + ",");
        EXPECT_EQ(*text, expected);
        if (now == seq) continue; // nothing changed, nothing published
        // One line gives one publication at most, so numbers have no gaps and a reader can tell
        // from them whether it missed a patch.
        ASSERT_EQ(now, seq + 1);
        auto delta = session.delta(now);
        ASSERT_TRUE(delta);
        nlohmann::json patch = tetrax_test::AsJsonPatch(delta->patch);
        ASSERT_TRUE(patch.is_array());
        EXPECT_FALSE(patch.empty());
        shown = shown.patch(patch);
        // The number is set by hand, so the comparison does not depend on the patch carrying it.
        shown["seq"] = now;
        EXPECT_EQ(shown, nlohmann::json::parse(*text));
        EXPECT_EQ(session.delta(seq), nullptr); // only the latest is kept
        seq = now;
    }
}

TEST_F(SessionTest, NotesReachTheTabByDeltasOnGroupsAndPaths) {
    // The path is drawn with the rectangle tool through ordinary lines; the document is then
    // edited directly, since notes are set here without any script line.
    session.execute("tool Outil Rectangle");
    for (const char* line : {"down 10 10", "drag 50 50", "up 50 50"}) session.execute(line);
    session.idle();
    host::Document& doc = *session.host().document;
    AIArtHandle root = nullptr, path = nullptr, group = nullptr;
    // The layer's first art is its own group, and the drawn path is that group's first child.
    doc.first_art_of_layer(doc.layer_at(0), &root);
    doc.first_child(root, &path);
    ASSERT_EQ(doc.new_art(kGroupArt, kPlaceAboveAll, nullptr, &group), kNoErr);
    // Publishes the new group before the starting snapshot is read, so the deltas that follow hold
    // the changes to notes and name alone.
    session.idle();
    uint64_t seq = 0;
    nlohmann::json shown = nlohmann::json::parse(*session.snapshot(&seq));
    // The steps cover a first note on an art, two arts changed together, a value replaced, a note
    // changed along with a name, and notes cleared. All run on the same two arts, so their order
    // matters.
    const std::function<void()> changes[] = {
        [&] { doc.set_note(group, "room", "1"); },
        [&] {
            doc.set_note(path, "a", "x");
            doc.set_note(group, "b", "y");
        },
        [&] { doc.set_note(group, "room", "2"); },
        [&] {
            doc.set_note(path, "a", "z");
            doc.set_art_name(path, "nom");
        },
        [&] {
            doc.set_note(group, "room", "");
            doc.set_note(group, "b", "");
        },
        [&] { doc.set_note(path, "a", ""); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        session.idle();
        uint64_t now = 0;
        nlohmann::json state = nlohmann::json::parse(*session.snapshot(&now));
        // A step that makes two edits still counts as one publication, because idle() is called
        // once after both.
        ASSERT_EQ(now, seq + 1);
        auto delta = session.delta(now);
        ASSERT_TRUE(delta);
        shown = shown.patch(tetrax_test::AsJsonPatch(delta->patch));
        shown["seq"] = now;
        EXPECT_EQ(shown, state);
        seq = now;
    }
    // After the clearing steps the art must have no "notes" member at all, not an empty one left
    // behind by the patches.
    EXPECT_FALSE(shown["document"]["layers"][0]["art"][0].contains("notes"));
}

// The whole state's text is shared by the tabs that read it together, and let go once none holds
// it: a large document's text would otherwise stay beside the document with no tab open.
TEST_F(SessionTest, TheSnapshotTextIsNotKeptOnceNoReaderHoldsIt) {
    uint64_t seq = 0;
    auto first = session.snapshot(&seq);
    ASSERT_TRUE(first);
    // Compares pointers, not text: while a reader holds the snapshot, another one gets the same
    // string.
    EXPECT_EQ(session.snapshot(), first);
    // A true copy, needed because the string itself is meant to disappear below.
    const std::string text = *first;
    std::weak_ptr<const std::string> held = first;
    first.reset();
    // The test held the last strong reference, so expiry shows that the session keeps none of its
    // own.
    EXPECT_TRUE(held.expired());
    uint64_t again = 0;
    // The text is made again on demand, identical and under the same number: rebuilding it is not
    // a publication.
    EXPECT_EQ(*session.snapshot(&again), text);
    EXPECT_EQ(again, seq);
}

// A patch as large as a document (one opened) is let go with its last reader; a small one is kept
// to be written again.
TEST_F(SessionTest, ADocumentSizedPatchIsNotKeptAfterItsReaders) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='600pt' height='600pt' viewBox='0 0 600 600'>";
    // 6000 small triangles, 100 to a row on a 6-point grid; number 250 starts at x = 300, y = 12.
    // There must be enough of them for the patch to exceed 1 MiB (1,048,576 bytes), as checked
    // below.
    for (int i = 0; i < 6000; ++i) {
        const int x = i % 100 * 6, y = i / 100 * 6;
        svg += "<path d='M " + std::to_string(x) + " " + std::to_string(y) + " L " + std::to_string(x + 4) + " " +
               std::to_string(y) + " L " + std::to_string(x + 4) + " " + std::to_string(y + 4) + " Z'/>";
    }
    svg += "</svg>";
    const std::string file = testing::TempDir() + "session_large_patch.svg";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before "open" reads it.
    std::ofstream(file) << svg;
    // Each publication's delta as its listener reads it, held no longer than the listener.
    std::vector<std::pair<size_t, std::weak_ptr<const host::SnapshotDelta>>> heard;
    int id = session.subscribe([&](std::shared_ptr<const std::string>, uint64_t seq) {
        // The size is noted now because the patch may be gone later; the weak pointer lets the
        // test see when it goes without keeping it alive.
        if (auto d = session.delta(seq)) heard.emplace_back(d->patch.size(), d);
    });
    ASSERT_TRUE(session.execute("open " + file).ok());
    session.idle();
    // Opening may publish more than once, so the document's patch is found by its size and not by
    // its place.
    auto largest = std::max_element(heard.begin(), heard.end(), [](auto& a, auto& b) { return a.first < b.first; });
    ASSERT_NE(largest, heard.end());
    EXPECT_GT(largest->first, size_t{1} << 20);
    const std::weak_ptr<const host::SnapshotDelta> large = largest->second;
    session.execute("view 2 100 100 640 480");
    session.idle();
    EXPECT_TRUE(large.expired());
    // The last one heard is the patch of the view change, small enough to be kept through the next
    // publication.
    const std::weak_ptr<const host::SnapshotDelta> small = heard.back().second;
    session.execute("view 1 10 10");
    session.idle();
    EXPECT_FALSE(small.expired()); // kept to be written again
    session.unsubscribe(id);
    std::remove(file.c_str());
}

TEST_F(SessionTest, BadLinesAreAnsweredInFrench) {
    using S = host::Outcome::Status;
    struct Case {
        const char* line;
        S status;
        const char* says;
    };
    // Invalid is for a line that is wrong in itself (unknown word, bad number, missing argument),
    // Refused for a well-formed one that cannot be done now. The rows share one session and run in
    // order: "tool-options" and "key return" are refused because the row before them selected a
    // tool without options.
    const Case cases[] = {
        {"", S::Ok, ""},
        {"# rien", S::Ok, ""},
        {"bogus 1 2", S::Invalid, "commande inconnue"},
        {"move a 2", S::Invalid, "coordonnées incorrectes"},
        {"move 1 2 hyper", S::Invalid, "touche de modification inconnue"},
        {"move 1 nan", S::Invalid, "coordonnées incorrectes"},
        {"tool \"Outil Inexistant\"", S::Invalid, "outil inconnu"},
        {"item Nulle 1 click", S::Invalid, "boîte de dialogue inconnue"},
        {"item modal 1 click", S::Refused, "aucune boîte de dialogue modale"},
        {"alert ok", S::Refused, "aucune alerte"},
        {"up 0 0", S::Refused, "pas enfoncé"},
        {"drag 0 0", S::Refused, "pas enfoncé"},
        {"layer 9 lock", S::Invalid, "calque inconnu"},
        {"view 0 10 10", S::Invalid, "vue incorrecte"},
        {"command \"Rien du tout\"", S::Invalid, "commande de menu inconnue"},
        {"move \"1 2", S::Invalid, "guillemet"},
        {"key enter", S::Invalid, "key return"},
        {"item Tetrax 3", S::Invalid, "item DIALOGUE ID"},
        {"view 1 2 3 4", S::Invalid, "view ZOOM CX CY"},
        {"quit now", S::Invalid, "« quit » s'écrit"},
        {"tool \"Outil Plume\"", S::Ok, ""},
        {"tool-options", S::Refused, "pas d'options"},
        {"key return", S::Refused, "pas d'options"},
    };
    for (const Case& c : cases) {
        host::Outcome o = session.execute(c.line);
        EXPECT_EQ(o.status, c.status) << c.line << ": " << o.text;
        EXPECT_NE(o.text.find(c.says), std::string::npos) << c.line << ": " << o.text;
    }
}

// The page's channel carries only what the page sends: a line of it that names a file is refused,
// whatever the file, while a script's same line writes it; the page's other lines go on.
TEST_F(SessionTest, LinesFromThePageNeverNameAFile) {
    namespace fs = std::filesystem;
    // The process number keeps test programs running at the same time out of each other's
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("tetrax-page-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        std::string line;
        host::Source from;
        bool ok;
        // Left empty for lines that name no file; the check on disk is then skipped.
        fs::path written;
    };
    const Case cases[] = {
        {"save " + (dir / "page.svg").string(), host::Source::Page, false, dir / "page.svg"},
        {"dump " + (dir / "page.json").string(), host::Source::Page, false, dir / "page.json"},
        {"dump", host::Source::Page, true, {}},
        {"svg", host::Source::Page, true, {}},
        {"move 2 2", host::Source::Page, true, {}},
        {"save " + (dir / "script.svg").string(), host::Source::Script, true, dir / "script.svg"},
        {"dump " + (dir / "script.json").string(), host::Source::Script, true, dir / "script.json"},
    };
    for (const Case& c : cases)
        session.post(
            c.line,
            [this, line = c.line](bool ok, std::string text) {
                replies.push_back({line, ok, std::move(text)});
            },
            c.from);
    post("quit");
    session.run();
    for (const Case& c : cases) {
        const Reply* r = reply_to(c.line);
        ASSERT_NE(r, nullptr) << c.line;
        EXPECT_EQ(r->ok, c.ok) << c.line << ": " << r->text;
        if (!c.ok) {
            EXPECT_NE(r->text.find("refusé depuis la page"), std::string::npos) << r->text;
        }
        if (!c.written.empty()) {
            // The reply alone would not prove a refusal: the page's file must be absent from the
            // disk, and the script's present.
            EXPECT_EQ(fs::exists(c.written), c.ok) << c.line;
        }
    }
    fs::remove_all(dir);
}

// A press elsewhere moves there first; with the button down, "move" and "drag" are both drags.
TEST_F(SessionTest, APressElsewhereMovesTheMouseFirst) {
    session.execute("click 10 20");
    // The mouse is already at 10 20, so this click sends no cursor message before its press,
    // unlike the first.
    session.execute("click 10 20");
    session.execute("down 30 40 shift");
    session.execute("move 31 41");
    session.execute("drag 32 42");
    // The release is away from the last drag at 32 42, so the tool gets a drag to 50 60 before the
    // mouse-up there.
    session.execute("up 50 60");
    EXPECT_EQ(received, (std::vector<std::string>{"AI Track Cursor 10 20", "AI Mouse Down 10 20", "AI Mouse Up 10 20",
                                                  "AI Mouse Down 10 20", "AI Mouse Up 10 20", "AI Track Cursor 30 40",
                                                  "AI Mouse Down 30 40", "AI Mouse Drag 31 41", "AI Mouse Drag 32 42",
                                                  "AI Mouse Drag 50 60", "AI Mouse Up 50 60"}));
    host::Outcome again = session.execute("down 1 1");
    EXPECT_TRUE(again.ok());
    // The button is still down from the line before, so a second press is refused.
    EXPECT_EQ(session.execute("down 1 1").status, host::Outcome::Refused);
}

TEST_F(SessionTest, ViewAndLayerLinesChangeTheModels) {
    EXPECT_TRUE(session.execute("view 2 100 200 800 600").ok());
    // state() is asked again after each line, as the value held here is a copy that later lines do
    // not change.
    nlohmann::json view = session.state()["view"];
    EXPECT_EQ(view["zoom"], 2);
    EXPECT_EQ(view["width"], 800);
    EXPECT_TRUE(session.execute("layer 0 lock").ok());
    EXPECT_EQ(session.state()["document"]["layers"][0]["editable"], false);
    EXPECT_TRUE(session.execute("layer 0 unlock").ok());
    EXPECT_EQ(session.state()["document"]["layers"][0]["editable"], true);
    // Without a file name, the drawing comes back as the reply's text.
    host::Outcome svg = session.execute("svg");
    ASSERT_TRUE(svg.ok());
    EXPECT_NE(svg.text.find("<svg"), std::string::npos);
}

} // namespace
