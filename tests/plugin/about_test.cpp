// The About box, opened from the host's menu through the real entry point: where it opens, what it
// shows, how it closes, and what the command answers to the host.
#include "plugin_fixture.h"

#include "AIMenu.h"
#include "SPCallers.h"
#include "menus/menus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using tetrax_test::PluginSession;

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.start();
        about = s.menus().find_item("MRV•Tetrax…");
        ASSERT_NE(about, nullptr);
        snapshot = s.prefs_file().parent_path() / "about.json";
    }

    // Runs the About command, with `lines` as the user's input while the box is open.
    ASErr Open(std::initializer_list<std::string> lines) {
        for (const std::string& line : lines) s.then(line);
        AIMenuMessage message{};
        message.menuItem = about;
        return s.host().send(s.plugin(), kCallerAIMenu, kSelectorAIGoMenuItem, &message.d);
    }

    // The modal dialog as the dump written while it was open shows it.
    nlohmann::json Box() {
        std::ifstream in(snapshot);
        nlohmann::json dump = nlohmann::json::parse(in);
        for (const nlohmann::json& d : dump["dialogs"])
            if (d["modal"] == true) return d;
        return nullptr;
    }

    PluginSession s;
    AIMenuItemHandle about = nullptr;
    std::filesystem::path snapshot;
};

TEST_F(AboutTest, OpensCentredAThirdDownShowsItsTextsAndAnswersZero) {
    // The box closes with its button, item 1, whose ID the run returns: the host still gets 0.
    EXPECT_EQ(Open({"dump " + snapshot.string(), "item modal 1 click"}), kNoErr);
    EXPECT_TRUE(s.then_refusals().empty());
    EXPECT_EQ(s.pending_then(), 0u);
    EXPECT_TRUE(s.auto_closed().empty()) << "closed by its button";
    EXPECT_EQ(s.dialog("modal"), nullptr);

    const nlohmann::json box = Box();
    ASSERT_FALSE(box.is_null());
    EXPECT_EQ(box["name"], "About");
    EXPECT_EQ(box["id"], 16600);
    EXPECT_EQ(box["title"], "À propos de MRV•Tetrax");
    // 1280 × 800: top (800 − 398) / 3 = 134, left (1280 − 420) / 2 = 430.
    EXPECT_EQ(box["bounds"], nlohmann::json({134, 430, 532, 850}));

    std::vector<std::string> texts;
    for (const nlohmann::json& item : box["items"]) texts.push_back(item["text"]);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "MRV•Tetrax 2.3 (septembre 2011)");
    EXPECT_EQ(box["items"][0]["rect"], nlohmann::json({8, 15, 28, 405}));
    EXPECT_EQ(box["items"][1]["id"], 5);
    EXPECT_EQ(box["items"][1]["font"], 5);
    EXPECT_EQ(box["items"][1]["justify"], 1);
    EXPECT_EQ(box["items"][2]["type"], "ADM Text Push Button Type");
    EXPECT_EQ(box["items"][2]["id"], 1);

    bool picture = false;
    for (const nlohmann::json& op : box["display"])
        picture |= op["op"] == "icon" && op["id"] == 1000 && op["at"] == nlohmann::json({16, 50});
    EXPECT_TRUE(picture) << box["display"].dump();
}

// It has no Annuler: Escape closes it through its only button, as Return does.
TEST_F(AboutTest, EscapeClosesItThroughItsOnlyButton) {
    EXPECT_EQ(Open({"key escape"}), kNoErr);
    EXPECT_TRUE(s.then_refusals().empty());
    EXPECT_TRUE(s.auto_closed().empty());
    EXPECT_EQ(s.dialog("modal"), nullptr);
}

TEST_F(AboutTest, OpensAtTheSameSpotEvenAfterBeingMoved) {
    EXPECT_EQ(Open({"dialog modal move 10 10", "item modal 1 click"}), kNoErr);
    EXPECT_EQ(Open({"dump " + snapshot.string(), "key return"}), kNoErr);
    EXPECT_TRUE(s.then_refusals().empty());
    const nlohmann::json box = Box();
    ASSERT_FALSE(box.is_null());
    EXPECT_EQ(box["bounds"], nlohmann::json({134, 430, 532, 850}));
}

} // namespace
