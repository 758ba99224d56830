// Killed writers on the files Tetrax writes: a first start, a session that changes its settings at
// shut-down, the workspace, a saved document and a recovery file. After every kill the file is whole, and no temporary file stays.
#include "killed_writer.h"

#include <iostream>
#include <sstream>

using namespace tetrax_cli_test;

namespace {

// The lines of text without those whose key is one of keys.
std::string without(const std::string& text, const std::vector<std::string>& keys) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        bool drop = false;
        for (const auto& k : keys) drop = drop || line.starts_with(k + "\t");
        if (!drop) out += line + "\n";
    }
    return out;
}

// The keys the plug-in stores when it shuts down; the factory settings come in its start-up.
const std::vector<std::string> kShutdownKeys = {"MRVTetrax/PanneauVisible", "MRVTetrax/PanneauGrand",
                                                "Tetrax/kADM_DPDockCodeStr"};

class KilledWriters : public KilledWriterTest {
protected:
    void expect_whole(const KillReport& r) {
        RecordProperty("kills", r.summary());
        std::cout << r.summary() << '\n';
        EXPECT_EQ(r.faultCount, 0) << r.summary() << "\npar exemple :\n" << (r.faults.empty() ? "" : r.faults[0]);
        EXPECT_EQ(r.leftovers, 0u) << r.summary();
        EXPECT_GT(r.kills, 0) << r.summary();
    }
};

// A first start killed part of the way: no file yet, or every factory setting.
TEST_F(KilledWriters, AFirstStartLeavesNoFileOrEveryFactorySetting) {
    KillCampaign c;
    c.args = {"run", script("quit\n").string(), "--prefs", prefs.string(), "--no-workspace"};
    c.file = prefs;
    c.between = [](const std::string& finished) { return std::vector<std::string>{without(finished, kShutdownKeys)}; };
    expect_whole(campaign(c));
}

// Settings changed at shut-down (the panel's flags): the old file or the new one, never a part.
TEST_F(KilledWriters, SettingsChangedAtShutDownAreOldOrNew) {
    KillCampaign c;
    c.args = {"run", script("quit\n").string(), "--prefs", prefs.string(), "--no-workspace"};
    c.file = prefs;
    ASSERT_EQ(run(c.args), 0) << err();
    std::string factory = read(prefs);
    // The opposite of what this session stores for them.
    for (const char* key : {"MRVTetrax/PanneauVisible\tbool\t", "MRVTetrax/PanneauGrand\tbool\t"}) {
        size_t at = factory.find(key);
        ASSERT_NE(at, std::string::npos) << key << factory;
        at += std::string(key).size();
        const bool was = factory.compare(at, 4, "true") == 0;
        factory.replace(at, was ? 4 : 5, was ? "false" : "true");
    }
    c.old = factory;
    expect_whole(campaign(c));
}

// The workspace, written once when the session ends, after the panel was moved.
TEST_F(KilledWriters, TheWorkspaceIsOldOrNew) {
    KillCampaign c;
    c.args = {"run", script("dialog Tetrax move 200 300\nquit\n").string(), "--prefs", prefs.string()};
    c.file = dir / "workspace";
    c.old = "# Tetrax workspace: palette VISIBLE TOP LEFT NAME\npalette 1 80 600 Tetrax\n";
    expect_whole(campaign(c));
}

// A document saved by a script (atomically, as « Enregistrer » does): the old drawing or the new one.
TEST_F(KilledWriters, ASavedDocumentIsOldOrNew) {
    const fs::path plan = dir / "plan.svg";
    ASSERT_EQ(
        run({"run", script("save " + plan.string() + "\n").string(), "--prefs", prefs.string(), "--no-workspace"}), 0)
        << err();
    KillCampaign c;
    c.args = {"run",           script("layer 0 lock\nsave\nquit\n").string(),
              "--open",        plan.string(),
              "--prefs",       prefs.string(),
              "--no-workspace"};
    c.file = plan;
    c.old = read(plan);
    expect_whole(campaign(c));
}

// A recovery file, named after the session's process: none yet, or the unsaved document whole.
TEST_F(KilledWriters, ARecoveryFileIsAbsentOrWhole) {
    const fs::path folder = dir / "state";
    KillCampaign c;
    c.args = {"run",           script("layer 0 lock\nquit\n").string(),
              "--recovery",    folder.string(),
              "--prefs",       prefs.string(),
              "--no-workspace"};
    c.file = folder;
    c.locate = [folder]() -> std::optional<fs::path> {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("recovery-") && name.ends_with(".tetrax")) return e.path();
        }
        return std::nullopt;
    };
    const KillReport r = campaign(c);
    expect_whole(r);
    EXPECT_GT(r.outcomes.count("new") ? r.outcomes.at("new") : 0, 0) << r.summary(); // some kills came after the write
}

} // namespace
