// Number text of items: display in the item's unit and parsing of typed values.
#include "adm/number_text.h"

#include "ADMItem.h"

#include <cctype>
#include <charconv>
#include <algorithm>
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
    // to_chars writes what "%.*f" writes, without the locale and the format parsing that make
    // snprintf the dearest part of a tracking move (a panel field is set at every move).
    auto [end, ec] = std::to_chars(buf, buf + size - 1, shown, std::chars_format::fixed, precision);
    size_t len = static_cast<size_t>(end - buf);
    if (ec != std::errc()) { // too long for buf: what fits, as snprintf would cut it
        int n = std::snprintf(buf, size, "%.*f", static_cast<int>(precision), shown);
        len = n < 0 ? 0 : std::min(static_cast<size_t>(n), size - 1);
    }
    // A value that rounds to zero shows as zero, not "-0,00".
    if (len > 0 && buf[0] == '-') {
        bool zero = true;
        for (size_t i = 1; i < len; ++i)
            if (buf[i] >= '1' && buf[i] <= '9') zero = false;
        if (zero) {
            std::memmove(buf, buf + 1, len - 1);
            --len;
        }
    }
    for (size_t i = 0; i < len; ++i)
        if (buf[i] == '.') buf[i] = ',';
    const char* unit = suffix(units);
    for (size_t i = 0; unit[i] && len + 1 < size; ++i) buf[len++] = unit[i];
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
