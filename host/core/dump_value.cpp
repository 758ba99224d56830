// The dump's values: their JSON, and their text written as the JSON library writes it.
#include "core/dump_value.h"

#include "text/macroman.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace host {

// Each factory starts from a default value (Null, count 0, the integers zeroed) and sets the kind
// together with the one member that kind uses. Readers must look at the kind first, because
// integers and reals share the same storage.
DumpValue DumpValue::boolean(bool b) {
    DumpValue v;
    v.kind = Kind::Bool;
    v.flag = b;
    return v;
}

DumpValue DumpValue::integer(int64_t i) {
    DumpValue v;
    v.kind = Kind::Int;
    v.ints[0] = i;
    return v;
}

// Writing reals[0] makes the doubles the live half of the union, so ints must not be read from
// this value afterwards.
DumpValue DumpValue::real(double r) {
    DumpValue v;
    v.kind = Kind::Real;
    v.reals[0] = r;
    return v;
}

// Only a view of the bytes is kept: the caller's text must stay alive and unchanged until the
// value has been written, compared or copied into a StoredValue.
DumpValue DumpValue::utf8(std::string_view s) {
    DumpValue v;
    v.kind = Kind::Text;
    v.text = s;
    return v;
}

DumpValue DumpValue::mac_roman(std::string_view s) {
    DumpValue v;
    v.kind = Kind::MacRoman;
    v.text = s;
    return v;
}

// Values past the sixth are dropped: a list of eight gives count 6 and its first six entries. An
// empty list gives count 0, which is written as [].
DumpValue DumpValue::integers(std::initializer_list<int64_t> values) {
    DumpValue v;
    v.kind = Kind::Ints;
    for (int64_t i : values)
        if (v.count < kMax) v.ints[v.count++] = i;
    return v;
}

DumpValue DumpValue::numbers(std::initializer_list<double> values) {
    DumpValue v;
    v.kind = Kind::Reals;
    for (double r : values)
        if (v.count < kMax) v.reals[v.count++] = r;
    return v;
}

// The kinds must match before any payload is compared, since that decides which half of the union
// may be read. Reals compare as doubles, so 0.0 equals -0.0 and a NaN differs even from itself.
bool operator==(const DumpValue& a, const DumpValue& b) {
    if (a.kind != b.kind) return false;
    using K = DumpValue::Kind;
    switch (a.kind) {
    case K::Null: return true;
    case K::Bool: return a.flag == b.flag;
    case K::Int: return a.ints[0] == b.ints[0];
    case K::Real: return a.reals[0] == b.reals[0];
    case K::Text:
    case K::MacRoman: return a.text == b.text;
    // Slots from count onwards are not part of the value, so the counts are compared first and the
    // loop stops there.
    case K::Ints:
        if (a.count != b.count) return false;
        for (size_t i = 0; i < a.count; ++i)
            if (a.ints[i] != b.ints[i]) return false;
        return true;
    case K::Reals:
        if (a.count != b.count) return false;
        for (size_t i = 0; i < a.count; ++i)
            if (a.reals[i] != b.reals[i]) return false;
        return true;
    }
    return false;
}

// Texts are copied or converted into strings that the JSON owns, so the result no longer depends
// on the bytes that v.text views.
nlohmann::json to_json(const DumpValue& v) {
    using K = DumpValue::Kind;
    switch (v.kind) {
    case K::Null: return nullptr;
    case K::Bool: return v.flag;
    case K::Int: return v.ints[0];
    case K::Real: return v.reals[0];
    case K::Text: return std::string(v.text);
    case K::MacRoman: return macroman_to_utf8(v.text);
    case K::Ints: {
        nlohmann::json a = nlohmann::json::array();
        for (size_t i = 0; i < v.count; ++i) a.push_back(v.ints[i]);
        return a;
    }
    case K::Reals: {
        nlohmann::json a = nlohmann::json::array();
        for (size_t i = 0; i < v.count; ++i) a.push_back(v.reals[i]);
        return a;
    }
    }
    return nullptr;
}

namespace {

// One character of a text's JSON form that the library writes escaped; false for the others.
bool append_escape(std::string& out, unsigned char c) {
    switch (c) {
    case '\b': out += "\\b"; return true;
    case '\t': out += "\\t"; return true;
    case '\n': out += "\\n"; return true;
    case '\f': out += "\\f"; return true;
    case '\r': out += "\\r"; return true;
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    default:
        if (c <= 0x1F) {
            static const char hex[] = "0123456789abcdef";
            const char e[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(e, 6);
            return true;
        }
        return false;
    }
}

// Well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF): the library writes
// such a text as it is, and replaces what is not.
bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    // Checks the end before reading the byte, so a sequence cut off by the end of the text is
    // refused without reading past it.
    auto cont = [&](const unsigned char* q, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return q < end && *q >= lo && *q <= hi;
    };
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(p + 1)) return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // Only the second byte's range varies. After E0, a byte below A0 would be an overlong
            // form; after ED, one above 9F would be a surrogate (ED A0 80 is U+D800).
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            if (!cont(p + 1, lo, hi) || !cont(p + 2)) return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // The same idea for four bytes: after F0, a second byte below 90 is overlong, and
            // after F4, one above 8F passes U+10FFFF.
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            if (!cont(p + 1, lo, hi) || !cont(p + 2) || !cont(p + 3)) return false;
            p += 4;
        } else {
            // Reached by a continuation byte with no lead, by C0 and C1, which could only start
            // overlong forms, and by F5 to FF.
            return false;
        }
    }
    return true;
}

void append_mac_roman(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            if (!append_escape(out, c)) out += ch;
            continue;
        }
        // Every Mac Roman byte past ASCII is a character of the Basic Multilingual Plane.
        const char32_t cp = macroman_code_point(c);
        // Two bytes suffice below U+0800: U+00E9 becomes C3 A9. Others take three: U+2022 becomes
        // E2 80 A2. The last byte, with the low six bits, is common to both.
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    out += '"';
}

} // namespace

void append_json_string(std::string& out, std::string_view utf8) {
    // Checked before anything is appended, because the fallback writes the whole string, its
    // quotes included.
    if (!valid_utf8(utf8)) {
        // What the library does with broken text is its own: let it write it.
        append_json(out, nlohmann::json(std::string(utf8)));
        return;
    }
    out += '"';
    for (char ch : utf8)
        if (!append_escape(out, static_cast<unsigned char>(ch))) out += ch;
    out += '"';
}

void append_json_real(std::string& out, double r) {
    // JSON has no infinity or NaN, and the conversion below accepts finite numbers only.
    if (!std::isfinite(r)) {
        out += "null";
        return;
    }
    // The library's own shortest form, ".0" on whole numbers included.
    char buf[64];
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, r);
    out.append(buf, static_cast<size_t>(end - buf));
}

void append_json_integer(std::string& out, int64_t i) {
    // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room and its error code needs no check.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}

void append_json(std::string& out, const DumpValue& v) {
    using K = DumpValue::Kind;
    switch (v.kind) {
    case K::Null: out += "null"; return;
    case K::Bool: out += v.flag ? "true" : "false"; return;
    case K::Int: append_json_integer(out, v.ints[0]); return;
    case K::Real: append_json_real(out, v.reals[0]); return;
    case K::Text: append_json_string(out, v.text); return;
    case K::MacRoman: append_mac_roman(out, v.text); return;
    case K::Ints:
    case K::Reals:
        out += '[';
        for (size_t i = 0; i < v.count; ++i) {
            if (i) out += ',';
            if (v.kind == K::Ints) append_json_integer(out, v.ints[i]);
            else append_json_real(out, v.reals[i]);
        }
        out += ']';
        return;
    }
}

void append_json(std::string& out, const nlohmann::json& v) {
    // The serializer writes through an adapter onto out, so the text lands after what is already
    // there, without an intermediate string. With replace, invalid UTF-8 becomes U+FFFD instead of
    // raising an exception.
    nlohmann::detail::serializer<nlohmann::json> s(nlohmann::detail::output_adapter<char>(out), ' ',
                                                   nlohmann::json::error_handler_t::replace);
    s.dump(v, false, false, 0);
}

void assign_json(nlohmann::json& node, const DumpValue& v) {
    using K = DumpValue::Kind;
    // Reuse needs a node that is already a string; one of another type falls through to the full
    // replacement at the end.
    if ((v.kind == K::Text || v.kind == K::MacRoman) && node.is_string()) {
        std::string& s = node.get_ref<std::string&>();
        if (v.kind == K::Text) {
            s.assign(v.text);
            return;
        }
        // The conversion appends, so the old text has to go first.
        s.clear();
        append_macroman_as_utf8(s, v.text);
        return;
    }
    // An array is refilled in place only when its length is unchanged; going from four numbers to
    // six rebuilds it through to_json.
    if ((v.kind == K::Ints || v.kind == K::Reals) && node.is_array() && node.size() == v.count) {
        for (size_t i = 0; i < v.count; ++i) {
            if (v.kind == K::Ints) node[i] = v.ints[i];
            else node[i] = v.reals[i];
        }
        return;
    }
    node = to_json(v);
}

// The text is compared with text_, because assign leaves the view inside value_ empty; handing
// texts to the general comparison would test against that empty view.
bool StoredValue::operator==(const DumpValue& v) const {
    if (value_.kind != v.kind) return false;
    if (v.kind == DumpValue::Kind::Text || v.kind == DumpValue::Kind::MacRoman) return text_ == v.text;
    return value_ == v;
}

// Copies the value, then its bytes, then clears the copied view, which would otherwise dangle once
// the source text changes. For kinds without text, v.text is normally empty and text_ is emptied
// too.
void StoredValue::assign(const DumpValue& v) {
    value_ = v;
    text_.assign(v.text);
    value_.text = {};
}

} // namespace host
