// Checking and repairing UTF-8. Written by hand: the JSON library only replaces bad bytes while it
// serialises, and a text library would be a heavy dependency for these few lines.
#include "text/utf8.h"

#include <cstdio>

namespace host {
namespace {

// Length of the well-formed sequence at s[i], or 0 when it is ill-formed; *bad is then the number of
// bytes that one U+FFFD replaces (the lead byte and the continuation bytes that were still possible).
size_t sequence(std::string_view s, size_t i, size_t* bad) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    *bad = 1;
    if (b < 0x80) return 1;
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lo = 0xA0; // overlong
        if (b == 0xED) hi = 0x9F; // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lo = 0x90; // overlong
        if (b == 0xF4) hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    size_t j = i + 1;
    for (size_t k = 0; k < need; ++k, ++j) {
        const unsigned char c = j < s.size() ? static_cast<unsigned char>(s[j]) : 0;
        if (j >= s.size() || c < lo || c > hi) {
            *bad = j - i;
            return 0;
        }
        lo = 0x80;
        hi = 0xBF;
    }
    return need + 1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

bool is_utf8(std::string_view s) {
    size_t bad = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = sequence(s, i, &bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string repair_utf8(std::string_view s, bool withBytes) {
    if (is_utf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    size_t bad = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = sequence(s, i, &bad);
        if (n == 0) {
            out += kReplacement;
            for (size_t k = 0; withBytes && k < bad; ++k) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(s[i + k]));
                out += hex;
            }
            i += bad;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string printable(std::string_view s, size_t maxChars) {
    const std::string text = repair_utf8(s);
    std::string out;
    size_t chars = 0;
    for (size_t i = 0, bad = 0; i < text.size();) {
        if (chars == maxChars) {
            out += "…";
            break;
        }
        const size_t n = sequence(text, i, &bad);
        const unsigned char b = static_cast<unsigned char>(text[i]);
        char escape[8] = {0};
        if (b == '\t') std::snprintf(escape, sizeof escape, "\\t");
        else if (b == '\n') std::snprintf(escape, sizeof escape, "\\n");
        else if (b == '\r') std::snprintf(escape, sizeof escape, "\\r");
        else if (b < 0x20 || b == 0x7F) std::snprintf(escape, sizeof escape, "\\x%02X", b);
        else if (b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) // C1: U+0080 to U+009F
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
        if (escape[0]) out += escape;
        else out.append(text, i, n);
        i += n;
        ++chars;
    }
    return out;
}

} // namespace host
