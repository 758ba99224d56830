// CSS as SVG files use it, written here because the Debian CSS libraries are either a browser's whole
// engine or parsers without the cascade; what drawings need is small: colours, declarations, simple
// selectors and the cascade of SVG's three origins.
//
// [SECTION] text helpers   [SECTION] colours   [SECTION] namespaces   [SECTION] declarations
// [SECTION] selectors   [SECTION] sheets   [SECTION] the cascade
#include "files/svg_style.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <tuple>

namespace host {
namespace {

// ---------------------------------------------------------------------------------------------------
// [SECTION] text helpers

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Returns a narrower view of the same characters, so the result is valid only while the text
// behind s lives. Blank input gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// The cast matters: std::tolower is undefined for a negative char other than EOF, which a UTF-8
// byte is wherever char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool iequals(std::string_view a, std::string_view b) {
    // Sizes are compared first because the three-iterator std::equal reads as many characters from
    // b as a holds.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool ident_char(char c) {
    // Bytes from 0x80 up count as identifier characters, so a UTF-8 class name or id stays in one
    // piece without being decoded.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// The text without its /* comments */.
std::string without_comments(std::string_view s) {
    std::string out;
    // Each comment shrinks to one space, so the output cannot outgrow the input and one
    // reservation is enough.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "/*") == 0) {
            size_t end = s.find("*/", i + 2);
            // An unclosed comment takes the rest of the text with it.
            if (end == std::string_view::npos) break;
            i = end + 2;
            out += ' ';
        } else {
            out += s[i++];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] colours

struct NamedColor {
    // Spelled in lower case here; parse_css_color compares without regard to case, so "AliceBlue"
    // is found too.
    const char* name;
    uint8_t r, g, b;
};

// The CSS named colours.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 240, 248, 255},
    {"antiquewhite", 250, 235, 215},
    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},
    {"azure", 240, 255, 255},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"black", 0, 0, 0},
    {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},
    {"blueviolet", 138, 43, 226},
    {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},
    {"cadetblue", 95, 158, 160},
    {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},
    {"coral", 255, 127, 80},
    {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"crimson", 220, 20, 60},
    {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},
    {"darkcyan", 0, 139, 139},
    {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},
    {"darkgreen", 0, 100, 0},
    {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107},
    {"darkmagenta", 139, 0, 139},
    {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},
    {"darkorchid", 153, 50, 204},
    {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},
    {"darkseagreen", 143, 188, 143},
    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},
    {"deeppink", 255, 20, 147},
    {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},
    {"floralwhite", 255, 250, 240},
    {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},
    {"gainsboro", 220, 220, 220},
    {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},
    {"goldenrod", 218, 165, 32},
    {"gray", 128, 128, 128},
    {"grey", 128, 128, 128},
    {"green", 0, 128, 0},
    {"greenyellow", 173, 255, 47},
    {"honeydew", 240, 255, 240},
    {"hotpink", 255, 105, 180},
    {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},
    {"ivory", 255, 255, 240},
    {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},
    {"lavenderblush", 255, 240, 245},
    {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},
    {"lightblue", 173, 216, 230},
    {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144},
    {"lightgrey", 211, 211, 211},
    {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},
    {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},
    {"lime", 0, 255, 0},
    {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170},
    {"mediumblue", 0, 0, 205},
    {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},
    {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204},
    {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112},
    {"mintcream", 245, 255, 250},
    {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},
    {"navajowhite", 255, 222, 173},
    {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},
    {"olive", 128, 128, 0},
    {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},
    {"orangered", 255, 69, 0},
    {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},
    {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213},
    {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},
    {"pink", 255, 192, 203},
    {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128},
    {"rebeccapurple", 102, 51, 153},
    {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143},
    {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"sandybrown", 244, 164, 96},
    {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238},
    {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235},
    {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180},
    {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216},
    {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245},
    {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
};
// SVG's 147 keywords and rebeccapurple, which CSS added since.
static_assert(std::size(kNamedColors) == 148);

// Value of one hexadecimal digit in either case, or -1 for another character, which the caller
// tests before combining digits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One argument of a colour function: a number and what follows it (%, an angle unit or nothing).
struct Arg {
    // As written, before any unit is applied: "50%" is held as 50 with unit "%", and the reader of
    // the argument does the scaling.
    double value;
    // In lower case, so that comparisons with "deg" or "turn" need no case folding.
    std::string unit;
};

// "1, 2, 3", "1 2 3 / 50%": nullopt when an argument is not a number; *slash tells where "/" stood.
std::optional<std::vector<Arg>> color_args(std::string_view s, size_t* slash) {
    std::vector<Arg> args;
    *slash = std::string_view::npos;
    // Each turn skips blanks and commas, then takes a slash or one number with its unit. Commas
    // and spaces are thus interchangeable, which lets one loop read both the older and the newer
    // CSS notation.
    size_t i = 0;
    while (true) {
        while (i < s.size() && (space(s[i]) || s[i] == ',')) ++i;
        if (i < s.size() && s[i] == '/') {
            *slash = args.size();
            // The slash is not an argument; its place is recorded as the number of arguments
            // before it. "1 2 3 / 50%" gives 3, the one place color_function accepts.
            ++i;
            continue;
        }
        if (i >= s.size()) break;
        // std::from_chars takes a minus sign but not a leading plus, which CSS allows, so the plus
        // is stepped over first.
        if (s[i] == '+') ++i;
        double v = 0;
        auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
        // std::from_chars also reads "inf" and "nan"; the finiteness test keeps them out of the
        // clamping and rounding that follow.
        if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
        i = static_cast<size_t>(r.ptr - s.data());
        Arg a{v, {}};
        while (i < s.size() && (s[i] == '%' || std::isalpha(static_cast<unsigned char>(s[i])))) a.unit += lower(s[i++]);
        args.push_back(std::move(a));
        // No supported function takes more than four arguments, so a long list is given up at the
        // fifth without reading on.
        if (args.size() > 4) return std::nullopt;
    }
    return args;
}

// Clamping comes before the cast, since 300 must become 255 and not wrap round to 44. Halves round
// away from zero: 127.5 gives 128.
uint8_t channel(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// Opacity from 0 to 1, given as a number or a percentage: "50%" and "0.5" both give 0.5, and 3 is
// clamped to 1. Another unit makes the whole colour invalid.
std::optional<double> alpha_of(const Arg& a) {
    if (a.unit == "%") return std::clamp(a.value / 100, 0.0, 1.0);
    if (!a.unit.empty()) return std::nullopt;
    return std::clamp(a.value, 0.0, 1.0);
}

// Turns a lower-case function name and the text between its brackets into a colour. The arguments
// are split and the alpha read once for all functions, then each family interprets its first
// three. An unknown name or a wrong unit gives nullopt.
std::optional<CssColor> color_function(std::string_view name, std::string_view inside) {
    size_t slash = 0;
    auto args = color_args(inside, &slash);
    if (!args || (args->size() != 3 && args->size() != 4)) return std::nullopt;
    // A slash may stand only before the alpha: "1 2 / 3" records 2 and is refused.
    if (slash != std::string_view::npos && slash != 3) return std::nullopt;
    CssColor c;
    if (args->size() == 4) {
        auto a = alpha_of((*args)[3]);
        if (!a) return std::nullopt;
        c.alpha = *a;
    }
    if (name == "rgb" || name == "rgba") {
        for (size_t k = 0; k < 3; ++k) {
            const Arg& a = (*args)[k];
            // A percentage is taken of 255, so 50% is 127.5 and rounds to 128. Units are tested
            // channel by channel, so numbers and percentages may be mixed.
            if (a.unit == "%") c.rgb[k] = channel(a.value * 255 / 100);
            else if (a.unit.empty()) c.rgb[k] = channel(a.value);
            else return std::nullopt;
        }
        return c;
    }
    if (name == "hsl" || name == "hsla") {
        const Arg& ha = (*args)[0];
        // The hue is brought to degrees whatever its unit; a bare number already is in degrees.
        // 0.5turn, 200grad and 180deg all give 180.
        double h = ha.value;
        if (ha.unit == "rad") h = h * 180 / 3.14159265358979323846;
        else if (ha.unit == "grad") h = h * 0.9;
        else if (ha.unit == "turn") h = h * 360;
        else if (!ha.unit.empty() && ha.unit != "deg") return std::nullopt;
        for (size_t k = 1; k < 3; ++k)
            if (!(*args)[k].unit.empty() && (*args)[k].unit != "%") return std::nullopt;
        // std::fmod keeps the sign of its first operand, so -90 stays -90 and needs the extra turn
        // to become 270. The conversion below relies on a hue from 0 up to 360.
        h = std::fmod(h, 360);
        if (h < 0) h += 360;
        // Saturation and lightness are read as percentages with or without the sign, so 50 and 50%
        // both mean 0.5.
        double s = std::clamp((*args)[1].value / 100, 0.0, 1.0), l = std::clamp((*args)[2].value / 100, 0.0, 1.0);
        // The usual conversion: chroma, then the channel of each sixth of the hue circle.
        auto f = [&](double n) {
            // For hsl(120, 100%, 50%), a is 0.5. Red has n = 0 and k = 4, giving 0.5 - 0.5 = 0;
            // green has n = 8 and k = 0, giving 0.5 + 0.5 = 1; blue has n = 4 and k = 8, giving 0.
            // The result is 0, 255, 0.
            double k = std::fmod(n + h / 30, 12), a = s * std::min(l, 1 - l);
            return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
        };
        c.rgb = {channel(f(0) * 255), channel(f(8) * 255), channel(f(4) * 255)};
        return c;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] namespaces

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";

// The URI bound to prefix (empty: the default namespace) where n stands; nullopt when none is bound.
std::optional<std::string_view> namespace_of(pugi::xml_node n, std::string_view prefix) {
    // Namespace declarations are looked up as plain attributes: "xmlns" for the default one,
    // "xmlns:svg" for the prefix svg. The walk goes outwards, so the nearest declaration wins, and
    // the view returned points into the pugixml document.
    std::string attr = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (; n && n.type() == pugi::node_element; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attr.c_str())) return std::string_view(a.value());
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] declarations and properties

struct Property {
    const char* name;
    // Decides whether ComputedStyle::get looks to the parent when an element sets nothing itself.
    bool inherited;
};

// The properties SVG gives as presentation attributes, and whether they are inherited. Others read
// from a sheet or a style attribute are kept too, not inherited.
constexpr Property kProperties[] = {
    {"alignment-baseline", false},
    {"baseline-shift", false},
    {"clip", false},
    {"clip-path", false},
    {"clip-rule", true},
    {"color", true},
    {"color-interpolation", true},
    {"color-interpolation-filters", true},
    {"color-rendering", true},
    {"cursor", true},
    {"direction", true},
    {"display", false},
    {"dominant-baseline", true},
    {"fill", true},
    {"fill-opacity", true},
    {"fill-rule", true},
    {"filter", false},
    {"flood-color", false},
    {"flood-opacity", false},
    {"font", true},
    {"font-family", true},
    {"font-size", true},
    {"font-size-adjust", true},
    {"font-stretch", true},
    {"font-style", true},
    {"font-variant", true},
    {"font-weight", true},
    {"image-rendering", true},
    {"isolation", false},
    {"letter-spacing", true},
    {"lighting-color", false},
    {"marker", true},
    {"marker-end", true},
    {"marker-mid", true},
    {"marker-start", true},
    {"mask", false},
    {"mix-blend-mode", false},
    {"opacity", false},
    {"overflow", false},
    {"paint-order", true},
    {"pointer-events", true},
    {"shape-rendering", true},
    {"stop-color", false},
    {"stop-opacity", false},
    {"stroke", true},
    {"stroke-dasharray", true},
    {"stroke-dashoffset", true},
    {"stroke-linecap", true},
    {"stroke-linejoin", true},
    {"stroke-miterlimit", true},
    {"stroke-opacity", true},
    {"stroke-width", true},
    {"text-anchor", true},
    {"text-decoration", false},
    {"text-rendering", true},
    {"transform-origin", false},
    {"unicode-bidi", false},
    {"vector-effect", false},
    {"visibility", true},
    {"word-spacing", true},
    {"writing-mode", true},
};

// Entry of the table for name, or nullptr. The comparison is exact, so name has to be in lower
// case. compute also uses this to tell presentation attributes from ordinary ones such as id or d.
const Property* property(std::string_view name) {
    for (const Property& p : kProperties)
        if (name == p.name) return &p;
    return nullptr;
}

bool inherited(std::string_view name) {
    // A property missing from the table counts as not inherited, so an unknown declaration stays
    // with the element that carries it.
    const Property* p = property(name);
    return p && p->inherited;
}

// A font size in CSS pixels against the parent's.
std::optional<double> font_size(std::string_view text, double parent) {
    // Absolute units convert at 96 pixels to the inch, relative ones against parent. Text that
    // cannot be read gives nullopt, and compute then keeps the parent's size.
    text = trim(text);
    struct Keyword {
        const char* name;
        double px;
    };
    static constexpr Keyword kKeywords[] = {{"xx-small", 9}, {"x-small", 10}, {"small", 13},   {"medium", 16},
                                            {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
    for (const Keyword& k : kKeywords)
        if (text == k.name) return k.px;
    // One step is a factor of 1.2 either way: against a parent of 10, "larger" gives 12.
    if (text == "larger") return parent * 1.2;
    if (text == "smaller") return parent / 1.2;
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // A negative size is refused as well, while zero is accepted.
    if (r.ec != std::errc() || !std::isfinite(v) || v < 0) return std::nullopt;
    std::string unit;
    // Everything after the number is taken as the unit, so "12 px", with its space, matches none
    // and is refused.
    for (const char* p = r.ptr; p < text.data() + text.size(); ++p) unit += lower(*p);
    if (unit.empty() || unit == "px") return v;
    // 72 points make an inch: 12pt is 12 * 96 / 72 = 16 pixels.
    if (unit == "pt") return v * 96 / 72;
    if (unit == "pc") return v * 16;
    if (unit == "in") return v * 96;
    if (unit == "cm") return v * 96 / 2.54;
    if (unit == "mm") return v * 96 / 25.4;
    // A quarter of a millimetre, so 101.6 to the inch; the unit was lowered above, hence the small
    // letter.
    if (unit == "q") return v * 96 / 101.6;
    if (unit == "em") return v * parent;
    if (unit == "ex") return v * parent / 2;
    if (unit == "%") return v * parent / 100;
    // The root size is taken as 16 whatever the root element says, since only the parent's size is
    // passed in.
    if (unit == "rem") return v * 16;
    return std::nullopt;
}

// Whether a value can stand for the property. Only colours and paints are checked: a declaration
// of a colour the reader does not know must leave the one under it in force.
bool valid(std::string_view name, std::string_view value) {
    value = trim(value);
    // Accepted for each property; ComputedStyle::own resolves it later.
    if (value == "inherit") return true;
    bool paint = name == "fill" || name == "stroke";
    // These are paints but not colours, and parse_css_color would refuse them, so they are let
    // through first. Only the opening of a url is looked at here, not what it refers to.
    if (paint && (value == "none" || value.starts_with("url("))) return true;
    if (paint || name == "color" || name == "stop-color" || name == "flood-color" || name == "lighting-color")
        return parse_css_color(value).has_value();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] the cascade

// Where a declaration comes from, lowest first, and how it ranks within its origin.
struct Rank {
    // Compared before the origin, so an important sheet rule beats a plain style attribute. With
    // fill red as an attribute, blue in a sheet and green in the style attribute, green wins; mark
    // the blue important and blue wins.
    bool important;
    int origin; // 0 presentation attribute, 1 style sheet, 2 style attribute
    // Comes from the selector for sheet rules and is 0 for the other two origins, where only the
    // order can separate declarations.
    int specificity;
    // Grows with each declaration offered for the element, so no two ranks are equal and, all else
    // being the same, the later one wins.
    size_t order;
    bool operator<(const Rank& o) const {
        return std::tie(important, origin, specificity, order) <
               std::tie(o.important, o.origin, o.specificity, o.order);
    }
};

} // namespace

// Tries the two special keywords, then hexadecimal, then a function, then the named colours. The
// form is chosen by the first sign that fits, and a mistake inside it gives nullopt without trying
// the next.
std::optional<CssColor> parse_css_color(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    if (iequals(text, "transparent")) return CssColor{CssColor::Value, {0, 0, 0}, 0};
    // The zeros are placeholders: the Current kind says that the colour has to come from the color
    // property.
    if (iequals(text, "currentcolor")) return CssColor{CssColor::Current, {0, 0, 0}, 1};
    if (text[0] == '#') {
        std::string_view h = text.substr(1);
        if (h.size() != 3 && h.size() != 4 && h.size() != 6 && h.size() != 8) return std::nullopt;
        bool shortForm = h.size() <= 4;
        size_t channels = h.size() == 4 || h.size() == 8 ? 4 : 3;
        // The alpha slot starts at 255, so the forms with three or six digits come out opaque.
        int v[4] = {0, 0, 0, 255};
        for (size_t k = 0; k < channels; ++k) {
            // A short form reads the same digit as high and low, so both tests below cover it; a
            // long form reads pairs.
            int hi = hex_digit(h[shortForm ? k : 2 * k]), lo = hex_digit(h[shortForm ? k : 2 * k + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // Multiplying by 17 repeats the digit, as CSS wants: "#f80" gives 255, 136, 0, the
            // same as "#ff8800".
            v[k] = shortForm ? hi * 17 : hi * 16 + lo;
        }
        return CssColor{CssColor::Value,
                        {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2])},
                        v[3] / 255.0};
    }
    if (size_t open = text.find('('); open != std::string_view::npos) {
        // The bracket has to close at the very end, so text after it invalidates the colour. This
        // also guarantees that the length passed to substr below does not underflow.
        if (text.back() != ')') return std::nullopt;
        std::string name;
        for (char c : trim(text.substr(0, open))) name += lower(c);
        return color_function(name, text.substr(open + 1, text.size() - open - 2));
    }
    for (const NamedColor& n : kNamedColors)
        if (iequals(text, n.name)) return CssColor{CssColor::Value, {n.r, n.g, n.b}, 1};
    return std::nullopt;
}

// Returns the name after the prefix, as a view into the node's own name, and sets *foreign on each
// call. A bound namespace decides by its URI, so "x:rect" is SVG when x is bound to the SVG
// namespace, whatever the prefix looks like.
std::string_view svg_local_name(const pugi::xml_node& n, bool* foreign) {
    std::string_view name = n.name();
    size_t colon = name.find(':');
    std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    auto uri = namespace_of(n, prefix);
    if (uri && !uri->empty()) *foreign = *uri != kSvgNamespace;
    else *foreign = !prefix.empty() && prefix != "svg"; // unbound: only the customary prefix is SVG's
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] computed style

std::optional<std::string> ComputedStyle::own(std::string_view name) const {
    // Looks at what this element itself declares. An explicit "inherit" asks the parent through
    // get, which works for properties that are not inherited by default too: opacity "inherit"
    // takes the opacity set on the parent. Without a parent it gives nullopt.
    auto it = own_.find(name);
    if (it == own_.end()) return std::nullopt;
    if (it->second == "inherit") return parent_ ? parent_->get(name) : std::nullopt;
    return it->second;
}

std::optional<std::string> ComputedStyle::get(std::string_view name) const {
    // A declaration here settles the matter. Otherwise an inherited property climbs parent by
    // parent until one declares it; nullopt means that nobody did, and the initial value is left
    // to the caller.
    if (own_.count(name)) return own(name);
    if (parent_ && inherited(name)) return parent_->get(name);
    return std::nullopt;
}

// Splits a rule body or a style attribute into declarations, in source order. Names are lowered,
// values keep their case, and a repeated name stays in the list: for "fill: red; fill: oops"
// compute drops the second as invalid, and red remains.
std::vector<StyleSheets::Declaration> StyleSheets::parse_declarations(std::string_view text) {
    std::string clean = without_comments(text);
    std::string_view s = clean;
    std::vector<Declaration> out;
    size_t start = 0;
    int depth = 0;
    char quote = 0;
    // ';' ends a declaration only outside brackets and strings: a data URL holds one.
    for (size_t i = 0; i <= s.size(); ++i) {
        // One position past the end acts as a final ';', so the last declaration needs none of its
        // own.
        char c = i < s.size() ? s[i] : ';';
        if (quote) {
            if (c == quote) quote = 0;
            // Inside a string nothing but the closing quote counts. At the end of the text the
            // test falls through, so an unclosed string still ends its declaration.
            if (i < s.size()) continue;
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        } else if (c == '(') {
            ++depth;
            continue;
        } else if (c == ')') {
            // Held at zero so that a stray ')' cannot make a later '(' look balanced too early.
            depth = std::max(0, depth - 1);
            continue;
        }
        if (c != ';' || (depth > 0 && i < s.size())) continue;
        std::string_view decl = s.substr(start, i - start);
        start = i + 1;
        // The first colon separates name and value; later ones, as in a URL, belong to the value.
        size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        Declaration d;
        for (char ch : trim(decl.substr(0, colon))) d.name += lower(ch);
        std::string_view value = trim(decl.substr(colon + 1));
        // The last '!' is used, and spaces around the word are allowed: "red ! important" yields
        // the value "red" with the flag set.
        if (size_t bang = value.rfind('!');
            bang != std::string_view::npos && iequals(trim(value.substr(bang + 1)), "important")) {
            d.important = true;
            value = trim(value.substr(0, bang));
        }
        d.value = std::string(value);
        if (d.name.empty() || d.value.empty()) continue;
        out.push_back(std::move(d));
    }
    return out;
}

// Reads one selector, without commas, into compounds from left to right and the combinators
// between them: combinators[k] joins parts[k] and parts[k + 1]. An unsupported or malformed
// selector gives nullopt, and parse_sheet then drops its whole rule.
std::optional<StyleSheets::Selector> StyleSheets::parse_selector(std::string_view text) {
    Selector sel;
    int ids = 0, classes = 0, types = 0;
    size_t i = 0;
    text = trim(text);
    if (text.empty()) return std::nullopt;
    char pending = 0; // the combinator before the next compound
    auto ident = [&]() {
        size_t start = i;
        while (i < text.size() && ident_char(text[i])) ++i;
        return std::string(text.substr(start, i - start));
    };
    while (i < text.size()) {
        if (space(text[i]) || text[i] == '>') {
            while (i < text.size() && (space(text[i]) || text[i] == '>')) {
                // '>' outranks the blanks around it: in "g > rect" the first space sets ' ', '>'
                // replaces it, and the second space leaves it alone.
                if (text[i] == '>') pending = '>';
                else if (!pending) pending = ' ';
                ++i;
            }
            continue;
        }
        if (text[i] == '+' || text[i] == '~') return std::nullopt; // siblings: not kept
        Compound c;
        // Set once the compound has gained some part; a bare '*' sets it as well, though it adds
        // no condition to the compound.
        bool any = false;
        while (i < text.size() && !space(text[i]) && text[i] != '>' && text[i] != '+' && text[i] != '~') {
            char k = text[i];
            if (k == '*') {
                ++i;
                any = true;
                if (i < text.size() && text[i] == '|') { // *|rect
                    ++i;
                    c.type = ident();
                    ++types;
                }
            } else if (ident_char(k)) {
                c.type = ident();
                if (i < text.size() && text[i] == '|') { // svg|rect
                    ++i;
                    // The prefix is read and dropped; matches tests the namespace of the element
                    // itself.
                    c.type = ident();
                }
                ++types;
                any = true;
            } else if (k == '#') {
                ++i;
                c.id = ident();
                if (c.id.empty()) return std::nullopt;
                // Ids, classes and types are counted apart because they weigh differently in the
                // specificity computed at the end.
                ++ids;
                any = true;
            } else if (k == '.') {
                ++i;
                std::string cl = ident();
                if (cl.empty()) return std::nullopt;
                c.classes.push_back(std::move(cl));
                ++classes;
                any = true;
            } else if (k == '[') {
                size_t close = text.find(']', i);
                if (close == std::string_view::npos) return std::nullopt;
                std::string_view inside = trim(text.substr(i + 1, close - i - 1));
                i = close + 1;
                size_t eq = inside.find('=');
                if (eq == std::string_view::npos) {
                    // No value means that the attribute only has to be present.
                    c.attrs.emplace_back(std::string(inside), std::nullopt);
                } else {
                    // The partial operators, such as ~= and ^=, are not supported. They refuse the
                    // selector, since reading them as plain equality would match the wrong
                    // elements.
                    if (eq > 0 && std::strchr("~|^$*", inside[eq - 1])) return std::nullopt;
                    std::string_view v = trim(inside.substr(eq + 1));
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                        v = v.substr(1, v.size() - 2);
                    c.attrs.emplace_back(std::string(trim(inside.substr(0, eq))), std::string(v));
                }
                // Attribute tests and pseudo-classes weigh as much as a class.
                ++classes;
                any = true;
            } else if (k == ':') {
                ++i;
                bool element = i < text.size() && text[i] == ':';
                if (element) ++i;
                std::string name = ident();
                if (i < text.size() && text[i] == '(') {
                    size_t close = text.find(')', i);
                    if (close == std::string_view::npos) return std::nullopt;
                    // The arguments in brackets are stepped over without being read.
                    i = close + 1;
                }
                // An unmatched pseudo-class is kept as a compound that cannot match, not refused:
                // in "rect:hover, rect" a refusal would drop the whole rule, and the plain rect
                // would lose its style.
                if (!element && name == "first-child") c.firstChild = true;
                else c.never = true; // :hover and the like, ::before: nothing a drawing shows
                ++classes;
                any = true;
            } else {
                return std::nullopt;
            }
        }
        if (!any) return std::nullopt;
        // Only a compound with one before it has a combinator, which keeps combinators one shorter
        // than parts. A leading '>' has nothing on its left and is refused.
        if (!sel.parts.empty()) sel.combinators.push_back(pending ? pending : ' ');
        else if (pending == '>') return std::nullopt;
        pending = 0;
        sel.parts.push_back(std::move(c));
        // Matching recurses once per compound, so this also bounds its depth.
        if (sel.parts.size() > 16) return std::nullopt;
    }
    if (sel.parts.empty() || pending == '>') return std::nullopt;
    // Each count has two decimal digits, capped at 99 so that many classes cannot carry over into
    // the ids. "#a .b rect" gives 10000 + 100 + 1 = 10101.
    sel.specificity = std::min(ids, 99) * 10000 + std::min(classes, 99) * 100 + std::min(types, 99);
    return sel;
}

// Tests one compound against one element; every condition it holds must be met. The namespace is
// checked only when a type is named, so ".a" can match an element of another namespace while
// "rect" cannot.
bool StyleSheets::matches(const Compound& c, const pugi::xml_node& n) {
    if (c.never || n.type() != pugi::node_element) return false;
    if (!c.type.empty()) {
        bool foreign = false;
        if (svg_local_name(n, &foreign) != c.type || foreign) return false;
    }
    // pugixml returns an empty string for a missing attribute, which differs from the non-empty id
    // wanted.
    if (!c.id.empty() && c.id != n.attribute("id").value()) return false;
    if (!c.classes.empty()) {
        std::string_view list = n.attribute("class").value();
        for (const std::string& want : c.classes) {
            bool found = false;
            for (size_t at = 0; at < list.size() && !found;) {
                while (at < list.size() && space(list[at])) ++at;
                size_t end = at;
                while (end < list.size() && !space(list[end])) ++end;
                // Whole words are compared, so the class "ab" is not found in "abc". Each wanted
                // class has its own pass over the list, and their order is free.
                found = list.substr(at, end - at) == want;
                at = end;
            }
            if (!found) return false;
        }
    }
    for (const auto& [name, value] : c.attrs) {
        pugi::xml_attribute a = n.attribute(name.c_str());
        // An absent attribute fails even when the wanted value is empty.
        if (!a || (value && *value != a.value())) return false;
    }
    // Text and comments before the element do not count; only an earlier element makes it a later
    // child.
    if (c.firstChild)
        for (pugi::xml_node p = n.previous_sibling(); p; p = p.previous_sibling())
            if (p.type() == pugi::node_element) return false;
    return true;
}

bool StyleSheets::matches(const Selector& s, const pugi::xml_node& n) {
    // Right to left; a descendant combinator tries each ancestor, within a budget so that a hostile
    // sheet on a deep tree cannot take forever.
    int budget = 4096;
    // Matches parts[i] at the given node, then looks above it for the rest. The lambda receives
    // itself as self because it cannot name itself while being defined.
    auto from = [&](auto&& self, size_t i, pugi::xml_node at) -> bool {
        if (--budget < 0 || !matches(s.parts[i], at)) return false;
        if (i == 0) return true;
        pugi::xml_node p = at.parent();
        // A child combinator has one candidate. The descendant case below must be able to try
        // again: for "a > b c", the nearest b above c may not sit in an a while a farther one
        // does.
        if (s.combinators[i - 1] == '>') return p.type() == pugi::node_element && self(self, i - 1, p);
        for (; p.type() == pugi::node_element; p = p.parent())
            if (self(self, i - 1, p)) return true;
        return false;
    };
    return from(from, s.parts.size() - 1, n);
}

// Appends the rules of one sheet to rules_. Position in rules_ decides between equal
// specificities, so sheets have to be parsed in document order.
void StyleSheets::parse_sheet(std::string_view raw) {
    std::string clean = without_comments(raw);
    std::string_view s = clean;
    size_t i = 0;
    // The end of the block that opens at s[open] ('{'), past its '}'.
    auto block_end = [&](size_t open) {
        int depth = 0;
        for (size_t k = open; k < s.size(); ++k) {
            if (s[k] == '{') ++depth;
            else if (s[k] == '}' && --depth == 0) return k + 1;
        }
        // A block left open runs to the end of the sheet.
        return s.size();
    };
    while (i < s.size()) {
        while (i < s.size() && space(s[i])) ++i;
        if (s.compare(i, 4, "<!--") == 0) {
            // Markers that once hid a sheet from old HTML readers; CSS ignores them between rules,
            // so they are skipped and the rule after them is kept.
            i += 4;
            continue;
        }
        if (s.compare(i, 3, "-->") == 0) {
            i += 3;
            continue;
        }
        if (i >= s.size()) break;
        size_t brace = s.find('{', i);
        if (s[i] == '@') {
            // At-rules (@media, @font-face, @import…) are not kept: a drawing's own rules stand outside them.
            size_t semi = s.find(';', i);
            // A ';' before any '{' ends a statement such as @import; otherwise the at-rule has a
            // block, which is skipped. With neither, the rest of the sheet is consumed.
            i = semi != std::string_view::npos && (brace == std::string_view::npos || semi < brace) ? semi + 1
                : brace == std::string_view::npos                                                   ? s.size()
                                                                                                    : block_end(brace);
            continue;
        }
        if (brace == std::string_view::npos) break;
        size_t end = block_end(brace);
        std::string_view prelude = s.substr(i, brace - i);
        // The closing brace is left out of the body; an unclosed last rule has none and keeps its
        // text to the end.
        size_t bodyEnd = s[end - 1] == '}' ? end - 1 : end;
        std::string_view body = s.substr(brace + 1, bodyEnd - brace - 1);
        i = end;
        std::vector<Selector> selectors;
        bool valid = true;
        // The bound includes the end, so a trailing comma yields one more, empty selector. That is
        // invalid and drops the rule, as in CSS.
        for (size_t at = 0; at <= prelude.size();) {
            size_t comma = prelude.find(',', at);
            if (comma == std::string_view::npos) comma = prelude.size();
            auto sel = parse_selector(prelude.substr(at, comma - at));
            if (!sel) valid = false; // one bad selector drops the whole rule, as CSS says
            else selectors.push_back(std::move(*sel));
            at = comma + 1;
        }
        if (!valid) continue;
        std::vector<Declaration> decls = parse_declarations(body);
        // Each selector gets its own rule with a copy of the declarations, because in "#a, rect"
        // the two halves carry different specificities.
        for (Selector& sel : selectors) rules_.push_back({std::move(sel), decls});
    }
}

StyleSheets::StyleSheets(const pugi::xml_node& root) {
    // Iterative: a file may nest deeper than the stack would take.
    for (pugi::xml_node n = root; n;) {
        bool foreign = false;
        // The name first: the namespace lookup walks the ancestors.
        if (n.type() == pugi::node_element && std::string_view(n.name()).ends_with("style") &&
            svg_local_name(n, &foreign) == "style" && !foreign) {
            // A missing type means CSS; a sheet in another language is passed over.
            std::string_view type = trim(n.attribute("type").value());
            if (type.empty() || type == "text/css") {
                // A sheet may be split over several text and CDATA nodes, so they are joined
                // before parsing; a rule could run across the join.
                std::string text;
                for (pugi::xml_node t : n.children())
                    if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) text += t.value();
                parse_sheet(text);
            }
        }
        // Only elements are entered, so root has to be an element for its sheets to be found.
        if (n.first_child() && n.type() == pugi::node_element) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling()) n = n.parent();
        // The climb stops at root, so the siblings of root are not visited.
        if (!n || n == root) break;
        n = n.next_sibling();
    }
}

// Works out what n declares itself, by offering declarations from all three origins and keeping
// the highest rank for each property. Parents have to be computed before their children, since
// inheritance and relative font sizes rest on the parent's result.
ComputedStyle StyleSheets::compute(const pugi::xml_node& n, const ComputedStyle& parent) const {
    ComputedStyle s;
    // Holds a shared copy, so this style stays usable after the caller's parent object is gone.
    s.parent_ = std::make_shared<const ComputedStyle>(parent);
    std::map<std::string, std::pair<Rank, std::string>, std::less<>> chosen;
    auto offer = [&](const std::string& name, const std::string& value, Rank r) {
        // The check has to come before the ranking: an unreadable colour in a style attribute
        // would otherwise displace a good one from a sheet.
        if (!valid(name, value)) return; // dropped, as CSS drops what it cannot parse
        auto it = chosen.find(name);
        if (it == chosen.end()) chosen.emplace(name, std::pair{r, value});
        else if (!(r < it->second.first)) it->second = {r, value};
    };
    size_t order = 0;
    for (pugi::xml_attribute a : n.attributes()) {
        std::string_view name = a.name();
        // Attributes outside the property table are ignored. An attribute cannot be important and
        // has no specificity, so any valid sheet or style declaration outranks it.
        if (property(name)) offer(std::string(name), std::string(trim(a.value())), {false, 0, 0, order++});
    }
    for (const Rule& r : rules_) {
        // The rules are tried in sheet order, and the running order number carries that order into
        // the ranking.
        if (!matches(r.selector, n)) continue;
        for (const Declaration& d : r.declarations)
            offer(d.name, d.value, {d.important, 1, r.selector.specificity, order++});
    }
    for (const Declaration& d : parse_declarations(n.attribute("style").value()))
        offer(d.name, d.value, {d.important, 2, 0, order++});
    // Only the winners move on; their ranks are no longer needed.
    for (auto& [name, v] : chosen) s.own_.emplace(name, std::move(v.second));
    // The size in pixels is passed down already resolved. A child of 2em under a parent of 10
    // becomes 20, and its own child of 50% becomes 10, not a share of the original text value.
    s.fontSize_ = parent.fontSize_;
    if (auto f = s.own_.find("font-size"); f != s.own_.end() && f->second != "inherit") {
        if (auto px = font_size(f->second, parent.fontSize_)) s.fontSize_ = *px;
    }
    return s;
}

} // namespace host
