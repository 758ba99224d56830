// The scale bar: its round length, and its drawing. The document has no text art, so the label is
// drawn as the outlines of its glyphs, read with FreeType from the page's own font: it then shows the
// same on the page, in the SVG and in the PDF, and stays an ordinary group a user can move or delete.
#include "measure/scale_bar.h"

#include "core/units.h"
#include "text/metrics.h"
#include "AIArt.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <string>
#include <vector>

namespace host {
namespace {

constexpr float kMargin = 36; // from the artboard's bottom-left corner, points
constexpr float kTick = 6, kHalfTick = 3, kLabelSize = 10, kLabelGap = 3;
constexpr float kBarWidth = 0.75f, kGlyphWidth = 0.3f;

using Contour = std::vector<AIPathSegment>;

AIPathSegment corner(float h, float v) {
    AIRealPoint p{h, v};
    return {p, p, p, true};
}

// The outlines of a text's glyphs, laid out from `origin` (baseline, left) at `size` points.
class Glyphs {
public:
    Glyphs() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        if (FT_New_Face(library_, TextMetrics::default_font_file().c_str(), 0, &face_) != 0) face_ = nullptr;
    }
    ~Glyphs() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    Glyphs(const Glyphs&) = delete;
    Glyphs& operator=(const Glyphs&) = delete;

    // The text's advance width in points (0 without a font).
    float width(const std::string& text, float size) {
        if (!face_) return 0;
        double units = 0;
        for (unsigned char c : text)
            if (FT_Load_Char(face_, c, FT_LOAD_NO_SCALE) == 0) units += static_cast<double>(face_->glyph->advance.x);
        return static_cast<float>(units * size / face_->units_per_EM);
    }

    std::vector<Contour> outlines(const std::string& text, float size, AIRealPoint origin) {
        std::vector<Contour> out;
        if (!face_) return out;
        scale_ = static_cast<double>(size) / face_->units_per_EM;
        origin_ = origin;
        for (unsigned char c : text) {
            if (FT_Load_Char(face_, c, FT_LOAD_NO_SCALE) != 0) continue;
            if (face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                contours_ = &out;
                FT_Outline_Funcs funcs{};
                funcs.move_to = [](const FT_Vector* to, void* self) { return static_cast<Glyphs*>(self)->move(*to); };
                funcs.line_to = [](const FT_Vector* to, void* self) { return static_cast<Glyphs*>(self)->line(*to); };
                funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* self) {
                    return static_cast<Glyphs*>(self)->conic(*c, *to);
                };
                funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
                    return static_cast<Glyphs*>(self)->cubic(*c1, *c2, *to);
                };
                FT_Outline_Decompose(&face_->glyph->outline, &funcs, this);
                close();
            }
            origin_.h += static_cast<float>(face_->glyph->advance.x * scale_);
        }
        return out;
    }

private:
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
        AIRealPoint from = contours_->back().back().p, q = at(c), p = at(to);
        AIRealPoint c1{from.h + 2 * (q.h - from.h) / 3, from.v + 2 * (q.v - from.v) / 3};
        AIRealPoint c2{p.h + 2 * (q.h - p.h) / 3, p.v + 2 * (q.v - p.v) / 3};
        return curve(c1, c2, p);
    }
    int cubic(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to) { return curve(at(c1), at(c2), at(to)); }
    int curve(AIRealPoint c1, AIRealPoint c2, AIRealPoint p) {
        contours_->back().back().out = c1;
        contours_->back().push_back({p, c2, p, false});
        return 0;
    }
    // A contour ends on its first point: that anchor takes the last one's incoming handle.
    void close() {
        if (!contours_ || contours_->empty()) return;
        Contour& c = contours_->back();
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

HandleId add_path(Document& doc, HandleId group, const Contour& segments, bool closed, float width) {
    AIArtHandle path = nullptr;
    if (doc.new_art(kPathArt, kPlaceInsideOnBottom, to_handle<AIArtHandle>(group), &path) != kNoErr) return 0;
    doc.set_segments(path, 0, static_cast<int16_t>(segments.size()), segments.data());
    doc.set_closed(path, closed);
    doc.set_stroke(path, Rgb{0, 0, 0}, width);
    return from_handle(path);
}

} // namespace

ScaleBarLength scale_bar_length(const DrawingScale& scale, double artboardWidth) {
    const double most = artboardWidth / 4; // points on the drawing
    // The real length the widest bar stands for, in millimetres; then the round length below it.
    const double limit = most / scale.factor() / points_per(RealUnit::Mm);
    double decade = std::pow(10.0, std::floor(std::log10(limit)));
    double mm = decade;
    for (double m : {5.0, 2.0, 1.0})
        if (m * decade <= limit * (1 + 1e-9)) {
            mm = m * decade;
            break;
        }
    ScaleBarLength out;
    out.millimetres = mm;
    out.points = mm * points_per(RealUnit::Mm) * scale.factor();
    // The unit a reader expects for that length.
    RealUnit unit = RealUnit::Mm;
    double shown = mm;
    if (mm >= 1e6 * (1 - 1e-9)) unit = RealUnit::Km, shown = mm / 1e6;
    else if (mm >= 1000 * (1 - 1e-9)) unit = RealUnit::M, shown = mm / 1000;
    else if (mm >= 10 * (1 - 1e-9)) unit = RealUnit::Cm, shown = mm / 10;
    out.label = french_significant(shown, 6) + " " + std::string(unit_name(unit));
    return out;
}

HandleId place_scale_bar(Document& doc, HandleId layerGroup) {
    const ScaleBarLength bar = scale_bar_length(doc.scale(), doc.artboard_width());
    const float x0 = kMargin, y0 = kMargin, x1 = kMargin + static_cast<float>(bar.points);
    AIArtHandle group = nullptr;
    if (doc.new_art(kGroupArt, kPlaceInsideOnTop, to_handle<AIArtHandle>(layerGroup), &group) != kNoErr) return 0;
    doc.set_art_name(group, "Barre d'échelle " + bar.label);
    const HandleId g = from_handle(group);
    add_path(doc, g, {corner(x0, y0), corner(x1, y0)}, false, kBarWidth);
    const float mid = (x0 + x1) / 2;
    for (auto [x, height] : {std::pair{x0, kTick}, {mid, kHalfTick}, {x1, kTick}})
        add_path(doc, g, {corner(x, y0), corner(x, y0 + height)}, false, kBarWidth);
    // « 0 » under the start, the length under the end, each centred on its tick.
    Glyphs glyphs;
    const float baseline = y0 - kLabelGap - kLabelSize * 0.75f;
    for (auto [text, x] : {std::pair{std::string("0"), x0}, {bar.label, x1}}) {
        float w = glyphs.width(text, kLabelSize);
        for (const Contour& c : glyphs.outlines(text, kLabelSize, {x - w / 2, baseline}))
            add_path(doc, g, c, true, kGlyphWidth);
    }
    return g;
}

} // namespace host
