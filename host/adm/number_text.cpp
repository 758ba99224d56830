// Number text of items: display in the item's unit and parsing of typed values.
#include "adm/number_text.h"

#include "ADMItem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// Points per unit of each unit code; 0 for the plain ones.
double points_per_unit(int32_t units) {
    switch (units) {
    case kADMInchUnits:
        return 72.0;
    case kADMMillimeterUnits:
        return 72.0 / 25.4;
    case kADMCentimeterUnits:
        return 72.0 / 2.54;
    default:
        return 0.0;
    }
}

const char* suffix(int32_t units) {
    switch (units) {
    case kADMInchUnits:
        return " po";
    case kADMMillimeterUnits:
        return " mm";
    case kADMCentimeterUnits:
        return " cm";
    default:
        return "";
    }
}

bool iequal(std::string_view a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Points per unit of a typed unit word; nullopt for an unknown word.
std::optional<double> typed_unit(std::string_view word) {
    if (iequal(word, "cm")) return 72.0 / 2.54;
    if (iequal(word, "mm")) return 72.0 / 25.4;
    if (iequal(word, "in") || iequal(word, "po") || word == "\"") return 72.0;
    if (iequal(word, "pt")) return 1.0;
    return std::nullopt;
}

} // namespace

size_t format_item_number(char* buf, size_t size, double points, int32_t units, int32_t precision) {
    if (!buf || size == 0) return 0;
    double per = points_per_unit(units);
    double shown = per > 0 ? points / per : points;
    if (precision < 0) precision = 0;
    if (precision > 10) precision = 10;
    // to_chars in fixed form writes what printf's "%.*f" writes, without its locale and format
    // parsing (an item's text is written at every move of a construction).
    char digits[400];
    auto r = std::to_chars(digits, digits + sizeof digits, shown, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) {
        buf[0] = 0;
        return 0;
    }
    const std::string_view unit = suffix(units);
    size_t len = std::min(static_cast<size_t>(r.ptr - digits), size - 1);
    std::memcpy(buf, digits, len);
    const size_t more = std::min(unit.size(), size - 1 - len);
    std::memcpy(buf + len, unit.data(), more);
    len += more;
    buf[len] = 0;
    // A value that rounds to zero shows as zero, not "-0,00".
    if (buf[0] == '-') {
        bool zero = true;
        for (size_t i = 1; i < len && buf[i] != ' '; ++i)
            if (buf[i] >= '1' && buf[i] <= '9') zero = false;
        if (zero) {
            std::memmove(buf, buf + 1, len);
            --len;
        }
    }
    for (size_t i = 0; i < len; ++i)
        if (buf[i] == '.') buf[i] = ',';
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
