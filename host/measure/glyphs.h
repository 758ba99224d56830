// Text as the outlines of its glyphs, read with FreeType from the page's own font: the document has no
// text art, so labels drawn into it (the scale bar's, a room's name) are paths that show the same on
// the page, in the SVG and in the PDF.
#pragma once

#include "ASTypes.h"

#include <memory>
#include <string_view>
#include <vector>

namespace host {

using Contour = std::vector<AIPathSegment>;

class Glyphs {
public:
    Glyphs();
    ~Glyphs();
    Glyphs(const Glyphs&) = delete;
    Glyphs& operator=(const Glyphs&) = delete;

    // One loaded font for the calling thread: labels drawn at every edit do not open it again.
    static Glyphs& of_this_thread();

    // The UTF-8 text's advance width in points (0 without a font); ill-formed bytes count as nothing.
    float width(std::string_view utf8, float size);
    // Its outlines laid out from `origin` (baseline, left) at `size` points, one closed contour each.
    std::vector<Contour> outlines(std::string_view utf8, float size, AIRealPoint origin);

private:
    struct Font;
    std::unique_ptr<Font> font_;
};

} // namespace host
