// Every host operation that a scripted session reaches fails in turn, at each of its calls, once and
// for good; every suite that the plug-in acquires is withheld in turn. After each fault the session
// ends cleanly, no exception has left PluginMain, and the document and every number are sound.
#include "core/host.h"
#include "document/document.h"
#include "session/session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A user's short session: the panel, a figure drawn and edited, the preferences dialog, the flyout
// menu, the scale list, the view moved, and the state looked at.
const std::vector<std::string> kScript = {
    "command Afficher MRV•Tetrax",
    "tool Outil Tetrax",
    "move 20 20",
    "click 10 10",
    "click 110 10",
    "click 110 60",
    "move 40 80",
    "click 10 60",
    "item Tetrax 3 set 2,5",
    "item Tetrax 5 step 1",
    "item Tetrax 21 choose 3",
    "menu Tetrax 1",
    "view 2 100 100",
    "tool-options",
    "item modal 89 click",
    "item modal 1 click",
    "command MRV•Tetrax…",
    "key return",
    "svg",
    "dump",
};

// The script's lines as the session's input; every outcome is kept.
class LinesFeed : public host::Feed {
public:
    bool next(host::Input& input) override {
        if (next_ >= kScript.size()) return false;
        input.line = kScript[next_++];
        input.reply = nullptr;
        return true;
    }
    void done(host::Input&, host::Outcome& outcome) override {
        if (outcome.status == host::Outcome::Ok && outcome.text.starts_with("{")) dump = outcome.text;
    }
    void left_open(const std::string&) override {}
    std::string dump;

private:
    size_t next_ = 0;
};

struct SessionRun {
    std::string dump; // the last dump's text (empty when the session never got there)
    std::vector<std::string> misuses;
    size_t artCount = 0; // art objects in the document, layer groups included
    int32_t layerCount = 0;
    bool stopped = false;
};

// The preferences are synced to disk at every write: in a memory-backed folder, when there is one,
// thousands of sessions take seconds instead of minutes.
fs::path scratch_base() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

fs::path plugin_dir() {
    if (const char* env = std::getenv("TETRAX_PLUGIN_DIR"); env && *env) return env;
    return TETRAX_PLUGIN_DIR;
}

// One whole session (start, the script, stop) with the faults that arm() sets up before start.
template <class Arm> SessionRun run_session(const fs::path& dir, Arm arm) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    host::SessionOptions so;
    so.pluginDir = plugin_dir();
    so.host.prefsFile = dir / "preferences";
    so.host.workspace = false;
    so.publish = false;
    SessionRun r;
    {
        host::Session session(std::move(so));
        LinesFeed feed;
        session.set_feed(&feed);
        arm(session.host().faults);
        session.run(); // start, the lines, stop
        r.dump = feed.dump;
        r.misuses = session.host().log.misuses();
        r.artCount = session.host().document->art_count();
        r.layerCount = session.host().document->layer_count();
        r.stopped = session.stopped();
        session.set_feed(nullptr);
    }
    return r;
}

// The first number that is not finite, by its place in the JSON; empty when all are.
std::string non_finite(const json& j, const std::string& at) {
    if (j.is_number_float() && !std::isfinite(j.get<double>())) return at.empty() ? "." : at;
    if (j.is_object())
        for (auto& [k, v] : j.items())
            if (std::string bad = non_finite(v, at + "." + k); !bad.empty()) return bad;
    if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i)
            if (std::string bad = non_finite(j[i], at + "[" + std::to_string(i) + "]"); !bad.empty()) return bad;
    return {};
}

// A well-formed art tree: groups hold children, paths hold segments of three points each. Counts
// the art it sees.
std::string art_fault(const json& art, size_t* count) {
    ++*count;
    const std::string kind = art.value("kind", "");
    if (kind == "group") {
        if (!art.contains("children") || !art["children"].is_array()) return "a group without children";
        for (const json& c : art["children"])
            if (std::string bad = art_fault(c, count); !bad.empty()) return bad;
        return {};
    }
    if (kind != "path") return "art of kind \"" + kind + "\"";
    if (!art.contains("segments") || !art["segments"].is_array()) return "a path without segments";
    for (const json& s : art["segments"])
        for (const char* part : {"p", "in", "out"})
            if (!s.contains(part) || s[part].size() != 2 || !s[part][0].is_number() || !s[part][1].is_number())
                return std::string("a segment without its point \"") + part + "\"";
    return {};
}

// What holds after any fault; the reason when something does not.
std::string check(const SessionRun& r) {
    for (const std::string& m : r.misuses)
        if (m.find("exception left PluginMain") != std::string::npos) return m;
    if (!r.stopped) return "the session did not stop";
    if (r.dump.empty()) return {}; // it stopped before the dump: nothing more to look at
    json d = json::parse(r.dump, nullptr, false);
    if (d.is_discarded()) return "the dump is not JSON";
    if (std::string bad = non_finite(d, ""); !bad.empty()) return "not finite: " + bad;
    size_t seen = 0;
    for (const json& layer : d["document"]["layers"])
        for (const json& art : layer["art"])
            if (std::string bad = art_fault(art, &seen); !bad.empty()) return bad;
    // Each layer's own group is not listed: anything else unlisted is art lost from the tree.
    if (seen + static_cast<size_t>(r.layerCount) != r.artCount)
        return std::to_string(r.artCount - static_cast<size_t>(r.layerCount)) + " art objects, " +
               std::to_string(seen) + " in the tree";
    return {};
}

// The calls that the script's session makes, by suite and operation, counted once for all tests.
const host::Faults::Calls& calls() {
    static const host::Faults::Calls calls = [] {
        host::Faults::Calls c;
        const fs::path dir = scratch_base() / ("tetrax-faults-count-" + std::to_string(::getpid()));
        SessionRun r = run_session(dir, [&](host::Faults& f) { f.count_calls(&c); });
        fs::remove_all(dir);
        EXPECT_EQ(check(r), "");
        return c;
    }();
    return calls;
}

// The work is split into shards so that ctest runs them side by side.
constexpr int kShards = 8;

class HostFaults : public ::testing::TestWithParam<int> {
protected:
    fs::path dir() const { return scratch_base() / ("tetrax-faults-" + std::to_string(::getpid())); }
    void TearDown() override { fs::remove_all(dir()); }
};

TEST_P(HostFaults, EachOperationFailsAtEachCallOnceAndForGood) {
    int index = 0, faults = 0;
    for (const auto& [key, count] : calls()) {
        const auto& [suite, op] = key;
        if (op.empty() || index++ % kShards != GetParam()) continue;
        for (int n = 0; n < count; ++n)
            for (int times : {1, -1}) {
                SessionRun r =
                    run_session(dir(), [&](host::Faults& f) { f.fail(suite, op, kCantHappenErr, times, n); });
                ++faults;
                EXPECT_EQ(check(r), "") << suite << " / " << op << " fails from call " << n + 1
                                        << (times == 1 ? ", once" : ", for good");
            }
    }
    RecordProperty("faults", faults);
}

TEST_P(HostFaults, EachAcquiredSuiteCanBeMissing) {
    int index = 0, withheld = 0;
    for (const auto& [key, count] : calls()) {
        const auto& [suite, op] = key;
        if (!op.empty() || index++ % kShards != GetParam()) continue;
        SessionRun r = run_session(dir(), [&](host::Faults& f) { f.withhold(suite); });
        ++withheld;
        EXPECT_EQ(check(r), "") << suite << " withheld";
    }
    RecordProperty("withheld", withheld);
}

INSTANTIATE_TEST_SUITE_P(Shards, HostFaults, ::testing::Range(0, kShards));

TEST(HostFaultsScript, ReachesTheOperationsOfTheMainSuites) {
    // A script that reached nothing would make the tests above pass for nothing.
    std::vector<std::string> suites;
    for (const auto& [key, count] : calls())
        if (!key.second.empty()) suites.push_back(key.first);
    for (const char* suite : {"AI Art Suite", "AI Path Suite", "AI Tool Suite", "ADM Item Suite", "ADM Dialog Suite"})
        EXPECT_NE(std::find(suites.begin(), suites.end(), suite), suites.end()) << suite;
}

} // namespace
