// A recorded drawing: the commands a drawer received, in its surface's coordinates (x right, y down).
// Dialog drawers and the annotation drawer both record one; the page, the dump and golden files all
// read the same JSON form. Recording into a list whose capacity is already there does not allocate
// (texts up to the string's small size excepted), so a redraw per mouse move stays cheap.
#pragma once

#include "core/dump_value.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct DrawCommand {
    enum class Op : uint8_t {
        Color,      // rgb: 16-bit components (annotator colours)
        AdmColor,   // code: a dialog colour code (kADMBlackColor...)
        Font,       // code: a dialog font code
        FontPreset, // code: an annotator font preset
        LineWidth,  // width
        Line,       // x0,y0 -> x1,y1
        Rect,       // frame of l,t,r,b (annotator rect, not filled)
        FillRect,   // l,t,r,b in the current colour
        FrameRect,  // l,t,r,b
        Erase,      // l,t,r,b in the background colour
        TextInRect, // text in l,t,r,b; hAlign, vAlign: 0 left/top, 1 centre, 2 right/bottom
        TextAt,     // text with its baseline starting at x0,y0
        Icon,       // resource id at x0,y0 (top-left)
    };
    Op op;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // points; rects use l=x0, t=y0, r=x1, b=y1
    int32_t code = 0;                       // colour/font code, preset, icon id
    uint16_t r = 0, g = 0, b = 0;           // Color
    float width = 0;                        // LineWidth
    int8_t hAlign = 0, vAlign = 0;          // TextInRect
    std::string text;                       // UTF-8
    bool operator==(const DrawCommand&) const = default;
};

struct DrawRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The commands in order, and the one way to record them: drawers call these and never fill a
// record by hand.
class DisplayList : public std::vector<DrawCommand> {
public:
    void color(uint16_t r, uint16_t g, uint16_t b);
    void adm_color(int32_t code);
    void font(int32_t code);
    void font_preset(int32_t preset);
    void line_width(float width);
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void rect(const DrawRect& r);       // a frame, the annotators' kind
    void frame_rect(const DrawRect& r); // a frame, the dialogs' kind
    void fill_rect(const DrawRect& r);
    void erase(const DrawRect& r);
    // hAlign, vAlign: 0 left/top, 1 centre, 2 right/bottom.
    void text_in_rect(std::string_view utf8, const DrawRect& r, int8_t hAlign = 1, int8_t vAlign = 1);
    void text_at(std::string_view utf8, int32_t x, int32_t y);
    void icon(int32_t resourceID, int32_t x, int32_t y);

private:
    DrawCommand& add(DrawCommand::Op op);
    DrawCommand& add(DrawCommand::Op op, const DrawRect& r);
};

// JSON form: an array of objects such as {"op":"line","from":[x,y],"to":[x,y]},
// {"op":"fillRect","rect":[l,t,r,b]}, {"op":"color","rgb":[r,g,b]}, {"op":"admColor","code":5},
// {"op":"font","code":13}, {"op":"fontPreset","code":0}, {"op":"lineWidth","width":1},
// {"op":"rect"|"frameRect"|"erase","rect":[l,t,r,b]}, {"op":"textInRect","text":"…","rect":[l,t,r,b],
// "h":1,"v":1}, {"op":"textAt","text":"…","at":[x,y]}, {"op":"icon","id":1032,"at":[x,y]}.
nlohmann::json to_json(const DisplayList& list);
nlohmann::json to_json(const DrawCommand& command);

// That form as a table: each op's name and members past "op", one value each. to_json() and the
// publisher's patches (a command's changed members) read the same rows.
enum class DrawMember : uint8_t { Rgb, Code, Width, From, To, Rect, Text, H, V, At, Id };
struct DrawForm {
    const char* op;
    uint8_t count;
    DrawMember members[4];
};
const DrawForm& draw_form(DrawCommand::Op op);
const char* draw_member_key(DrawMember member);
DumpValue draw_member(const DrawCommand& command, DrawMember member);

} // namespace host
