// The scale bar: its round length, and its drawing. The document has no text art, so the label is
// drawn as the outlines of its glyphs, read with FreeType from the page's own font: it then shows the
// same on the page, in the SVG and in the PDF, and stays an ordinary group a user can move or delete.
#include "measure/scale_bar.h"

#include "core/units.h"
#include "measure/glyphs.h"
#include "AIArt.h"

#include <cmath>
#include <string>
#include <vector>

namespace host {
namespace {

constexpr float kMargin = 36; // from the artboard's bottom-left corner, points
constexpr float kTick = 6, kHalfTick = 3, kLabelSize = 10, kLabelGap = 3;
constexpr float kBarWidth = 0.75f, kGlyphWidth = 0.3f;

AIPathSegment corner(float h, float v) {
    AIRealPoint p{h, v};
    return {p, p, p, true};
}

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
    Glyphs& glyphs = Glyphs::of_this_thread();
    const float baseline = y0 - kLabelGap - kLabelSize * 0.75f;
    for (auto [text, x] : {std::pair{std::string("0"), x0}, {bar.label, x1}}) {
        float w = glyphs.width(text, kLabelSize);
        for (const Contour& c : glyphs.outlines(text, kLabelSize, {x - w / 2, baseline}))
            add_path(doc, g, c, true, kGlyphWidth);
    }
    return g;
}

} // namespace host
