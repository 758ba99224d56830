// Plane geometry of the figure: circle intersections (crossing, tangent, apart, nested, coincident),
// the choice between symmetric points, the foot of a perpendicular and the side test.
#include "Utilitaires.h"
#include "unit_host.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace {

using tetrax_test::UnitHost;

constexpr float kTol = 1e-4f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Intersection {
    const char* what;
    // Circle 1 has centre P1 and radius r1, circle 2 has P2 and r2; Pref selects one of the two
    // crossing points.
    AIRealPoint P1, P2;
    float r1, r2;
    AIRealPoint Pref;
    bool possible;
    AIRealPoint expected; // unused when not possible
};

// UnitHost already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class IntersectionTest : public UnitHost, public ::testing::WithParamInterface<Intersection> {};

// An impossible construction still returns kNoErr. The refusal shows only in TracePossible and in
// a result left unwritten, so a caller must read the flag before using the point.
TEST_P(IntersectionTest, PointNearerToTheReferenceOrFailure) {
    const Intersection& c = GetParam();
    // A point that no case expects, so that any write on the refused path is noticed.
    const AIRealPoint untouched = {-777, 333};
    AIRealPoint result = untouched;
    TracePossible = !c.possible; // the function must set it either way

    EXPECT_EQ(PointIntersectionArcs(c.P1, c.P2, c.Pref, c.r1, c.r2, &result), kNoErr);
    EXPECT_EQ(TracePossible, c.possible);
    if (c.possible) {
        EXPECT_NEAR(result.h, c.expected.h, kTol);
        EXPECT_NEAR(result.v, c.expected.v, kTol);
        // The point really is on both circles.
        EXPECT_NEAR(std::hypot(result.h - c.P1.h, result.v - c.P1.v), c.r1, 1e-3f);
        EXPECT_NEAR(std::hypot(result.h - c.P2.h, result.v - c.P2.v), c.r2, 1e-3f);
    } else {
        // Compared exactly, since a refusal must not store even a nearly equal value.
        EXPECT_EQ(result.h, untouched.h);
        EXPECT_EQ(result.v, untouched.v);
    }
}

// With d between the centres, the crossing lies (r1² - r2² + d²) / 2d along the line from P1. For
// radii 10 and 9 with d = 2 that is 23 / 4 = 5.75, and the height is sqrt(100 - 33.0625) =
// 8.181534. Swapping the radii measures 5.75 back from P2, so h = 2 - 5.75 = -3.75. Coincident
// centres give no such line, and equal circles share every point, so both cases are refused.
INSTANTIATE_TEST_SUITE_P(
    Circles, IntersectionTest,
    ::testing::Values(
        Intersection{"crossing, above", {0, 0}, {10, 0}, 10, 10, {5, 100}, true, {5, 8.660254f}},
        Intersection{"crossing, below", {0, 0}, {10, 0}, 10, 10, {5, -100}, true, {5, -8.660254f}},
        Intersection{"tangent outside", {0, 0}, {10, 0}, 4, 6, {5, 100}, true, {4, 0}},
        Intersection{"tangent inside", {0, 0}, {2, 0}, 5, 3, {0, 50}, true, {5, 0}},
        Intersection{"apart", {0, 0}, {10, 0}, 3, 4, {5, 5}, false, {}},
        Intersection{"nested, no contact", {0, 0}, {1, 0}, 10, 2, {5, 5}, false, {}},
        Intersection{"nested the other way", {0, 0}, {1, 0}, 2, 10, {5, 5}, false, {}},
        // Both centres inside both circles: measured from the centre of the larger circle.
        Intersection{"inner, r1 larger", {0, 0}, {2, 0}, 10, 9, {0, 50}, true, {5.75f, 8.181534f}},
        Intersection{"inner, r1 larger, below", {0, 0}, {2, 0}, 10, 9, {0, -50}, true, {5.75f, -8.181534f}},
        Intersection{"inner, r2 larger", {0, 0}, {2, 0}, 9, 10, {0, 50}, true, {-3.75f, 8.181534f}},
        Intersection{"P2 inside circle 1 only", {0, 0}, {4, 0}, 5, 3, {0, 50}, true, {4, 3}},
        Intersection{"P1 inside circle 2 only", {0, 0}, {4, 0}, 3, 5, {0, -50}, true, {0, -3}},
        Intersection{"tilted line of centres", {1, 1}, {4, 5}, 5, 5, {100, -100}, true, {5.964102f, 0.401924f}},
        Intersection{"coincident centres, same circle", {3, 3}, {3, 3}, 5, 5, {0, 0}, false, {}},
        Intersection{"coincident centres, zero radii", {3, 3}, {3, 3}, 0, 0, {0, 0}, false, {}},
        Intersection{"radius not a number", {0, 0}, {10, 0}, kNaN, 6, {0, 0}, false, {}},
        Intersection{"reference not a number", {0, 0}, {10, 0}, 10, 10, {kNaN, 0}, false, {}}),
    [](const ::testing::TestParamInfo<Intersection>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ within the suite: "crossing, above" becomes "crossing__above". Two descriptions
        // that differ only in punctuation would collide.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

using GeometryTest = UnitHost;

// The candidates lie at the given length on either side of the origin, here (3, 0) and (-3, 0).
// From (10, 0) they are 7 and 13 away, so farther picks (-3, 0) and nearer picks (3, 0).
TEST_F(GeometryTest, PlusLoinProcheDeChoosesBySideAndBreaksTiesTowardsPlusWhenFarther) {
    struct Cas {
        AIRealPoint reference;
        bool farther;
        AIRealPoint expected;
    } cas[] = {
        {{10, 0}, true, {-3, 0}},   {{10, 0}, false, {3, 0}}, {{-10, 0}, true, {3, 0}},
        {{-10, 0}, false, {-3, 0}}, {{0, 5}, true, {3, 0}}, // equally far from both: origin + v when farther
        {{0, 5}, false, {-3, 0}},                           // and origin - v when nearer
    };
    for (const Cas& c : cas) {
        AIRealPoint p = PlusLoinProcheDe(3, 0, AIRealPoint{0, 0}, c.reference, c.farther);
        EXPECT_NEAR(p.h, c.expected.h, kTol) << c.reference.h << "," << c.reference.v << " " << c.farther;
        EXPECT_NEAR(p.v, c.expected.v, kTol);
    }
    // The angle is honoured: a quarter turn from the origin (1, 1).
    AIRealPoint p = PlusLoinProcheDe(2, 1.57079637f, AIRealPoint{1, 1}, AIRealPoint{1, 10}, false);
    // The candidates are (1, 3) and (1, -1); the reference (1, 10) is 7 from the first and 11 from
    // the second.
    EXPECT_NEAR(p.h, 1, kTol);
    EXPECT_NEAR(p.v, 3, kTol);
}

// The foot is the projection of the first point on the line through the other two.
TEST_F(GeometryTest, PiedIsTheFootOfThePerpendicularAndAWhenTheLineIsAPoint) {
    AIRealPoint P = {5, 5}, A = {0, 0}, B = {10, 0};
    AIRealPoint f = Pied(&P, &A, &B);
    EXPECT_NEAR(f.h, 5, kTol);
    EXPECT_NEAR(f.v, 0, kTol);

    // On a slanted line: AQ·AC / |AC|² = 100 / 200, so the foot is halfway along AC, at (5, 5).
    AIRealPoint Q = {0, 10}, C = {10, 10};
    f = Pied(&Q, &A, &C);
    EXPECT_NEAR(f.h, 5, kTol);
    EXPECT_NEAR(f.v, 5, kTol);

    // With both ends equal the squared length is zero and a plain projection would divide by it.
    // The shared point is expected back exactly, hence EXPECT_EQ.
    AIRealPoint same = {2, 3};
    f = Pied(&P, &same, &same);
    EXPECT_EQ(f.h, 2);
    EXPECT_EQ(f.v, 3);
}

// The first two points give one vector and the last two the other: (10, 0) with (0, 5) yields 10 *
// 5 - 0 * 0 = 50. The sign gives the side, with v growing upwards; the size grows with both
// lengths, so it is not a distance.
TEST_F(GeometryTest, ProdVectIsPositiveToTheLeftOfTheDirectedLine) {
    AIRealPoint a = {0, 0}, b = {10, 0}, c = {5, 0}, up = {5, 5}, down = {5, -5};
    EXPECT_FLOAT_EQ(prodVect(&a, &b, &c, &up), 50);
    EXPECT_FLOAT_EQ(prodVect(&a, &b, &c, &down), -50);
    // The second vector has no length here, so the result is zero and names no side.
    EXPECT_FLOAT_EQ(prodVect(&a, &b, &c, &c), 0);
}

} // namespace
