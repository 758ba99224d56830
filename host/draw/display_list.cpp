// Recording into a display list, and its JSON form.
#include "draw/display_list.h"

#include <nlohmann/json.hpp>

namespace host {

DrawCommand& DisplayList::add(DrawCommand::Op op) {
    DrawCommand& c = emplace_back();
    c.op = op;
    return c;
}

DrawCommand& DisplayList::add(DrawCommand::Op op, const DrawRect& r) {
    DrawCommand& c = add(op);
    c.x0 = r.left;
    c.y0 = r.top;
    c.x1 = r.right;
    c.y1 = r.bottom;
    return c;
}

void DisplayList::color(uint16_t r, uint16_t g, uint16_t b) {
    DrawCommand& c = add(DrawCommand::Op::Color);
    c.r = r;
    c.g = g;
    c.b = b;
}
void DisplayList::adm_color(int32_t code) { add(DrawCommand::Op::AdmColor).code = code; }
void DisplayList::font(int32_t code) { add(DrawCommand::Op::Font).code = code; }
void DisplayList::font_preset(int32_t preset) { add(DrawCommand::Op::FontPreset).code = preset; }
void DisplayList::line_width(float width) { add(DrawCommand::Op::LineWidth).width = width; }
void DisplayList::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    add(DrawCommand::Op::Line, DrawRect{x0, y0, x1, y1});
}
void DisplayList::rect(const DrawRect& r) { add(DrawCommand::Op::Rect, r); }
void DisplayList::frame_rect(const DrawRect& r) { add(DrawCommand::Op::FrameRect, r); }
void DisplayList::fill_rect(const DrawRect& r) { add(DrawCommand::Op::FillRect, r); }
void DisplayList::erase(const DrawRect& r) { add(DrawCommand::Op::Erase, r); }
void DisplayList::text_in_rect(std::string_view utf8, const DrawRect& r, int8_t hAlign, int8_t vAlign) {
    DrawCommand& c = add(DrawCommand::Op::TextInRect, r);
    c.hAlign = hAlign;
    c.vAlign = vAlign;
    c.text.assign(utf8);
}
void DisplayList::text_at(std::string_view utf8, int32_t x, int32_t y) {
    DrawCommand& c = add(DrawCommand::Op::TextAt);
    c.x0 = x;
    c.y0 = y;
    c.text.assign(utf8);
}
void DisplayList::icon(int32_t resourceID, int32_t x, int32_t y) {
    DrawCommand& c = add(DrawCommand::Op::Icon);
    c.code = resourceID;
    c.x0 = x;
    c.y0 = y;
}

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
