// Glyph outlines with FreeType (see glyphs.h).
#include "measure/glyphs.h"

#include "text/metrics.h"
#include "text/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace host {

namespace {

// The code points of the text; an ill-formed one is left out (the text is repaired at the edges).
std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    // The loop below takes each sequence's length from its lead byte alone and checks nothing
    // else, so it needs well-formed text.
    const std::string text = is_utf8(s) ? std::string(s) : repair_utf8(s);
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i++]);
        int more = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        // The mask keeps the payload bits of the lead byte, then each following byte adds six. For
        // C3 A9, more is 1, C3 & 1F gives 3, and 3 << 6 | 29 gives E9, « é ».
        char32_t c = more ? b & (0x3F >> more) : b;
        for (; more > 0 && i < text.size(); --more) c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        out.push_back(c);
    }
    return out;
}

} // namespace

// Owns the FreeType handles and the pen state (scale_, origin_, contours_) that outlines() sets
// and its callbacks read, so one instance can serve only one call at a time.
struct Glyphs::Font {
    Font() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        // A null face is how the other methods know that there is no font: they then return 0 or
        // no contours.
        if (FT_New_Face(library_, TextMetrics::default_font_file().c_str(), 0, &face_) != 0) face_ = nullptr;
    }
    // The face goes first, because closing the library also frees the faces opened from it.
    ~Font() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The text's advance width in points (0 without a font).
    float width(std::string_view text, float size) {
        if (!face_) return 0;
        // Summed in font units and scaled once at the end: 1024 units at 12 points with 2048 units
        // per em give 6 points.
        double units = 0;
        for (char32_t c : code_points(text))
            if (FT_Load_Char(face_, c, FT_LOAD_NO_SCALE) == 0) units += static_cast<double>(face_->glyph->advance.x);
        return static_cast<float>(units * size / face_->units_per_EM);
    }

    std::vector<Contour> outlines(std::string_view text, float size, AIRealPoint origin) {
        std::vector<Contour> out;
        if (!face_) return out;
        scale_ = static_cast<double>(size) / face_->units_per_EM;
        origin_ = origin;
        for (char32_t c : code_points(text)) {
            // Unscaled loading keeps coordinates and advances in font units, as scale_ expects. A
            // glyph that fails to load moves the pen by nothing, which agrees with width().
            if (FT_Load_Char(face_, c, FT_LOAD_NO_SCALE) != 0) continue;
            if (face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                // Set again before each decomposition, since the pointer kept from an earlier call
                // names a vector that this object no longer owns.
                contours_ = &out;
                FT_Outline_Funcs funcs{};
                funcs.move_to = [](const FT_Vector* to, void* self) { return static_cast<Font*>(self)->move(*to); };
                funcs.line_to = [](const FT_Vector* to, void* self) { return static_cast<Font*>(self)->line(*to); };
                funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* self) {
                    return static_cast<Font*>(self)->conic(*c, *to);
                };
                funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
                    return static_cast<Font*>(self)->cubic(*c1, *c2, *to);
                };
                // FreeType announces the start of a contour but not its end: move() closes the one
                // before, and the last one needs the close() that follows.
                FT_Outline_Decompose(&face_->glyph->outline, &funcs, this);
                close();
            }
            // Outside the format test, so that a glyph without an outline still takes its width.
            origin_.h += static_cast<float>(face_->glyph->advance.x * scale_);
        }
        return out;
    }

    AIRealPoint at(const FT_Vector& v) const {
        return {static_cast<float>(origin_.h + v.x * scale_), static_cast<float>(origin_.v + v.y * scale_)};
    }
    int move(const FT_Vector& to) {
        close();
        AIRealPoint p = at(to);
        contours_->push_back({{p, p, p, true}});
        return 0;
    }
    int line(const FT_Vector& to) {
        AIRealPoint p = at(to);
        contours_->back().push_back({p, p, p, true});
        return 0;
    }
    // A quadratic piece as the cubic that draws it.
    int conic(const FT_Vector& c, const FT_Vector& to) {
        // Each cubic handle lies two thirds of the way from its end to the quadratic control
        // point: for 0, 3, 6 along one axis, the handles are at 2 and 4.
        AIRealPoint from = contours_->back().back().p, q = at(c), p = at(to);
        AIRealPoint c1{from.h + 2 * (q.h - from.h) / 3, from.v + 2 * (q.v - from.v) / 3};
        AIRealPoint c2{p.h + 2 * (q.h - p.h) / 3, p.v + 2 * (q.v - p.v) / 3};
        return curve(c1, c2, p);
    }
    int cubic(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to) { return curve(at(c1), at(c2), at(to)); }
    int curve(AIRealPoint c1, AIRealPoint c2, AIRealPoint p) {
        // The outgoing handle belongs to the anchor already stored, which had its own point there
        // until now.
        contours_->back().back().out = c1;
        contours_->back().push_back({p, c2, p, false});
        return 0;
    }
    // A contour ends on its first point: that anchor takes the last one's incoming handle.
    void close() {
        if (!contours_ || contours_->empty()) return;
        Contour& c = contours_->back();
        // Exact comparison works because both points come from the same font coordinates through
        // at() with the same origin and scale. The size test keeps a lone anchor from matching
        // itself and being removed.
        if (c.size() > 1 && c.back().p.h == c.front().p.h && c.back().p.v == c.front().p.v) {
            c.front().in = c.back().in;
            c.pop_back();
        }
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    double scale_ = 1;
    AIRealPoint origin_{0, 0};
    std::vector<Contour>* contours_ = nullptr;
};

Glyphs::Glyphs() : font_(std::make_unique<Font>()) {}
// Defined here, where Font is complete, as the unique_ptr needs to delete it.
Glyphs::~Glyphs() = default;

Glyphs& Glyphs::of_this_thread() {
    // Built at a thread's first call and kept until it ends; the pen state is thus not shared
    // between threads.
    thread_local Glyphs glyphs;
    return glyphs;
}

float Glyphs::width(std::string_view utf8, float size) { return font_->width(utf8, size); }

std::vector<Contour> Glyphs::outlines(std::string_view utf8, float size, AIRealPoint origin) {
    return font_->outlines(utf8, size, origin);
}

} // namespace host
