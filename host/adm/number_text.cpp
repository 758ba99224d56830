// Number text of items: display in the item's unit and parsing of typed values.
#include "adm/number_text.h"

#include "core/units.h"
#include "ADMItem.h"

#include <charconv>
#include <cmath>

namespace host {
namespace {

// The real unit of each unit code; nullopt for the plain ones.
std::optional<RealUnit> real_unit(int32_t units) {
    switch (units) {
    case kADMInchUnits: return RealUnit::In;
    case kADMMillimeterUnits: return RealUnit::Mm;
    case kADMCentimeterUnits: return RealUnit::Cm;
    default: return std::nullopt;
    }
}

// Points per unit of each unit code; 0 for the plain ones.
double points_per_unit(int32_t units) {
    auto unit = real_unit(units);
    return unit ? points_per(*unit) : 0.0;
}

// Points per unit of a typed unit word; nullopt for a word that no item takes.
std::optional<double> typed_unit(std::string_view word) {
    auto unit = unit_from_word(word);
    if (!unit || (unit != RealUnit::Cm && unit != RealUnit::Mm && unit != RealUnit::In && unit != RealUnit::Pt))
        return std::nullopt;
    return points_per(*unit);
}

} // namespace

size_t format_item_number(char* buf, size_t size, double points, int32_t units, int32_t precision) {
    if (!buf || size == 0) return 0;
    double per = points_per_unit(units);
    double shown = per > 0 ? points / per : points;
    if (precision < 0) precision = 0;
    if (precision > 10) precision = 10;
    // No allocation: a panel field is set at every move of a tracking drag.
    size_t len = french_decimal(buf, size, shown, precision);
    if (auto unit = real_unit(units)) {
        const std::string_view name = unit_name(*unit);
        if (len + 1 < size) buf[len++] = ' ';
        for (size_t i = 0; i < name.size() && len + 1 < size; ++i) buf[len++] = name[i];
    }
    buf[len] = 0;
    return len;
}
std::optional<double> parse_item_number(std::string_view text, int32_t units) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);

    size_t i = 0;
    char number[64];
    size_t n = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) number[n++] = text[i++];
    size_t digits = 0;
    bool decimal = false;
    for (; i < text.size() && n + 1 < sizeof number; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            number[n++] = c;
            ++digits;
        } else if ((c == ',' || c == '.') && !decimal) {
            number[n++] = '.';
            decimal = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    number[n] = 0;
    std::string_view rest = text.substr(i);
    while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);

    // from_chars, unlike strtod, ignores the process locale.
    double value = 0;
    const char* first = number[0] == '+' ? number + 1 : number;
    auto [end, ec] = std::from_chars(first, number + n, value);
    if (ec != std::errc() || end != number + n || !std::isfinite(value)) return std::nullopt;
    if (rest.empty()) {
        double per = points_per_unit(units);
        return per > 0 ? value * per : value;
    }
    // A plain number has no unit: "5 cm" there is not 5, it is a mistake.
    auto per = typed_unit(rest);
    if (!per || (points_per_unit(units) == 0 && units != kADMPointUnits)) return std::nullopt;
    return value * *per;
}

} // namespace host
