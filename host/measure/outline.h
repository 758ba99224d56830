// The measures of any closed path (area, perimeter, the length of each side, curved sides measured
// on their curve) and the net area of a room with cut-outs. Pure functions over segments and
// polygons, in document points; no model.
#pragma once

#include "ASTypes.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// Beyond this many corners a path is not measured (its row says why). Its area and perimeter cost
// little per corner, but clipping grows faster than the corners: a polygon of more than
// kMaxClippedCorners points (once its curves are flattened) takes no part in a deduction.
constexpr size_t kMaxMeasuredCorners = 200000;
constexpr size_t kMaxClippedCorners = 10000;

// Real-world measures of a closed path at a drawing scale: lengths in points, the area in square
// points (the document's divided by the scale's factor, squared).
struct OutlineMeasures {
    double area = 0;           // enclosed, exact for straight and cubic sides (a crossed path: |signed area|)
    double perimeter = 0;      // along the curves
    std::vector<double> sides; // side i runs from corner i to corner i + 1 (the last back to the first)
};

// segments: the path's corners with their handles; side i is the cubic from segments[i].p through
// segments[i].out and segments[i + 1].in to segments[i + 1].p, straight when both handles sit on
// their corners. factor: the document's scale, finite and positive. nullopt with *why (French) for a
// path of fewer than two corners or more than kMaxMeasuredCorners.
std::optional<OutlineMeasures> measure_outline(std::span<const AIPathSegment> segments, double factor,
                                               std::string* why);

// The document's signed area of a closed path (positive counter-clockwise, y up), exact for cubics.
double signed_area(std::span<const AIPathSegment> segments);

// The length of one cubic from a through b and c to d, measured on the curve to a relative error
// well under 10⁻⁶.
using Vec2 = std::array<double, 2>;
double cubic_length(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d);

// The closed path as a polygon of its corners and, on curved sides, of points no farther than
// tolerance (document points) from the curve.
using Ring = std::vector<Vec2>;
Ring flatten(std::span<const AIPathSegment> segments, double tolerance);

// The area of a room's polygon covered by the union of the cut-outs: a part covered by several
// cut-outs counts once, a cut-out reaching out of the room only for its part inside. In the
// polygons' units, squared. nullopt when a polygon's sides cross each other (it has no one inside
// to clip) or when it has more than kMaxClippedCorners points.
std::optional<double> covered_area(const Ring& room, std::span<const Ring> cutouts);

// The area that two polygons share (which room a cut-out lies in); 0 when either could not be
// clipped.
double overlap_area(const Ring& a, const Ring& b);
// Whether the polygon's sides cross or touch each other (it has no one inside).
bool self_crossing(const Ring& ring);

} // namespace host
