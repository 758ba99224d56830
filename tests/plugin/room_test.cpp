// « Outil Pièce » through the real plug-in's session: rooms typed side by side at the drawing's
// scale, clicked, named, their sides changed afterwards, and the keys and undo around them.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tetrax_test;

// A session at 1/100 (10 cm drawn for 10 m), lengths in metres, « Outil Pièce » in hand.
struct Rooms {
    Rooms() {
        s.start();
        s.run_ok("calibrate 0 0 283.4645669 0 10 m");
        s.run_all({"figures unit m", "tool Outil Pièce"});
    }
    json edit() { return s.dump()["edit"]; }
    json art() { return s.dump()["document"]["layers"][0]["art"]; }
    // The last corner laid.
    Pt last() {
        const json p = edit()["preview"]["points"].back();
        return {p[0], p[1]};
    }
    // The mouse 50 pt from the last corner in direction (dh, dv), then the length typed.
    host::Outcome side(double dh, double dv, const std::string& typed, const std::string& mods = "") {
        const Pt l = last();
        s.run_ok("move " + std::to_string(l.h + 50 * dh) + " " + std::to_string(l.v + 50 * dv) + mods);
        return s.run("room-length " + typed);
    }
    // The room's corners (its path), the n-th top-level art.
    std::vector<Pt> corners(size_t n = 0) {
        std::vector<Pt> out;
        const json room = art()[n];
        for (const json& c : room["children"])
            if (c["kind"] == "path")
                for (const json& sg : c["segments"]) out.push_back({sg["p"][0], sg["p"][1]});
        return out;
    }
    PluginSession s;
};

TEST(Rooms, AnLShapeTypedAlongRightAnglesClosesExactlyEitherWayRound) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> directions; // of the five typed sides
        std::vector<std::string> typed;
        const char* info;
    };
    const std::vector<std::string> l = {"6", "300 cm", "2.0 m", "1000 mm", "4,00"};
    const Case cases[] = {
        {"anticlockwise", {{1, 0}, {0, 1}, {-1, 0}, {0, 1}, {-1, 0}}, l, "« Pièce 1 » : 22,00 m², périmètre 20,00 m."},
        {"clockwise", {{0, 1}, {1, 0}, {0, -1}, {1, 0}, {0, -1}}, l, "« Pièce 1 » : 22,00 m², périmètre 20,00 m."},
        {"6 3 2 2 4",
         {{1, 0}, {0, 1}, {-1, 0}, {0, 1}, {-1, 0}},
         {"6", "3", "2", "2", "4"},
         "« Pièce 1 » : 26,00 m², périmètre 22,00 m."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rooms r;
        r.s.run_ok("click 100 100");
        for (size_t i = 0; i < 5; ++i) {
            // Shift holds each side along an axis, whatever the mouse's few hundredths of a point.
            host::Outcome o = r.side(c.directions[i].first, c.directions[i].second + 0.03, c.typed[i], " shift");
            ASSERT_TRUE(o.ok()) << o.text;
        }
        EXPECT_EQ(r.edit()["preview"]["points"].size(), 6u);
        r.s.run_ok("key return");
        EXPECT_EQ(r.edit()["preview"], nullptr);
        EXPECT_EQ(r.edit()["info"], c.info);
        EXPECT_EQ(r.edit()["lastStep"], "Pièce");
        const json room = r.art()[0];
        EXPECT_EQ(room["name"], "Pièce 1");
        EXPECT_EQ(room["notes"], (json{{"room", "1"}}));
        const std::vector<Pt> k = r.corners();
        ASSERT_EQ(k.size(), 6u);
        // The closing side runs straight back along an axis: its ends share a coordinate exactly.
        EXPECT_TRUE(k[5].h == k[0].h || k[5].v == k[0].v) << k[5].h << " " << k[5].v;
        EXPECT_EQ(r.edit()["selection"].size(), 1u);
        // « Mesures » lists it with all its sides.
        const json row = r.s.dump()["measures"]["surfaces"][0];
        EXPECT_EQ(row["kind"], "room");
        EXPECT_EQ(row["number"], 1);
        EXPECT_EQ(row["sides"].size(), 6u);
        EXPECT_EQ(row["sides"][0], "6,000");
    }
}

TEST(Rooms, ClicksShiftAndTheKeysBeforeTheRoomCloses) {
    Rooms r;
    r.s.run_all({"click 100 100", "click 100 100"});
    EXPECT_EQ(r.edit()["preview"]["points"].size(), 1u) << "a second click on one point is ignored";
    // Shift: the side at the nearest multiple of 45°.
    ASSERT_TRUE(r.side(1, 0.8, "2", " shift").ok());
    const Pt p = r.last();
    EXPECT_NEAR(p.h - 100, p.v - 100, 1e-3);
    EXPECT_NEAR(std::hypot(p.h - 100, p.v - 100), 2 * 28.34645669, 1e-3);
    r.s.run_all({"click 200 100", "click 150 60"});
    EXPECT_EQ(r.edit()["preview"]["points"].size(), 4u);
    r.s.run_ok("key backspace");
    EXPECT_EQ(r.edit()["preview"]["points"].size(), 3u) << "Backspace takes the last corner back";
    EXPECT_EQ(r.edit()["preview"]["kind"], "room");
    r.s.run_ok("key escape");
    EXPECT_EQ(r.edit()["preview"], nullptr);
    EXPECT_TRUE(r.art().empty()) << "nothing of an abandoned room stays";
    EXPECT_EQ(r.edit()["steps"], 0);

    // Three corners at least; then a click on the first corner closes, and so does a double-click.
    r.s.run_all({"click 100 100", "click 200 100"});
    EXPECT_FALSE(r.s.run("key return").ok());
    r.s.run_all({"click 200 200", "click 100.5 100.5"});
    ASSERT_EQ(r.art().size(), 1u);
    EXPECT_EQ(r.corners(0).size(), 3u);
    r.s.run_all({"click 300 100", "click 400 100", "click 400 200", "click 400 200", "room close"});
    ASSERT_EQ(r.art().size(), 2u);
    EXPECT_EQ(r.art()[0]["name"], "Pièce 2");
    EXPECT_EQ(r.edit()["steps"], 2);
    r.s.run_ok("undo");
    ASSERT_EQ(r.art().size(), 1u) << "one undo step per room";
    r.s.run_ok("redo");
    EXPECT_EQ(r.art().size(), 2u);
}

TEST(Rooms, TypedLengthsThatCannotBeAreRefusedWithTheReason) {
    Rooms r;
    r.s.run_ok("click 100 100");
    r.s.run_ok("move 150 100");
    const json before = r.s.dump();
    const struct {
        const char* typed;
        const char* why;
    } cases[] = {
        {"0", "zéro"},
        {"-2", "positive"},
        {"abc", "n'est pas une longueur"},
        {"4 pieds", "Unité inconnue"},
        {"inf", "n'est pas une longueur"},
        {"1e9", "Unité inconnue"},
        {"1000 km", "table de montage"},
        {"2000", "table de montage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        host::Outcome o = r.s.run(std::string("room-length ") + c.typed);
        EXPECT_EQ(o.status, host::Outcome::Refused);
        EXPECT_NE(o.text.find(c.why), std::string::npos) << o.text;
    }
    EXPECT_EQ(r.s.dump()["edit"]["preview"], before["edit"]["preview"]);
    EXPECT_EQ(r.s.dump()["document"], before["document"]);
}

TEST(Rooms, ACrossedRoomIsSaidAndMeasuredByItsLoops) {
    Rooms r;
    // A bow tie 2 m by 1 m: two triangles of 0,5 m² each side of the crossing.
    const double m = 28.34645669;
    r.s.run_all({"click 100 100", "click " + std::to_string(100 + 2 * m) + " 100",
                 "click 100 " + std::to_string(100 + m),
                 "click " + std::to_string(100 + 2 * m) + " " + std::to_string(100 + m), "key return"});
    EXPECT_EQ(r.edit()["info"], "Les côtés de « Pièce 1 » se croisent : son aire est celle de ses boucles, ajoutées : "
                                "1,00 m², périmètre 8,47 m.");
}

TEST(Rooms, ANameAndASideChangedAreOneStepEachAndTheLabelFollows) {
    Rooms r;
    r.s.run_ok("click 100 100");
    for (auto [dh, dv, typed] : {std::tuple{1, 0, "6"}, {0, 1, "3"}, {-1, 0, "2"}, {0, 1, "1"}, {-1, 0, "4"}})
        ASSERT_TRUE(r.side(dh, dv, typed, " shift").ok());
    r.s.run_ok("key return");
    auto label = [&] {
        const json room = r.art()[0];
        for (const json& c : room["children"])
            if (c["kind"] == "group") return c;
        return json();
    };
    const json pièce = label();
    EXPECT_GT(pièce["children"].size(), 4u) << "the name's glyphs";
    r.s.run_ok("room name 1 Séjour");
    EXPECT_EQ(r.art()[0]["name"], "Séjour");
    EXPECT_EQ(label()["notes"], (json{{"room-label", "1"}}));
    EXPECT_NE(label()["children"], pièce["children"]);
    EXPECT_EQ(r.edit()["lastStep"], "Nom de pièce");
    EXPECT_NE(r.s.run("svg").text.find("tetrax:label=\"Séjour\""), std::string::npos);

    // The label sits inside the room.
    const std::vector<Pt> k = r.corners();
    const json glyphs = label()["children"];
    for (const json& glyph : glyphs)
        for (const json& sg : glyph["segments"]) {
            const double h = sg["p"][0], v = sg["p"][1];
            EXPECT_TRUE(h > k[0].h && h < k[1].h && v > k[0].v && v < k[2].v) << h << " " << v;
        }

    // Side 2 (3 m, up) made 3,5 m: the corners after it go up, the closing side takes it up.
    r.s.run_ok("room side 1 2 3,5");
    EXPECT_EQ(r.edit()["lastStep"], "Longueur de côté");
    const std::vector<Pt> e = r.corners();
    EXPECT_NEAR(e[2].v - e[1].v, 3.5 * 28.34645669, 1e-3);
    EXPECT_NEAR(e[0].v - e[5].v, -(4.5 * 28.34645669), 1e-3);
    EXPECT_EQ(e[5].h, e[0].h);
    // Side 1 (along x) cannot change: the closing side would lose its right angles.
    const json before = r.s.dump()["document"];
    host::Outcome o = r.s.run("room side 1 1 7");
    EXPECT_EQ(o.status, host::Outcome::Refused);
    EXPECT_EQ(o.text, "Construction impossible !");
    for (const char* bad :
         {"room side 1 2 0", "room side 1 2 -1", "room side 1 2 x", "room side 1 9 2", "room side 2 1 2"})
        EXPECT_FALSE(r.s.run(bad).ok()) << bad;
    EXPECT_EQ(r.s.dump()["document"], before) << "refusals change nothing";

    r.s.run_ok("undo");
    EXPECT_NEAR(r.corners()[2].v - r.corners()[1].v, 3 * 28.34645669, 1e-3);
    r.s.run_ok("undo");
    EXPECT_EQ(r.art()[0]["name"], "Pièce 1");
    EXPECT_EQ(label(), pièce);
}

} // namespace

namespace {

TEST(Rooms, AReplayThatWouldLoseANoteIsNotTakenForTheStateRecorded) {
    Rooms r;
    r.s.run_all({"click 100 100", "click 200 100", "click 200 200", "key return"});
    // A note that no line of the log gives, there when the next step is recorded: a redo cannot bring it back.
    host::Document& doc = r.s.document();
    AIArtHandle layer = nullptr, room = nullptr;
    doc.first_art_of_layer(doc.layer_at(0), &layer);
    doc.first_child(layer, &room);
    ASSERT_EQ(doc.set_note(room, "catégorie", "Séjour"), kNoErr);
    r.s.run_ok("room name 1 Cuisine");
    r.s.run_ok("undo");
    r.s.run("redo");
    bool warned = false;
    for (const std::string& line : r.s.session().host().log.warnings())
        warned |= line.find("rétablissement impossible") != std::string::npos;
    EXPECT_TRUE(warned) << "the redo gave a state without the note: not the one recorded";
}

} // namespace

namespace {

TEST(Rooms, CornersClickedAreSnappedAsEveryHostToolsClicksAre) {
    Rooms r;
    r.s.run_all({"tool Outil Rectangle", "down 100 100", "drag 200 200", "up 200 200", "command Magnétisme",
                 "tool Outil Pièce", "click 103 98", "click 197 104"});
    const json points = r.edit()["preview"]["points"];
    EXPECT_EQ(points, (json{{100, 100}, {200, 100}}));
}

} // namespace
