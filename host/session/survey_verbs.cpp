// The verb `survey` (« Objet › Relevé… »): the measurements of a quadrilateral reconciled by the fit
// of measure/survey.h, answered with each residual and the verdict, and drawn on request as a figure
// group « Relevé » at the document's scale, A on a point and AB towards another. Measurements left
// out (`omit`) stay in the answer, beside the figure that the others give.
#include "core/units.h"
#include "document/document.h"
#include "document/numbers.h"
#include "measure/survey.h"
#include "session/session.h"
#include "session/words.h"
#include "tools/editor.h"
#include "tools/tools.h"
#include "AIArt.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace host {

namespace {

constexpr const char* kForm =
    "survey AB BC CD DA AC BD [angle A|B|C|D DEGRÉS]… [precision LONGUEUR [ANGLE]] [omit NOM]… [draw [X Y [X2 Y2]]]";
// Vertex indices run A=0 to D=3, as in the fit's vertices: the four sides first, then the two
// diagonals. Entry k goes with kLengthNames[k] and with word k + 1 of the line, so the two tables
// must keep the same order.
constexpr int kPairs[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}}; // the order of the line
constexpr const char* kLengthNames[] = {"AB", "BC", "CD", "DA", "AC", "BD"};
// The pasteboard's reach (tools.h): a figure past it could not be reached with the mouse.
constexpr double kReach = 16383;

std::string quote(std::string_view s) { return "« " + std::string(s) + " »"; }

Outcome usage() { return Outcome::invalid(std::string("« survey » s'écrit : ") + kForm); }

// What read() makes of the line. measures, names and omitted run in parallel: index i is the same
// measurement in all three. Lengths given as "-" have no entry, so an index here is not a position
// in the line.
struct Request {
    std::vector<survey::Measure> measures;
    std::vector<std::string> names; // "AB", "A"...: the measurement's short name, for the answer
    std::vector<bool> omitted;      // left out of the fit
    bool draw = false;
    // Set whenever draw is, which lets survey() use it without a test; toward is set only when the
    // line gives two points.
    std::optional<AIRealPoint> at;     // where A goes (document points)
    std::optional<AIRealPoint> toward; // the direction of B from A
};

// The line's words as measurements; an Outcome when they are not.
std::optional<Outcome> read(const Words& w, const Document& doc, Request* r) {
    // The verb and its six lengths, each of which must be there, if only as "-".
    if (w.size() < 7) return usage();
    // Shared by all the measurements of the line: they are built after the options are read, so
    // "precision" counts for the lengths and angles written before it too. Given twice, the last
    // length stands.
    double lengthSigma = survey::kDefaultLengthSigmaCm, angleSigma = survey::kDefaultAngleSigmaDegrees;
    struct Angle {
        int at;
        double degrees;
    };
    std::vector<Angle> angles;
    std::vector<std::string> omit;
    size_t i = 7;
    while (i < w.size()) {
        std::string_view key = w[i];
        if (key == "angle") {
            if (i + 2 >= w.size()) return usage();
            std::string_view v = w[i + 1];
            // The letter becomes the vertex index, "C" giving 2; -1 stands for anything but a
            // single capital from A to D.
            int at = v.size() == 1 && v[0] >= 'A' && v[0] <= 'D' ? v[0] - 'A' : -1;
            if (at < 0) return Outcome::invalid("sommet inconnu : " + quote(v) + " (A, B, C ou D)");
            double deg = 0;
            if (!survey::parse_angle(w[i + 2], &deg))
                return Outcome::invalid("angle incorrect : " + quote(w[i + 2]) + " (en degrés, entre 0 et 360)");
            // One angle per vertex, since its letter is the name that "omit" looks up and must
            // designate one measurement.
            for (const Angle& a : angles)
                if (a.at == at) return Outcome::invalid("l'angle en " + std::string(v) + " est donné deux fois");
            angles.push_back({at, deg});
            i += 3;
        } else if (key == "precision") {
            if (i + 1 >= w.size()) return usage();
            survey::Unit unit;
            if (!survey::parse_length(w[i + 1], &lengthSigma, &unit) || lengthSigma < 1e-4 || lengthSigma > 1e7)
                return Outcome::invalid("précision incorrecte : " + quote(w[i + 1]) +
                                        " (une longueur positive : 1cm, 5mm)");
            i += 2;
            if (i < w.size() && w[i] != "angle" && w[i] != "draw") {
                if (!survey::parse_angle(w[i], &angleSigma) || angleSigma < 1e-6 || angleSigma >= 90)
                    return Outcome::invalid("précision d'angle incorrecte : " + quote(w[i]) + " (en degrés : 0,1)");
                ++i;
            }
        } else if (key == "omit") {
            // Only repetition is checked here. Whether the name is a measurement of the line is
            // settled after the loop, so "omit A" may come before "angle A 90".
            if (i + 1 >= w.size()) return usage();
            std::string name(w[i + 1]);
            if (std::find(omit.begin(), omit.end(), name) != omit.end())
                return Outcome::invalid(quote(name) + " est écartée deux fois");
            omit.push_back(name);
            i += 2;
        } else if (key == "draw") {
            r->draw = true;
            // Reads two words as a point. An Outcome returned is the error to hand back; nullopt
            // means that *out has been set. The callers check that both words exist.
            auto point = [&](size_t at, std::optional<AIRealPoint>* out) -> std::optional<Outcome> {
                auto x = parse_number(w[at]), y = parse_number(w[at + 1]);
                if (!x || !y || std::fabs(*x) > kReach || std::fabs(*y) > kReach)
                    return Outcome::invalid("position incorrecte : " + quote(w[at]) + " " + quote(w[at + 1]));
                *out = AIRealPoint{static_cast<AIReal>(*x), static_cast<AIReal>(*y)};
                return std::nullopt;
            };
            // "draw" takes zero, two or four numbers and ends the line: the count of words left
            // decides between the forms, and any other count is a usage error.
            if (i + 1 == w.size()) {
                // The artboard's centre: the same place whenever the line runs again (an undo).
                r->at = AIRealPoint{doc.artboard_width() / 2, doc.artboard_height() / 2};
            } else if (i + 3 == w.size() || i + 5 == w.size()) {
                if (auto bad = point(i + 1, &r->at)) return bad;
                if (i + 5 == w.size()) {
                    if (auto bad = point(i + 3, &r->toward)) return bad;
                    // Compared after the conversion to AIReal, so two positions that differ only
                    // beyond its precision are refused as well. survey() divides by the distance
                    // between these points and relies on this test.
                    if (r->toward->h == r->at->h && r->toward->v == r->at->v)
                        return Outcome::invalid("les deux points sont confondus : AB n'a pas de direction");
                }
            } else {
                return usage();
            }
            i = w.size();
        } else {
            return usage();
        }
    }
    // The lengths come after the options because each one carries the precision in force for the
    // whole line. They go in before the angles, which fixes the order of the answer's rows.
    for (int k = 0; k < 6; ++k) {
        std::string_view word = w[1 + static_cast<size_t>(k)];
        if (word == "-") continue; // not measured
        double cm = 0;
        survey::Unit unit;
        if (!survey::parse_length(word, &cm, &unit))
            return Outcome::invalid(std::string("longueur ") + kLengthNames[k] + " incorrecte : " + quote(word) +
                                    " (5,12m, 312cm, 31mm ; un nombre seul est en centimètres ; - : non mesurée)");
        r->measures.push_back(survey::Measure::length(kPairs[k][0], kPairs[k][1], cm, lengthSigma, unit));
        r->names.push_back(kLengthNames[k]);
    }
    for (const Angle& a : angles) {
        r->measures.push_back(survey::Measure::angle(a.at, a.degrees, angleSigma));
        r->names.push_back(std::string(1, static_cast<char>('A' + a.at)));
    }
    r->omitted.assign(r->names.size(), false);
    // Names are looked up among the measurements really given: "omit AC" is an error when AC was
    // written "-".
    for (const std::string& name : omit) {
        auto at = std::find(r->names.begin(), r->names.end(), name);
        if (at == r->names.end())
            return Outcome::invalid(
                "rien à écarter : " + quote(name) +
                " n'est pas parmi les mesures (AB, BC, CD, DA, AC, BD, ou A, B, C, D pour un angle)");
        r->omitted[static_cast<size_t>(at - r->names.begin())] = true;
    }
    return std::nullopt;
}

// The fit numbers only the measurements it was given, so f.named is counted over the kept ones: k
// advances only when a measurement is not omitted. With AB, BC, CD given and AB omitted, f.named =
// 1 is CD. The result is JSON null when no index matches.
nlohmann::json named(const Request& r, const survey::Fit& f) {
    for (size_t i = 0, k = 0; i < r.measures.size(); ++i)
        if (!r.omitted[i] && static_cast<int>(k++) == f.named) return r.names[i];
    return nullptr;
}

// Fixed words for the program that reads the answer; the text for the user is in "message".
const char* verdict_name(survey::Verdict v) {
    switch (v) {
    case survey::Verdict::Exact: return "exact";
    case survey::Verdict::Agree: return "agree";
    case survey::Verdict::Disagree: return "disagree";
    case survey::Verdict::Outlier: return "outlier";
    }
    return "";
}

// The answer: every measurement in the line's order, those left out with what the figure of the others
// makes of them (nothing checks them there: w is 0).
nlohmann::json answer(const Request& r, const survey::Fit& f, bool drawn) {
    using nlohmann::json;
    json measures = json::array();
    std::vector<size_t> kept; // the fit's measurement of each kept one
    // From an index in the request to one in f.residuals: with the third of four omitted this
    // gives 0, 1, SIZE_MAX, 2. SIZE_MAX is never used as an index, because omitted rows take the
    // other branch below.
    for (size_t i = 0, k = 0; i < r.measures.size(); ++i) kept.push_back(r.omitted[i] ? SIZE_MAX : k++);
    for (size_t i = 0; i < r.measures.size(); ++i) {
        const survey::Measure& m = r.measures[i];
        bool length = m.kind == survey::Measure::Kind::Length;
        double fitted = survey::fitted_value(m, f.vertices);
        survey::Residual res;
        if (r.omitted[i]) {
            // Measured minus fitted, so a positive value means that the measurement is larger than
            // the figure makes it.
            res.v = m.value - fitted;
            // The shorter way round the circle: 359° measured against 1° fitted is 358, which
            // becomes -2.
            if (!length) res.v = std::remainder(res.v, 360.0);
        } else {
            res = f.residuals[kept[i]];
        }
        // The texts keep the unit each length was typed in, while "v" is the bare number, in
        // centimetres or degrees, rounded to four decimals.
        json row = {
            {"name", r.names[i]},
            {"label", survey::measure_name(m)},
            {"measured", length ? survey::format_length(m.value, m.unit) : survey::format_degrees(m.value, 2)},
            {"fitted", length ? survey::format_length(fitted, m.unit) : survey::format_degrees(fitted, 2)},
            {"residual", length ? survey::format_difference(res.v, m.unit) : survey::format_degrees(res.v, 2, false)},
            {"v", std::round(res.v * 1e4) / 1e4},
            {"w", std::round(res.w * 1e3) / 1e3},
            {"checked", res.redundancy > 1e-6}};
        if (r.omitted[i]) row["omitted"] = true;
        measures.push_back(std::move(row));
    }
    json vertices = json::array();
    for (const survey::Point& p : f.vertices) vertices.push_back({p.x, p.y});
    return {{"vertices", std::move(vertices)},
            {"measures", std::move(measures)},
            {"redundancy", f.redundancy},
            {"sigma0", f.sigma0},
            {"verdict", verdict_name(f.verdict)},
            {"named", named(r, f)},
            {"message", f.message},
            {"drawn", drawn}};
}

} // namespace

// Reads the line, fits the kept measurements, then answers or draws. Each check that can refuse
// the line for its content, its layer or its size comes before the first new_art(), so such a
// refusal leaves the document as it was.
Outcome Session::survey(const Words& w) {
    Document& doc = *host_->document;
    Request r;
    if (auto bad = read(w, doc, &r)) return *bad;
    // Kept in the request's order: named() and answer() find the fit's results again by counting
    // the measurements not omitted.
    std::vector<survey::Measure> kept;
    for (size_t i = 0; i < r.measures.size(); ++i)
        if (!r.omitted[i]) kept.push_back(r.measures[i]);
    std::string error;
    auto f = survey::fit(kept, &error);
    if (!f) return Outcome::refused(error);
    // Without "draw" the current layer is not looked at, so a locked or hidden one does not
    // prevent the calculation. The replace handler puts a substitute for malformed UTF-8 coming
    // from the line, where the default one would throw.
    if (!r.draw)
        return Outcome::done(answer(r, *f, false).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));

    // The figure at the document's scale, A where asked, AB along the x axis or towards the point
    // given, counter-clockwise.
    const Layer* layer = doc.find(doc.current_layer());
    if (!layer) return Outcome::refused("aucun calque courant");
    if (!layer->visible || !layer->editable)
        return Outcome::refused("Le calque « " + layer->title + " » est " + (layer->visible ? "verrouillé" : "masqué") +
                                " : rien n'y est tracé.");
    // Document points for one centimetre of the room. With a scale factor of 0.02 it is about
    // 0.567, so a side of 500 cm is drawn some 283 points long.
    const double k = points_per(RealUnit::Cm) * doc.scale().factor();
    double c = 1, s = 0, plan = 0; // the turn; the length of AB on the plan (cm at the document's scale)
    // c and s are the cosine and sine of AB's direction: a second point 30 across and 40 up gives
    // plan = 50, c = 0.6, s = 0.8. They need plan in points, hence its conversion to centimetres
    // last. The second point only turns the figure; B lands at the fitted length, not necessarily
    // on it.
    if (r.toward) {
        double dx = r.toward->h - r.at->h, dy = r.toward->v - r.at->v;
        plan = std::hypot(dx, dy);
        c = dx / plan, s = dy / plan, plan /= k;
    }
    AIPathSegment segments[4];
    // All four vertices are placed and tested before any art is made. Each one is turned about A,
    // scaled, then moved to the point asked for.
    for (int i = 0; i < 4; ++i) {
        const survey::Point& q = f->vertices[i];
        double h = r.at->h + (q.x * c - q.y * s) * k, v = r.at->v + (q.x * s + q.y * c) * k;
        if (!std::isfinite(h) || !std::isfinite(v) || std::fabs(h) > kReach || std::fabs(v) > kReach)
            return Outcome::refused(
                "À l'échelle du document, la figure sortirait de la table de travail : choisissez une "
                "échelle plus petite.");
        AIRealPoint p{static_cast<AIReal>(h), static_cast<AIReal>(v)};
        // Both control points lie on the anchor, which makes the sides straight.
        segments[i] = {p, p, p, false};
    }
    AIArtHandle group = nullptr, path = nullptr;
    if (doc.new_art(kGroupArt, kPlaceInsideOnTop, to_handle<AIArtHandle>(layer->group), &group) != kNoErr)
        return Outcome::refused("la figure n'a pas pu être tracée");
    doc.set_art_name(group, "Relevé");
    if (doc.new_art(kPathArt, kPlaceInsideOnTop, group, &path) != kNoErr ||
        doc.set_segments(path, 0, 4, segments) != kNoErr || doc.set_closed(path, true) != kNoErr) {
        // The group already exists when the path fails, so it is taken out again rather than left
        // incomplete in the layer.
        doc.dispose(group);
        return Outcome::refused("la figure n'a pas pu être tracée");
    }
    // Reached only with the figure complete, so a failed drawing names no undo step.
    host_->editor->step("Relevé");
    nlohmann::json out = answer(r, *f, true);
    if (r.toward) {
        // What the two points give AB, beside the figure's: how well the plan and the room agree.
        survey::Unit unit = r.measures.empty() ? survey::Unit::Centimetre : r.measures.front().unit;
        // For example, two points 283.5 points apart at 0.567 points per centimetre give 500 cm,
        // set beside the fitted AB. vertices[1].x is that length because the fit lays AB along the
        // x axis from A.
        out["placement"] =
            "AB sur le plan : " + survey::format_length(plan, unit) +
            " à l'échelle du document ; sur la figure : " + survey::format_length(f->vertices[1].x, unit) + ".";
    }
    return Outcome::done(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace host
