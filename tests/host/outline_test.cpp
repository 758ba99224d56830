// Measures of closed paths: areas and perimeters of known shapes at a scale, curved sides against a
// fine flattening, the refusals; net areas of seeded random rooms with overlapping cut-outs and
// cut-outs crossing the room's edge, against a scanline raster computed here.
#include "measure/outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using host::Ring;
using host::Vec2;

AIPathSegment corner(double h, double v) {
    const AIRealPoint p{static_cast<float>(h), static_cast<float>(v)};
    return {p, p, p, true};
}

// A circle of radius r as four cubics (the usual 0,5523 handles): close to a circle, but its exact
// area and length are those of the cubics, which the reference below computes on its own.
std::vector<AIPathSegment> circle(double cx, double cy, double r) {
    const double k = 0.5522847498 * r;
    std::vector<AIPathSegment> s;
    const double dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& d : dirs) {
        const double x = cx + r * d[0], y = cy + r * d[1];
        // The tangent at this corner, counter-clockwise.
        const double tx = -d[1], ty = d[0];
        auto f = [](double a) { return static_cast<float>(a); };
        s.push_back({{f(x), f(y)}, {f(x - k * tx), f(y - k * ty)}, {f(x + k * tx), f(y + k * ty)}, false});
    }
    return s;
}

// The reference: the closed path cut into a million chords.
double chord_length(const std::vector<AIPathSegment>& s) {
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const AIPathSegment &a = s[i], &b = s[(i + 1) % s.size()];
        Vec2 prev{a.p.h, a.p.v};
        const int n = 250000;
        for (int k = 1; k <= n; ++k) {
            const double t = static_cast<double>(k) / n, u = 1 - t;
            const Vec2 q{u * u * u * a.p.h + 3 * u * u * t * a.out.h + 3 * u * t * t * b.in.h + t * t * t * b.p.h,
                         u * u * u * a.p.v + 3 * u * u * t * a.out.v + 3 * u * t * t * b.in.v + t * t * t * b.p.v};
            sum += std::hypot(q[0] - prev[0], q[1] - prev[1]);
            prev = q;
        }
    }
    return sum;
}

double shoelace(const Ring& r) {
    double s = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const Vec2 &a = r[i], &b = r[(i + 1) % r.size()];
        s += a[0] * b[1] - b[0] * a[1];
    }
    return std::fabs(s) / 2;
}

TEST(Outline, KnownShapesAtAScale) {
    const double s2 = std::sqrt(2.0);
    struct Case {
        const char* what;
        std::vector<AIPathSegment> path;
        double factor, area, perimeter;
        std::vector<double> sides;
    };
    const Case cases[] = {
        {"rectangle 40 × 30 at 1:1",
         {corner(0, 0), corner(40, 0), corner(40, 30), corner(0, 30)},
         1,
         1200,
         140,
         {40, 30, 40, 30}},
        {"the same, clockwise, at 1:2 (real lengths doubled)",
         {corner(0, 0), corner(0, 30), corner(40, 30), corner(40, 0)},
         0.5,
         4800,
         280,
         {60, 80, 60, 80}},
        {"L of six corners",
         {corner(0, 0), corner(20, 0), corner(20, 10), corner(10, 10), corner(10, 20), corner(0, 20)},
         1,
         300,
         80,
         {20, 10, 10, 10, 10, 20}},
        {"triangle", {corner(0, 0), corner(10, 0), corner(0, 10)}, 1, 50, 20 + 10 * s2, {10, 10 * s2, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto m = host::measure_outline(c.path, c.factor, &why);
        ASSERT_TRUE(m) << why;
        EXPECT_NEAR(m->area, c.area, 1e-9 * c.area);
        EXPECT_NEAR(m->perimeter, c.perimeter, 1e-9 * c.perimeter);
        ASSERT_EQ(m->sides.size(), c.sides.size());
        for (size_t i = 0; i < c.sides.size(); ++i) EXPECT_NEAR(m->sides[i], c.sides[i], 1e-9 * c.sides[i]);
    }
}

// Curved sides are measured on the curve: a circle's and an S-bend's lengths agree with a million
// chords to within 0,01 % (they agree far better), and the circle's area with the polygon of those
// chords; a chord measure (corners only) would be 10 % short.
TEST(Outline, CurvedSidesAgainstAFineFlattening) {
    std::vector<AIPathSegment> bend = {corner(0, 0), corner(200, 0), corner(200, 80), corner(0, 80)};
    bend[1].out = {260, 10}; // a side that swings out and back: an S
    bend[2].in = {140, 70};
    bend[3].out = {-30, 40};
    bend[0].in = {-30, 40}; // the two handles of one side on one point: a loop-free bulge
    for (const auto& [what, path] : {std::pair{"circle", circle(100, 100, 50)}, std::pair{"bend", bend}}) {
        SCOPED_TRACE(what);
        std::string why;
        auto m = host::measure_outline(path, 1, &why);
        ASSERT_TRUE(m) << why;
        const double reference = chord_length(path);
        EXPECT_NEAR(m->perimeter, reference, 1e-4 * reference);
        EXPECT_NEAR(m->perimeter, reference, 1e-8 * reference) << "the curve's length is not integrated closely";
        const Ring fine = host::flatten(path, 1e-5);
        EXPECT_NEAR(m->area, shoelace(fine), 1e-6 * m->area);
    }
    std::string why;
    auto c = host::measure_outline(circle(0, 0, 50), 1, &why);
    EXPECT_NEAR(c->perimeter, 2 * std::numbers::pi * 50, 2e-3 * c->perimeter); // still a circle, nearly
    // A flattening stays within its tolerance of the curve: the area it loses is under a strip of
    // that width along the perimeter, and it is not needlessly fine.
    const Ring coarse = host::flatten(circle(0, 0, 50), 0.01);
    EXPECT_NEAR(shoelace(coarse), c->area, 0.01 * c->perimeter);
    EXPECT_LT(coarse.size(), 200u);
}

TEST(Outline, PathsNotMeasuredSayWhy) {
    std::string why;
    std::vector<AIPathSegment> one = {corner(0, 0)};
    EXPECT_FALSE(host::measure_outline(one, 1, &why));
    EXPECT_NE(why.find("moins de deux points"), std::string::npos) << why;
    std::vector<AIPathSegment> huge(host::kMaxMeasuredCorners + 1, corner(0, 0));
    EXPECT_FALSE(host::measure_outline(huge, 1, &why));
    EXPECT_NE(why.find("au plus"), std::string::npos) << why;
    // Just under the bound: measured (a regular polygon of 10⁵ corners is a circle, nearly).
    std::vector<AIPathSegment> many;
    const int n = 100000;
    for (int k = 0; k < n; ++k)
        many.push_back(
            corner(1000 * std::cos(2 * std::numbers::pi * k / n), 1000 * std::sin(2 * std::numbers::pi * k / n)));
    auto m = host::measure_outline(many, 1, &why);
    ASSERT_TRUE(m) << why;
    EXPECT_NEAR(m->area, std::numbers::pi * 1e6, 1e-3 * std::numbers::pi * 1e6);
    // Clipping it would take long: it takes part in no deduction; a polygon at the bound does.
    const Ring cut = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    EXPECT_FALSE(host::covered_area(host::flatten(many, 0.01), std::span(&cut, 1)));
    EXPECT_EQ(host::overlap_area(host::flatten(many, 0.01), cut), 0);
    Ring bound;
    for (size_t k = 0; k < host::kMaxClippedCorners; ++k) {
        const double a = 2 * std::numbers::pi * static_cast<double>(k) / host::kMaxClippedCorners;
        bound.push_back({1000 * std::cos(a), 1000 * std::sin(a)});
    }
    auto covered = host::covered_area(bound, std::span(&cut, 1));
    ASSERT_TRUE(covered);
    EXPECT_NEAR(*covered, 400, 1e-6);
}

// ---------------------------------------------------------------------------------------------------
// Net areas against a raster: on each of many horizontal lines across the room, the length inside
// the room and outside every cut-out, worked out exactly on the line from the polygons' crossings,
// summed over the lines (midpoint rule).

// The spans of a line y where the polygon is inside it (even-odd), sorted.
std::vector<std::pair<double, double>> spans(const Ring& r, double y) {
    std::vector<double> xs;
    for (size_t i = 0; i < r.size(); ++i) {
        const Vec2 &a = r[i], &b = r[(i + 1) % r.size()];
        if ((a[1] <= y) != (b[1] <= y)) xs.push_back(a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]));
    }
    std::sort(xs.begin(), xs.end());
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i + 1 < xs.size(); i += 2) out.emplace_back(xs[i], xs[i + 1]);
    return out;
}

double raster_net(const Ring& room, const std::vector<Ring>& cuts, int lines) {
    double y0 = room[0][1], y1 = room[0][1];
    for (const Vec2& p : room) y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
    const double h = (y1 - y0) / lines;
    double sum = 0;
    for (int k = 0; k < lines; ++k) {
        const double y = y0 + (k + 0.5) * h;
        // Events along the line: +1 entering the room, a cut-out's count as it enters and leaves.
        std::vector<std::pair<double, int>> ev; // (x, +1 room / -1 room / +2 cut / -2 cut)
        for (auto [a, b] : spans(room, y)) ev.push_back({a, 1}), ev.push_back({b, -1});
        for (const Ring& c : cuts)
            for (auto [a, b] : spans(c, y)) ev.push_back({a, 2}), ev.push_back({b, -2});
        std::sort(ev.begin(), ev.end());
        int inRoom = 0, inCuts = 0;
        double last = 0;
        for (auto [x, e] : ev) {
            if (inRoom > 0 && inCuts == 0) sum += (x - last) * h;
            last = x;
            if (e == 1 || e == -1) inRoom += e;
            else inCuts += e / 2;
        }
    }
    return sum;
}

// A star-shaped polygon about (cx, cy): corners at increasing angles, radii in [rmin, rmax]; never
// self-crossing.
Ring star(std::mt19937& rng, double cx, double cy, double rmin, double rmax, int corners) {
    std::uniform_real_distribution<double> radius(rmin, rmax), jitter(0.15, 0.85);
    Ring r;
    for (int k = 0; k < corners; ++k) {
        const double a = 2 * std::numbers::pi * (k + jitter(rng)) / corners;
        const double d = radius(rng);
        r.push_back({cx + d * std::cos(a), cy + d * std::sin(a)});
    }
    return r;
}

TEST(Outline, NetAreasOfRandomRoomsAgainstARaster) {
    std::mt19937 rng(20270102);
    std::uniform_int_distribution<int> corners(3, 10), cutCount(0, 6);
    std::uniform_real_distribution<double> place(-120, 120), size(10, 60);
    int crossing = 0, overlapping = 0;
    for (int room = 0; room < 1000; ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        const Ring r = star(rng, 0, 0, 60, 150, corners(rng));
        std::vector<Ring> cuts;
        const int n = cutCount(rng);
        for (int i = 0; i < n; ++i) {
            const double s = size(rng);
            cuts.push_back(star(rng, place(rng), place(rng), s / 3, s, corners(rng)));
        }
        auto covered = host::covered_area(r, cuts);
        ASSERT_TRUE(covered);
        const double net = shoelace(r) - *covered;
        const double reference = raster_net(r, cuts, 2000);
        // The midpoint rule errs where a line passes a corner: far less than a line's height
        // times the span's width for each corner.
        EXPECT_NEAR(net, reference, 2e-4 * shoelace(r));
        // The cases the test is for do occur.
        for (size_t i = 0; i < cuts.size(); ++i) {
            const double in = host::overlap_area(r, cuts[i]);
            if (in > 1 && in < shoelace(cuts[i]) - 1) ++crossing;
            for (size_t j = i + 1; j < cuts.size(); ++j)
                if (host::overlap_area(cuts[i], cuts[j]) > 1) ++overlapping;
        }
    }
    EXPECT_GT(crossing, 300);
    EXPECT_GT(overlapping, 300);
}

// Cut-outs that overlap count once; one reaching out counts for its part inside; one outside, none;
// a self-crossing polygon cannot be clipped.
TEST(Outline, CoveredAreaCases) {
    const Ring room = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    auto square = [](double x, double y, double s) { return Ring{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}; };
    struct Case {
        const char* what;
        std::vector<Ring> cuts;
        double covered;
    };
    const Case cases[] = {
        {"one inside", {square(10, 10, 20)}, 400},
        {"two overlapping by 10 × 10", {square(10, 10, 20), square(20, 20, 20)}, 700},
        {"the same cut-out twice", {square(10, 10, 20), square(10, 10, 20)}, 400},
        {"across the edge, half out", {square(90, 40, 20)}, 200},
        {"outside", {square(200, 200, 20)}, 0},
        {"clockwise", {Ring{{10, 10}, {10, 30}, {30, 30}, {30, 10}}}, 400},
        {"a repeated corner", {Ring{{10, 10}, {30, 10}, {30, 10}, {30, 30}, {10, 30}}}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = host::covered_area(room, c.cuts);
        ASSERT_TRUE(a);
        EXPECT_NEAR(*a, c.covered, 1e-9);
    }
    const Ring bowtie = {{10, 10}, {30, 30}, {30, 10}, {10, 30}};
    EXPECT_TRUE(host::self_crossing(bowtie));
    EXPECT_FALSE(host::self_crossing(room));
    EXPECT_FALSE(host::covered_area(room, std::vector<Ring>{bowtie}));
    EXPECT_FALSE(host::covered_area(bowtie, std::vector<Ring>{room}));
}

} // namespace
