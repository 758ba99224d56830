// The measures of one four-sided figure (sides, diagonals, interior angles, enclosed area) at a
// drawing scale, and their French texts in the unit the user chose. Pure functions, no model.
#pragma once

#include "core/units.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Real-world lengths are shown in one of these; areas in its square.
enum class LengthUnit : unsigned char { Mm, Cm, M };

// "mm", "cm", "m"; nullopt for anything else.
std::optional<LengthUnit> parse_length_unit(std::string_view word);
std::string_view unit_name(LengthUnit unit);      // "cm"
std::string_view area_unit_name(LengthUnit unit); // "cm²"

// Vertices A, B, C, D in document points (y up), in the path's order.
using Quad = std::array<std::array<double, 2>, 4>;

// Real-world measures in points (a real length of 72 pt is 2,54 cm): the document's lengths divided
// by the scale's factor (document length = real length × factor).
struct QuadMeasures {
    std::array<double, 4> sides{};     // AB, BC, CD, DA
    std::array<double, 2> diagonals{}; // AC, BD
    // Interior angles at A, B, C, D in degrees; a reflex angle at the hollow corner of a concave
    // figure. A crossed figure has no inside: its angles are those between the two sides at each
    // vertex (0..180). nullopt where a side at the vertex has no length.
    std::array<std::optional<double>, 4> angles{};
    // The area that the figure encloses, in square points: the shoelace formula for a simple
    // figure; for a crossed one the two loops on either side of the crossing, added.
    double area = 0;
};

// factor: the document's scale (DrawingScale::factor()), finite and positive.
QuadMeasures measure_quad(const Quad& q, double factor);

// A real length in points, a real area in square points, an angle in degrees, as French text with
// the decimal comma and no unit: "2,54", "6,45", "90,00". Decimals: lengths 1 (mm), 2 (cm), 3 (m);
// areas 0 (mm²), 2 (cm²), 4 (m²); angles 2 (french_decimal).
std::string length_text(double points, LengthUnit unit);
std::string area_text(double squarePoints, LengthUnit unit);
std::string angle_text(std::optional<double> degrees); // "—" for none

} // namespace host
