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
            // With A fixed and B on the axis, five coordinates are unknown: B's x and both of C
            // and D. Six lengths leave 6 - 5 = 1 check, and four angles more leave 10 - 5 = 5.
            EXPECT_EQ(f.redundancy, angles ? 5 : 1);
            EXPECT_NEAR(f.sigma0, 0, 1e-6);
        }
    // Five lengths fix the figure and leave nothing to check it.
    auto five = survey_of(kGeneral, false);
    // Without CD five measures remain for five unknowns: the verdict is Exact, not Agree, because
    // nothing is left over to compare.
    five.erase(five.begin() + 2); // no CD
    auto f = fit_ok(five);
    EXPECT_EQ(f.verdict, Verdict::Exact);
    EXPECT_NEAR(f.vertices[2].x, kGeneral[2].x, 1e-6);
    EXPECT_NEAR(f.vertices[3].y, kGeneral[3].y, 1e-6);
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
    // The offset is in the measure's own unit, centimetres or degrees. BD of kRoom is 507 cm, so 5
    // more reads 5,12 m; CD is about 384.7 cm, so 5 less reads 3,797 m. Index 7 is the angle at B,
    // the second after the six lengths.
    const Case cases[] = {
        {5, 5, "La diagonale BD mesurée (5,12 m) s'écarte de 5,0 cm de la figure ; vérifiez-la."},
        {2, -5, "Le côté CD mesuré (3,797 m) s'écarte de 5,0 cm de la figure ; vérifiez-le."},
        {0, 5, "Le côté AB mesuré (3,53 m) s'écarte de 5,0 cm de la figure ; vérifiez-le."},
        {7, 0.6, "L'angle en B mesuré (94,21°) s'écarte de 0,6° de la figure ; vérifiez-le."},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case, so that one measure at a time is wrong.
        auto ms = survey_of(kRoom, true);
        ms[c.index].value += c.off;
        auto f = fit_ok(ms);
        EXPECT_EQ(f.verdict, Verdict::Outlier) << c.index << ": " << f.message;
        // The fit names a measure by its position in the list it was given.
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

TEST(Survey, ImpossibleDataAreRefusedClearly) {
    struct Case {
        const char* what;
        std::vector<Measure> measures;
        const char* error;
    };
    // Takes the list by value, so the changed copy goes into the case and six stays intact for the
    // next one.
    auto with = [](std::vector<Measure> ms, int index, double value) {
        ms[index].value = value;
        return ms;
    };
    auto without = [](std::vector<Measure> ms, int index) {
        ms.erase(ms.begin() + index);
        return ms;
    };
    const auto six = survey_of(kRectangle, false);
    // In the 400 by 300 rectangle AB + BC is 700, so an AC of 800 is 1 m too long; a BD of 1000
    // exceeds AB + DA by 3 m. The flat figure has five lengths, but 300 + 200 = 500 and 300 + 250
    // = 550 put all corners on one line. In the bow tie BC and DA cross at (200, 150).
    const Case cases[] = {
        {"AC beyond AB + BC", with(six, 4, 800),
         "Ces longueurs ne peuvent pas former de quadrilatère : AC (8 m) dépasse AB + BC de 1 m, le triangle ne se "
         "ferme pas. Vérifiez-les."},
        {"BD beyond AB + DA", with(six, 5, 1000), "BD (10 m) dépasse AB + DA de 3 m"},
        {"CD far from any figure", with(six, 2, 2000),
         "même la figure qui leur va le mieux en manque de plus d'un dixième"},
        {"a diagonal missing", without(six, 4), "Il manque AC : les côtés AB, BC, DA et les diagonales AC, BD"},
        {"lengths alone missing", {Measure::angle(0, 90, 0.1)}, "Il manque AB, BC, AC, DA, BD"},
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
    // Reads the state anew at each call, so the same name serves before and after the undo.
    auto art = [&] { return session.state()["document"]["layers"][0]["art"]; };

    // The 4 m by 3 m rectangle in mixed units, in the order AB BC CD DA AC BD; the bare 300 is
    // centimetres. "4 m" needs its quotes because a space separates words. The point after draw is
    // where A lands.
    const std::string line = "survey 4m 300 \"4 m\" 3000mm 500cm 5m angle A 90 precision 1cm 0,2 draw 100 200";
    host::Outcome out = session.execute(line);
    ASSERT_TRUE(out.ok()) << out.text;
    auto answer = nlohmann::json::parse(out.text);
    EXPECT_EQ(answer["verdict"], "agree");
    EXPECT_EQ(answer["drawn"], true);
    // The angles follow the six lengths in the answer, so the first of them is at index 6.
    EXPECT_EQ(answer["measures"][6]["label"], "L'angle en A");
    EXPECT_EQ(answer["measures"][0]["measured"], "4 m");
    // A copy of the state, so it and the reference path into it stay valid through the undo below.
    const nlohmann::json drawn = art();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]["name"], "Relevé");
    const nlohmann::json& path = drawn[0]["children"][0];
    EXPECT_EQ(path["closed"], true);
    ASSERT_EQ(path["segments"].size(), 4u);
    // 72 / 2.54 is about 28.35 points per centimetre; divided by 50 it gives 0.567, so the 400 cm
    // of AB become 226.8 points and B lies at x = 326.8.
    const double k = 72 / 2.54 / 50; // points per real centimetre at 1/50
    const double expected[4][2] = {
        {100, 200}, {100 + 400 * k, 200}, {100 + 400 * k, 200 + 300 * k}, {100, 200 + 300 * k}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(path["segments"][i]["p"][0].get<double>(), expected[i][0], 1e-3) << i;
        EXPECT_NEAR(path["segments"][i]["p"][1].get<double>(), expected[i][1], 1e-3) << i;
    }
    EXPECT_EQ(session.state()["history"]["undo"], "Relevé");
    // A single undo has to take away the group and its path together.
    ASSERT_TRUE(session.execute("undo").ok());
    EXPECT_TRUE(art().empty());

    struct Case {
        const char* line;
        host::Outcome::Status status;
        const char* text;
    };
    // A line that cannot be read is Invalid; one that is read but gives no figure, or a figure
    // that does not fit, is Refused. A "-" marks a length not measured, while five lengths without
    // it are a malformed line. The last case is 300 m wide, about 17 000 points at 1/50.
    const Case cases[] = {
        {"survey 3m 4m 3m 4m 8m 5m draw", host::Outcome::Refused, "AC (8 m) dépasse AB + BC"},
        {"survey 3m 4m 3m 4m - 5m draw", host::Outcome::Refused, "Il manque AC"},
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
    // The measures agree (3, 4 and 5 m), so the locked layer is the only ground for refusal.
    host::Outcome locked = session.execute("survey 3m 4m 3m 4m 5m 5m draw");
    EXPECT_EQ(locked.status, host::Outcome::Refused);
    EXPECT_EQ(locked.text, "Le calque « Calque 1 » est verrouillé : rien n'y est tracé.");
    // The layer was empty after the undo, so this also shows that none of the cases above drew
    // anything.
    EXPECT_TRUE(art().empty());
    session.stop();
}

} // namespace
