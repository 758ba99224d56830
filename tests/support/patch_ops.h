// The session's patches as nlohmann's JSON Patch (RFC 6902) objects: the session writes each
// operation as [op, path, value] (PROTOCOL.md), the library applies {"op", "path", "value"}.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tetrax_test {

inline nlohmann::json AsJsonPatch(const std::string& text) {
    nlohmann::json out = nlohmann::json::array();
    for (const nlohmann::json& op : nlohmann::json::parse(text)) {
        nlohmann::json o = {{"op", op.at(0)}, {"path", op.at(1)}};
        if (op.size() > 2) o["value"] = op[2];
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace tetrax_test
