// Documents through the tetrax program: run --open, save and export in scripts, errors that leave
// the document unsaved, the page's document actions kept inside the documents folder, recovery files
// left by an unsaved session and offered to the next one.
#include "program.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace tetrax_cli_test;

namespace {

// Each run is a new tetrax process in the test's one temporary folder, so documents, preferences
// and recovery files carry over from one run to the next. out() and err() do not: every start
// truncates them, so what a test needs from an earlier run must be read before the next
// script_run.
class Documents : public ProgramTest {
protected:
    // Runs a script; its last line should be `dump`.
    int script_run(const std::string& text, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {
            "run",         script(text).string(),       "--prefs", prefs.string(), "--no-workspace",
            "--documents", (dir / "Documents").string()};
        // The extra options go last, after the script and the fixed ones, so a test can add --open
        // or --recovery with its value as two more elements.
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    nlohmann::json dump() {
        std::string o = out();
        // Looks for the last line that opens with a brace. For the output "ok\n{...}" brace is 2
        // and parsing starts at 3. When the dump is the sole output there is no newline before it,
        // and the whole text is parsed. A dump spread over lines that themselves open with a brace
        // would be cut wrongly.
        size_t brace = o.rfind("\n{"); // the dump is the last of the answers
        return nlohmann::json::parse(brace == std::string::npos ? o : o.substr(brace + 1));
    }
    std::vector<fs::path> recovery_files() {
        std::vector<fs::path> out;
        // With an error code, a folder that does not exist gives an empty list instead of an
        // exception, so "no state folder yet" and "no recovery file" count the same.
        std::error_code ec;
        for (auto& e : fs::directory_iterator(dir / "state", ec))
            if (e.path().extension() == ".tetrax") out.push_back(e.path());
        return out;
    }
};

TEST_F(Documents, OpenEditSaveAndOpenAgainGivesTheSameFile) {
    fs::path plan = dir / "plan.svg";
    // A file that does not exist yet is a new document, written at the first save.
    ASSERT_EQ(script_run("layer 0 lock\nsave\ndump\n", {"--open", plan.string()}), 0) << err();
    nlohmann::json d = dump();
    EXPECT_EQ(d["file"]["name"], "plan.svg");
    EXPECT_EQ(d["file"]["dirty"], false);
    std::string first = read(plan);
    ASSERT_NE(first.find("tetrax:locked=\"true\""), std::string::npos) << first;

    // The dump comes before the save, so it shows what was read from the file, not what this run
    // wrote. The save has no path and goes back to the file given to --open.
    ASSERT_EQ(script_run("dump\nsave\nexport " + (dir / "plan.pdf").string() + "\n", {"--open", plan.string()}), 0)
        << err();
    EXPECT_EQ(dump()["document"]["layers"][0]["editable"], false);
    // Equal byte for byte: reading the drawing and saving it unchanged must add, drop or reorder
    // nothing.
    EXPECT_EQ(read(plan), first);
    EXPECT_EQ(read(dir / "plan.pdf").substr(0, 5), "%PDF-");
}

TEST_F(Documents, FilesThatCannotBeReadOrWrittenSayWhyAndChangeNothing) {
    std::ofstream(dir / "notes.svg") << "ceci n'est pas du XML <";
    fs::create_directories(dir / "dossier.svg");
    // The script's line numbers are checked below: 1 locks, 2 opens bad XML, 3 saves under a
    // folder that does not exist, 4 saves onto a folder, 5 saves without a path, 6 dumps.
    // Inserting a line shifts the numbers in the expected messages.
    std::string s = "layer 0 lock\nopen " + (dir / "notes.svg").string() + "\nsave " +
                    (dir / "plan.svg" / "x.svg").string() + "\nsave " + (dir / "dossier.svg").string() +
                    "\nsave\ndump\n";
    // Status 2 means that some lines failed while the script still ran to its end, which is why a
    // dump can be read afterwards. The refused --open further down gives 1 instead.
    EXPECT_EQ(script_run(s), 2);
    EXPECT_NE(err().find("script:2: « notes.svg » n'est pas un fichier XML valide (erreur à la ligne 1)"),
              std::string::npos)
        << err();
    EXPECT_NE(err().find("script:3: Impossible d'enregistrer « x.svg » : dossier ou fichier introuvable"),
              std::string::npos)
        << err();
    EXPECT_NE(err().find("script:4: Impossible d'enregistrer « dossier.svg » : c'est un dossier"), std::string::npos)
        << err();
    // Neither the refused open nor the two failed saves may leave their path behind as the
    // document's name, or this plain save would have somewhere to write.
    EXPECT_NE(err().find("script:5: le document n'a pas encore de nom"), std::string::npos) << err();
    nlohmann::json d = dump();
    EXPECT_EQ(d["document"]["layers"][0]["editable"], false); // the open changed nothing
    EXPECT_EQ(d["file"]["name"], "Sans titre");
    EXPECT_EQ(d["file"]["dirty"], true);

    EXPECT_EQ(script_run("dump\n", {"--open", (dir / "notes.svg").string()}), 1);
    EXPECT_NE(err().find("tetrax : « notes.svg » n'est pas un fichier XML valide"), std::string::npos) << err();
}

TEST_F(Documents, ThePagesActionsStayInTheDocumentsFolder) {
    fs::create_directories(dir / "ailleurs");
    fs::create_directories(dir / "Documents");
    // The link sits inside the documents folder but leads to its sibling, so a check of the path's
    // text alone would accept lien/x.
    fs::create_directory_symlink(dir / "ailleurs", dir / "Documents" / "lien");
    std::string s = "document save-as \"mon plan\"\n"     // 1: .svg added
                    "document save-as \"mon plan.svg\"\n" // 2: exists
                    "document save-as \"mon plan\" replace\n"
                    "document save-as ../dehors\n"  // 4
                    "document save-as /tmp/x.svg\n" // 5
                    "document save-as lien/x\n"     // 6
                    "document export-pdf \"mon plan\"\n"
                    "document list\n"
                    "document new\n"
                    "document open \"mon plan.svg\"\n"
                    "document open absent\n" // 11
                    "dump\n";
    EXPECT_EQ(script_run(s), 2);
    EXPECT_NE(err().find("script:2: « mon plan.svg » existe déjà"), std::string::npos) << err();
    EXPECT_NE(err().find("script:4: « ../dehors.svg » sort du dossier des documents"), std::string::npos) << err();
    EXPECT_NE(err().find("script:5: « /tmp/x.svg » est un chemin absolu"), std::string::npos) << err();
    EXPECT_NE(err().find("script:6: « lien/x.svg » passe par un lien symbolique"), std::string::npos) << err();
    EXPECT_NE(err().find("script:11: « absent » n'existe pas dans le dossier des documents"), std::string::npos)
        << err();
    EXPECT_EQ(err().find("script:3:"), std::string::npos) << err();
    EXPECT_TRUE(fs::exists(dir / "Documents" / "mon plan.pdf"));
    // Each file written says where it went.
    EXPECT_NE(out().find("« mon plan.svg » est enregistré dans " + (dir / "Documents").string() + ".\n"),
              std::string::npos)
        << out();
    EXPECT_NE(out().find("« mon plan.pdf » est exporté dans " + (dir / "Documents").string() + ".\n"),
              std::string::npos)
        << out();
    EXPECT_FALSE(fs::exists(dir / "dehors.svg"));
    EXPECT_FALSE(fs::exists(dir / "ailleurs" / "x.svg"));
    // The link out is not listed either.
    EXPECT_NE(out().find(R"({"entries":[{"folder":false,"name":"mon plan.svg"}],"folder":""})"), std::string::npos)
        << out();
    EXPECT_EQ(dump()["file"]["name"], "mon plan.svg");
}

TEST_F(Documents, AFileNamedInAnOldEncodingIsListedRepairedAndOpens) {
    // \xE9 is é in Latin-1 and not valid UTF-8 by itself, so the program shows it as U+FFFD. A hex
    // escape takes every hex digit that follows: it ends here because s is not one, but a name
    // going on with a letter from a to f would need a split literal.
    fs::create_directories(dir / "Documents" / "archiv\xE9s");
    // Written without an XML declaration, so finding "<?xml" at the start after the run proves
    // that the save rewrote this very file.
    std::ofstream(dir / "Documents" / "plan\xE9.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100pt\" height=\"50pt\"/>";
    std::ofstream(dir / "Documents" / "archiv\xE9s" / "vieux.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    // The script names the files as the list shows them, with U+FFFD, and the program has to find
    // the real names on disk from that.
    ASSERT_EQ(script_run("document list\ndocument list \"archiv\uFFFDs\"\ndocument open \"plan\uFFFD.svg\"\n"
                         "document save\ndump\n"),
              0)
        << err();
    EXPECT_NE(out().find(
                  R"({"entries":[{"folder":true,"name":"archiv�s"},{"folder":false,"name":"plan�.svg"}],"folder":""})"),
              std::string::npos)
        << out();
    EXPECT_NE(out().find(R"({"entries":[{"folder":false,"name":"vieux.svg"}],"folder":"archiv�s"})"), std::string::npos)
        << out();
    nlohmann::json d = dump();
    EXPECT_EQ(d["file"]["name"], "plan\uFFFD.svg");
    EXPECT_EQ(d["document"]["artboard"]["width"], 100);
    // Saved back under its own name, not under the one shown.
    EXPECT_EQ(read(dir / "Documents" / "plan\xE9.svg").find("<?xml"), 0u);
    EXPECT_FALSE(fs::exists(dir / "Documents" / "plan\uFFFD.svg"));
}

TEST_F(Documents, UnsavedChangesAreOfferedToTheNextSessionAndASavedOneLeavesNoFile) {
    std::vector<std::string> recovery = {"--recovery", (dir / "state").string()};
    ASSERT_EQ(script_run("layer 0 lock\n", recovery), 0) << err();
    ASSERT_EQ(recovery_files().size(), 1u); // an unsaved change ends in a recovery file

    ASSERT_EQ(script_run("dump\ndocument recover\ndump\n", recovery), 0) << err();
    std::string o = out();
    // Takes the first dump: everything up to the next line that opens with a brace. Other text
    // printed between the two dumps would end up in this part and make the parse fail.
    nlohmann::json before = nlohmann::json::parse(o.substr(0, o.find("\n{") + 1));
    EXPECT_EQ(before["file"]["recovery"]["name"], "Sans titre");
    // The recovery is offered but not applied: until document recover runs, the session holds a
    // fresh, unlocked layer.
    EXPECT_EQ(before["document"]["layers"][0]["editable"], true);
    nlohmann::json after = dump();
    EXPECT_EQ(after["document"]["layers"][0]["editable"], false);
    // Recovered work still counts as unsaved, so this session in turn leaves a recovery file when
    // it ends.
    EXPECT_EQ(after["file"]["dirty"], true);
    EXPECT_EQ(after["file"]["recovery"], nullptr);
    ASSERT_EQ(recovery_files().size(), 1u); // the recovered one gone, this session's own left

    // Starts from the file the previous run left. Once recovered and saved, neither the old file
    // nor one of this session may remain.
    ASSERT_EQ(script_run("document recover\nsave " + (dir / "plan.svg").string() + "\n", recovery), 0) << err();
    EXPECT_TRUE(recovery_files().empty());
    ASSERT_EQ(script_run("layer 0 lock\ndocument forget\n", recovery), 0) << err();
    EXPECT_TRUE(recovery_files().empty()); // the changes were let go
}

} // namespace

namespace {

// The file is well-formed XML, so the refusal has to come from its root element and not from the
// parser. run() waits for the process to exit, so the test relies on serve giving up instead of
// starting to listen; port 0 avoids a clash with a port in use.
TEST_F(Documents, ServeRefusesAFileThatIsNotSvg) {
    std::ofstream(dir / "photo.svg") << "<html></html>";
    EXPECT_EQ(run({"serve", "--no-open", "--port", "0", "--prefs", prefs.string(), (dir / "photo.svg").string()}), 1);
    EXPECT_NE(err().find("tetrax : « photo.svg » n'est pas un fichier SVG (son élément racine est « html »)"),
              std::string::npos)
        << err();
}

} // namespace
