// The units table and the French decimal form.
#include "core/units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// One row per unit, in the order of RealUnit.
constexpr struct {
    double points;
    std::string_view name, square;
} kUnits[] = {
    // clang-format off
    {72 / 25.4,       "mm", "mm²"},
    {72 / 2.54,       "cm", "cm²"},
    {72 / 0.254,      "dm", "dm²"},
    {72 / 0.0254,     "m",  "m²"},
    {72 / 2.54 * 1e5, "km", "km²"},
    {72,              "po", "po²"},
    {72 * 12,         "ft", "ft²"},
    {1,               "pt", "pt²"},
    // clang-format on
};

// Other words for a unit than its name.
constexpr struct {
    std::string_view word;
    RealUnit unit;
} kSpellings[] = {{"in", RealUnit::In}, {"\"", RealUnit::In}};

bool same_word(std::string_view typed, std::string_view word) {
    return typed.size() == word.size() && std::equal(typed.begin(), typed.end(), word.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

size_t index(RealUnit unit) { return static_cast<size_t>(unit); }

} // namespace

double points_per(RealUnit unit) { return kUnits[index(unit)].points; }
std::string_view unit_name(RealUnit unit) { return kUnits[index(unit)].name; }
std::string_view square_unit_name(RealUnit unit) { return kUnits[index(unit)].square; }

std::optional<RealUnit> unit_from_word(std::string_view word) {
    for (size_t i = 0; i < std::size(kUnits); ++i)
        if (same_word(word, kUnits[i].name)) return static_cast<RealUnit>(i);
    for (const auto& s : kSpellings)
        if (same_word(word, s.word)) return s.unit;
    return std::nullopt;
}

size_t french_decimal(char* buf, size_t size, double value, int decimals) {
    if (!buf || size == 0) return 0;
    decimals = std::clamp(decimals, 0, 17);
    double rounded = value;
    const double scale = std::pow(10.0, decimals);
    if (const double scaled = std::fabs(value * scale); scaled < 1e15) {
        // A product such as 1,005 × 100 = 100,49999... stands for the tie: a fraction that short of
        // one half by a few units of the last binary place rounds up. The tolerance is bounded so
        // that a long text (ten decimals in a panel field) keeps its last digits.
        double whole = std::floor(scaled);
        if (scaled - whole >= 0.5 - std::min(scaled * 1e-13, 1e-3)) whole += 1;
        rounded = std::copysign(whole, value) / scale;
    }
    if (rounded == 0) rounded = 0; // no "-0,00"
    // to_chars, unlike snprintf, ignores the locale; the largest double in fixed form fits here.
    char text[400];
    auto [end, ec] = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, decimals);
    size_t len = ec == std::errc() ? static_cast<size_t>(end - text) : 0;
    len = std::min(len, size - 1);
    for (size_t i = 0; i < len; ++i) buf[i] = text[i] == '.' ? ',' : text[i];
    buf[len] = 0;
    return len;
}

std::string french_decimal(double value, int decimals) {
    char buf[400];
    return std::string(buf, french_decimal(buf, sizeof buf, value, decimals));
}

std::string french_trimmed(double value, int decimals) {
    std::string s = french_decimal(value, decimals);
    if (s.find(',') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == ',') s.pop_back();
    }
    return s;
}

std::string french_significant(double value, int digits) {
    digits = std::clamp(digits, 1, 17);
    if (value == 0) return "0";
    if (std::isfinite(value)) {
        // In plain digits as %g writes them (exponent -4 up to digits - 1), rounded as above.
        const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        if (exponent >= -4 && exponent < digits) {
            std::string s = french_trimmed(value, digits - 1 - exponent);
            const size_t whole = std::min(s.find(','), s.size()) - (s[0] == '-' ? 1 : 0);
            if (whole <= static_cast<size_t>(digits)) return s;
        }
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

} // namespace host
