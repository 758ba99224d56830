// A field survey of a quadrilateral ABCD reconciled by least squares: the sides, the diagonals and
// the interior angles that were measured, each with its precision, give the figure that fits them
// best, each measurement's residual, and a verdict that names a measurement that stands out.
// Pure arithmetic on real lengths (centimetres) and angles (degrees): no host state.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::survey {

// The unit a length was typed in: the messages give it back in the same one.
enum class Unit : unsigned char { Millimetre, Centimetre, Metre };

struct Measure {
    enum class Kind : unsigned char { Length, Angle };
    Kind kind = Kind::Length;
    // Vertices 0..3 for A..D. A length runs from `from` to `to`; an angle is the interior angle at
    // `from` (between the sides that meet there).
    int from = 0, to = 1;
    double value = 0; // centimetres, or degrees
    double sigma = 0; // the stated precision (one standard deviation), same unit, > 0
    Unit unit = Unit::Centimetre;

    static Measure length(int from, int to, double cm, double sigmaCm, Unit unit = Unit::Centimetre) {
        return {Kind::Length, from, to, cm, sigmaCm, unit};
    }
    static Measure angle(int at, double degrees, double sigmaDegrees) {
        return {Kind::Angle, at, at, degrees, sigmaDegrees, Unit::Centimetre};
    }
};

// The default precisions. A tape read to the centimetre gives ± 1 cm. An angle of ± 0,1° moves the
// far end of a 5 m side by 0,9 cm: it weighs about as much as a length, and it is what a hand-held
// digital angle finder reads to.
inline constexpr double kDefaultLengthSigmaCm = 1.0;
inline constexpr double kDefaultAngleSigmaDegrees = 0.1;
// Data snooping: a normalised residual beyond this stands out (Baarda's 0,1 % two-sided level).
inline constexpr double kOutlierThreshold = 3.29;

struct Point {
    double x = 0, y = 0;
};

struct Residual {
    double v = 0;          // measured − fitted (cm, or degrees)
    double redundancy = 0; // its share of the check, 0..1 (0: no other measurement controls it)
    double w = 0;          // normalised residual v / σ_v; 0 when it is not controlled
};

enum class Verdict : unsigned char {
    Exact,    // just enough measurements: nothing checks them
    Agree,    // within what their precisions allow
    Disagree, // beyond it, and none stands out
    Outlier,  // beyond it, and one stands out: `named`
};

struct Fit {
    // The figure, in centimetres: A at the origin, B on the positive x axis, A, B, C, D running
    // counter-clockwise round a simple figure (a hollow corner at A or B puts D or C below the axis).
    std::array<Point, 4> vertices{};
    // Their a priori standard deviations (cm), x and y, from the precisions: A's are 0, and so is B's y.
    std::array<Point, 4> spread{};
    std::vector<Residual> residuals; // one per measurement, in their order
    int redundancy = 0;              // measurements − 5
    double sigma0 = 0;               // standard deviation of unit weight (0 when redundancy is 0)
    Verdict verdict = Verdict::Exact;
    int named = -1;      // the measurement that stands out, for Outlier
    std::string message; // the verdict in French
    int iterations = 0;
};

// The fit, or a French reason why the measurements cannot make a quadrilateral (*error): a
// triangle of the start that cannot close, too few measurements to fix the figure, a fit that does
// not settle, one whose figure still misses a measurement by far (a tenth of a length, 10°), or a
// crossed one. The start is built vertex by vertex: a first length, then each vertex from two
// lengths to vertices already placed or from a side and the angle at its other end (the four sides
// and a diagonal, or any five of the six lengths that close two triangles); of the starts on either
// side of each triangle's base, the fit keeps the best simple counter-clockwise figure.
std::optional<Fit> fit(std::span<const Measure> measures, std::string* error);

// "Le côté AB", "La diagonale BD", "L'angle en A".
std::string measure_name(const Measure& m);
// The fitted value of a measurement on the figure (cm or degrees).
double fitted_value(const Measure& m, const std::array<Point, 4>& vertices);

// Lengths as typed: « 5,12 m », « 312 cm », « 31 mm », « 312 » (centimetres); decimal comma or
// point; finite and positive. *cm and *unit on success.
bool parse_length(std::string_view text, double* cm, Unit* unit);
// Angles as typed: « 90 », « 89,5° », « 89.5 deg ».
bool parse_angle(std::string_view text, double* degrees);
// A length in the given unit, decimal comma, trailing zeros dropped: « 5,12 m », « 312 cm ».
std::string format_length(double cm, Unit unit);
// A small difference in the unit that reads it best for that input, at a fixed precision (so that a
// column of them lines up): mm for mm, cm to one decimal otherwise: « 4,8 cm », « -3 mm ».
std::string format_difference(double cm, Unit unit);
// « 89,5° »; trim: without trailing zeros.
std::string format_degrees(double degrees, int decimals, bool trim = true);

} // namespace host::survey
