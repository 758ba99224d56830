// Reading a session's dump the way a user reads the screen: the figures in the document, the guide,
// the panel's items. Shared by the tool, click, tracking, annotation and settings tests.
#pragma once

#include "plugin_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tetrax_test {

using nlohmann::json;

// Options of a session whose workspace puts the panel on screen, as a new user finds it.
inline PluginSessionOptions AvecEspaceDeTravail() {
    PluginSessionOptions o;
    o.workspace = true;
    return o;
}

struct Pt {
    double h, v;
};

// Every path of the document (or of one layer), depth first, with the layer index it sits in.
inline void CollectPaths(const json& art, int layer, std::vector<std::pair<int, json>>& out) {
    for (const json& a : art) {
        if (a.value("kind", "") == "path") out.emplace_back(layer, a);
        if (a.contains("children")) CollectPaths(a["children"], layer, out);
    }
}

inline std::vector<json> Paths(const json& dump, bool guides) {
    std::vector<std::pair<int, json>> all;
    const json& layers = dump["document"]["layers"];
    for (size_t i = 0; i < layers.size(); ++i) CollectPaths(layers[i]["art"], static_cast<int>(i), all);
    std::vector<json> out;
    for (auto& [layer, p] : all)
        if (p.value("guide", false) == guides) out.push_back(p);
    return out;
}

inline std::vector<json> Figures(const json& dump) { return Paths(dump, false); }
inline std::vector<json> Guides(const json& dump) { return Paths(dump, true); }

// The groups of a layer's top level, in the dump's order (front-most first).
inline std::vector<json> Groups(const json& layer) {
    std::vector<json> out;
    for (const json& a : layer["art"])
        if (a.value("kind", "") == "group") out.push_back(a);
    return out;
}

// Anchors as given, handles on the anchors (straight sides).
inline void ExpectSegments(const json& path, std::initializer_list<Pt> anchors, double tol = 1e-3) {
    const json& segs = path["segments"];
    ASSERT_EQ(segs.size(), anchors.size()) << path.dump();
    size_t i = 0;
    for (const Pt& p : anchors) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        const json& s = segs[i++];
        EXPECT_NEAR(s["p"][0].get<double>(), p.h, tol);
        EXPECT_NEAR(s["p"][1].get<double>(), p.v, tol);
        EXPECT_EQ(s["in"], s["p"]);
        EXPECT_EQ(s["out"], s["p"]);
    }
}

inline Pt Anchor(const json& path, size_t i) {
    const json& p = path["segments"][i]["p"];
    return {p[0].get<double>(), p[1].get<double>()};
}

inline const json* Dialog(const json& dump, const std::string& name) {
    for (const json& d : dump["dialogs"])
        if (d.value("name", "") == name) return &d;
    return nullptr;
}

inline const json* Item(const json& dump, const std::string& dialog, int id) {
    const json* d = Dialog(dump, dialog);
    if (!d) return nullptr;
    for (const json& it : (*d)["items"])
        if (it.value("id", 0) == id) return &it;
    return nullptr;
}

// The value of a panel item (points for lengths, degrees for the slider); NaN when missing.
inline double PanelValue(const json& dump, int id) {
    const json* it = Item(dump, "Tetrax", id);
    return it && (*it)["value"].is_number() ? (*it)["value"].get<double>() : std::nan("");
}

constexpr double kPointsParCm = 72.0 / 2.54;

// Shows the panel as a user would with the tool selected (Option-click), if it is hidden: menu and
// item input is refused while it is.
inline void ShowPanel(PluginSession& s) {
    json d = s.dump();
    const json* panel = Dialog(d, "Tetrax");
    ASSERT_NE(panel, nullptr);
    if (!(*panel)["visible"].get<bool>()) s.run_ok("click 5 5 option");
    d = s.dump();
    ASSERT_TRUE((*Dialog(d, "Tetrax"))["visible"].get<bool>());
}

} // namespace tetrax_test
