// JSON form of a display list.
#include "draw/display_list.h"

#include <nlohmann/json.hpp>

namespace host {

nlohmann::json to_json(const DisplayList& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const DrawCommand& c : list) out.push_back(to_json(c));
    return out;
}

nlohmann::json to_json(const DrawCommand& c) {
    using Op = DrawCommand::Op;
    {
        nlohmann::json j;
        auto rect = [&] { return nlohmann::json::array({c.x0, c.y0, c.x1, c.y1}); };
        switch (c.op) {
        case Op::Color: j = {{"op", "color"}, {"rgb", {c.r, c.g, c.b}}}; break;
        case Op::AdmColor: j = {{"op", "admColor"}, {"code", c.code}}; break;
        case Op::Font: j = {{"op", "font"}, {"code", c.code}}; break;
        case Op::FontPreset: j = {{"op", "fontPreset"}, {"code", c.code}}; break;
        case Op::LineWidth: j = {{"op", "lineWidth"}, {"width", c.width}}; break;
        case Op::Line: j = {{"op", "line"}, {"from", {c.x0, c.y0}}, {"to", {c.x1, c.y1}}}; break;
        case Op::Rect: j = {{"op", "rect"}, {"rect", rect()}}; break;
        case Op::FillRect: j = {{"op", "fillRect"}, {"rect", rect()}}; break;
        case Op::FrameRect: j = {{"op", "frameRect"}, {"rect", rect()}}; break;
        case Op::Erase: j = {{"op", "erase"}, {"rect", rect()}}; break;
        case Op::TextInRect:
            j = {{"op", "textInRect"}, {"text", c.text}, {"rect", rect()}, {"h", c.hAlign}, {"v", c.vAlign}};
            break;
        case Op::TextAt: j = {{"op", "textAt"}, {"text", c.text}, {"at", {c.x0, c.y0}}}; break;
        case Op::Icon: j = {{"op", "icon"}, {"id", c.code}, {"at", {c.x0, c.y0}}}; break;
        }
        return j;
    }
}

} // namespace host
