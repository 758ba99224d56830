// The measures of a four-sided figure and their French texts.
#include "measure/measures.h"

#include <cmath>

namespace host {

namespace {

using Point = std::array<double, 2>;

constexpr double kPi = 3.14159265358979323846;

Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1]}; }
double cross(const Point& a, const Point& b) { return a[0] * b[1] - a[1] * b[0]; }
double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1]; }
double distance(const Point& a, const Point& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
// Twice the signed area of the triangle abc (positive counter-clockwise).
double orient(const Point& a, const Point& b, const Point& c) { return cross(minus(b, a), minus(c, a)); }
double triangle(const Point& a, const Point& b, const Point& c) { return std::fabs(orient(a, b, c)) / 2; }

// Where the segments pq and rs cross each other at a point inside both (not at an end, not along a
// common line); nullopt otherwise.
std::optional<Point> crossing(const Point& p, const Point& q, const Point& r, const Point& s) {
    const double d1 = orient(p, q, r), d2 = orient(p, q, s), d3 = orient(r, s, p), d4 = orient(r, s, q);
    if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) || !((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return std::nullopt;
    const double t = d3 / (d3 - d4);
    return Point{p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])};
}

// Decimals shown per unit: lengths to a tenth of a millimetre whatever the unit, areas to a square
// millimetre, a square centimetre... (two decimals in cm², as the panel shows them).
constexpr int kLengthDecimals[] = {1, 2, 3};
constexpr int kAreaDecimals[] = {0, 2, 4};

int index(LengthUnit u) { return static_cast<int>(u); }

RealUnit real(LengthUnit u) {
    static constexpr RealUnit kReal[] = {RealUnit::Mm, RealUnit::Cm, RealUnit::M};
    return kReal[index(u)];
}

} // namespace

std::optional<LengthUnit> parse_length_unit(std::string_view word) {
    // The state and the script's words name the unit exactly, in lower case.
    for (LengthUnit u : {LengthUnit::Mm, LengthUnit::Cm, LengthUnit::M})
        if (word == unit_name(u)) return u;
    return std::nullopt;
}

std::string_view unit_name(LengthUnit unit) { return unit_name(real(unit)); }
std::string_view area_unit_name(LengthUnit unit) { return square_unit_name(real(unit)); }

QuadMeasures measure_quad(const Quad& q, double factor) {
    QuadMeasures m;
    for (size_t i = 0; i < 4; ++i) m.sides[i] = distance(q[i], q[(i + 1) % 4]) / factor;
    m.diagonals = {distance(q[0], q[2]) / factor, distance(q[1], q[3]) / factor};

    const auto cut1 = crossing(q[0], q[1], q[2], q[3]);                       // AB across CD
    const auto cut2 = cut1 ? std::nullopt : crossing(q[1], q[2], q[3], q[0]); // BC across DA
    double signedArea = 0;
    for (size_t i = 0; i < 4; ++i) signedArea += cross(q[i], q[(i + 1) % 4]);
    signedArea /= 2;
    double area = std::fabs(signedArea);
    if (cut1) area = triangle(*cut1, q[1], q[2]) + triangle(*cut1, q[3], q[0]);
    else if (cut2) area = triangle(q[0], q[1], *cut2) + triangle(*cut2, q[2], q[3]);
    m.area = area / (factor * factor);

    for (size_t i = 0; i < 4; ++i) {
        const Point toPrev = minus(q[(i + 3) % 4], q[i]), toNext = minus(q[(i + 1) % 4], q[i]);
        if (std::hypot(toPrev[0], toPrev[1]) == 0 || std::hypot(toNext[0], toNext[1]) == 0) continue;
        double a;
        if (cut1 || cut2 || signedArea == 0) {
            a = std::atan2(std::fabs(cross(toNext, toPrev)), dot(toNext, toPrev));
        } else {
            // The inside lies to the left of each side of a counter-clockwise figure: the interior
            // angle turns counter-clockwise from the next side to the previous one (clockwise for a
            // clockwise figure), which makes the hollow corner of a concave figure a reflex angle.
            const double c = signedArea > 0 ? cross(toNext, toPrev) : cross(toPrev, toNext);
            a = std::atan2(c, dot(toNext, toPrev));
            if (a < 0) a += 2 * kPi;
        }
        m.angles[i] = a * 180 / kPi;
    }
    return m;
}

std::string length_text(double points, LengthUnit unit) {
    return french_decimal(points / points_per(real(unit)), kLengthDecimals[index(unit)]);
}

std::string area_text(double squarePoints, LengthUnit unit) {
    const double p = points_per(real(unit));
    return french_decimal(squarePoints / (p * p), kAreaDecimals[index(unit)]);
}

std::string angle_text(std::optional<double> degrees) { return degrees ? french_decimal(*degrees, 2) : "—"; }

} // namespace host
