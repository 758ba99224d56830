// Lengths to geometry: triangle solving, the vertices of the regular shapes, and TraceTetrax writing,
// checking, measuring and turning a figure in a real host document.
#include "TetraxTraces.h"
#include "unit_host.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using tetrax_test::UnitHost;
using TracesTest = UnitHost;

constexpr float kTol = 1e-4f;
constexpr float kPi = 3.14159265f;

// --- CalculeAngles --------------------------------------------------------------------------------------

struct Triangle {
    float a, b, c;
    float area; // -2: impossible
};

class CalculeAnglesTest : public UnitHost, public ::testing::WithParamInterface<Triangle> {};

TEST_P(CalculeAnglesTest, AreaWhateverTheOrderOrRefusal) {
    const Triangle& t = GetParam();
    TracePossible = true;
    float area = CalculeAngles(t.a, t.b, t.c);
    if (t.area == -2) {
        EXPECT_EQ(area, -2);
        EXPECT_FALSE(TracePossible);
    } else {
        EXPECT_NEAR(area, t.area, 1e-4f * t.area);
        EXPECT_TRUE(TracePossible);
    }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(Sides, CalculeAnglesTest,
                         ::testing::Values(Triangle{3, 4, 5, 6}, Triangle{5, 4, 3, 6}, Triangle{4, 5, 3, 6},
                                           Triangle{3, 5, 4, 6}, Triangle{2, 2, 2, 1.7320508f},
                                           // two sides tie for longest, in every position
                                           Triangle{5, 5, 6, 12}, Triangle{6, 5, 5, 12}, Triangle{5, 6, 5, 12},
                                           Triangle{6, 6, 5, 13.635890f}, Triangle{1000, 1000, 1, 499.99994f},
                                           Triangle{1, 1, 2, -2}, // flat
                                           Triangle{2, 1, 1, -2}, Triangle{1, 2, 1, -2},
                                           Triangle{1, 2, 10, -2}, // impossible
                                           Triangle{0, 1, 1, -2}, Triangle{-1, 3, 3, -2}, Triangle{kNaN, 1, 1, -2}));

TEST_F(TracesTest, CalculeAnglesNamesEachAngleAfterTheSideItFaces) {
    // (BC, AC, AB) as TraceTetrax passes triangle ABC: BAC faces BC, ABC faces AC, BCA faces AB.
    TracePossible = false;
    CalculeAngles(3, 4, 5);
    EXPECT_NEAR(AngleBCA, kPi / 2, 1e-5f);
    EXPECT_NEAR(AngleBAC, std::atan2(3.0f, 4.0f), 1e-5f);
    EXPECT_NEAR(AngleABC, std::atan2(4.0f, 3.0f), 1e-5f);
    EXPECT_FALSE(TracePossible) << "success leaves the flag as it was";

    CalculeAngles(5, 4, 3);
    EXPECT_NEAR(AngleBAC, kPi / 2, 1e-5f);
}

// --- Regular shapes -------------------------------------------------------------------------------------

void ExpectVertex(int i, float h, float v) {
    SCOPED_TRACE(testing::Message() << "vertex "
                                    << "ABCD"[i]);
    EXPECT_NEAR(Sommet[i].p.h, h, kTol);
    EXPECT_NEAR(Sommet[i].p.v, v, kTol);
    EXPECT_EQ(Sommet[i].in.h, Sommet[i].p.h);
    EXPECT_EQ(Sommet[i].in.v, Sommet[i].p.v);
    EXPECT_EQ(Sommet[i].out.h, Sommet[i].p.h);
    EXPECT_EQ(Sommet[i].out.v, Sommet[i].p.v);
}

TEST_F(TracesTest, RectangleKeepsAAndTheDirectionOfABAndTurnsCounterClockwise) {
    SetVertex(0, 0, 0);
    SetVertex(1, 10, 0);
    EXPECT_EQ(CalculeSommetsRectangleOuCarre(20, 5), kNoErr);
    ExpectVertex(0, 0, 0);
    ExpectVertex(1, 20, 0);
    ExpectVertex(2, 20, 5);
    ExpectVertex(3, 0, 5);
    EXPECT_NEAR(DiagoUn, std::sqrt(425.0f), kTol);
    EXPECT_EQ(DiagoDeux, DiagoUn);

    // At scale 2 the document is twice the real lengths; the diagonals stay real-world.
    Echelle = 2;
    SetVertex(0, 1, 1);
    SetVertex(1, 1, 50); // AB points up: BC turns to the left, towards -h
    CalculeSommetsRectangleOuCarre(10, 3);
    ExpectVertex(1, 1, 21);
    ExpectVertex(2, -5, 21);
    ExpectVertex(3, -5, 1);
    EXPECT_NEAR(DiagoUn, std::sqrt(109.0f), kTol);
}

TEST_F(TracesTest, ParallelogramKeepsTheDirectionOfBC) {
    SetVertex(0, 0, 0);
    SetVertex(1, 10, 0);
    SetVertex(2, 13, 4);
    EXPECT_EQ(CalculeSommetsParallelogrammeOuLosange(10, 10), kNoErr);
    ExpectVertex(1, 10, 0);
    ExpectVertex(2, 16, 8);
    ExpectVertex(3, 6, 8);
    EXPECT_NEAR(DiagoUn, std::sqrt(320.0f), kTol);
    EXPECT_NEAR(DiagoDeux, std::sqrt(80.0f), kTol);
}

// --- TraceTetrax ----------------------------------------------------------------------------------------

class TraceTetraxTest : public UnitHost {
protected:
    void SetUp() override {
        UnitHost::SetUp();
        ASSERT_EQ(sAIArt->NewArt(kPathArt, kPlaceAboveAll, nullptr, &AHTetrax), kNoErr);
        ASSERT_EQ(sAIPath->SetPathSegmentCount(AHTetrax, 4), kNoErr);
        ASSERT_EQ(sAIPath->SetPathClosed(AHTetrax, kASTrue), kNoErr);
        TracePossible = true;
    }

    // The figure's vertices and the six lengths they give (at scale Echelle).
    void Figure(std::initializer_list<AIRealPoint> vertices) {
        int i = 0;
        for (AIRealPoint p : vertices) SetVertex(i++, p.h, p.v);
        auto len = [](int a, int b) {
            return std::hypot(Sommet[a].p.h - Sommet[b].p.h, Sommet[a].p.v - Sommet[b].p.v) / Echelle;
        };
        CoteUn = len(0, 1), CoteDeux = len(1, 2), CoteTrois = len(2, 3), CoteQuatre = len(3, 0);
        DiagoUn = len(0, 2), DiagoDeux = len(1, 3);
        AngleRotation = std::atan2(Sommet[3].p.v - Sommet[0].p.v, Sommet[3].p.h - Sommet[0].p.h);
    }

    AIPathSegment Document(int i) {
        AIPathSegment s{};
        EXPECT_EQ(sAIPath->GetPathSegments(AHTetrax, static_cast<int16_t>(i), 1, &s), kNoErr);
        return s;
    }

    const std::vector<std::string>& alerts() { return host().record.alerts; }
};

TEST_F(TraceTetraxTest, WritesTheFigureAndMeasuresTheSquare) {
    Figure({{0, 0}, {72, 0}, {72, 72}, {0, 72}});
    EXPECT_EQ(TraceTetrax(), kNoErr);
    EXPECT_TRUE(alerts().empty());
    EXPECT_NEAR(Aire, 6.4516f, 1e-5f);
    for (int i = 0; i < 4; ++i) {
        AIPathSegment s = Document(i);
        EXPECT_NEAR(s.p.h, Sommet[i].p.h, kTol);
        EXPECT_NEAR(s.p.v, Sommet[i].p.v, kTol);
    }
    EXPECT_NEAR(Document(2).p.h, 72, kTol);
    EXPECT_NEAR(Document(2).p.v, 72, kTol);
}

TEST_F(TraceTetraxTest, TurnsTheFigureAboutAToTheRotationAngle) {
    Figure({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); // D - A points up (pi/2)
    AngleRotation = 0;
    EXPECT_EQ(TraceTetrax(), kNoErr);
    const float expected[4][2] = {{0, 0}, {0, -10}, {10, -10}, {10, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Document(i).p.h, expected[i][0], kTol);
        EXPECT_NEAR(Document(i).p.v, expected[i][1], kTol);
        // The vertices are read back from the document.
        EXPECT_EQ(Sommet[i].p.h, Document(i).p.h);
        EXPECT_EQ(Sommet[i].p.v, Document(i).p.v);
    }
    EXPECT_NEAR(std::atan2(Sommet[3].p.v - Sommet[0].p.v, Sommet[3].p.h - Sommet[0].p.h), AngleRotation, 1e-5f);
}

TEST_F(TraceTetraxTest, TheCurrentAngleLeavesTheVerticesWhereTheyAre) {
    Figure({{5, 7}, {40, 12}, {33, 60}, {-2, 44}});
    AIPathSegment before[4];
    for (int i = 0; i < 4; ++i) before[i] = Sommet[i];
    TraceTetrax();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(Sommet[i].p.h, before[i].p.h, 1e-3f);
        EXPECT_NEAR(Sommet[i].p.v, before[i].p.v, 1e-3f);
    }
}

// Not a parallelogram: the sum of triangles ABC and ABD (6500 square points) is not the area inside.
TEST_F(TraceTetraxTest, TheAreaIsTheAreaTheFigureEncloses) {
    struct Cas {
        const char* what;
        std::initializer_list<AIRealPoint> vertices;
        float echelle;
        double squarePoints; // at scale 1
    } cas[] = {
        {"general figure", {{0, 0}, {100, 0}, {100, 50}, {20, 80}}, 1, 6000},
        {"same at scale 2 (a quarter of the real area)", {{0, 0}, {100, 0}, {100, 50}, {20, 80}}, 2, 1500},
        {"clockwise", {{0, 0}, {0, 80}, {100, 50}, {100, 0}}, 1, 6500},
        {"not convex", {{0, 0}, {100, 0}, {30, 30}, {0, 100}}, 1, 3000},
        {"crossed: both lobes", {{0, 0}, {100, 0}, {0, 100}, {100, 100}}, 1, 5000},
        {"parallelogram", {{0, 0}, {100, 0}, {130, 40}, {30, 40}}, 1, 4000},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.what);
        Echelle = c.echelle;
        Figure(c.vertices);
        TracePossible = true;
        Aire = -1;
        TraceTetrax();
        EXPECT_TRUE(alerts().empty());
        EXPECT_NEAR(Aire, c.squarePoints * 6.4516 / 5184, 1e-4);
    }
}

TEST_F(TraceTetraxTest, AnImpossibleFlagShowsTheAlertAndWritesNothing) {
    Figure({{0, 0}, {72, 0}, {72, 72}, {0, 72}});
    TracePossible = false;
    Aire = 1.5f;
    EXPECT_EQ(TraceTetrax(), kNoErr);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0], "Construction impossible !");
    EXPECT_EQ(Document(2).p.h, 0) << "the path keeps its old segments";
    EXPECT_EQ(Aire, 1.5f);
}

// Checked before anything is written: the path keeps what it had (its segments are still at the origin).
TEST_F(TraceTetraxTest, AFailedCheckShowsTheAlertAndWritesNothing) {
    struct Cas {
        const char* what;
        void (*spoil)();
    } cas[] = {
        {"ABC", [] { DiagoUn = CoteUn + CoteDeux; }},
        {"ABD",
         [] {
             CoteQuatre = 10;
             DiagoDeux = CoteUn - 10;
         }},
        {"a zero side", [] { CoteUn = 0; }},
        {"a vertex off the pasteboard", [] { SetVertex(2, 16384, 10); }},
        {"off the pasteboard once turned",
         [] {
             AngleRotation = -3.1415926f / 4;
             SetVertex(2, 16000, 16000);
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.what);
        host().record.alerts.clear();
        Figure({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); // D - A at pi/2
        AngleRotation = 0;                            // would turn the figure
        c.spoil();
        TracePossible = true;
        Aire = 1.5f;
        TraceTetrax();
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0], "Construction impossible !");
        EXPECT_FALSE(TracePossible);
        EXPECT_EQ(Aire, 1.5f);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Document(i).p.h, 0) << "segment " << i;
            EXPECT_EQ(Document(i).p.v, 0) << "segment " << i;
        }
    }
}

// The panel's values wait for the next figure: nothing is checked or shown until there is one.
TEST_F(TraceTetraxTest, WithoutAFigurePathNothingIsCheckedOrShown) {
    AIArtHandle path = AHTetrax;
    Figure({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    sAIArt->DisposeArt(path);
    Aire = 1.5f;
    TracePossible = false; // as at load, before any click: not a failure of these lengths
    EXPECT_EQ(TraceTetrax(), kNoErr);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(Aire, 1.5f);

    AHTetrax = nullptr;
    DiagoUn = 100; // impossible lengths, of no figure yet
    TraceTetrax();
    EXPECT_TRUE(alerts().empty());
}

// The panel may act while the user is clicking a new figure: Sommet then holds the new vertices, and
// the last figure's path must stay where it is.
TEST_F(TraceTetraxTest, DuringAConstructionTheLastFigureIsLeftAlone) {
    Figure({{0, 0}, {72, 0}, {72, 72}, {0, 72}});
    TraceTetrax();
    Figure({{300, 300}, {310, 300}, {310, 310}, {300, 310}});
    NbPoints = 1;
    Aire = 1.5f;
    TraceTetrax();
    EXPECT_TRUE(alerts().empty());
    EXPECT_NEAR(Document(2).p.h, 72, kTol);
    EXPECT_EQ(Aire, 1.5f);
}

TEST_F(TraceTetraxTest, ANonFiniteVertexNeverReachesTheDocument) {
    Figure({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    SetVertex(2, std::numeric_limits<float>::infinity(), 0);
    TraceTetrax();
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_FALSE(TracePossible);
    EXPECT_EQ(Document(2).p.h, 0);
}

TEST_F(TraceTetraxTest, DetruitTraceDisposesOfLiveArtOnlyAndKeepsTheHandle) {
    AIArtHandle path = AHTetrax;
    DetruitTrace(&path);
    EXPECT_FALSE(sAIArt->ValidArt(AHTetrax, kASTrue));
    EXPECT_EQ(path, AHTetrax);
    DetruitTrace(&path); // already gone: nothing
    AIArtHandle none = nullptr;
    DetruitTrace(&none);
}

} // namespace
