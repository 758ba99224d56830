// The script runner: output of dump, errors with their line numbers and exit code 2, the stop on a
// line that cannot run, refused lines that do not stop it, and a modal left open at the end.
#include "adm/dialog_manager.h"
#include "session/script.h"
#include "tools/tools.h"
#include "AITool.h"
#include "SPCallers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <sstream>
#include <string>

namespace {

struct ScriptRun {
    int code = -1;
    std::string out, err;
};

// A script over a session with no plug-in but a fake tool "Faux" whose mouse-down shows an alert.
ScriptRun run(const std::string& script) {
    host::SessionOptions o;
    o.host.workspace = false;
    std::ostringstream out, err;
    ScriptRun r;
    r.code = host::run_script_text(o, script, out, err, [](host::Session& s) {
        host::Host& h = s.host();
        h.log.quiet = true;
        AIToolHandle t = nullptr;
        h.tools->add_tool(reinterpret_cast<SPPluginRef>(0x1001), "Faux", "Faux", "", 0, kNoTool, kNoTool, 0, &t);
        h.send = [&h](SPPluginRef, const char* caller, const char* selector, SPMessageData*) -> ASErr {
            if (std::strcmp(caller, kCallerAITool) == 0 && std::strcmp(selector, kSelectorAIToolMouseDown) == 0)
                h.adm->error_alert("Construction impossible !");
            return kNoErr;
        };
    });
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(Script, ADumpOnlyScriptPrintsTheStartedSession) {
    ScriptRun r = run("dump\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    nlohmann::json dump = nlohmann::json::parse(r.out);
    EXPECT_EQ(dump["alerts"], nlohmann::json::array());
    EXPECT_TRUE(dump.contains("plugins"));
    EXPECT_FALSE(dump.contains("seq"));
}

TEST(Script, ALineThatCannotRunStopsTheScriptWithItsNumber) {
    ScriptRun r = run("# un commentaire\ntool Faux\nmove 1 deux\ndump\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("script:3: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("coordonnées incorrectes"), std::string::npos);
    EXPECT_EQ(r.out, ""); // line 4 never ran
}

TEST(Script, ARefusedLineIsReportedAndTheScriptGoesOn) {
    ScriptRun r = run("alert ok\ndump\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("script:1: aucune alerte", 0), 0u) << r.err;
    EXPECT_FALSE(r.out.empty()); // line 2 ran
}

TEST(Script, LinesAfterAnAlertAreItsInput) {
    ScriptRun r = run("tool Faux\nclick 1 1\ndump\nalert ok\ndump\n");
    EXPECT_EQ(r.code, 0) << r.err;
    std::istringstream outs(r.out);
    nlohmann::json first, second;
    outs >> first >> second;
    EXPECT_EQ(first["alert"], "Construction impossible !");
    EXPECT_EQ(second["alert"], nullptr);
}

TEST(Script, AnAlertLeftOpenAtTheEndIsClosedWithAWarning) {
    ScriptRun r = run("tool Faux\nclick 1 1\nmove 2 2\n");
    EXPECT_EQ(r.code, 2); // the move was refused: the alert was in the way
    EXPECT_NE(r.err.find("script:3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("avertissement"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Construction impossible !"), std::string::npos) << r.err;
}

TEST(Script, AFatalLineInsideAnAlertClosesItAndStops) {
    ScriptRun r = run("tool Faux\nclick 1 1\nbogus\ndump\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("script:3: commande inconnue"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(Script, AnUnreadableScriptIsExitOne) {
    std::ostringstream out, err;
    EXPECT_EQ(host::run_script({}, "/nonexistent/tetrax.script", out, err), 1);
    EXPECT_NE(err.str().find("impossible de lire"), std::string::npos);
}

} // namespace
