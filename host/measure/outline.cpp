// Areas and lengths of closed paths with straight and cubic sides; clipping through Boost.Geometry.
#include "measure/outline.h"

// GCC takes the boxes that Boost.Geometry's envelopes start from empty for uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>

namespace host {

namespace bg = boost::geometry;

namespace {

using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>; // clockwise, closed
using BgMulti = bg::model::multi_polygon<BgPolygon>;

struct Cubic {
    Vec2 a, b, c, d;
    bool straight() const { return b == a && c == d; }
    Vec2 at(double t) const {
        const double u = 1 - t, w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        return {w0 * a[0] + w1 * b[0] + w2 * c[0] + w3 * d[0], w0 * a[1] + w1 * b[1] + w2 * c[1] + w3 * d[1]};
    }
    Vec2 tangent(double t) const {
        const double u = 1 - t, w0 = 3 * u * u, w1 = 6 * u * t, w2 = 3 * t * t;
        return {w0 * (b[0] - a[0]) + w1 * (c[0] - b[0]) + w2 * (d[0] - c[0]),
                w0 * (b[1] - a[1]) + w1 * (c[1] - b[1]) + w2 * (d[1] - c[1])};
    }
};

Vec2 vec(const AIRealPoint& p) { return {p.h, p.v}; }

Cubic side(std::span<const AIPathSegment> s, size_t i) {
    const AIPathSegment& from = s[i];
    const AIPathSegment& to = s[(i + 1) % s.size()];
    return {vec(from.p), vec(from.out), vec(to.in), vec(to.p)};
}

// Gauss–Legendre nodes and weights on [0, 1]: five points, exact for polynomials up to degree 9.
constexpr double kNodes[] = {0.04691007703066800360, 0.23076534494715845448, 0.5, 0.76923465505284154552,
                             0.95308992296933199640};
constexpr double kWeights[] = {0.11846344252809454376, 0.23931433524968323402, 0.28444444444444444444,
                               0.23931433524968323402, 0.11846344252809454376};

double speed_integral(const Cubic& q, double t0, double t1) {
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
        const Vec2 v = q.tangent(t0 + (t1 - t0) * kNodes[k]);
        sum += kWeights[k] * std::hypot(v[0], v[1]);
    }
    return sum * (t1 - t0);
}

// Halves the interval until a half and the whole agree: the speed along a cubic is smooth but for
// a cusp, where the halving concentrates.
double adaptive_length(const Cubic& q, double t0, double t1, double whole, int depth) {
    const double mid = (t0 + t1) / 2;
    const double left = speed_integral(q, t0, mid), right = speed_integral(q, mid, t1);
    if (depth >= 24 || std::fabs(left + right - whole) <= 1e-12 * std::max(1.0, left + right)) return left + right;
    return adaptive_length(q, t0, mid, left, depth + 1) + adaptive_length(q, mid, t1, right, depth + 1);
}

double length(const Cubic& q) {
    if (q.straight()) return std::hypot(q.d[0] - q.a[0], q.d[1] - q.a[1]);
    return adaptive_length(q, 0, 1, speed_integral(q, 0, 1), 0);
}

// ½ ∮ (x dy − y dx) along one cubic: a polynomial of degree 5 in t, which five nodes integrate exactly.
double area_term(const Cubic& q) {
    if (q.straight()) return (q.a[0] * q.d[1] - q.d[0] * q.a[1]) / 2;
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
        const Vec2 p = q.at(kNodes[k]), v = q.tangent(kNodes[k]);
        sum += kWeights[k] * (p[0] * v[1] - p[1] * v[0]);
    }
    return sum / 2;
}

// Corners that repeat the one before them are dropped: clipping takes them for spikes.
BgPolygon polygon(const Ring& ring) {
    BgPolygon poly;
    auto& outer = poly.outer();
    outer.reserve(ring.size() + 1);
    for (const Vec2& p : ring)
        if (outer.empty() || outer.back().x() != p[0] || outer.back().y() != p[1]) outer.emplace_back(p[0], p[1]);
    while (outer.size() > 1 && outer.front().x() == outer.back().x() && outer.front().y() == outer.back().y())
        outer.pop_back();
    bg::correct(poly);
    return poly;
}

bool usable(const BgPolygon& poly) {
    return poly.outer().size() >= 4 && poly.outer().size() <= kMaxClippedCorners + 1 && bg::is_valid(poly);
}

} // namespace

double cubic_length(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) { return length({a, b, c, d}); }

double signed_area(std::span<const AIPathSegment> segments) {
    double sum = 0;
    for (size_t i = 0; i < segments.size(); ++i) sum += area_term(side(segments, i));
    return sum;
}

std::optional<OutlineMeasures> measure_outline(std::span<const AIPathSegment> segments, double factor,
                                               std::string* why) {
    if (segments.size() < 2) {
        *why = "un tracé fermé de moins de deux points n'a pas de mesure";
        return std::nullopt;
    }
    if (segments.size() > kMaxMeasuredCorners) {
        *why = "un tracé de " + std::to_string(segments.size()) + " points n'est pas mesuré (" +
               std::to_string(kMaxMeasuredCorners) + " au plus)";
        return std::nullopt;
    }
    OutlineMeasures m;
    m.sides.reserve(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const double l = length(side(segments, i)) / factor;
        m.sides.push_back(l);
        m.perimeter += l;
    }
    m.area = std::fabs(signed_area(segments)) / (factor * factor);
    return m;
}

Ring flatten(std::span<const AIPathSegment> segments, double tolerance) {
    Ring ring;
    ring.reserve(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const Cubic q = side(segments, i);
        ring.push_back(q.a);
        if (q.straight()) continue;
        // Chords of equal steps in t stray from the curve by at most ⅛ · max|B''| · step², and
        // |B''| ≤ 6 · the larger second difference of the control points.
        const double dx1 = q.a[0] - 2 * q.b[0] + q.c[0], dy1 = q.a[1] - 2 * q.b[1] + q.c[1];
        const double dx2 = q.b[0] - 2 * q.c[0] + q.d[0], dy2 = q.b[1] - 2 * q.c[1] + q.d[1];
        const double bend = 6 * std::max(std::hypot(dx1, dy1), std::hypot(dx2, dy2));
        const double steps = std::ceil(std::sqrt(bend / (8 * tolerance)));
        const int n = static_cast<int>(std::clamp(steps, 1.0, 4096.0));
        for (int k = 1; k < n; ++k) ring.push_back(q.at(static_cast<double>(k) / n));
    }
    return ring;
}

bool self_crossing(const Ring& ring) {
    const BgPolygon p = polygon(ring);
    return p.outer().size() < 4 || !bg::is_valid(p);
}

std::optional<double> covered_area(const Ring& room, std::span<const Ring> cutouts) {
    const BgPolygon r = polygon(room);
    if (!usable(r)) return std::nullopt;
    bg::model::box<BgPoint> box;
    bg::envelope(r, box);
    // Each cut-out clipped to the room first: a part outside costs nothing in the union.
    std::vector<BgMulti> parts;
    for (const Ring& c : cutouts) {
        const BgPolygon p = polygon(c);
        if (!usable(p)) return std::nullopt;
        if (bg::disjoint(box, p)) continue;
        BgMulti inside;
        bg::intersection(r, p, inside);
        if (!inside.empty()) parts.push_back(std::move(inside));
    }
    // Merged two by two, so that no union grows with all those before it.
    while (parts.size() > 1) {
        std::vector<BgMulti> next;
        next.reserve(parts.size() / 2 + 1);
        for (size_t i = 0; i + 1 < parts.size(); i += 2) {
            BgMulti merged;
            bg::union_(parts[i], parts[i + 1], merged);
            next.push_back(std::move(merged));
        }
        if (parts.size() % 2) next.push_back(std::move(parts.back()));
        parts = std::move(next);
    }
    return parts.empty() ? 0 : bg::area(parts.front());
}

double overlap_area(const Ring& a, const Ring& b) {
    const BgPolygon pa = polygon(a), pb = polygon(b);
    if (!usable(pa) || !usable(pb)) return 0;
    BgMulti both;
    bg::intersection(pa, pb, both);
    return bg::area(both);
}

} // namespace host
