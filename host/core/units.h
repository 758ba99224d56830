// Real lengths and French numbers: the one table of the units a user writes (points per unit, the
// words that name them, the names the host writes) and the one French decimal form of the host's
// texts, with its rounding. The page has its own copy of both in host/web/client/js/units.js.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// 1 pt = 1/72 in.
enum class RealUnit : unsigned char { Mm, Cm, Dm, M, Km, In, Ft, Pt };

double points_per(RealUnit unit);

// "mm", "cm", "dm", "m", "km", "po" (inches, as a French reader writes them), "ft", "pt".
std::string_view unit_name(RealUnit unit);
// "mm²", "cm²"...
std::string_view square_unit_name(RealUnit unit);

// The unit of a word the user typed, in any case: the names above, "in" and "\"" for inches;
// nullopt for anything else. Callers that offer fewer units refuse the others themselves.
std::optional<RealUnit> unit_from_word(std::string_view word);

// A number with that many decimals and the decimal comma ("12,50"), rounded half away from zero on
// the decimal value the user reads (1,005 shows as 1,01), not on the binary one just below it;
// never "-0,00"; no grouping of thousands (a spreadsheet reads the number as it is). Finite
// numbers only.
std::string french_decimal(double value, int decimals);
// The same into buf (terminated), for a text rebuilt at every mouse move: no allocation. Returns
// its length; a text too long for buf is cut.
size_t french_decimal(char* buf, size_t size, double value, int decimals);
// At most that many decimals, trailing zeros dropped: "2,5", "3".
std::string french_trimmed(double value, int decimals);
// That many significant digits, trailing zeros dropped ("48,6123", "0,05"); a number too large or
// too small for them in plain digits in exponent form ("1e+07"), as printf's %g writes it.
std::string french_significant(double value, int digits);

} // namespace host
