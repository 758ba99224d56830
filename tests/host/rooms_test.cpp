// Rooms' geometry (areas of simple and crossed rooms, the label's point) and a side's length
// changed, over seeded random rooms: right angles and the other sides' lengths kept, refusals
// leaving the room as it was.
#include "document/document.h"
#include "measure/rooms.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace host;
using rooms::Pt;

namespace {

std::vector<Pt> reversed(std::vector<Pt> c) {
    std::reverse(c.begin(), c.end());
    return c;
}

// An L of 6 × 4 with a 2 × 1 notch: 22 square units, a perimeter of 20.
const std::vector<Pt> kL = {{0, 0}, {6, 0}, {6, 3}, {4, 3}, {4, 4}, {0, 4}};

} // namespace

TEST(RoomGeometry, AreasOfSimpleAndCrossedRooms) {
    const struct {
        const char* name;
        std::vector<Pt> corners;
        double area;
        bool crossing;
    } cases[] = {
        {"L anticlockwise", kL, 22, false},
        {"L clockwise", reversed(kL), 22, false},
        {"bow tie: its two loops", {{0, 0}, {2, 0}, {0, 1}, {2, 1}}, 1, true},
        {"a side folded back", {{0, 0}, {4, 0}, {2, 0}, {2, 2}}, 2, true},
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(rooms::area(c.corners), c.area, 1e-12);
        EXPECT_EQ(rooms::self_crossing(c.corners), c.crossing);
    }
    EXPECT_DOUBLE_EQ(rooms::perimeter(kL), 20);
}

TEST(RoomGeometry, TheLabelPointIsInsideEvenWhereTheCentroidIsNot) {
    // A thin U: its centroid lies in the gap between the arms.
    const std::vector<Pt> u = {{0, 0}, {10, 0}, {10, 10}, {9, 10}, {9, 1}, {1, 1}, {1, 10}, {0, 10}};
    const Pt p = rooms::label_point(u);
    const bool inArm = (p[0] > 0 && p[0] < 1) || (p[0] > 9 && p[0] < 10) || (p[1] > 0 && p[1] < 1);
    EXPECT_TRUE(inArm && p[1] > 0 && p[1] < 10) << p[0] << " " << p[1];
    const Pt l = rooms::label_point(kL);
    EXPECT_NEAR(l[0], (18 * 3.0 + 4 * 2.0) / 22, 1e-12); // the centroid itself
}

namespace {

// A room of right angles: a rectangle with up to two corners notched, turned and moved, either way
// round, starting at any corner; or, one time in five, any simple shape of 4 to 8 corners.
std::vector<Pt> random_room(std::mt19937& rng) {
    std::uniform_real_distribution<double> size(20, 400), frac(0.15, 0.45), any(-1, 1);
    std::vector<Pt> c;
    if (rng() % 5 == 0) {
        const size_t n = 4 + rng() % 5;
        for (size_t i = 0; i < n; ++i) {
            const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n), r = size(rng);
            c.push_back({r * std::cos(a), r * std::sin(a)});
        }
    } else {
        const double w = size(rng), h = size(rng), nw = w * frac(rng), nh = h * frac(rng);
        c = {{0, 0}, {w, 0}};
        if (rng() % 2) c.insert(c.end(), {{w, h - nh}, {w - nw, h - nh}, {w - nw, h}});
        else c.push_back({w, h});
        if (rng() % 2) c.insert(c.end(), {{nw, h}, {nw, h - nh}, {0, h - nh}});
        else c.push_back({0, h});
    }
    const double turn = rng() % 3 == 0 ? 0 : any(rng) * M_PI, dx = any(rng) * 3000, dy = any(rng) * 3000;
    for (Pt& p : c) {
        // Kept in floats, as the document keeps them.
        const double x = p[0] * std::cos(turn) - p[1] * std::sin(turn) + dx;
        const double y = p[0] * std::sin(turn) + p[1] * std::cos(turn) + dy;
        p = {static_cast<float>(x), static_cast<float>(y)};
    }
    if (rng() % 2) std::reverse(c.begin(), c.end());
    std::rotate(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(rng() % c.size()), c.end());
    return c;
}

double side_length(const std::vector<Pt>& c, size_t i) {
    const Pt &a = c[i], &b = c[(i + 1) % c.size()];
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

// How far float corners may move a right angle's cosine: a few units in the last place of the
// coordinates, over each side.
double cosine_slack(const std::vector<Pt>& c, size_t k) {
    const size_t n = c.size();
    double most = 1;
    for (const Pt& p : c) most = std::max({most, std::fabs(p[0]), std::fabs(p[1])});
    const double ulp = most * std::numeric_limits<float>::epsilon();
    return 4 * ulp * (1 / side_length(c, (k + n - 1) % n) + 1 / side_length(c, k));
}

double cosine(const std::vector<Pt>& c, size_t k) {
    const size_t n = c.size();
    const Pt &a = c[(k + n - 1) % n], &b = c[k], &d = c[(k + 1) % n];
    const double ux = a[0] - b[0], uy = a[1] - b[1], vx = d[0] - b[0], vy = d[1] - b[1];
    return (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
}

} // namespace

TEST(RoomGeometry, TenThousandSideEditsKeepEveryRightAngleOrChangeNothing) {
    std::mt19937 rng(20270102);
    std::uniform_real_distribution<double> scale(0.05, 2.5);
    const double invalid[] = {0, -5, std::nan(""), std::numeric_limits<double>::infinity()};
    int done = 0, refused = 0, deviations = 0;
    for (int trial = 0; trial < 10000; ++trial) {
        Document doc;
        const std::vector<Pt> c = random_room(rng);
        const HandleId room = rooms::make(doc, doc.layer_group(0), c, "Pièce 1");
        ASSERT_TRUE(room);
        const std::vector<Pt> kept = rooms::corners(doc, room);
        const nlohmann::json before = doc.to_json();
        const size_t n = kept.size(), side = rng() % n;
        const double length = rng() % 10 == 0 ? invalid[rng() % 4] : side_length(kept, side) * scale(rng);
        std::string why;
        const auto moved = rooms::with_side(kept, side, length, &why);
        if (!moved || rooms::set_corners(doc, room, *moved) != kNoErr) {
            ++refused;
            EXPECT_EQ(why, "Construction impossible !");
            EXPECT_EQ(doc.to_json(), before) << "trial " << trial;
            continue;
        }
        ++done;
        const std::vector<Pt> now = rooms::corners(doc, room);
        ASSERT_EQ(now.size(), n);
        // The side that took up the difference: the closing one, or for it the one before.
        const size_t absorbing = side == n - 1 ? n - 2 : n - 1;
        for (size_t k = 0; k < n; ++k) {
            if (std::fabs(cosine(kept, k)) <= 1e-5 && std::fabs(cosine(now, k)) > cosine_slack(now, k)) ++deviations;
            if (k == side || k == absorbing) continue;
            EXPECT_NEAR(side_length(now, k), side_length(kept, k), 1e-3) << "trial " << trial << " side " << k;
        }
        EXPECT_NEAR(side_length(now, side), length, 1e-3 + length * 1e-6) << "trial " << trial;
    }
    EXPECT_EQ(deviations, 0);
    // Both kinds of outcome are exercised.
    EXPECT_GT(done, 2000);
    EXPECT_GT(refused, 2000);
}
