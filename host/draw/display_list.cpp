// Recording into a display list, and its JSON form as a table of members per command.
#include "draw/display_list.h"

#include <nlohmann/json.hpp>

#include <iterator>

namespace host {

// Each recorder appends one command through add() and fills in the members its op uses; the others
// keep their defaults. On the way out, kForms, indexed by op, says which members to write,
// draw_member_key() gives their keys and draw_member() their values, and to_json() puts them
// together. A new op needs its row in that table as well as a recorder.
DrawCommand& DisplayList::add(DrawCommand::Op op) {
    // The reference points into the vector, so it holds only until the next command is added.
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
// The rectangle merely carries the two ends, start in left/top and end in right/bottom; nothing
// sorts them, so a line may run up or leftwards.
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
    // Copied into the command, so the caller's buffer need not outlive the call.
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

namespace {

using M = DrawMember;
// By DrawCommand::Op, in its order.
const DrawForm kForms[] = {
    {"color", 1, {M::Rgb}},
    {"admColor", 1, {M::Code}},
    {"font", 1, {M::Code}},
    {"fontPreset", 1, {M::Code}},
    {"lineWidth", 1, {M::Width}},
    {"line", 2, {M::From, M::To}},
    {"rect", 1, {M::Rect}},
    {"fillRect", 1, {M::Rect}},
    {"frameRect", 1, {M::Rect}},
    {"erase", 1, {M::Rect}},
    {"textInRect", 4, {M::Text, M::Rect, M::H, M::V}},
    {"textAt", 2, {M::Text, M::At}},
    {"icon", 2, {M::Id, M::At}},
};
// Icon, the last op, is 12, so 13 rows are required. This checks the count alone: two rows swapped
// would still compile, so their order must follow the enum by hand, and a new last op must replace
// Icon here.
static_assert(std::size(kForms) == static_cast<size_t>(DrawCommand::Op::Icon) + 1);

} // namespace

// The index is not checked: op must be one of the enum's values.
const DrawForm& draw_form(DrawCommand::Op op) { return kForms[static_cast<size_t>(op)]; }

const char* draw_member_key(DrawMember member) {
    switch (member) {
    case M::Rgb: return "rgb";
    case M::Code: return "code";
    case M::Width: return "width";
    case M::From: return "from";
    case M::To: return "to";
    case M::Rect: return "rect";
    case M::Text: return "text";
    case M::H: return "h";
    case M::V: return "v";
    case M::At: return "at";
    case M::Id: return "id";
    }
    return "";
}

DumpValue draw_member(const DrawCommand& c, DrawMember member) {
    switch (member) {
    case M::Rgb: return DumpValue::integers({c.r, c.g, c.b});
    case M::Code:
    // Both read the same field; they are separate members so that an icon's number is written
    // under "id" and not "code".
    case M::Id: return DumpValue::integer(c.code);
    case M::Width: return DumpValue::real(c.width);
    case M::From:
    case M::At: return DumpValue::integers({c.x0, c.y0});
    case M::To: return DumpValue::integers({c.x1, c.y1});
    case M::Rect: return DumpValue::integers({c.x0, c.y0, c.x1, c.y1});
    case M::Text: return DumpValue::utf8(c.text);
    case M::H: return DumpValue::integer(c.hAlign);
    case M::V: return DumpValue::integer(c.vAlign);
    }
    return {};
}

nlohmann::json to_json(const DisplayList& list) {
    // Made an array from the start, so an empty list gives [] and not null.
    nlohmann::json out = nlohmann::json::array();
    for (const DrawCommand& c : list) out.push_back(to_json(c));
    return out;
}

nlohmann::json to_json(const DrawCommand& c) {
    const DrawForm& form = draw_form(c.op);
    nlohmann::json j = {{"op", form.op}};
    // Stops at count because unused places in members are zero, which is Rgb: a fillRect row holds
    // Rect and then three Rgb that must not be written.
    for (size_t i = 0; i < form.count; ++i)
        j[draw_member_key(form.members[i])] = to_json(draw_member(c, form.members[i]));
    return j;
}

} // namespace host
