// Texts of the plug-in are written in UTF-8 in the sources and used in the platform encoding:
// MR("Carré") is the Mac Roman form, converted at compile time (a character with no Mac Roman form
// does not compile).
#pragma once

#include <array>
#include <cstddef>

namespace tetrax {

// Converts UTF-8 literals to Mac Roman during compilation. MR wraps the literal in a Utf8Literal,
// convert decodes it one character at a time and encodes each through this table, and kMacRoman
// keeps the result. The index is the byte minus 0x80, so the order of the entries must not change.
inline constexpr char32_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Copies the literal, terminator included, into a public array, which lets the text serve as a
// template argument.
template <std::size_t N> struct Utf8Literal {
    char text[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

namespace detail {
// Reads one character and moves i past it. For "é", bytes C3 A9: one extra byte, C3 & 1F = 3, then
// 3 << 6 | 29 = E9 (hexadecimal).
consteval char32_t decode(const char* s, std::size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}
// ASCII passes unchanged; E9 is found at index 14 and gives 0x8E.
consteval char encode(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    for (int k = 0; k < 128; ++k)
        if (kMacRomanHigh[k] == c) return static_cast<char>(0x80 + k);
    // Reaching a throw in a consteval function stops the compilation.
    throw "character with no Mac Roman form";
}
// Counts characters, not bytes: "Carré" takes 6 bytes in UTF-8 but gives 5.
template <Utf8Literal L> consteval std::size_t length() {
    std::size_t n = 0;
    for (std::size_t i = 0; L.text[i] != 0;) {
        decode(L.text, i);
        ++n;
    }
    return n;
}
template <Utf8Literal L> consteval auto convert() {
    // One more than the character count, for the terminator.
    std::array<char, length<L>() + 1> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; L.text[i] != 0;) out[o++] = encode(decode(L.text, i));
    out[o] = 0;
    return out;
}
} // namespace detail

// Static storage, so the pointer MR returns stays valid for the whole run.
template <Utf8Literal L> inline constexpr auto kMacRoman = detail::convert<L>();

} // namespace tetrax

// Takes a string literal only, not a run-time pointer.
#define MR(utf8) (::tetrax::kMacRoman<::tetrax::Utf8Literal(utf8)>.data())
