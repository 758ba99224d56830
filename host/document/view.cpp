// The document view and its coordinate conversions.
#include "document/view.h"

#include "document/document.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace host {
namespace {

// Keeps the view's zoom, centre and size, and uses them to turn document points into pixels and
// back. Changes go through the longer set(), which tests all its values before storing any;
// move_by_host() adds a count of its own on top. Both conversions rely on those checks.
int32_t to_pixel(double x) {
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // Clamped before the cast, since converting a double outside int32_t's range is undefined: 3e9
    // becomes 2147483647.
    return static_cast<int32_t>(std::round(std::fmin(std::fmax(x, lo), hi)));
}

} // namespace

// One view per session: a fixed id is enough, and never collides with another kind.
View::View() : id_(make_id(Kind::View, 1)), cx_(Document::kArtboardWidth / 2), cy_(Document::kArtboardHeight / 2) {}

bool View::set(double zoom, double centerH, double centerV) { return set(zoom, centerH, centerV, width_, height_); }

bool View::set(double zoom, double centerH, double centerV, int32_t width, int32_t height) {
    if (!std::isfinite(zoom) || zoom <= 0 || !std::isfinite(centerH) || !std::isfinite(centerV) || width <= 0 ||
        height <= 0)
        return false;
    zoom_ = zoom;
    cx_ = centerH;
    cy_ = centerV;
    width_ = width;
    height_ = height;
    ++revision_;
    return true;
}

bool View::move_by_host(double zoom, double centerH, double centerV) {
    // A refused move counts nowhere; an accepted one raises both revision_ and hostMoves_.
    if (!set(zoom, centerH, centerV)) return false;
    ++hostMoves_;
    return true;
}

ASErr View::artwork_to_view(const AIRealPoint& p, AIPoint* out) const {
    if (!out) return kBadParameterErr;
    if (!std::isfinite(p.h) || !std::isfinite(p.v)) return kNotFiniteErr;
    // At zoom 2 and width 900, a point 10 right of the centre gives 10 * 2 + 450 = 470.
    out->h = to_pixel((p.h - cx_) * zoom_ + width_ / 2.0);
    out->v = to_pixel((cy_ - p.v) * zoom_ + height_ / 2.0);
    return kNoErr;
}

ASErr View::view_to_artwork(const AIPoint& p, AIRealPoint* out) const {
    if (!out) return kBadParameterErr;
    // The division is sound because zoom_ starts at 1 and set() refuses 0.
    out->h = static_cast<AIReal>((p.h - width_ / 2.0) / zoom_ + cx_);
    out->v = static_cast<AIReal>(cy_ - (p.v - height_ / 2.0) / zoom_);
    return kNoErr;
}

nlohmann::json View::to_json() const {
    return {{"zoom", zoom_},
            {"center", {cx_, cy_}},
            {"width", width_},
            {"height", height_},
            {"defaults", {{"zoom", 1}, {"width", kDefaultWidth}, {"height", kDefaultHeight}}}};
}

} // namespace host
