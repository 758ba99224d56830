// The survey fit on its own: known figures come back exactly, noisy surveys within their noise, a
// measurement off by 5 cm is named when angles check it, six lengths alone only say that they
// disagree, and data that cannot make a quadrilateral are refused.
#include "document/document.h"
#include "measure/survey.h"
#include "session/session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using host::survey::Measure;
using host::survey::Point;
using host::survey::Unit;
using host::survey::Verdict;
using Quad = std::array<Point, 4>;

// Tests pick a measure by its position here (2 is CD, 4 is AC), so another order would change
// which measure they alter or remove.
constexpr int kPairs[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}}; // AB BC CD DA AC BD

double dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The turn, in degrees, from the side to the next corner round to the side to the previous one; at
// + 3 is at - 1 without going negative. At C of kRectangle the directions are 180° and -90°, a
// difference of -270°, which the loop lifts to 90°. Corners must run as in the figures below; an
// inward corner then gives more than 180°, about 203° at C of kConcave.
double interior_deg(const Quad& q, int at) {
    Point v = q[at], n = q[(at + 1) % 4], p = q[(at + 3) % 4];
    double a = std::atan2(p.y - v.y, p.x - v.x) - std::atan2(n.y - v.y, n.x - v.x);
    while (a <= 0) a += 2 * std::numbers::pi;
    return a * 180 / std::numbers::pi;
}

// The survey of a figure (A at the origin, B on the x axis): its six lengths, and its four angles
// when asked, each with the default precisions.
std::vector<Measure> survey_of(const Quad& q, bool angles) {
    std::vector<Measure> ms;
    for (auto [a, b] : kPairs) ms.push_back(Measure::length(a, b, dist(q[a], q[b]), 1.0, Unit::Metre));
    if (angles)
        for (int k = 0; k < 4; ++k) ms.push_back(Measure::angle(k, interior_deg(q, k), 0.1));
    return ms;
}

// ASSERT cannot be used in a function that returns a value, so a failed fit is reported here and
// an empty Fit goes back; the caller's own checks then still run.
host::survey::Fit fit_ok(const std::vector<Measure>& ms) {
    std::string error;
    auto f = host::survey::fit(ms, &error);
    EXPECT_TRUE(f) << error;
    return f ? *f : host::survey::Fit{};
}

// Coordinates are centimetres. Each figure has A at the origin and B on the x axis, the position
// in which fit() returns its vertices, so the two can be compared without turning or shifting.
const Quad kRectangle{Point{0, 0}, {400, 0}, {400, 300}, {0, 300}};
const Quad kGeneral{Point{0, 0}, {512, 0}, {563, 371}, {-38, 296}};
const Quad kConcave{Point{0, 0}, {500, 0}, {250, 120}, {0, 400}}; // C points inwards
const Quad kRoom{Point{0, 0}, {348, 0}, {372, 380}, {-12, 357}};  // BD: 5,07 m

TEST(Survey, KnownFiguresComeBackExactly) {
    for (const Quad* q : {&kRectangle, &kGeneral, &kConcave})
        for (bool angles : {false, true}) {
            auto f = fit_ok(survey_of(*q, angles));
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(f.vertices[k].x, (*q)[k].x, 1e-6) << k;
                EXPECT_NEAR(f.vertices[k].y, (*q)[k].y, 1e-6) << k;
            }
            EXPECT_EQ(f.verdict, Verdict::Agree) << f.message;
            EXPECT_EQ(f.redundancy, angles ? 5 : 1);
            EXPECT_NEAR(f.sigma0, 0, 1e-6);
        }
    // Five lengths fix the figure and leave nothing to check it. Without AC, C may lie on either side
    // of BD (C mirrored across it leaves a simple room with its hollow at C): the convex room is the
    // one given.
    const Quad shallow{Point{0, 0}, {500, 0}, {300, 300}, {0, 400}};
    for (int left : {2, 4})
        for (const Quad* q : {&kGeneral, &shallow}) {
            auto five = survey_of(*q, false);
            five.erase(five.begin() + left);
            auto f = fit_ok(five);
            EXPECT_EQ(f.verdict, Verdict::Exact) << left;
            for (int k = 0; k < 4; ++k) EXPECT_LT(dist(f.vertices[k], (*q)[k]), 1e-6) << left << " " << k;
        }
}

// Any one of the six lengths and four angles can be left out (the one that the verdict names): the
// others still build the figure and give it back.
TEST(Survey, AnyOneMeasurementCanBeLeftOut) {
    for (const Quad* q : {&kRoom, &kConcave})
        for (int left = 0; left < 10; ++left) {
            auto ms = survey_of(*q, true);
            ms.erase(ms.begin() + left);
            auto f = fit_ok(ms);
            for (int k = 0; k < 4; ++k) EXPECT_LT(dist(f.vertices[k], (*q)[k]), 1e-6) << left << " " << k;
        }
    // The four sides and two angles, no diagonal.
    auto ms = survey_of(kRoom, true);
    ms.erase(ms.begin() + 4, ms.begin() + 6);
    ms.erase(ms.begin() + 4); // the angle at A
    auto f = fit_ok(ms);
    for (int k = 0; k < 4; ++k) EXPECT_LT(dist(f.vertices[k], kRoom[k]), 1e-6) << k;
}

TEST(Survey, NoisySurveysComeBackWithinTheirNoise) {
    for (const Quad* q : {&kRectangle, &kGeneral})
        for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            std::mt19937 rng(seed);
            std::normal_distribution<double> noise(0, 1);
            // Even seeds include the angles, odd ones use the lengths alone, so both kinds of
            // survey are tried on each figure.
            auto ms = survey_of(*q, seed % 2 == 0);
            // The noise has unit deviation and is scaled by each measure's own precision: 1 cm for
            // a length, 0.1° for an angle.
            for (Measure& m : ms) m.value += noise(rng) * m.sigma;
            auto f = fit_ok(ms);
            // Starts at B, since A is the fixed origin.
            for (int k = 1; k < 4; ++k) {
                // Three times the spread that the fit itself reports; the 1e-9 leaves room for
                // rounding where a spread is zero or nearly so.
                EXPECT_LE(std::fabs(f.vertices[k].x - (*q)[k].x), 3 * f.spread[k].x + 1e-9) << seed << " " << k;
                EXPECT_LE(std::fabs(f.vertices[k].y - (*q)[k].y), 3 * f.spread[k].y + 1e-9) << seed << " " << k;
            }
            // Only naming a measure is ruled out here; a verdict of Disagree would still pass.
            EXPECT_NE(f.verdict, Verdict::Outlier) << seed << ": " << f.message;
        }
}

TEST(Survey, AMeasurementOffByFiveCentimetresIsNamedWhenAnglesCheckIt) {
    struct Case {
        int index; // in survey_of's order: AB BC CD DA AC BD, then the angles at A B C D
        double off;
        const char* message;
    };
    const Case cases[] = {
        {5, 5,
         "La diagonale BD mesurée (5,12 m) s'écarte de 5,0 cm de la figure que donnent les autres mesures ; "
         "vérifiez-la."},
        {2, -5,
         "Le côté CD mesuré (3,797 m) s'écarte de 5,0 cm de la figure que donnent les autres mesures ; vérifiez-le."},
        {0, 5,
         "Le côté AB mesuré (3,53 m) s'écarte de 5,0 cm de la figure que donnent les autres mesures ; vérifiez-le."},
        {7, 0.6,
         "L'angle en B mesuré (94,21°) s'écarte de 0,6° de la figure que donnent les autres mesures ; vérifiez-le."},
    };
    for (const Case& c : cases) {
        auto ms = survey_of(kRoom, true);
        ms[c.index].value += c.off;
        auto f = fit_ok(ms);
        EXPECT_EQ(f.verdict, Verdict::Outlier) << c.index << ": " << f.message;
        EXPECT_EQ(f.named, c.index);
        EXPECT_EQ(f.message, c.message);
    }
}

// With six lengths only one checks the others, and it checks them weakly (a side's share of the check
// is 5 to 25 %): an error of 10 cm shows on every one.
TEST(Survey, SixLengthsWithOneOffDisagreeWithoutNamingOne) {
    for (int index = 0; index < 6; ++index) {
        auto ms = survey_of(kGeneral, false);
        ms[index].value += 10;
        auto f = fit_ok(ms);
        EXPECT_EQ(f.verdict, Verdict::Disagree) << index;
        // -1 stands for no measure named, as 0 would mean AB.
        EXPECT_EQ(f.named, -1);
        EXPECT_NE(f.message.find("aucune ne peut être désignée"), std::string::npos) << f.message;
        // With one check, every normalised residual has the same size.
        for (const auto& r : f.residuals) EXPECT_NEAR(std::fabs(r.w), std::fabs(f.residuals[0].w), 1e-6);
    }
}

// Rooms whose hollow corner is A or B have D or C below AB: a start that puts both above descends
// onto a crossed figure, or onto the room folded over AB.
TEST(Survey, ConcaveRoomsWithTheHollowCornerAtAOrBFit) {
    struct Case {
        const char* what;
        std::vector<Measure> measures;
        Quad room;
        double sigma0;
    };
    auto cm = [](int a, int b, double v, double sigma = 1) { return Measure::length(a, b, v, sigma); };
    const Case cases[] = {
        {"six lengths, the hollow at A",
         {cm(0, 1, 334.2990), cm(1, 2, 1088.6597), cm(2, 3, 735.1458), cm(3, 0, 294.3396), cm(0, 2, 788.0562),
          cm(1, 3, 594.4774)},
         Quad{Point{0, 0}, {334.299, 0}, {-676.627, 403.991}, {-231.846, -181.337}},
         0},
        {"CD not measured, an angle at D, the hollow at B",
         {cm(0, 1, 283.5356, 0.5), cm(1, 2, 161.0527, 0.5), cm(3, 0, 1052.0399, 0.5), cm(0, 2, 425.6966, 0.5),
          cm(1, 3, 998.7451, 0.5), Measure::angle(3, 23.03776, 0.2)},
         Quad{Point{0, 0}, {283.488, 0}, {415.835, -91.673}, {334.636, 997.402}},
         1.17},
    };
    for (const Case& c : cases) {
        std::string error;
        auto f = host::survey::fit(c.measures, &error);
        ASSERT_TRUE(f) << c.what << ": " << error;
        EXPECT_EQ(f->verdict, Verdict::Agree) << c.what << ": " << f->message;
        EXPECT_NEAR(f->sigma0, c.sigma0, 0.005) << c.what;
        for (int k = 0; k < 4; ++k) EXPECT_LT(dist(f->vertices[k], c.room[k]), 0.01) << c.what << " " << k;
    }
}

// A concave room drawn at random in a 10 m square, its hollow corner at `hollow`: A at the origin, B
// on the x axis, counter-clockwise, sides and diagonals of 1 m at least, no corner under 15°, the
// hollow one between 190° and 330°.
Quad concave_room(std::mt19937& rng, int hollow) {
    std::uniform_real_distribution<double> at(0, 1000);
    for (;;) {
        Quad q;
        for (Point& p : q) p = {at(rng), at(rng)};
        double area2 = 0;
        for (int i = 0; i < 4; ++i) area2 += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
        if (area2 < 0) std::swap(q[1], q[3]);
        int reflex = -1, reflexes = 0;
        bool fair = true;
        for (int k = 0; k < 4; ++k) {
            double a = interior_deg(q, k);
            if (a > 180) reflex = k, ++reflexes;
            fair = fair && a >= 15 && (a <= 180 || (a >= 190 && a <= 330));
        }
        // A crossed order has angles that do not add up to 360°.
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += interior_deg(q, k);
        for (auto [a, b] : kPairs) fair = fair && dist(q[a], q[b]) >= 100;
        if (reflexes != 1 || !fair || std::fabs(sum - 360) > 1e-6) continue;
        Quad r;
        for (int k = 0; k < 4; ++k) r[(hollow + k) % 4] = q[(reflex + k) % 4];
        double c = (r[1].x - r[0].x) / dist(r[0], r[1]), s = -(r[1].y - r[0].y) / dist(r[0], r[1]);
        Quad out;
        for (int k = 0; k < 4; ++k) {
            double x = r[k].x - r[0].x, y = r[k].y - r[0].y;
            out[k] = {x * c - y * s, x * s + y * c};
        }
        return out;
    }
}

TEST(Survey, SeededConcaveRoomsAreNeitherRefusedNorFolded) {
    std::mt19937 rng(19);
    std::normal_distribution<double> noise(0, 0.5);
    for (int hollow = 0; hollow < 4; ++hollow) {
        int wrong = 0;
        for (int i = 0; i < 900; ++i) {
            const Quad room = concave_room(rng, hollow);
            // Six lengths; the four angles too; or the angles at C and D instead of CD.
            auto ms = survey_of(room, i % 3 != 0);
            if (i % 3 == 2) ms.erase(ms.begin() + 2, ms.begin() + 3), ms.erase(ms.begin() + 5, ms.begin() + 7);
            for (Measure& m : ms) m.value += noise(rng) * m.sigma;
            std::string error;
            auto f = host::survey::fit(ms, &error);
            bool right = f.has_value();
            // (Folded is metres off; the noise moves a vertex within a few of its spreads.)
            for (int k = 1; right && k < 4; ++k)
                right = std::fabs(f->vertices[k].x - room[k].x) <= 5 * f->spread[k].x + 0.01 &&
                        std::fabs(f->vertices[k].y - room[k].y) <= 5 * f->spread[k].y + 0.01;
            if (!right && ++wrong <= 3)
                ADD_FAILURE() << "hollow at "
                              << "ABCD"[hollow] << ", room " << i << " (C at " << room[2].x << ", " << room[2].y
                              << "; D at " << room[3].x << ", " << room[3].y << "): "
                              << (f ? "C fitted at " + std::to_string(f->vertices[2].x) + ", " +
                                          std::to_string(f->vertices[2].y)
                                    : error);
        }
        EXPECT_EQ(wrong, 0) << "hollow "
                            << "ABCD"[hollow];
    }
}

TEST(Survey, ImpossibleDataAreRefusedClearly) {
    struct Case {
        const char* what;
        std::vector<Measure> measures;
        const char* error;
    };
    auto with = [](std::vector<Measure> ms, int index, double value) {
        ms[index].value = value;
        return ms;
    };
    auto without = [](std::vector<Measure> ms, int index) {
        ms.erase(ms.begin() + index);
        return ms;
    };
    const auto six = survey_of(kRectangle, false);
    const Case cases[] = {
        {"AC beyond AB + BC", with(six, 4, 800),
         "Ces longueurs ne peuvent pas former de quadrilatère : AC (8 m) dépasse AB + BC de 1 m, le triangle ne se "
         "ferme pas. Vérifiez-les."},
        {"BD beyond AB + DA", with(six, 5, 1000), "BD (10 m) dépasse AB + DA de 3 m"},
        {"CD far from any figure", with(six, 2, 2000),
         "même la figure qui leur va le mieux en manque de plus d'un dixième"},
        {"the four sides alone", without(without(six, 5), 4), "Il manque des mesures pour construire la figure"},
        {"an angle alone", {Measure::angle(0, 90, 0.1)}, "Il manque des mesures pour construire la figure"},
        {"a flat figure",
         {Measure::length(0, 1, 300, 1), Measure::length(1, 2, 200, 1), Measure::length(0, 2, 500, 1),
          Measure::length(3, 0, 250, 1), Measure::length(1, 3, 550, 1)},
         "Ces mesures ne suffisent pas à fixer la figure"},
        {"crossed sides (a bow tie)", survey_of(Quad{Point{0, 0}, {400, 0}, {0, 300}, {400, 300}}, false),
         "a deux côtés qui se croisent"},
        {"no precision", with(std::vector<Measure>{Measure::length(0, 1, 300, 0)}, 0, 300),
         "n'est pas une mesure possible"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host::survey::fit(c.measures, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(Survey, LengthsAndAnglesAsTyped) {
    struct Case {
        const char* text;
        bool ok;
        double cm;
        Unit unit;
        const char* back; // format_length in the same unit
    };
    // A number without a unit counts as centimetres. Comma and point are both read, but a comma is
    // written back: " 31.5mm " becomes 3.15 cm and returns as "31,5 mm". Zero, negative and
    // infinite lengths are refused, as is a unit without a number.
    const Case cases[] = {
        {"5,12 m", true, 512, Unit::Metre, "5,12 m"},   {"312 cm", true, 312, Unit::Centimetre, "312 cm"},
        {"312", true, 312, Unit::Centimetre, "312 cm"}, {" 31.5mm ", true, 3.15, Unit::Millimetre, "31,5 mm"},
        {"0", false, 0, Unit::Centimetre, ""},          {"-3 m", false, 0, Unit::Centimetre, ""},
        {"3 km", false, 0, Unit::Centimetre, ""},       {"m", false, 0, Unit::Centimetre, ""},
        {"inf", false, 0, Unit::Centimetre, ""},
    };
    for (const Case& c : cases) {
        double cm = 0;
        Unit unit{};
        ASSERT_EQ(host::survey::parse_length(c.text, &cm, &unit), c.ok) << c.text;
        // A refused text has no value or unit to check.
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(cm, c.cm) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
        EXPECT_EQ(host::survey::format_length(cm, unit), c.back);
    }
    double deg = 0;
    EXPECT_TRUE(host::survey::parse_angle("89,5°", &deg));
    EXPECT_DOUBLE_EQ(deg, 89.5);
    // Both ends are excluded: 0 and 360 are refused, as is a length unit after the number.
    for (const char* bad : {"0", "360", "90 cm", ""}) EXPECT_FALSE(host::survey::parse_angle(bad, &deg)) << bad;
}

// The verb: the answer, the figure drawn at the document's scale where asked, one undo step, and the
// lines that draw nothing.
TEST(Survey, TheVerbDrawsTheFigureAtTheDocumentsScale) {
    host::SessionOptions o;
    o.host.workspace = false;
    o.publish = false;
    host::Session session(o);
    session.host().log.quiet = true;
    session.start();
    host::Document& doc = *session.host().document;
    ASSERT_EQ(doc.set_scale({1, 50}), kNoErr);
    auto art = [&] { return session.state()["document"]["layers"][0]["art"]; };
    // (The scale is set outside the lines, and the undo's replay of the lines into a new document
    // leaves it out.)
    auto undo = [&] {
        ASSERT_TRUE(session.execute("undo").ok());
        ASSERT_EQ(session.host().document->set_scale({1, 50}), kNoErr);
    };

    const std::string line = "survey 4m 300 \"4 m\" 3000mm 500cm 5m angle A 90 precision 1cm 0,2 draw 100 200";
    host::Outcome out = session.execute(line);
    ASSERT_TRUE(out.ok()) << out.text;
    auto answer = nlohmann::json::parse(out.text);
    EXPECT_EQ(answer["verdict"], "agree");
    EXPECT_EQ(answer["drawn"], true);
    EXPECT_EQ(answer["measures"][6]["label"], "L'angle en A");
    EXPECT_EQ(answer["measures"][0]["measured"], "4 m");
    const nlohmann::json drawn = art();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]["name"], "Relevé");
    const nlohmann::json& path = drawn[0]["children"][0];
    EXPECT_EQ(path["closed"], true);
    ASSERT_EQ(path["segments"].size(), 4u);
    const double k = 72 / 2.54 / 50; // points per real centimetre at 1/50
    const double expected[4][2] = {
        {100, 200}, {100 + 400 * k, 200}, {100 + 400 * k, 200 + 300 * k}, {100, 200 + 300 * k}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(path["segments"][i]["p"][0].get<double>(), expected[i][0], 1e-3) << i;
        EXPECT_NEAR(path["segments"][i]["p"][1].get<double>(), expected[i][1], 1e-3) << i;
    }
    EXPECT_EQ(session.state()["history"]["undo"], "Relevé");
    undo();
    EXPECT_TRUE(art().empty());

    // Placed on the plan: A on the first point, AB towards the second (here straight up, the room
    // turned a quarter), with what the plan gives AB beside the figure's.
    out = session.execute("survey 4m 300 \"4 m\" 3000mm 500cm 5m draw 100 200 100 300");
    ASSERT_TRUE(out.ok()) << out.text;
    EXPECT_EQ(nlohmann::json::parse(out.text)["placement"],
              "AB sur le plan : 1,764 m à l'échelle du document ; sur la figure : 4 m.");
    const double turned[4][2] = {
        {100, 200}, {100, 200 + 400 * k}, {100 - 300 * k, 200 + 400 * k}, {100 - 300 * k, 200}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(art()[0]["children"][0]["segments"][i]["p"][0].get<double>(), turned[i][0], 1e-3) << i;
        EXPECT_NEAR(art()[0]["children"][0]["segments"][i]["p"][1].get<double>(), turned[i][1], 1e-3) << i;
    }
    undo();

    // BD typed 5 cm long is named; left out, the others give the room, and BD's row shows how far it
    // lies from that room: the figure of the message.
    const std::string room = "survey 3,48m 380,8 3,847m 357,2cm 5,318m 5,12m angle A 91,93 angle B 93,61 angle C "
                             "82,96 angle D 91,5";
    out = session.execute(room);
    ASSERT_TRUE(out.ok()) << out.text;
    answer = nlohmann::json::parse(out.text);
    ASSERT_EQ(answer["named"], "BD");
    const std::string message = answer["message"];
    out = session.execute(room + " omit BD draw 0 0");
    ASSERT_TRUE(out.ok()) << out.text;
    answer = nlohmann::json::parse(out.text);
    EXPECT_EQ(answer["verdict"], "agree") << answer["message"];
    EXPECT_EQ(answer["redundancy"], 4);
    const nlohmann::json& bd = answer["measures"][5];
    EXPECT_EQ(bd["omitted"], true);
    EXPECT_EQ(bd["checked"], false);
    EXPECT_EQ(bd["measured"], "5,12 m");
    EXPECT_NE(message.find("s'écarte de " + bd["residual"].get<std::string>() + " de la figure que donnent"),
              std::string::npos)
        << message << " / " << bd["residual"];
    const nlohmann::json drawnRoom = art()[0]["children"][0]["segments"];
    auto corner = [&](int i) { return Point{drawnRoom[i]["p"][0].get<double>(), drawnRoom[i]["p"][1].get<double>()}; };
    EXPECT_NEAR(dist(corner(1), corner(3)) / k, 507, 0.5); // BD as the others give it
    undo();

    struct Case {
        const char* line;
        host::Outcome::Status status;
        const char* text;
    };
    const Case cases[] = {
        {"survey 3m 4m 3m 4m 8m 5m draw", host::Outcome::Refused, "AC (8 m) dépasse AB + BC"},
        {"survey 3m 4m - - 5m 5m draw", host::Outcome::Refused, "Il manque des mesures pour construire la figure"},
        {"survey 3m 4m - 4m 5m 5m omit CD", host::Outcome::Invalid, "rien à écarter : « CD »"},
        {"survey 3m 4m 3m 4m 5m 5m omit A", host::Outcome::Invalid, "rien à écarter : « A »"},
        {"survey 3m 4m 3m 4m 5m 5m omit CD omit CD", host::Outcome::Invalid, "« CD » est écartée deux fois"},
        {"survey 3m 4m 3m 4m 5m 5m omit AC omit BD", host::Outcome::Refused, "Il manque des mesures"},
        {"survey 3m 4m 3m 4m 5m 5m draw 1 2 1 2", host::Outcome::Invalid, "les deux points sont confondus"},
        {"survey 3m 4m 3m 4m 5m 5m draw 1 2 3", host::Outcome::Invalid, "« survey » s'écrit"},
        {"survey 3m 4m 3m 4m 5m", host::Outcome::Invalid, "« survey » s'écrit"},
        {"survey 3m 4x 3m 4m 5m 5m", host::Outcome::Invalid, "longueur BC incorrecte : « 4x »"},
        {"survey 3m 4m 3m 4m 5m 5m angle E 90", host::Outcome::Invalid, "sommet inconnu : « E »"},
        {"survey 3m 4m 3m 4m 5m 5m angle A 400", host::Outcome::Invalid, "angle incorrect"},
        {"survey 3m 4m 3m 4m 5m 5m draw 1", host::Outcome::Invalid, "« survey » s'écrit"},
        {"survey 3m 4m 3m 4m 5m 5m precision 1e-300", host::Outcome::Invalid, "précision incorrecte : « 1e-300 »"},
        {"survey 300m 400m 300m 400m 500m 500m draw", host::Outcome::Refused, "sortirait de la table de travail"},
    };
    for (const Case& c : cases) {
        host::Outcome r = session.execute(c.line);
        EXPECT_EQ(r.status, c.status) << c.line << ": " << r.text;
        EXPECT_NE(r.text.find(c.text), std::string::npos) << c.line << ": " << r.text;
    }
    ASSERT_TRUE(session.execute("layer 0 lock").ok());
    host::Outcome locked = session.execute("survey 3m 4m 3m 4m 5m 5m draw");
    EXPECT_EQ(locked.status, host::Outcome::Refused);
    EXPECT_EQ(locked.text, "Le calque « Calque 1 » est verrouillé : rien n'y est tracé.");
    EXPECT_TRUE(art().empty());
    session.stop();
}

} // namespace
