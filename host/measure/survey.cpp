// The survey fit: a start from the two construction triangles, Levenberg–Marquardt on the weighted
// residuals, then the cofactors of the residuals for data snooping.
//
// The solver is written here: the normal equations are 5 × 5, and a Cholesky factorisation of that
// size is thirty lines, where a linear-algebra package would bring a large header library (or a
// Fortran runtime) into the host for one small system.
//
// [SECTION] names and texts   [SECTION] the model   [SECTION] the solver   [SECTION] the fit
#include "measure/survey.h"

#include "core/units.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <numbers>

namespace host::survey {

// ---------------------------------------------------------------------------------------------------
// [SECTION] names and texts

namespace {

constexpr const char* kVertex[] = {"A", "B", "C", "D"};

// The length's place among AB, BC, CD, DA, AC, BD (-1: the same vertex twice).
int length_slot(int from, int to) {
    int lo = std::min(from, to), hi = std::max(from, to);
    static constexpr int kSlot[4][4] = {{-1, 0, 4, 3}, {0, -1, 1, 5}, {4, 1, -1, 2}, {3, 5, 2, -1}};
    if (lo < 0 || hi > 3) return -1;
    return kSlot[lo][hi];
}

constexpr const char* kLengthNames[] = {"AB", "BC", "CD", "DA", "AC", "BD"};

bool is_diagonal(const Measure& m) { return length_slot(m.from, m.to) >= 4; }

std::string decimal(double x, int decimals, bool trim = true) {
    return trim ? french_trimmed(x, decimals) : french_decimal(x, decimals);
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// A finite number with a decimal comma or point, and what follows it (trimmed).
bool leading_number(std::string_view text, double* value, std::string* rest) {
    std::string s = trimmed(text);
    std::replace(s.begin(), s.end(), ',', '.');
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, *value);
    if (ec != std::errc() || ptr == first || !std::isfinite(*value)) return false;
    *rest = trimmed(std::string_view(ptr, static_cast<size_t>(last - ptr)));
    return true;
}

} // namespace

std::string measure_name(const Measure& m) {
    if (m.kind == Measure::Kind::Angle) return std::string("L'angle en ") + kVertex[std::clamp(m.from, 0, 3)];
    int slot = length_slot(m.from, m.to);
    if (slot < 0) return "La longueur";
    return std::string(slot >= 4 ? "La diagonale " : "Le côté ") + kLengthNames[slot];
}

bool parse_length(std::string_view text, double* cm, Unit* unit) {
    double v = 0;
    std::string rest;
    if (!leading_number(text, &v, &rest) || !(v > 0)) return false;
    // Written in lower case, as the units' names.
    const auto real = rest.empty() ? RealUnit::Cm : unit_from_word(rest);
    if (!real || (!rest.empty() && rest != unit_name(*real))) return false;
    if (real == RealUnit::Cm) *unit = Unit::Centimetre;
    else if (real == RealUnit::M) *unit = Unit::Metre, v *= 100;
    else if (real == RealUnit::Mm) *unit = Unit::Millimetre, v /= 10;
    else return false;
    *cm = v;
    return std::isfinite(v) && v > 0;
}

bool parse_angle(std::string_view text, double* degrees) {
    double v = 0;
    std::string rest;
    if (!leading_number(text, &v, &rest)) return false;
    if (!rest.empty() && rest != "°" && rest != "deg") return false;
    *degrees = v;
    return v > 0 && v < 360;
}

std::string format_length(double cm, Unit unit) {
    switch (unit) {
    case Unit::Metre: return decimal(cm / 100, 3) + " m";
    case Unit::Millimetre: return decimal(cm * 10, 1) + " mm";
    case Unit::Centimetre: break;
    }
    return decimal(cm, 2) + " cm";
}

std::string format_difference(double cm, Unit unit) {
    if (unit == Unit::Millimetre) return decimal(cm * 10, 0, false) + " mm";
    return decimal(cm, 1, false) + " cm";
}

std::string format_degrees(double degrees, int decimals, bool trim) { return decimal(degrees, decimals, trim) + "°"; }

// ---------------------------------------------------------------------------------------------------
// [SECTION] the model: the unknowns x = (b, cx, cy, dx, dy), with A = (0, 0) and B = (b, 0)

namespace {

constexpr int kUnknowns = 5;
constexpr double kRad = std::numbers::pi / 180;

using Vec = std::array<double, kUnknowns>;
using Mat = std::array<Vec, kUnknowns>;

std::array<Point, 4> vertices_of(const Vec& x) {
    return {Point{0, 0}, Point{x[0], 0}, Point{x[1], x[2]}, Point{x[3], x[4]}};
}

// Where a vertex's coordinates sit among the unknowns (-1: fixed).
constexpr int kIndex[4][2] = {{-1, -1}, {0, -1}, {1, 2}, {3, 4}};

void add_gradient(Vec& row, int vertex, double gx, double gy) {
    if (int i = kIndex[vertex][0]; i >= 0) row[i] += gx;
    if (int i = kIndex[vertex][1]; i >= 0) row[i] += gy;
}

double wrap(double radians) {
    radians = std::remainder(radians, 2 * std::numbers::pi);
    return radians;
}

// The interior angle at `at` of the counter-clockwise figure, in (0, 2π): from the next side round
// to the previous one.
double interior(const std::array<Point, 4>& p, int at) {
    const Point &v = p[at], &next = p[(at + 1) % 4], &prev = p[(at + 3) % 4];
    double a = std::atan2(prev.y - v.y, prev.x - v.x) - std::atan2(next.y - v.y, next.x - v.x);
    while (a <= 0) a += 2 * std::numbers::pi;
    while (a > 2 * std::numbers::pi) a -= 2 * std::numbers::pi;
    return a;
}

// The measurement's model value (cm, or radians for an angle) and its gradient.
double model(const Measure& m, const std::array<Point, 4>& p, Vec* row) {
    if (row) row->fill(0);
    if (m.kind == Measure::Kind::Length) {
        double dx = p[m.to].x - p[m.from].x, dy = p[m.to].y - p[m.from].y, len = std::hypot(dx, dy);
        if (row && len > 0) {
            add_gradient(*row, m.to, dx / len, dy / len);
            add_gradient(*row, m.from, -dx / len, -dy / len);
        }
        return len;
    }
    const int at = m.from, next = (at + 1) % 4, prev = (at + 3) % 4;
    if (row) {
        // d atan2(u) / du = (−u_y, u_x) / |u|².
        auto g = [&](int to, double sign) {
            double ux = p[to].x - p[at].x, uy = p[to].y - p[at].y, q = ux * ux + uy * uy;
            if (q <= 0) return;
            add_gradient(*row, to, -sign * uy / q, sign * ux / q);
            add_gradient(*row, at, sign * uy / q, -sign * ux / q);
        };
        g(prev, 1);
        g(next, -1);
    }
    return interior(p, at);
}

double observed(const Measure& m) { return m.kind == Measure::Kind::Length ? m.value : m.value * kRad; }
double sigma_of(const Measure& m) { return m.kind == Measure::Kind::Length ? m.sigma : m.sigma * kRad; }

// measured − model, in the measurement's own unit (cm, radians).
double misfit(const Measure& m, double modelValue) {
    double d = observed(m) - modelValue;
    return m.kind == Measure::Kind::Angle ? wrap(d) : d;
}

double cost(std::span<const Measure> ms, const Vec& x) {
    auto p = vertices_of(x);
    double c = 0;
    for (const Measure& m : ms) {
        double r = misfit(m, model(m, p, nullptr)) / sigma_of(m);
        c += r * r;
    }
    return c;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] the solver: Cholesky of the 5 × 5 normal equations

// L·Lᵀ = a in place (lower triangle); false when a pivot falls below `relative` of its diagonal
// (the figure is not fixed by the measurements in some direction).
bool cholesky(Mat& a, double relative) {
    for (int j = 0; j < kUnknowns; ++j) {
        double d = a[j][j];
        for (int k = 0; k < j; ++k) d -= a[j][k] * a[j][k];
        if (!(d > relative * std::max(a[j][j], 1e-300))) return false;
        a[j][j] = std::sqrt(d);
        for (int i = j + 1; i < kUnknowns; ++i) {
            double s = a[i][j];
            for (int k = 0; k < j; ++k) s -= a[i][k] * a[j][k];
            a[i][j] = s / a[j][j];
        }
    }
    return true;
}

Vec solve(const Mat& l, Vec b) {
    for (int i = 0; i < kUnknowns; ++i) {
        for (int k = 0; k < i; ++k) b[i] -= l[i][k] * b[k];
        b[i] /= l[i][i];
    }
    for (int i = kUnknowns - 1; i >= 0; --i) {
        for (int k = i + 1; k < kUnknowns; ++k) b[i] -= l[k][i] * b[k];
        b[i] /= l[i][i];
    }
    return b;
}

// The normal matrix AᵀA and AᵀB of the weighted system (rows divided by σ).
void normal(std::span<const Measure> ms, const Vec& x, Mat* n, Vec* g) {
    auto p = vertices_of(x);
    *n = Mat{};
    *g = Vec{};
    for (const Measure& m : ms) {
        Vec row;
        double r = misfit(m, model(m, p, &row)) / sigma_of(m);
        for (double& e : row) e /= sigma_of(m);
        for (int i = 0; i < kUnknowns; ++i) {
            (*g)[i] += row[i] * r;
            for (int j = 0; j < kUnknowns; ++j) (*n)[i][j] += row[i] * row[j];
        }
    }
}

// The 95 % point of χ² with r degrees of freedom (Wilson–Hilferty: within 0,5 % from r = 1 on).
double chi2_95(int r) {
    double k = 2.0 / (9.0 * r), z = 1.6448536;
    double t = 1 - k + z * std::sqrt(k);
    return r * t * t * t;
}

// Two sides crossing at a point inside both (the figure would be a bow tie).
bool crossing(Point a, Point b, Point c, Point d) {
    auto side = [](Point o, Point p, Point q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

} // namespace

double fitted_value(const Measure& m, const std::array<Point, 4>& vertices) {
    double v = model(m, vertices, nullptr);
    return m.kind == Measure::Kind::Angle ? v / kRad : v;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] the fit

namespace {

constexpr int kMaxIterations = 100;
constexpr const char* kNotFixed = "Ces mesures ne suffisent pas à fixer la figure : il en faut cinq indépendantes (les "
                                  "quatre côtés et une diagonale, par exemple), sur une figure qui ne soit pas plate.";

constexpr const char* kNoStart =
    "Il manque des mesures pour construire la figure : chaque sommet doit se placer par deux longueurs vers des "
    "sommets déjà placés, ou par un côté et l'angle à son autre bout (les quatre côtés et une diagonale, par "
    "exemple).";

// Of the measurements, the first length between these two vertices, or null.
const Measure* find_length(std::span<const Measure> ms, int a, int b) {
    int slot = length_slot(a, b);
    for (const Measure& m : ms)
        if (m.kind == Measure::Kind::Length && length_slot(m.from, m.to) == slot) return &m;
    return nullptr;
}

const Measure* find_angle(std::span<const Measure> ms, int at) {
    for (const Measure& m : ms)
        if (m.kind == Measure::Kind::Angle && m.from == at) return &m;
    return nullptr;
}

// Refused when three measured lengths cannot close a triangle, beyond three times their combined
// precision.
bool closes(const Measure* const (&m)[3], std::string* error) {
    int longest = 0;
    for (int i = 1; i < 3; ++i)
        if (m[i]->value > m[longest]->value) longest = i;
    double others = 0, var = 0;
    for (int i = 0; i < 3; ++i) {
        if (i != longest) others += m[i]->value;
        var += m[i]->sigma * m[i]->sigma;
    }
    double excess = m[longest]->value - others;
    if (excess <= 3 * std::sqrt(var)) return true;
    std::string a, b;
    for (int i = 0; i < 3; ++i) {
        if (i == longest) continue;
        (a.empty() ? a : b) = kLengthNames[length_slot(m[i]->from, m[i]->to)];
    }
    *error = "Ces longueurs ne peuvent pas former de quadrilatère : " +
             std::string(kLengthNames[length_slot(m[longest]->from, m[longest]->to)]) + " (" +
             format_length(m[longest]->value, m[longest]->unit) + ") dépasse " + a + " + " + b + " de " +
             format_length(excess, m[longest]->unit) + ", le triangle ne se ferme pas. Vérifiez-les.";
    return false;
}

// The starts of the descent: the figure built vertex by vertex from the measurements, a first
// length along the x axis, then each vertex from two lengths to vertices already placed (on either
// side of the line through them: a concave room has its hollow corner on the side that a convex
// one has not) or from a side and the angle at its other end. Up to four figures, the one with
// every triangle on the left of its base first; each moved so that A is at the origin and B on the
// positive x axis. Empty, with *error, when the measurements cannot build one.
std::vector<Vec> starts(std::span<const Measure> ms, std::string* error) {
    static constexpr int kEnds[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}}; // by slot
    std::vector<std::array<Point, 4>> figures(1);
    std::array<bool, 4> placed{};
    for (int slot = 0; slot < 6; ++slot)
        if (const Measure* m = find_length(ms, kEnds[slot][0], kEnds[slot][1])) {
            figures[0][kEnds[slot][1]] = {m->value, 0};
            placed[kEnds[slot][0]] = placed[kEnds[slot][1]] = true;
            break;
        }
    for (int round = 0; round < 2; ++round) {
        // The first vertex that two lengths place, else the first that a side and an angle place.
        int to = -1, u = -1, v = -1;
        const Measure *toU = nullptr, *toV = nullptr, *angle = nullptr;
        for (int p = 0; p < 4 && to < 0; ++p)
            for (int i = 0; i < 4 && to < 0; ++i)
                for (int j = i + 1; j < 4 && to < 0; ++j) {
                    if (placed[p] || !placed[i] || !placed[j]) continue;
                    toU = find_length(ms, i, p), toV = find_length(ms, j, p);
                    if (toU && toV) to = p, u = i, v = j;
                }
        for (int p = 0; p < 4 && to < 0; ++p)
            for (int at : {(p + 1) % 4, (p + 3) % 4}) {
                int other = at == (p + 1) % 4 ? (at + 1) % 4 : (at + 3) % 4; // the angle's other side
                if (to >= 0 || placed[p] || !placed[at] || !placed[other]) continue;
                toU = find_length(ms, at, p), angle = find_angle(ms, at);
                if (toU && angle) to = p, u = at, v = other;
            }
        if (to < 0) {
            *error = kNoStart;
            return {};
        }
        if (!angle)
            if (const Measure* base = find_length(ms, u, v)) {
                const Measure* const three[3] = {base, toU, toV};
                if (!closes(three, error)) return {};
            }
        std::vector<std::array<Point, 4>> next;
        for (const auto& f : figures) {
            const Point U = f[u], V = f[v];
            double dx = V.x - U.x, dy = V.y - U.y, d = std::hypot(dx, dy);
            if (!(d > 0)) continue;
            double ex = dx / d, ey = dy / d;
            auto g = f;
            if (angle) {
                // Counter-clockwise, the interior angle at U runs from the next side round to the
                // previous one.
                double turn = (to == (u + 3) % 4 ? 1 : -1) * angle->value * kRad;
                double c = std::cos(turn), s = std::sin(turn);
                g[to] = {U.x + toU->value * (ex * c - ey * s), U.y + toU->value * (ex * s + ey * c)};
                next.push_back(g);
                continue;
            }
            // A triangle that is flat within its precisions starts just off the line.
            double p = toU->value, q = toV->value;
            double x = (d * d + p * p - q * q) / (2 * d), h2 = p * p - x * x;
            double h = std::max(h2 > 0 ? std::sqrt(h2) : 0.0, 1e-3 * d);
            for (double side : {1.0, -1.0}) {
                g[to] = {U.x + x * ex - side * h * ey, U.y + x * ey + side * h * ex};
                next.push_back(g);
            }
        }
        figures = std::move(next);
        placed[to] = true;
    }
    std::vector<Vec> out;
    for (const auto& f : figures) {
        double dx = f[1].x - f[0].x, dy = f[1].y - f[0].y, d = std::hypot(dx, dy);
        if (!(d > 0)) continue;
        double c = dx / d, s = -dy / d; // the turn that lays AB along the x axis
        auto at = [&](int k) {
            double x = f[k].x - f[0].x, y = f[k].y - f[0].y;
            return Point{x * c - y * s, x * s + y * c};
        };
        Point C = at(2), D = at(3);
        out.push_back(Vec{d, C.x, C.y, D.x, D.y});
    }
    if (out.empty()) *error = kNotFixed;
    return out;
}

// A descent from one start, and what it settles on.
struct Candidate {
    Vec x{};
    double cost = 0;
    int iterations = 0;
    Mat inv{};         // the cofactors of the unknowns, N⁻¹
    std::string error; // why it is not a room that these measurements describe; empty when it is
};

// Levenberg–Marquardt: Gauss–Newton steps, damped while they do not lower the cost. Then the
// checks of the figure it settles on.
Candidate descend(std::span<const Measure> measures, Vec x, double scale) {
    Candidate out;
    double now = cost(measures, x), lambda = 1e-3;
    bool settled = false;
    for (int it = 0; it < kMaxIterations && !settled; ++it) {
        out.iterations = it + 1;
        Mat n;
        Vec g;
        normal(measures, x, &n, &g);
        bool stepped = false;
        for (int tries = 0; tries < 30 && !stepped; ++tries) {
            Mat damped = n;
            for (int i = 0; i < kUnknowns; ++i) damped[i][i] += lambda * std::max(n[i][i], 1e-12);
            if (!cholesky(damped, 1e-14)) {
                lambda *= 10;
                continue;
            }
            Vec step = solve(damped, g);
            Vec next = x;
            double size = 0;
            for (int i = 0; i < kUnknowns; ++i) next[i] += step[i], size = std::max(size, std::fabs(step[i]));
            double after = cost(measures, next);
            if (std::isfinite(after) && after <= now) {
                settled = size < 1e-9 * scale || now - after <= 1e-10 * now + 1e-20;
                x = next;
                now = after;
                lambda = std::max(lambda / 10, 1e-12);
                stepped = true;
            } else {
                lambda *= 10;
            }
        }
        if (!stepped) settled = lambda > 1e20; // no step lowers the cost: at the minimum
        if (!stepped && !settled) break;
    }
    out.x = x;
    out.cost = now;
    if (!settled || !std::isfinite(now)) {
        out.error = "Ces mesures ne peuvent pas former de quadrilatère : le calcul ne trouve pas de figure qui leur "
                    "convienne. Vérifiez-les.";
        return out;
    }

    // A figure that misses a measurement by far is not that measurement's quadrilateral. Which one is
    // wrong cannot be told then: the best figure is a compromise between data that do not fit.
    const auto q = vertices_of(x);
    for (const Measure& m : measures) {
        double v = misfit(m, model(m, q, nullptr));
        if (m.kind == Measure::Kind::Angle) v /= kRad;
        bool far = m.kind == Measure::Kind::Length ? std::fabs(v) > 0.1 * m.value : std::fabs(v) > 10;
        if (far && std::fabs(v) > 3 * m.sigma) {
            out.error =
                "Ces mesures ne peuvent pas former de quadrilatère : même la figure qui leur va le mieux en manque "
                "de plus d'un dixième (ou de plus de 10° pour un angle). Vérifiez-les.";
            return out;
        }
    }

    // The figure's cofactors: N⁻¹.
    Mat n, l;
    Vec g;
    normal(measures, x, &n, &g);
    l = n;
    if (!cholesky(l, 1e-10)) {
        out.error = kNotFixed;
        return out;
    }
    for (int j = 0; j < kUnknowns; ++j) {
        Vec e{};
        e[j] = 1;
        Vec col = solve(l, e);
        for (int i = 0; i < kUnknowns; ++i) out.inv[i][j] = col[i];
    }
    // A figure that is all but flat is fixed in name only: a vertex that the precisions leave free
    // over a hundred times their size.
    double sigmaMax = 0, spreadMax = 0;
    for (const Measure& m : measures)
        if (m.kind == Measure::Kind::Length) sigmaMax = std::max(sigmaMax, m.sigma);
    for (int i = 0; i < kUnknowns; ++i) spreadMax = std::max(spreadMax, std::sqrt(std::max(out.inv[i][i], 0.0)));
    if (spreadMax > 100 * sigmaMax) {
        out.error = kNotFixed;
        return out;
    }
    // A, B, C, D must run counter-clockwise round a simple figure: one turned over or crossed answers
    // other data than a room's.
    double area2 = 0;
    for (int i = 0; i < 4; ++i) area2 += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    if (!(area2 > 0) || q[1].x <= 0 || crossing(q[0], q[1], q[2], q[3]) || crossing(q[1], q[2], q[3], q[0]))
        out.error = "Ces mesures ne forment pas de quadrilatère : la figure qui leur va le mieux a deux côtés qui se "
                    "croisent ou tourne à l'envers. Vérifiez les diagonales.";
    return out;
}

} // namespace

std::optional<Fit> fit(std::span<const Measure> measures, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    for (const Measure& m : measures) {
        // Within reach of a tape (100 km at most, read to a micrometre at best), so that no square
        // of the normal equations overflows.
        bool ok = std::isfinite(m.value) && std::isfinite(m.sigma) && m.value > 0;
        if (m.kind == Measure::Kind::Length)
            ok = ok && length_slot(m.from, m.to) >= 0 && m.value <= 1e7 && m.sigma >= 1e-4 && m.sigma <= 1e7;
        else ok = ok && m.from >= 0 && m.from < 4 && m.value < 360 && m.sigma >= 1e-6 && m.sigma < 90;
        if (!ok) {
            *error = measure_name(m) +
                     " n'est pas une mesure possible : une longueur jusqu'à 100 km, un angle entre 0 et "
                     "360°, une précision d'au moins un micromètre (un millionième de degré).";
            return std::nullopt;
        }
    }
    const std::vector<Vec> from = starts(measures, error);
    if (from.empty()) return std::nullopt;
    double scale = 0;
    for (const Measure& m : measures)
        if (m.kind == Measure::Kind::Length) scale = std::max(scale, m.value);

    // Every start descends, and the lowest simple counter-clockwise figure is kept: from the wrong
    // side of a line a descent can settle on the room folded over it. When none answers, the reason
    // is the first start's (every triangle on the left), the one that a convex room would have.
    std::optional<Candidate> best;
    std::string firstError;
    auto convex = [](const Vec& x) {
        auto q = vertices_of(x);
        for (int k = 0; k < 4; ++k)
            if (interior(q, k) > std::numbers::pi) return false;
        return true;
    };
    for (size_t i = 0; i < from.size(); ++i) {
        Candidate c = descend(measures, from[i], scale);
        if (i == 0) firstError = c.error;
        if (!c.error.empty()) continue;
        // A difference this small in χ² is the descent's own: a tie. Two rooms fit as well when
        // nothing checks the five measurements that build them, and a room is far more often convex.
        double margin = 1e-6 * (1 + (best ? best->cost : 0));
        if (!best || c.cost < best->cost - margin || (c.cost <= best->cost + margin && convex(c.x) && !convex(best->x)))
            best = std::move(c);
    }
    if (!best) {
        *error = firstError;
        return std::nullopt;
    }
    Fit out;
    out.iterations = best->iterations;
    out.vertices = vertices_of(best->x);
    const Mat& inv = best->inv;
    for (int k = 1; k < 4; ++k) {
        auto sd = [&](int i) { return i >= 0 ? std::sqrt(std::max(inv[i][i], 0.0)) : 0.0; };
        out.spread[k] = {sd(kIndex[k][0]), sd(kIndex[k][1])};
    }
    out.redundancy = static_cast<int>(measures.size()) - kUnknowns;
    double vtpv = 0;
    for (const Measure& m : measures) {
        Vec row;
        double v = misfit(m, model(m, out.vertices, &row));
        double s = sigma_of(m);
        for (double& e : row) e /= s;
        double h = 0;
        for (int i = 0; i < kUnknowns; ++i)
            for (int j = 0; j < kUnknowns; ++j) h += row[i] * inv[i][j] * row[j];
        Residual r;
        r.redundancy = std::clamp(1 - h, 0.0, 1.0);
        r.v = m.kind == Measure::Kind::Angle ? v / kRad : v;
        if (r.redundancy > 1e-6) r.w = v / s / std::sqrt(r.redundancy);
        vtpv += (v / s) * (v / s);
        out.residuals.push_back(r);
    }
    out.sigma0 = out.redundancy > 0 ? std::sqrt(vtpv / out.redundancy) : 0;

    // The verdict: the global test at 5 %, then the largest normalised residual when it stands out
    // clearly from the next one (with one check only, every normalised residual is the same size).
    if (out.redundancy <= 0) {
        out.verdict = Verdict::Exact;
        out.message = "Cinq mesures suffisent tout juste à construire la figure : aucune ne la contrôle. Mesurez une "
                      "longueur ou un angle de plus pour vérifier les autres.";
        return out;
    }
    int first = -1, second = -1;
    for (int i = 0; i < static_cast<int>(out.residuals.size()); ++i) {
        double w = std::fabs(out.residuals[i].w);
        if (first < 0 || w > std::fabs(out.residuals[first].w)) second = first, first = i;
        else if (second < 0 || w > std::fabs(out.residuals[second].w)) second = i;
    }
    double w1 = std::fabs(out.residuals[first].w), w2 = second >= 0 ? std::fabs(out.residuals[second].w) : 0;
    bool global = vtpv > chi2_95(out.redundancy);
    const std::string sigma0 = french_decimal(out.sigma0, 2);
    // (The next one well short of it: a measurement that others share the blame with is not named.)
    if (w1 > kOutlierThreshold && w2 < 0.7 * w1) {
        const Measure& m = measures[static_cast<size_t>(first)];
        const Residual& r = out.residuals[static_cast<size_t>(first)];
        // How far the measurement lies from the figure that the others give: its residual over its
        // share of the check.
        double off = std::fabs(r.v / r.redundancy);
        bool feminine = m.kind == Measure::Kind::Length && is_diagonal(m);
        std::string value =
            m.kind == Measure::Kind::Length ? format_length(m.value, m.unit) : format_degrees(m.value, 2);
        std::string by =
            m.kind == Measure::Kind::Length ? format_difference(off, m.unit) : format_degrees(off, 1, false);
        out.verdict = Verdict::Outlier;
        out.named = first;
        out.message = measure_name(m) + (feminine ? " mesurée (" : " mesuré (") + value + ") s'écarte de " + by +
                      " de la figure que donnent les autres mesures ; vérifiez-" + (feminine ? "la." : "le.");
    } else if (global || w1 > kOutlierThreshold) {
        out.verdict = Verdict::Disagree;
        out.message =
            "Les mesures ne s'accordent pas : elles s'écartent plus que leurs précisions ne le permettent "
            "(écart-type de l'unité de poids " +
            sigma0 + "), sans qu'une se distingue des autres" +
            (out.redundancy == 1 ? " : avec une seule mesure de contrôle, aucune ne peut être désignée" : "") +
            ". Reprenez-les.";
    } else {
        out.verdict = Verdict::Agree;
        out.message = "Les mesures s'accordent avec leurs précisions (écart-type de l'unité de poids " + sigma0 + ").";
    }
    return out;
}

} // namespace host::survey
