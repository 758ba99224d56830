// SVG reader over pugixml. The XML is the library's; what it leaves to us is SVG's own small
// languages inside attributes (lengths, transform lists, path data, colours), parsed here because no
// Debian library offers them apart from a whole renderer.
//
// [SECTION] numbers and lengths   [SECTION] matrices and transforms   [SECTION] colours and style
// [SECTION] path data   [SECTION] shapes   [SECTION] the walk   [SECTION] entry point and summary
#include "files/svg_reader.h"

#include "AIArt.h"
#include "core/units.h"
#include "export/svg.h"
#include "images/image_info.h"
#include "images/image_pixels.h"
#include "files/svg_style.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace host {
namespace {

// ---------------------------------------------------------------------------------------------------
// [SECTION] numbers and lengths

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A cursor over an attribute's text: numbers separated by white space and/or one comma.
struct Scanner {
    // The text is borrowed, so whoever makes a Scanner keeps it alive. The cursor i never passes
    // s.size(), and each method that fails leaves it on the text it could not read, after any
    // white space it skipped.
    std::string_view s;
    size_t i = 0;

    void skip() {
        while (i < s.size() && space(s[i])) ++i;
    }
    // Takes one comma at most. In "1,,2" the second comma stays under the cursor, so the next
    // number() fails instead of reading an empty entry as nothing.
    void skip_comma() {
        skip();
        if (i < s.size() && s[i] == ',') ++i;
        skip();
    }
    // Moves the cursor over trailing white space as it asks, so after a false answer s[i] is a
    // character that means something.
    bool done() {
        skip();
        return i >= s.size();
    }
    // Reads the longest number at the cursor and stops at the first character that cannot belong
    // to it. "10-5" gives 10 and then -5, "1.5.5" gives 1.5 and then .5, and "2em" gives 2 with
    // "em" left for the unit.
    std::optional<double> number() {
        skip();
        size_t start = i;
        // from_chars refuses a leading plus, so it is stepped over here. Before a minus it stays,
        // which makes "+-5" an error and not -5.
        if (i + 1 < s.size() && s[i] == '+' && s[i + 1] != '-') ++i;
        double v = 0;
        auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
        // A value out of a double's range, such as 1e999, ends here too, with the cursor put back.
        if (r.ec != std::errc()) {
            i = start;
            return std::nullopt;
        }
        // from_chars reads "inf" and "nan" too; SVG has neither.
        if (!std::isfinite(v)) {
            i = start;
            return std::nullopt;
        }
        i = static_cast<size_t>(r.ptr - s.data());
        return v;
    }
    // An arc flag: a single 0 or 1, which may be followed directly by the next number.
    std::optional<bool> flag() {
        // Reading one character and no more is what lets the compact "0110" of an arc mean flag 0,
        // flag 1 and x = 10; number() would take all four digits. A comma before the flag is the
        // caller's to skip.
        skip();
        if (i < s.size() && (s[i] == '0' || s[i] == '1')) return s[i++] == '1';
        return std::nullopt;
    }
};

// The whole text must be one number. Empty text gives nullopt, which Reader::root relies on when
// the attribute is missing.
std::optional<double> parse_number(std::string_view text) {
    Scanner sc{text};
    auto v = sc.number();
    if (!v || !sc.done()) return std::nullopt;
    return v;
}

struct Length {
    double value = 0;
    std::string unit; // lower case; empty for a plain number
};

std::optional<Length> parse_length(std::string_view text) {
    Scanner sc{text};
    auto v = sc.number();
    if (!v) return std::nullopt;
    Length l{*v, {}};
    sc.skip();
    while (sc.i < text.size() && !space(text[sc.i]))
        l.unit += static_cast<char>(std::tolower(static_cast<unsigned char>(text[sc.i++])));
    if (!sc.done()) return std::nullopt;
    return l;
}

// Points per unit for the sizes of the drawing; px are CSS pixels, 96 to the inch.
std::optional<double> points_per(const std::string& unit) {
    if (unit.empty() || unit == "px") return 0.75;
    if (unit == "pt") return points_per(RealUnit::Pt);
    if (unit == "pc") return 12.0;
    if (unit == "in") return points_per(RealUnit::In);
    if (unit == "cm") return points_per(RealUnit::Cm);
    if (unit == "mm") return points_per(RealUnit::Mm);
    if (unit == "q") return 72.0 / 101.6;
    if (unit == "em") return 12.0; // the usual 16 px font
    if (unit == "ex") return 6.0;
    return std::nullopt; // % and the unknown
}

// What relative lengths are taken of: the viewport in user units and the font size in force (px).
struct LengthBase {
    double width = 0, height = 0, fontSize = 16;
};

enum class Axis { X, Y, Diagonal };

// Which side of the viewport a percentage of this attribute is taken of.
Axis axis_of(std::string_view attr) {
    if (attr == "x" || attr == "cx" || attr == "x1" || attr == "x2" || attr == "width" || attr == "rx" || attr == "dx")
        return Axis::X;
    if (attr == "y" || attr == "cy" || attr == "y1" || attr == "y2" || attr == "height" || attr == "ry" || attr == "dy")
        return Axis::Y;
    return Axis::Diagonal;
}

// A length in user units (coordinates of shapes): absolute units at 96 user units per inch,
// percentages of the viewport, em and ex of the font size.
std::optional<double> user_units(std::string_view text, Axis axis, const LengthBase& base) {
    auto l = parse_length(text);
    if (!l) return std::nullopt;
    if (l->unit == "%") {
        double side = axis == Axis::X   ? base.width
                      : axis == Axis::Y ? base.height
                                        : std::sqrt((base.width * base.width + base.height * base.height) / 2);
        return l->value / 100 * side;
    }
    if (l->unit == "em") return l->value * base.fontSize;
    if (l->unit == "ex") return l->value * base.fontSize / 2;
    auto per = points_per(l->unit);
    if (!per) return std::nullopt;
    return l->value * *per / 0.75;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] matrices and transforms

// x' = a·x + c·y + e, y' = b·x + d·y + f, as SVG and the document both write it.
struct Mat {
    // Starts as the identity, so a Mat nobody fills changes nothing.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    double x(double px, double py) const { return a * px + c * py + e; }
    double y(double px, double py) const { return b * px + d * py + f; }
    // The square root of the area factor, used to take a stroke width through a matrix that may
    // stretch unevenly: scale(2, 8) gives 4. The absolute value keeps a mirroring matrix, whose
    // determinant is negative, from giving NaN.
    double scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

// p ∘ q: q first, then p.
Mat operator*(const Mat& p, const Mat& q) {
    return {p.a * q.a + p.c * q.b, p.b * q.a + p.d * q.b,       p.a * q.c + p.c * q.d,
            p.b * q.c + p.d * q.d, p.a * q.e + p.c * q.f + p.e, p.b * q.e + p.d * q.f + p.f};
}

constexpr double kPi = 3.14159265358979323846;

// A transform list; nullopt when it does not parse (the attribute is then ignored). The CSS form of
// a style's transform property reads too: units after the numbers, translateX and the like.
std::optional<Mat> parse_transform(std::string_view text) {
    Mat m;
    Scanner sc{text};
    while (true) {
        sc.skip_comma();
        if (sc.done()) break;
        size_t start = sc.i;
        while (sc.i < text.size() && std::isalpha(static_cast<unsigned char>(text[sc.i]))) ++sc.i;
        std::string_view name = text.substr(start, sc.i - start);
        sc.skip();
        if (sc.i >= text.size() || text[sc.i] != '(') return std::nullopt;
        ++sc.i;
        std::vector<double> args;
        while (true) {
            sc.skip_comma();
            if (sc.i < text.size() && text[sc.i] == ')') break;
            auto v = sc.number();
            if (!v || args.size() > 6) return std::nullopt;
            std::string unit;
            while (sc.i < text.size() && std::isalpha(static_cast<unsigned char>(text[sc.i]))) unit += text[sc.i++];
            if (unit == "rad") *v *= 180 / kPi;
            else if (unit == "turn") *v *= 360;
            else if (unit == "grad") *v *= 0.9;
            else if (!unit.empty() && unit != "deg" && unit != "px") return std::nullopt;
            args.push_back(*v);
        }
        ++sc.i;
        size_t n = args.size();
        Mat t;
        if (name == "matrix" && n == 6) {
            t = {args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            t.e = args[0];
            t.f = n == 2 ? args[1] : 0;
        } else if (name == "scale" && (n == 1 || n == 2)) {
            t.a = args[0];
            t.d = n == 2 ? args[1] : args[0];
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            double r = args[0] * kPi / 180, cs = std::cos(r), sn = std::sin(r);
            Mat rot{cs, sn, -sn, cs, 0, 0};
            if (n == 3) t = Mat{1, 0, 0, 1, args[1], args[2]} * rot * Mat{1, 0, 0, 1, -args[1], -args[2]};
            else t = rot;
        } else if ((name == "translateX" || name == "translateY") && n == 1) {
            (name == "translateX" ? t.e : t.f) = args[0];
        } else if ((name == "scaleX" || name == "scaleY") && n == 1) {
            (name == "scaleX" ? t.a : t.d) = args[0];
        } else if (name == "skew" && (n == 1 || n == 2)) {
            t.c = std::tan(args[0] * kPi / 180);
            t.b = n == 2 ? std::tan(args[1] * kPi / 180) : 0;
        } else if (name == "skewX" && n == 1) {
            t.c = std::tan(args[0] * kPi / 180);
        } else if (name == "skewY" && n == 1) {
            t.b = std::tan(args[0] * kPi / 180);
        } else {
            return std::nullopt;
        }
        m = m * t;
    }
    return m;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] colours and style

struct Paint {
    enum Kind : uint8_t { None, Color, Other } kind = Color; // Other: a gradient or pattern reference
    Rgb rgb{0, 0, 0};
    double alpha = 1;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Nullopt for a value that is not a paint: the property is then as if not given.
std::optional<Paint> parse_paint(std::string_view text, const Rgb& currentColor) {
    text = trim(text);
    if (text.empty() || text == "inherit") return std::nullopt;
    if (text == "none") return Paint{Paint::None, {}};
    if (text.starts_with("url(")) return Paint{Paint::Other, {}};
    auto c = parse_css_color(text);
    if (!c) return std::nullopt;
    if (c->alpha <= 0) return Paint{Paint::None, {}};
    return Paint{Paint::Color, c->kind == CssColor::Current ? currentColor : c->rgb, c->alpha};
}

// An opacity: a number or a percentage, clamped to 0…1.
std::optional<double> parse_opacity(std::string_view text) {
    text = trim(text);
    bool percent = !text.empty() && text.back() == '%';
    if (percent) text.remove_suffix(1);
    auto v = parse_number(text);
    if (!v) return std::nullopt;
    return std::clamp(percent ? *v / 100 : *v, 0.0, 1.0);
}

// The properties that reach the document, inherited down the tree.
struct Style {
    Paint stroke{Paint::None, {}};
    Paint fill{Paint::Color, {}};
    double strokeWidth = 1; // user units; the shape's own matrix takes it to points
    Rgb color{0, 0, 0};
    // The rest of the paint (inherited, but opacity, which is the product of the element's and its
    // groups': a group's opacity is taken by each shape inside it). Dash lengths in user units.
    FillRule fillRule = FillRule::NonZero;
    double fillOpacity = 1, strokeOpacity = 1, opacity = 1;
    std::vector<double> dash;
    double dashOffset = 0;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    bool hidden = false;      // visibility: hidden (inherited)
    bool displayNone = false; // not inherited: the element itself
    ComputedStyle css;
    LengthBase base;
};

// A dash array in user units: "none" is a solid line; a list with a negative or unreadable length,
// or one of percentages, is ignored as SVG says (the inherited one stays).
std::optional<std::vector<double>> parse_dash(std::string_view text) {
    text = trim(text);
    if (text == "none") return std::vector<double>{};
    std::vector<double> out;
    std::string item;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != ',' && !space(text[at])) {
            item += text[at];
            continue;
        }
        if (item.empty()) continue;
        auto l = parse_length(item);
        auto per = l ? points_per(l->unit) : std::nullopt;
        if (!per || l->value < 0) return std::nullopt;
        out.push_back(l->value * *per / 0.75);
        item.clear();
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// fill-rule, fill-opacity, stroke-opacity, opacity, stroke-dasharray, stroke-dashoffset,
// stroke-linecap and stroke-linejoin of the element, as its cascade gives them, into s; what is
// unreadable is left as inherited.
void paint_properties(Style& s) {
    if (auto v = s.css.own("fill-rule")) {
        std::string_view t = trim(*v);
        if (t == "evenodd") s.fillRule = FillRule::EvenOdd;
        else if (t == "nonzero") s.fillRule = FillRule::NonZero;
    }
    if (auto v = s.css.own("fill-opacity"))
        if (auto o = parse_opacity(*v)) s.fillOpacity = *o;
    if (auto v = s.css.own("stroke-opacity"))
        if (auto o = parse_opacity(*v)) s.strokeOpacity = *o;
    if (auto v = s.css.own("opacity"))
        if (auto o = parse_opacity(*v)) s.opacity *= *o;
    if (auto v = s.css.own("stroke-dasharray"))
        if (auto d = parse_dash(*v)) s.dash = std::move(*d);
    if (auto v = s.css.own("stroke-dashoffset"))
        if (auto l = parse_length(*v))
            if (auto per = points_per(l->unit)) s.dashOffset = l->value * *per / 0.75;
    if (auto v = s.css.own("stroke-linecap")) {
        std::string_view t = trim(*v);
        if (t == "butt") s.cap = LineCap::Butt;
        else if (t == "round") s.cap = LineCap::Round;
        else if (t == "square") s.cap = LineCap::Square;
    }
    if (auto v = s.css.own("stroke-linejoin")) {
        std::string_view t = trim(*v);
        // Of SVG 2's joins, miter-clip and arcs are mitres with another limit.
        if (t == "miter" || t == "miter-clip" || t == "arcs") s.join = LineJoin::Miter;
        else if (t == "round") s.join = LineJoin::Round;
        else if (t == "bevel") s.join = LineJoin::Bevel;
    }
}

// What the document keeps of a shape's style, its lengths taken to points by the shape's scale:
// the stroke's colour and width (0 when it strokes nothing) and the rest of its paint. A gradient
// or a pattern, which the document has no word for, strokes in black; as a fill it is left out and
// the shape shows by its outline (a hatched area of a plan drawn solid would hide what lies under it).
struct ShapePaint {
    Rgb color{0, 0, 0};
    float width = 0;
    PathPaint paint;
};

ShapePaint shape_paint(const Style& st, double scale) {
    ShapePaint out;
    auto fits = [](double x) { return std::isfinite(static_cast<float>(x)); };
    if (st.stroke.kind != Paint::None) {
        out.color = st.stroke.rgb;
        double w = st.strokeWidth * scale;
        out.width = fits(w) ? static_cast<float>(std::max(0.0, w)) : 0.0f;
    } else if (st.fill.kind == Paint::Other) {
        out.width = 1;
    }
    PathPaint& p = out.paint;
    p.filled = st.fill.kind == Paint::Color;
    if (p.filled) p.fillColor = st.fill.rgb;
    p.fillRule = st.fillRule;
    // A colour's own alpha (rgba, #rrggbbaa, hsla) multiplies its opacity.
    p.fillOpacity = static_cast<float>(st.fillOpacity * st.opacity * (p.filled ? st.fill.alpha : 1));
    p.strokeOpacity =
        static_cast<float>(st.strokeOpacity * st.opacity * (st.stroke.kind == Paint::Color ? st.stroke.alpha : 1));
    // An odd list repeats to an even one in SVG; cairo and the page read an odd list the same way.
    if (st.dash.size() <= PathPaint::kMaxDash) {
        for (double d : st.dash) p.dash.push_back(fits(d * scale) ? static_cast<float>(d * scale) : 0.0f);
        double off = st.dashOffset * scale;
        if (!p.dash.empty() && fits(off)) {
            // A negative offset goes as far into the pattern from its end.
            double period = 0;
            for (float d : p.dash) period += d;
            if (p.dash.size() % 2) period *= 2;
            if (period > 0) off = std::fmod(std::fmod(off, period) + period, period);
            p.dashOffset = static_cast<float>(std::max(0.0, off));
        }
    }
    p.cap = st.cap;
    p.join = st.join;
    return out;
}

Style style_of(const StyleSheets& sheets, const pugi::xml_node& n, Style inherited) {
    Style s = inherited;
    s.displayNone = false;
    s.css = sheets.compute(n, inherited.css);
    s.base.fontSize = s.css.font_size();
    if (auto c = s.css.own("color")) {
        if (auto p = parse_paint(*c, inherited.color); p && p->kind == Paint::Color) s.color = p->rgb;
    }
    if (auto v = s.css.own("stroke")) {
        if (auto p = parse_paint(*v, s.color)) s.stroke = *p;
    }
    if (auto v = s.css.own("fill")) {
        if (auto p = parse_paint(*v, s.color)) s.fill = *p;
    }
    if (auto v = s.css.own("stroke-width")) {
        if (auto w = user_units(*v, Axis::Diagonal, s.base); w && *w >= 0) s.strokeWidth = *w;
    }
    paint_properties(s);
    if (auto v = s.css.own("visibility")) {
        std::string_view t = trim(*v);
        if (t == "hidden" || t == "collapse") s.hidden = true;
        else if (t == "visible") s.hidden = false;
    }
    if (auto v = s.css.own("display")) s.displayNone = trim(*v) == "none";
    return s;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] path data

struct Pt {
    double x, y;
};

// The three points are absolute positions. A handle that lies on p itself is no handle, so a
// straight side has out equal to p at its start and in equal to p at its end.
struct Anchor {
    Pt p, in, out;
};

// When closed is set, the side from the last anchor back to the first is implied; the first anchor
// is not repeated at the end.
struct Subpath {
    std::vector<Anchor> anchors;
    bool closed = false;
};

// The tolerance grows with the coordinate, about 1e-7 near zero and 1e-4 near 1000, because
// rounding errors grow that way too.
bool near(const Pt& a, const Pt& b) {
    auto close = [](double u, double v) { return std::fabs(u - v) <= 1e-7 * (1 + std::fabs(u)); };
    return close(a.x, b.x) && close(a.y, b.y);
}

// Turns drawing commands into anchors. cur_ is the contour being drawn and is empty between
// contours; finish moves it to done_, which take hands over. at_ is the current point, and start_
// is where Z goes back to.
class PathBuilder {
public:
    // A move ends the contour before it without closing it. The new one holds a single anchor
    // until something is drawn, and is kept even if nothing is.
    void move(Pt p) {
        finish();
        cur_.anchors.push_back({p, p, p});
        start_ = p;
        at_ = p;
    }
    void line(Pt p) {
        ensure();
        cur_.anchors.push_back({p, p, p});
        at_ = p;
    }
    void cubic(Pt c1, Pt c2, Pt p) {
        ensure();
        // The first control point belongs to the anchor the curve leaves, the second to the one it
        // reaches. ensure has just made certain that there is an anchor to leave from.
        cur_.anchors.back().out = c1;
        cur_.anchors.push_back({p, c2, p});
        at_ = p;
    }
    void close() {
        // A second Z in a row finds no open contour and does nothing.
        if (cur_.anchors.empty()) return;
        cur_.closed = true;
        // A last anchor on the first one is the closing side drawn out: it lends the first anchor
        // its in-handle.
        auto& a = cur_.anchors;
        // "M0 0 L10 0 L10 10 L0 0 Z" holds four anchors here and keeps three. Without this the
        // contour would carry two anchors on one spot with a side of no length between them. A
        // lone anchor is never dropped.
        if (a.size() > 1 && near(a.back().p, a.front().p)) {
            a.front().in = a.back().in;
            a.pop_back();
        }
        finish();
        // What is drawn after Z without a new M begins at the start of the closed contour.
        at_ = start_;
    }
    Pt at() const { return at_; }
    std::vector<Subpath> take() {
        // The last contour is still in cur_ when the data ends without Z or another M, so it has
        // to be moved over first.
        finish();
        return std::move(done_);
    }

private:
    // Drawing after Z (or before any M) starts a subpath at the current point.
    void ensure() {
        // start_ is set as well, so that a Z on this new contour returns to where it began and not
        // to the start of the one before.
        if (cur_.anchors.empty()) cur_.anchors.push_back({at_, at_, at_}), start_ = at_;
    }
    void finish() {
        if (!cur_.anchors.empty()) done_.push_back(std::move(cur_));
        // The contents were moved from, so cur_ is given a fresh value; this also clears the
        // closed flag for the next contour.
        cur_ = {};
    }
    Subpath cur_;
    std::vector<Subpath> done_;
    Pt start_{0, 0}, at_{0, 0};
};

// The endpoint arc of SVG as cubic pieces of at most a quarter turn each.
void arc_to(PathBuilder& b, Pt p0, double rx, double ry, double angle, bool large, bool sweep, Pt p1) {
    // An arc between equal ends draws nothing in SVG, even with the large flag set.
    if (near(p0, p1)) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        b.line(p1);
        return;
    }
    double phi = angle * kPi / 180, cs = std::cos(phi), sn = std::sin(phi);
    double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
    // Half the chord, turned into the ellipse's own axes, where the rest of the centre is worked
    // out.
    double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Above 1 the ellipse is too small to reach both ends, and both radii grow by the same factor
    // until it just does. With radii 1 and ends 4 apart, half the chord is 2, lambda is 4 and the
    // radii become 2.
    if (lambda > 1) {
        double k = std::sqrt(lambda);
        rx *= k;
        ry *= k;
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the radii have been enlarged num should be exactly 0, but rounding may leave it
    // slightly negative; the max keeps the square root from giving NaN.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses of these radii pass through both ends. The sign of coef picks the centre that
    // suits the two flags.
    if (large == sweep) coef = -coef;
    double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    double cx = cs * cxp - sn * cyp + (p0.x + p1.x) / 2, cy = sn * cxp + cs * cyp + (p0.y + p1.y) / 2;
    // The signed angle from the first vector to the second, between -π and π.
    auto ang = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double t1 = ang(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
    double dt = ang((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
    // The angle comes the short way round, so it is brought to the direction that sweep asks for:
    // -90° with sweep set becomes 270°.
    if (!sweep && dt > 0) dt -= 2 * kPi;
    if (sweep && dt < 0) dt += 2 * kPi;
    // Radii or ends near the limit of a double overflow on the way (inf − inf): no ellipse can be
    // drawn through them, so the arc is read as the straight line it nearly is.
    if (!std::isfinite(dt) || !std::isfinite(t1) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) ||
        !std::isfinite(ry)) {
        b.line(p1);
        return;
    }
    // The small subtraction keeps a half turn that rounding put a hair above two quarters from
    // being cut into three pieces. At least one piece is drawn, so that p1 is reached.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (kPi / 2) - 1e-9)));
    // The factor by which the derivative is multiplied to give a handle. For a quarter turn it is
    // 4/3 · tan(22.5°), about 0.5523, the same figure as kKappa. A negative step makes k negative,
    // which points the handles backwards along the angle as the arc then runs.
    double step = dt / pieces, k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return Pt{cs * ex - sn * ey + cx, sn * ex + cs * ey + cy};
    };
    auto deriv = [&](double t) {
        double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return Pt{cs * ex - sn * ey, sn * ex + cs * ey};
    };
    double t = t1;
    for (int i = 0; i < pieces; ++i) {
        double u = t + step;
        // The last piece ends on p1 as given, not on the computed point, so the next command and
        // the test in close start from the exact end.
        Pt a = point(t), da = deriv(t), e = i + 1 == pieces ? p1 : point(u), de = deriv(u);
        b.cubic({a.x + k * da.x, a.y + k * da.y}, {e.x - k * de.x, e.y - k * de.y}, e);
        t = u;
    }
}

// Path data up to its first error, as SVG renders it.
std::vector<Subpath> parse_path(std::string_view d) {
    PathBuilder b;
    Scanner sc{d};
    char cmd = 0;
    Pt lastCubic{0, 0}, lastQuad{0, 0};
    char prev = 0;
    while (!sc.done()) {
        char c = d[sc.i];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            cmd = c;
            ++sc.i;
        } else if (!cmd || cmd == 'z' || cmd == 'Z') {
            break; // numbers with no command
        }
        bool rel = std::islower(static_cast<unsigned char>(cmd));
        Pt at = b.at();
        auto num = [&]() {
            sc.skip_comma();
            return sc.number();
        };
        auto pt = [&](std::optional<Pt>* out) {
            auto x = num();
            auto y = x ? num() : std::nullopt;
            if (!x || !y) return false;
            *out = rel ? Pt{at.x + *x, at.y + *y} : Pt{*x, *y};
            return true;
        };
        char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
        bool ok = true;
        std::optional<Pt> p1, p2, p3;
        switch (up) {
        case 'M':
            if ((ok = pt(&p1))) {
                b.move(*p1);
                cmd = rel ? 'l' : 'L'; // further pairs are lines
            }
            break;
        case 'L':
            if ((ok = pt(&p1))) b.line(*p1);
            break;
        case 'H':
            if (auto x = num()) b.line({rel ? at.x + *x : *x, at.y});
            else ok = false;
            break;
        case 'V':
            if (auto y = num()) b.line({at.x, rel ? at.y + *y : *y});
            else ok = false;
            break;
        case 'C':
            if ((ok = pt(&p1) && pt(&p2) && pt(&p3))) {
                b.cubic(*p1, *p2, *p3);
                lastCubic = *p2;
            }
            break;
        case 'S':
            if ((ok = pt(&p2) && pt(&p3))) {
                Pt c1 = (prev == 'C' || prev == 'S') ? Pt{2 * at.x - lastCubic.x, 2 * at.y - lastCubic.y} : at;
                b.cubic(c1, *p2, *p3);
                lastCubic = *p2;
            }
            break;
        case 'Q':
            if ((ok = pt(&p1) && pt(&p2))) {
                b.cubic({at.x + 2.0 / 3 * (p1->x - at.x), at.y + 2.0 / 3 * (p1->y - at.y)},
                        {p2->x + 2.0 / 3 * (p1->x - p2->x), p2->y + 2.0 / 3 * (p1->y - p2->y)}, *p2);
                lastQuad = *p1;
            }
            break;
        case 'T':
            if ((ok = pt(&p2))) {
                Pt q = (prev == 'Q' || prev == 'T') ? Pt{2 * at.x - lastQuad.x, 2 * at.y - lastQuad.y} : at;
                b.cubic({at.x + 2.0 / 3 * (q.x - at.x), at.y + 2.0 / 3 * (q.y - at.y)},
                        {p2->x + 2.0 / 3 * (q.x - p2->x), p2->y + 2.0 / 3 * (q.y - p2->y)}, *p2);
                lastQuad = q;
            }
            break;
        case 'A': {
            auto rx = num();
            auto ry = rx ? num() : std::nullopt;
            auto angle = ry ? num() : std::nullopt;
            std::optional<bool> large, sweep;
            if (angle) {
                sc.skip_comma();
                large = sc.flag();
            }
            if (large) {
                sc.skip_comma();
                sweep = sc.flag();
            }
            if ((ok = sweep && pt(&p1))) arc_to(b, at, *rx, *ry, *angle, *large, *sweep, *p1);
            break;
        }
        case 'Z': b.close(); break;
        default: ok = false;
        }
        if (!ok) break;
        prev = up;
    }
    return b.take();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] shapes

constexpr double kKappa = 0.5522847498307936; // a quarter circle's handle length, radius 1

Subpath ellipse(double cx, double cy, double rx, double ry) {
    Subpath s;
    s.closed = true;
    for (int i = 0; i < 4; ++i) {
        // Rounding makes the axis points exact: the cosine of 90° in doubles is a tiny number and
        // not 0. Over the four quarters c and n are 0, 1 or -1.
        double t = i * kPi / 2, c = std::round(std::cos(t)), n = std::round(std::sin(t));
        // For radius 1 about the origin the first anchor is (1, 0), with handles at (1, -0.552)
        // and (1, 0.552).
        Pt p{cx + rx * c, cy + ry * n}, tan{-rx * n * kKappa, ry * c * kKappa};
        s.anchors.push_back({p, {p.x - tan.x, p.y - tan.y}, {p.x + tan.x, p.y + tan.y}});
    }
    return s;
}

// Expects radii no larger than half the sides; shape_subpaths limits them. Larger ones would make
// the anchors of one side pass each other.
Subpath rect(double x, double y, double w, double h, double rx, double ry) {
    Subpath s;
    s.closed = true;
    auto corner = [&](Pt p) { s.anchors.push_back({p, p, p}); };
    if (rx <= 0 || ry <= 0) {
        corner({x, y});
        corner({x + w, y});
        corner({x + w, y + h});
        corner({x, y + h});
        return s;
    }
    double kx = kKappa * rx, ky = kKappa * ry;
    auto add = [&](Pt p, Pt in, Pt out) { s.anchors.push_back({p, in, out}); };
    // Two anchors to each corner, going round from the top side. A handle is drawn out only on the
    // side of the anchor that faces a corner; the closing side from the last anchor to this one is
    // the top left corner.
    add({x + rx, y}, {x + rx - kx, y}, {x + rx, y});
    add({x + w - rx, y}, {x + w - rx, y}, {x + w - rx + kx, y});
    add({x + w, y + ry}, {x + w, y + ry - ky}, {x + w, y + ry});
    add({x + w, y + h - ry}, {x + w, y + h - ry}, {x + w, y + h - ry + ky});
    add({x + w - rx, y + h}, {x + w - rx + kx, y + h}, {x + w - rx, y + h});
    add({x + rx, y + h}, {x + rx, y + h}, {x + rx - kx, y + h});
    add({x, y + h - ry}, {x, y + h - ry + ky}, {x, y + h - ry});
    add({x, y + ry}, {x, y + ry}, {x, y + ry - ky});
    return s;
}

Subpath points(std::string_view text, bool closed) {
    Subpath s;
    s.closed = closed;
    Scanner sc{text};
    while (true) {
        sc.skip_comma();
        auto x = sc.number();
        sc.skip_comma();
        auto y = x ? sc.number() : std::nullopt;
        // An odd number at the end is dropped and the pairs before it stay: "0,0 10,0 5" gives two
        // points.
        if (!x || !y) break;
        s.anchors.push_back({{*x, *y}, {*x, *y}, {*x, *y}});
    }
    return s;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] the walk

// An element's name without its prefix; other namespaces than SVG's belong to other vocabularies
// (an editor's own settings), which are none of the drawing.
std::string_view svg_name(const pugi::xml_node& n, bool* foreign) { return svg_local_name(n, foreign); }

// An attribute by its local name under any prefix: the layer convention that SVG editors share is
// read whatever prefix a file binds its namespace to.
const char* prefixed(const pugi::xml_node& n, std::string_view local) {
    // An attribute without any prefix does not match, so a plain "label" is not taken for a
    // layer's. nullptr means that there is none, which differs from one that is present and empty.
    for (pugi::xml_attribute a : n.attributes()) {
        std::string_view name = a.name();
        size_t colon = name.find(':');
        if (colon != std::string_view::npos && name.substr(colon + 1) == local) return a.value();
    }
    return nullptr;
}

bool truthy(const char* v) { return v && (std::strcmp(v, "true") == 0 || std::strcmp(v, "1") == 0); }

// How a viewBox is fitted into its viewport: preserveAspectRatio.
struct Fit {
    bool none = false, slice = false;
    double fx = 0.5, fy = 0.5; // where the leftover space goes: 0 start, 0.5 centre, 1 end
};

Fit parse_fit(std::string_view text) {
    Fit f;
    Scanner sc{text};
    std::vector<std::string_view> words;
    while (!sc.done()) {
        size_t start = sc.i;
        while (sc.i < text.size() && !space(text[sc.i])) ++sc.i;
        words.push_back(text.substr(start, sc.i - start));
    }
    size_t k = !words.empty() && words[0] == "defer" ? 1 : 0;
    if (k < words.size()) {
        std::string_view a = words[k];
        if (a == "none") {
            f.none = true;
        } else if (a.size() == 8 && a[0] == 'x' && a[4] == 'Y') {
            auto part = [](std::string_view p) {
                return p == "Min" ? 0.0 : p == "Mid" ? 0.5 : p == "Max" ? 1.0 : -1.0;
            };
            double fx = part(a.substr(1, 3)), fy = part(a.substr(5, 3));
            if (fx >= 0 && fy >= 0) f.fx = fx, f.fy = fy;
        }
        if (k + 1 < words.size() && words[k + 1] == "slice") f.slice = true;
    }
    return f;
}

// The matrix that takes a box of content (x, y, w, h) into a viewport (vx, vy, vw, vh).
Mat fit_matrix(const std::array<double, 4>& box, const std::array<double, 4>& port, const Fit& f) {
    auto [x, y, w, h] = box;
    auto [px, py, pw, ph] = port;
    double sx = pw / w, sy = ph / h;
    if (f.none) return Mat{sx, 0, 0, sy, px - x * sx, py - y * sy};
    double s = f.slice ? std::max(sx, sy) : std::min(sx, sy);
    return Mat{s, 0, 0, s, px - x * s + (pw - w * s) * f.fx, py - y * s + (ph - h * s) * f.fy};
}

std::optional<std::array<double, 4>> parse_view_box(std::string_view text) {
    Scanner sc{text};
    std::array<double, 4> v{};
    for (double& x : v) {
        sc.skip_comma();
        auto num = sc.number();
        if (!num) return std::nullopt;
        x = *num;
    }
    if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return v;
}

// The SVG 1.1 feature strings of what this reader draws; a requiredFeatures naming another is false.
constexpr std::string_view kFeatures[] = {
    "SVG",
    "SVGDOM",
    "SVG-static",
    "SVGDOM-static",
    "CoreAttribute",
    "Structure",
    "BasicStructure",
    "ContainerAttribute",
    "ConditionalProcessing",
    "Image",
    "Style",
    "ViewportAttribute",
    "Shape",
    "PaintAttribute",
    "BasicPaintAttribute",
    "OpacityAttribute",
    "GraphicsAttribute",
    "BasicGraphicsAttribute",
    "XlinkAttribute",
    "ExternalResourcesRequired",
    "Hyperlinking",
};

// The conditional attributes: requiredExtensions (none is supported), requiredFeatures, and
// systemLanguage matched against French, the language of the user.
bool conditions_hold(const pugi::xml_node& n) {
    if (n.attribute("requiredExtensions")) return false;
    auto words = [](std::string_view text, char sep, auto&& each) {
        bool any = false;
        for (size_t at = 0; at <= text.size();) {
            size_t end = sep ? text.find(sep, at) : std::string_view::npos;
            if (!sep) {
                while (at < text.size() && space(text[at])) ++at;
                end = at;
                while (end < text.size() && !space(text[end])) ++end;
            }
            if (end == std::string_view::npos) end = text.size();
            std::string_view w = trim(text.substr(at, end - at));
            if (!w.empty()) {
                any = true;
                if (!each(w)) return false;
            }
            at = end + 1;
        }
        return any;
    };
    if (pugi::xml_attribute a = n.attribute("requiredFeatures")) {
        constexpr std::string_view kPrefix = "http://www.w3.org/TR/SVG11/feature#";
        bool all = words(a.value(), 0, [&](std::string_view w) {
            return w.starts_with(kPrefix) && std::find(std::begin(kFeatures), std::end(kFeatures),
                                                       w.substr(kPrefix.size())) != std::end(kFeatures);
        });
        if (!all) return false;
    }
    if (pugi::xml_attribute a = n.attribute("systemLanguage")) {
        bool french = false;
        words(a.value(), ',', [&](std::string_view w) {
            std::string_view primary = w.substr(0, w.find('-'));
            if (primary.size() == 2 && std::tolower(static_cast<unsigned char>(primary[0])) == 'f' &&
                std::tolower(static_cast<unsigned char>(primary[1])) == 'r')
                french = true;
            return true;
        });
        if (!french) return false;
    }
    return true;
}

// The element's own transform: the style's transform property over the attribute, about the
// transform-origin.
Mat own_transform(const pugi::xml_node& n, const Style& st) {
    auto css = st.css.own("transform");
    std::optional<Mat> t = css ? (trim(*css) == "none" ? Mat{} : parse_transform(*css)) : std::nullopt;
    if (!t) t = parse_transform(n.attribute("transform").value());
    if (!t) return Mat{};
    auto origin = st.css.own("transform-origin");
    if (!origin) return *t;
    // One or two of: a length, a percentage of the viewport, or a keyword; the keywords say their side.
    std::string_view text = trim(*origin);
    double at[2] = {0, 0};
    bool given[2] = {false, false};
    size_t next = 0;
    for (size_t i = 0; i < text.size() && next < 3;) {
        while (i < text.size() && space(text[i])) ++i;
        size_t end = i;
        while (end < text.size() && !space(text[end])) ++end;
        std::string_view w = text.substr(i, end - i);
        i = end;
        if (w.empty()) break;
        int axis = next == 0 ? 0 : 1;
        double frac = -1;
        if (w == "left") axis = 0, frac = 0;
        else if (w == "right") axis = 0, frac = 1;
        else if (w == "top") axis = 1, frac = 0;
        else if (w == "bottom") axis = 1, frac = 1;
        else if (w == "center") frac = 0.5, axis = given[0] ? 1 : 0;
        if (given[axis]) axis = 1 - axis;
        if (given[axis]) return *t; // a third value or a clash: not an origin
        if (frac >= 0) {
            at[axis] = frac * (axis ? st.base.height : st.base.width);
        } else {
            auto v = user_units(w, axis ? Axis::Y : Axis::X, st.base);
            if (!v) return *t;
            at[axis] = *v;
        }
        given[axis] = true;
        ++next;
    }
    // One value given: the other side is centred.
    if (!given[1]) at[1] = 0.5 * st.base.height;
    if (!given[0]) at[0] = 0.5 * st.base.width;
    return Mat{1, 0, 0, 1, at[0], at[1]} * *t * Mat{1, 0, 0, 1, -at[0], -at[1]};
}

// element and definitions call themselves for each level of nesting; this bound keeps a deeply
// nested file from running out of stack.
constexpr int kMaxDepth = 200;

class Reader {
public:
    Reader(SvgImport& out, double artboardHeight, const pugi::xml_node& svg)
        : out_(out), doc_(out.document), flipH_(artboardHeight), sheets_(svg) {
        initial_ = doc_.layer_at(0);
        // The ids that use elements refer to; the first of a repeated id wins. Iterative: a file may
        // nest deeper than the stack would take.
        for (pugi::xml_node n = svg; n;) {
            if (const char* id = n.attribute("id").value(); *id) ids_.emplace(id, n);
            if (pugi::xml_node c = n.first_child(); c && n.type() == pugi::node_element) {
                n = c;
                continue;
            }
            while (n && n != svg && !n.next_sibling()) n = n.parent();
            if (!n || n == svg) break;
            n = n.next_sibling();
        }
    }

    void root(const pugi::xml_node& svg, const Mat& m, const LengthBase& base) {
        Style st = style_of(sheets_, svg, Style{});
        st.base.width = base.width;
        st.base.height = base.height;
        if (st.displayNone || !conditions_hold(svg)) {
            // Nothing of the drawing shows.
            count(Skipped::Hidden);
        } else {
            element_left_outs(st);
            // Each element is added below what its group already holds, then every group turned
            // over once: the last element of the file is on top, as it is drawn last.
            for (pugi::xml_node c : svg.children()) top_level(c, m, st);
        }
        doc_.reverse_all_children();
        if (!initialUsed_ && doc_.layer_count() > 1) doc_.delete_layer(initial_);
        if (auto idx = parse_number(prefixed(svg, "current-layer") ? prefixed(svg, "current-layer") : "")) {
            if (AILayerHandle l = doc_.layer_at(static_cast<int32_t>(*idx))) doc_.set_current_layer(l);
        } else {
            doc_.set_current_layer(doc_.layer_at(0));
        }
        // The drawing's scale, "DRAWING REAL"; one that is not a pair of numbers within bounds stays 1/1.
        if (const char* sc = prefixed(svg, "scale")) {
            Scanner scan{sc};
            auto drawing = scan.number(), real = scan.number();
            if (drawing && real && scan.done()) doc_.set_scale({*drawing, *real});
        }
    }

private:
    // Both are null for content outside a layer, until place finds a layer for it.
    struct Where {
        AILayerHandle layer = nullptr;
        AIArtHandle group = nullptr; // the group new art goes into
    };

    // The enum's value is the index, the same one by which summary picks the noun.
    void count(Skipped what) { ++out_.skipped[static_cast<size_t>(what)]; }

    // What an element's own properties ask for that the document cannot hold: a blend mode, filter
    // functions, clip shapes (a filter or clip by reference is counted at its element).
    void element_left_outs(const Style& st) {
        if (auto v = st.css.own("mix-blend-mode"); v && trim(*v) != "normal") count(Skipped::Blend);
        auto byValue = [](const std::optional<std::string>& v) {
            return v && trim(*v) != "none" && !trim(*v).starts_with("url(");
        };
        if (byValue(st.css.own("filter"))) count(Skipped::Filter);
        if (byValue(st.css.own("clip-path"))) count(Skipped::ClipPath);
    }

    // The element an href names within the file ("#id"); a null node for another file or no such id.
    pugi::xml_node referenced(const pugi::xml_node& n) const {
        const char* href = n.attribute("href").value();
        if (!*href) href = prefixed(n, "href") ? prefixed(n, "href") : "";
        std::string_view h = trim(href);
        if (!h.starts_with("#")) return {};
        auto it = ids_.find(std::string(h.substr(1)));
        return it == ids_.end() ? pugi::xml_node() : it->second;
    }

    // A use: its target drawn in its place, moved by x and y, styled as the use's child. A symbol or
    // an svg target opens a viewport of the use's width and height.
    void draw_use(const pugi::xml_node& n, const Mat& m, const Style& st, Where w, int depth) {
        pugi::xml_node target = referenced(n);
        bool cycle = !target || std::find(uses_.begin(), uses_.end(), target) != uses_.end();
        for (pugi::xml_node a = n; a && !cycle; a = a.parent()) cycle = a == target;
        if (cycle || instanced_ >= kMaxInstanced) {
            count(Skipped::Use);
            return;
        }
        Mat mu = m * Mat{1, 0, 0, 1, user_length(n, "x", st.base), user_length(n, "y", st.base)};
        uses_.push_back(target);
        bool foreign = false;
        std::string_view name = svg_name(target, &foreign);
        if (!foreign && name == "symbol") {
            Style ts = style_of(sheets_, target, st);
            if (!ts.displayNone) {
                ts.displayNone = false;
                viewport_group(target, &n, mu * own_transform(target, ts), ts, w, depth);
            }
        } else if (!foreign && name == "svg") {
            element(target, mu, st, w, depth + 1, &n);
        } else {
            element(target, mu, st, w, depth + 1);
        }
        uses_.pop_back();
    }

    // The content of a nested svg or of a used symbol, in a group: its viewBox fitted into the
    // viewport that x, y, width and height (by default the whole parent viewport) give; sized by the
    // use that draws it when there is one.
    void viewport_group(const pugi::xml_node& n, const pugi::xml_node* use, const Mat& m, Style st, Where w,
                        int depth) {
        LengthBase outer = st.base;
        bool foreign = false;
        bool symbol = svg_name(n, &foreign) == "symbol";
        double x = symbol ? 0 : user_length(n, "x", outer), y = symbol ? 0 : user_length(n, "y", outer);
        auto side = [&](const char* attr) {
            const char* v = use ? use->attribute(attr).value() : "";
            if (!*v) v = n.attribute(attr).value();
            auto l = user_units(*v ? v : "100%", axis_of(attr), outer);
            return l.value_or(axis_of(attr) == Axis::X ? outer.width : outer.height);
        };
        double vw = side("width"), vh = side("height");
        if (vw <= 0 || vh <= 0) return; // an empty viewport draws nothing
        Mat inner = m * Mat{1, 0, 0, 1, x, y};
        st.base.width = vw;
        st.base.height = vh;
        if (auto vb = parse_view_box(n.attribute("viewBox").value())) {
            inner = inner * fit_matrix(*vb, {0, 0, vw, vh}, parse_fit(n.attribute("preserveAspectRatio").value()));
            st.base.width = (*vb)[2];
            st.base.height = (*vb)[3];
        }
        Where at = place(w);
        AIArtHandle g = nullptr;
        doc_.new_art(kGroupArt, kPlaceInsideOnBottom, at.group, &g);
        if (const char* label = prefixed(n, "label")) doc_.set_art_name(g, label);
        for (pugi::xml_node c : n.children()) element(c, inner, st, Where{at.layer, g}, depth + 1);
    }

    // Document coordinates (y up from the artboard's bottom) of a point in the element's units.
    Mat to_document(const Mat& m) const { return Mat{1, 0, 0, -1, 0, flipH_} * m; }

    // Gives art outside any layer a layer that keeps the stacking order. For a path, a layer A and
    // another path, the first path goes in the document's first layer, A above it, and the second
    // path in a new layer above A. Loose neighbours share one, as looseLayer_ stays set until
    // layer clears it.
    AILayerHandle loose_layer() {
        if (!looseLayer_) {
            if (!initialUsed_ && !realLayers_) {
                looseLayer_ = initial_;
                initialUsed_ = true;
            } else {
                doc_.insert_layer(nullptr, kPlaceAboveAll, &looseLayer_);
            }
        }
        return looseLayer_;
    }

    Where in_layer(AILayerHandle l) {
        AIArtHandle g = nullptr;
        doc_.first_art_of_layer(l, &g);
        return {l, g};
    }

    void top_level(const pugi::xml_node& n, const Mat& m, const Style& inherited) {
        if (n.type() != pugi::node_element) return;
        bool foreign = false;
        std::string_view name = svg_name(n, &foreign);
        if (!foreign && name == "g" &&
            std::string_view(prefixed(n, "groupmode") ? prefixed(n, "groupmode") : "") == "layer") {
            layer(n, m, inherited);
            return;
        }
        element(n, m, inherited, Where{}, 1);
    }

    void layer(const pugi::xml_node& n, const Mat& parent, const Style& inherited) {
        Style st = style_of(sheets_, n, inherited);
        Mat m = parent * own_transform(n, st);
        element_left_outs(st);
        AILayerHandle l = nullptr;
        doc_.insert_layer(nullptr, kPlaceAboveAll, &l);
        ++realLayers_;
        looseLayer_ = nullptr;
        const char* label = prefixed(n, "label");
        if (label) doc_.set_layer_title(l, label);
        else if (const char* id = n.attribute("id").value(); *id) doc_.set_layer_title(l, id);
        if (truthy(prefixed(n, "locked")) || truthy(prefixed(n, "insensitive"))) doc_.set_layer_editable(l, false);
        if (st.displayNone) doc_.set_layer_visible(l, false);
        st.displayNone = false;
        Where w = in_layer(l);
        for (pugi::xml_node c : n.children()) element(c, m, st, w, 2);
    }

    // Where top-level content goes: the layer it stands in, or a layer of its own.
    Where place(Where w) {
        if (!w.layer) w = in_layer(loose_layer());
        return w;
    }

    // use: the use element whose target n is, when it is an svg sized by the use.
    void element(const pugi::xml_node& n, const Mat& parent, const Style& inherited, Where w, int depth,
                 const pugi::xml_node* use = nullptr) {
        if (n.type() != pugi::node_element) return;
        // Clones of clones of … multiply what a small file draws: past a bound on what is drawn
        // through clones, the rest is left out, and named once.
        if (!uses_.empty() && ++instanced_ > kMaxInstanced) {
            if (!cut_) count(Skipped::Use);
            cut_ = true;
            return;
        }
        bool foreign = false;
        std::string_view name = svg_name(n, &foreign);
        if (foreign || name == "title" || name == "desc" || name == "metadata") return;
        // A style sheet is read for the whole file (one in another language than CSS is left out); a
        // symbol is drawn where a use draws it.
        if (name == "style") {
            if (std::string_view type = trim(n.attribute("type").value()); !type.empty() && type != "text/css")
                count(Skipped::Style);
            return;
        }
        if (name == "symbol") return;
        if (!conditions_hold(n)) return; // the file's own choice, as a switch makes
        if (name == "defs") {
            definitions(n, depth + 1);
            return;
        }
        if (auto what = left_out(name)) {
            count(*what);
            return;
        }
        bool group = name == "g" || name == "a" || name == "switch" || name == "svg";
        bool shape = name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
                     name == "polyline" || name == "polygon";
        if (!group && !shape && name != "image" && name != "use") {
            count(Skipped::Other);
            return;
        }
        if (depth > kMaxDepth) {
            count(Skipped::Other);
            return;
        }
        Style st = style_of(sheets_, n, inherited);
        Mat m = parent * own_transform(n, st);
        bool guide = truthy(prefixed(n, "guide"));
        if (st.displayNone || (st.hidden && !group && name != "use" && !guide)) {
            count(Skipped::Hidden);
            return;
        }
        element_left_outs(st);
        const char* label = prefixed(n, "label");
        std::string_view artName = label ? label : "";
        if (name == "use") {
            draw_use(n, m, st, w, depth);
            return;
        }
        if (name == "svg") {
            viewport_group(n, use, m, st, w, depth);
            return;
        }
        if (group) {
            Where at = place(w);
            AIArtHandle g = nullptr;
            doc_.new_art(kGroupArt, kPlaceInsideOnBottom, at.group, &g);
            if (!artName.empty()) doc_.set_art_name(g, artName);
            if (truthy(prefixed(n, "compound"))) doc_.set_compound(g, true);
            set_notes(n, g);
            for (pugi::xml_node c : n.children()) {
                bool other = false;
                if (name == "switch" && (c.type() != pugi::node_element || svg_name(c, &other) == "title" ||
                                         svg_name(c, &other) == "desc" || !conditions_hold(c)))
                    continue;
                element(c, m, st, Where{at.layer, g}, depth + 1);
                if (name == "switch") break; // the first child whose conditions hold, alone
            }
            return;
        }
        base_ = st.base;
        if (name == "image") {
            image(n, m, artName, w);
            return;
        }
        std::vector<Subpath> subs = shape_subpaths(n, name);
        ends_and_smooth(n, subs);
        Mat dm = to_document(m);
        // What paints nothing (no paint, a width of 0, fully transparent) keeps what it has, which
        // draws nothing.
        ShapePaint paint = shape_paint(st, dm.scale());
        if (name == "line") paint.paint.filled = false; // a line has no inside to fill
        std::vector<std::vector<AIPathSegment>> paths;
        for (const Subpath& s : subs) {
            if (s.anchors.size() > 32767) {
                count(Skipped::Other);
                return;
            }
            std::vector<AIPathSegment> segs;
            for (const Anchor& a : s.anchors) {
                auto tp = [&](const Pt& p) {
                    return AIRealPoint{static_cast<float>(dm.x(p.x, p.y)), static_cast<float>(dm.y(p.x, p.y))};
                };
                segs.push_back({tp(a.p), tp(a.in), tp(a.out), kASTrue});
            }
            paths.push_back(std::move(segs));
        }
        Where at = place(w);
        AIArtHandle into = at.group;
        if (subs.size() > 1) {
            // A path of several contours: one group, named as the element was.
            doc_.new_art(kGroupArt, kPlaceInsideOnBottom, at.group, &into);
            if (!artName.empty()) doc_.set_art_name(into, artName);
            // Filled, its contours are one shape: a wall's openings, a letter's counters.
            if (paint.paint.filled) doc_.set_compound(into, true);
            set_notes(n, into);
        }
        if (subs.empty()) {
            if (name != "path") return;
            subs.emplace_back(); // an empty path of ours stays one
            paths.emplace_back();
        }
        for (size_t i = 0; i < subs.size(); ++i) {
            AIArtHandle p = nullptr;
            doc_.new_art(kPathArt, kPlaceInsideOnBottom, into, &p);
            auto& segs = paths[i];
            for (size_t k = 0; k < segs.size(); ++k) segs[k].corner = corners_[i].empty() || corners_[i][k];
            if (doc_.set_segments(p, 0, static_cast<int16_t>(segs.size()), segs.data()) != kNoErr) {
                doc_.dispose(p);
                count(Skipped::Other);
                continue;
            }
            doc_.set_closed(p, subs[i].closed);
            if (subs.size() == 1 && !artName.empty()) doc_.set_art_name(p, artName);
            if (subs.size() == 1) set_notes(n, p);
            if (guide) doc_.set_guide(p, true);
            doc_.set_stroke(p, paint.color, paint.width);
            doc_.set_paint(p, paint.paint);
        }
    }

    // A length attribute in user units, relative ones against the viewport and font of the element
    // being read.
    static double user_length(const pugi::xml_node& n, const char* attr, const LengthBase& base, double fallback = 0) {
        pugi::xml_attribute a = n.attribute(attr);
        if (!a) return fallback;
        return user_units(a.value(), axis_of(attr), base).value_or(fallback);
    }
    double user_length(const pugi::xml_node& n, const char* attr, double fallback = 0) const {
        return user_length(n, attr, base_, fallback);
    }

    // Our notes (tetrax:note-KEY="value"); one that the document refuses is left out.
    void set_notes(const pugi::xml_node& n, AIArtHandle art) {
        for (pugi::xml_attribute a : n.attributes()) {
            std::string_view name = a.name();
            size_t colon = name.find(':');
            if (colon == std::string_view::npos || !name.substr(colon + 1).starts_with("note-")) continue;
            doc_.set_note(art, name.substr(colon + 1 + 5), a.value());
        }
    }

    std::vector<Subpath> shape_subpaths(const pugi::xml_node& n, std::string_view name) {
        if (name == "path") return parse_path(n.attribute("d").value());
        if (name == "rect") {
            double x = user_length(n, "x"), y = user_length(n, "y"), w = user_length(n, "width"),
                   h = user_length(n, "height");
            if (w <= 0 || h <= 0) return {};
            bool hasRx = n.attribute("rx"), hasRy = n.attribute("ry");
            double rx = user_length(n, "rx", -1), ry = user_length(n, "ry", -1);
            if (!hasRx || rx < 0) rx = hasRy && ry >= 0 ? ry : 0;
            if (!hasRy || ry < 0) ry = rx;
            return {rect(x, y, w, h, std::min(rx, w / 2), std::min(ry, h / 2))};
        }
        if (name == "circle") {
            double r = user_length(n, "r");
            if (r <= 0) return {};
            return {ellipse(user_length(n, "cx"), user_length(n, "cy"), r, r)};
        }
        if (name == "ellipse") {
            double rx = user_length(n, "rx"), ry = user_length(n, "ry");
            if (rx <= 0 || ry <= 0) return {};
            return {ellipse(user_length(n, "cx"), user_length(n, "cy"), rx, ry)};
        }
        if (name == "line") {
            Subpath s;
            Pt a{user_length(n, "x1"), user_length(n, "y1")}, b{user_length(n, "x2"), user_length(n, "y2")};
            s.anchors = {{a, a, a}, {b, b, b}};
            return {s};
        }
        Subpath s = points(n.attribute("points").value(), name == "polygon");
        if (s.anchors.empty()) return {};
        return {s};
    }

    // Tetrax's own attributes: the smooth anchors, and an open path's outer handles.
    void ends_and_smooth(const pugi::xml_node& n, std::vector<Subpath>& subs) {
        // One entry even for a path without contours, because element adds an empty one and then
        // looks up its flags.
        corners_.assign(std::max<size_t>(subs.size(), 1), {});
        // Both attributes describe the anchors of a single contour; where there are several they
        // are not read, and all anchors become corners.
        if (subs.size() != 1) return;
        Subpath& s = subs[0];
        if (const char* ends = prefixed(n, "ends"); ends && !s.closed && !s.anchors.empty()) {
            Scanner sc{ends};
            double v[4];
            bool ok = true;
            for (double& x : v) {
                sc.skip_comma();
                auto num = sc.number();
                if (!num) ok = false;
                else x = *num;
                if (!ok) break;
            }
            // Both handles are set together or not at all, so a list cut short changes nothing.
            if (ok) {
                s.anchors.front().in = {v[0], v[1]};
                s.anchors.back().out = {v[2], v[3]};
            }
        }
        if (const char* smooth = prefixed(n, "smooth")) {
            // Anchors are corners unless listed: "0 2" on three anchors makes the first and last
            // smooth and leaves the middle one a corner.
            std::vector<bool> corner(s.anchors.size(), true);
            Scanner sc{smooth};
            while (true) {
                sc.skip_comma();
                auto i = sc.number();
                if (!i) break;
                // Compared as doubles before the conversion, so that an index too large for size_t
                // is dropped and never converted.
                if (*i >= 0 && *i < static_cast<double>(corner.size())) corner[static_cast<size_t>(*i)] = false;
            }
            corners_[0] = std::move(corner);
        }
    }

    void image(const pugi::xml_node& n, const Mat& m, std::string_view artName, Where w) {
        std::string_view href = n.attribute("xlink:href").value();
        if (href.empty()) href = n.attribute("href").value();
        std::string bytes, why;
        ImageInfo info;
        size_t comma = href.find(',');
        bool ok = href.starts_with("data:") && comma != std::string_view::npos &&
                  href.substr(0, comma).ends_with(";base64") && base64_decode(href.substr(comma + 1), &bytes) &&
                  image_info(bytes, &info) && check_image(bytes, info, &why);
        if (!ok) {
            // A linked file, a kind of picture the document cannot hold, or one it cannot draw.
            count(Skipped::Image);
            return;
        }
        double x = user_length(n, "x"), y = user_length(n, "y");
        // A side not given (or auto) follows the picture's proportions from the other.
        double wd = user_length(n, "width", -1), ht = user_length(n, "height", -1);
        if (wd < 0 && ht < 0) wd = info.width, ht = info.height;
        else if (wd < 0) wd = ht * info.width / info.height;
        else if (ht < 0) ht = wd * info.height / info.width;
        if (wd <= 0 || ht <= 0) return;
        // preserveAspectRatio: the picture fitted into its box by alignment, meet or slice; a slice
        // overflows the box, which the document cannot cut.
        Fit fit = parse_fit(n.attribute("preserveAspectRatio").value());
        if (fit.slice && !fit.none && std::fabs(wd * info.height - ht * info.width) > 1e-9 * wd * ht)
            count(Skipped::ClipPath);
        Mat pm = to_document(m) * fit_matrix({0, 0, static_cast<double>(info.width), static_cast<double>(info.height)},
                                             {x, y, wd, ht}, fit);
        PlacedImage im;
        im.mime = info.mime;
        im.width = info.width;
        im.height = info.height;
        im.data = std::make_shared<const std::string>(std::move(bytes));
        im.placement = {static_cast<float>(pm.a), static_cast<float>(pm.b), static_cast<float>(pm.c),
                        static_cast<float>(pm.d), static_cast<float>(pm.e), static_cast<float>(pm.f)};
        Where at = place(w);
        AIArtHandle a = nullptr;
        if (doc_.new_image(kPlaceInsideOnBottom, at.group, std::move(im), &a) != kNoErr) {
            count(Skipped::Image);
            return;
        }
        if (!artName.empty()) doc_.set_art_name(a, artName);
        set_notes(n, a);
    }

    static std::optional<Skipped> left_out(std::string_view name) {
        if (name == "text") return Skipped::Text;
        if (name == "linearGradient" || name == "radialGradient" || name == "meshgradient" || name == "meshGradient")
            return Skipped::Gradient;
        if (name == "filter") return Skipped::Filter;
        if (name == "clipPath") return Skipped::ClipPath;
        if (name == "mask") return Skipped::Mask;
        if (name == "pattern") return Skipped::Pattern;
        if (name == "marker") return Skipped::Marker;
        if (name == "script") return Skipped::Script;
        if (name == "foreignObject") return Skipped::Foreign;
        return std::nullopt;
    }

    // What defs hold is drawn only where something refers to it; the definitions the document
    // cannot use are counted, the shapes kept there for a clone or a clip are not.
    void definitions(const pugi::xml_node& defs, int depth) {
        if (depth > kMaxDepth) return;
        for (pugi::xml_node c : defs.children()) {
            if (c.type() != pugi::node_element) continue;
            bool foreign = false;
            std::string_view name = svg_name(c, &foreign);
            if (foreign) continue;
            if (auto what = left_out(name)) {
                if (*what != Skipped::Text) count(*what);
            } else if (name == "g" || name == "defs") {
                definitions(c, depth + 1);
            }
        }
    }

    static constexpr long kMaxInstanced = 100000;

    SvgImport& out_;
    Document& doc_;
    double flipH_;
    StyleSheets sheets_;
    std::unordered_map<std::string, pugi::xml_node> ids_;
    std::vector<pugi::xml_node> uses_; // the targets of the uses being drawn, against cycles
    long instanced_ = 0;               // elements drawn through clones
    bool cut_ = false;
    LengthBase base_; // of the shape or image being read
    AILayerHandle initial_ = nullptr, looseLayer_ = nullptr;
    bool initialUsed_ = false;
    int realLayers_ = 0;
    // For the shape being read now, one list per contour with one flag per anchor, true for a
    // corner. ends_and_smooth refills it for each shape.
    std::vector<std::vector<bool>> corners_;
};

// The viewport in points and the matrix from user units to points (y still down).
struct Viewport {
    double width, height;
    Mat m;
    LengthBase base; // the viewport in user units
};

Viewport viewport(const pugi::xml_node& svg) {
    std::optional<double> w, h;
    auto size = [](const char* text) -> std::optional<double> {
        auto l = parse_length(text);
        if (!l || l->value <= 0) return std::nullopt;
        auto per = points_per(l->unit);
        if (!per) return std::nullopt;
        return l->value * *per;
    };
    w = size(svg.attribute("width").value());
    h = size(svg.attribute("height").value());
    std::optional<std::array<double, 4>> vb = parse_view_box(svg.attribute("viewBox").value());
    if (!vb) {
        // No viewBox: user units are CSS pixels; a missing size is the default artboard.
        double W = w.value_or(Document::kArtboardWidth), H = h.value_or(Document::kArtboardHeight);
        return {W, H, Mat{0.75, 0, 0, 0.75, 0, 0}, {W / 0.75, H / 0.75}};
    }
    auto [vx, vy, vw, vh] = *vb;
    if (!w && !h) w = vw * 0.75, h = vh * 0.75;
    else if (!w) w = *h * vw / vh;
    else if (!h) h = *w * vh / vw;
    return {*w, *h, fit_matrix(*vb, {0, 0, *w, *h}, parse_fit(svg.attribute("preserveAspectRatio").value())), {vw, vh}};
}

std::string quoted(std::string_view s) { return "« " + std::string(s) + " »"; }

// ---------------------------------------------------------------------------------------------------
// [SECTION] entities

// The XML parser skips the document type and leaves references to its entities as they are: the
// internal ones (exporters declare their namespaces so) are expanded here, a few levels deep and to
// a bounded size, so that a file of nested entities cannot fill the memory. External entities are
// never fetched.
constexpr int kMaxEntityDepth = 4;
constexpr size_t kMaxEntityGrowth = 4u << 20;

enum class Entities { None, Expanded, TooBig };

struct EntityExpander {
    std::unordered_map<std::string, std::string> values;
    size_t cap = 0;
    bool failed = false;

    // in with the references to known entities replaced; false past the depth or the size.
    void expand(std::string_view in, int depth, std::string& out) {
        for (size_t i = 0; i < in.size() && !failed;) {
            if (in[i] == '&') {
                size_t semi = in.find(';', i);
                if (semi != std::string_view::npos && semi - i <= 128) {
                    auto it = values.find(std::string(in.substr(i + 1, semi - i - 1)));
                    if (it != values.end()) {
                        if (depth >= kMaxEntityDepth) {
                            failed = true;
                            return;
                        }
                        expand(it->second, depth + 1, out);
                        i = semi + 1;
                        continue;
                    }
                }
            }
            out += in[i++];
            if (out.size() > cap) failed = true;
        }
    }
};

// The quoted literal at s[i] ('"' or '\''), past its closing quote; npos when it does not close.
size_t past_literal(std::string_view s, size_t i) {
    size_t end = s.find(s[i], i + 1);
    return end == std::string_view::npos ? end : end + 1;
}

Entities expand_entities(std::string_view text, std::string* out) {
    size_t doctype = text.find("<!DOCTYPE");
    if (doctype == std::string_view::npos) return Entities::None;
    // Only a document type in the prolog: before the first element.
    for (size_t i = text.find('<'); i < doctype; i = text.find('<', i + 1))
        if (i + 1 < text.size() && (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_'))
            return Entities::None;
    size_t i = doctype + 9;
    while (i < text.size() && text[i] != '>' && text[i] != '[') {
        if (text[i] == '"' || text[i] == '\'') i = past_literal(text, i);
        else ++i;
    }
    if (i >= text.size() || text[i] != '[') return Entities::None;
    ++i;
    EntityExpander ex;
    // The declarations of the internal subset; the first of a name holds, as XML says.
    while (i < text.size() && text[i] != ']') {
        if (text.compare(i, 4, "<!--") == 0) {
            size_t end = text.find("-->", i + 4);
            i = end == std::string_view::npos ? text.size() : end + 3;
        } else if (text[i] == '"' || text[i] == '\'') {
            i = past_literal(text, i);
        } else if (text.compare(i, 8, "<!ENTITY") == 0) {
            i += 8;
            Scanner sc{text, i};
            sc.skip();
            bool parameter = sc.i < text.size() && text[sc.i] == '%';
            if (parameter) ++sc.i, sc.skip();
            size_t start = sc.i;
            while (sc.i < text.size() && !space(text[sc.i]) && text[sc.i] != '>' && text[sc.i] != '"' &&
                   text[sc.i] != '\'')
                ++sc.i;
            std::string entity(text.substr(start, sc.i - start));
            sc.skip();
            i = sc.i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                size_t end = past_literal(text, i);
                if (end == std::string_view::npos) return Entities::None;
                if (!parameter && !entity.empty())
                    ex.values.emplace(entity, std::string(text.substr(i + 1, end - i - 2)));
                i = end;
            }
            // SYSTEM or PUBLIC: an external entity, not read. The rest of the declaration is skipped.
            while (i < text.size() && text[i] != '>') {
                if (text[i] == '"' || text[i] == '\'') i = past_literal(text, i);
                else ++i;
            }
        } else {
            ++i;
        }
    }
    if (i >= text.size() || ex.values.empty()) return Entities::None;
    size_t body = text.find('>', i);
    if (body == std::string_view::npos) return Entities::None;
    ++body;
    ex.cap = text.size() + kMaxEntityGrowth;
    std::string result(text.substr(0, body));
    // References are replaced in the document's text, not in its comments, CDATA and instructions.
    for (size_t k = body; k < text.size() && !ex.failed;) {
        size_t lt = text.find('<', k);
        size_t amp = text.find('&', k);
        if (amp < lt) {
            ex.expand(text.substr(k, lt - k), 0, result);
            k = lt;
            continue;
        }
        if (lt == std::string_view::npos) {
            result.append(text.substr(k));
            break;
        }
        result.append(text.substr(k, lt - k));
        std::string_view close = text.compare(lt, 4, "<!--") == 0        ? "-->"
                                 : text.compare(lt, 9, "<![CDATA[") == 0 ? "]]>"
                                 : text.compare(lt, 2, "<?") == 0        ? "?>"
                                                                         : "";
        if (close.empty()) {
            // A tag: its attribute values may hold references.
            size_t gt = lt + 1;
            while (gt < text.size() && text[gt] != '>') {
                if (text[gt] == '"' || text[gt] == '\'') {
                    size_t end = past_literal(text, gt);
                    gt = end == std::string_view::npos ? text.size() : end;
                } else {
                    ++gt;
                }
            }
            gt = std::min(gt + 1, text.size());
            ex.expand(text.substr(lt, gt - lt), 0, result);
            k = gt;
        } else {
            size_t end = text.find(close, lt);
            end = end == std::string_view::npos ? text.size() : end + close.size();
            result.append(text.substr(lt, end - lt));
            k = end;
        }
    }
    if (ex.failed) return Entities::TooBig;
    *out = std::move(result);
    return Entities::Expanded;
}

struct Noun {
    const char* one;
    const char* many;
    bool feminine;
};

constexpr Noun kNouns[] = {
    {"texte", "textes", false},
    {"dégradé", "dégradés", false},
    {"filtre", "filtres", false},
    {"tracé de détourage", "tracés de détourage", false},
    {"masque", "masques", false},
    {"motif", "motifs", false},
    {"clone", "clones", false},
    {"image", "images", true},
    {"marqueur", "marqueurs", false},
    {"feuille de style", "feuilles de style", true},
    {"script", "scripts", false},
    {"objet étranger", "objets étrangers", false},
    {"élément masqué", "éléments masqués", false},
    {"mode de fusion", "modes de fusion", false},
    {"autre élément", "autres éléments", false},
};
// Catches a missing or extra noun; it cannot notice two that have changed places.
static_assert(std::size(kNouns) == static_cast<size_t>(Skipped::Count));

} // namespace

// ---------------------------------------------------------------------------------------------------
// [SECTION] entry point and summary

int SvgImport::skipped_total() const {
    int n = 0;
    for (int c : skipped) n += c;
    return n;
}

// Empty when nothing was left out, otherwise one French sentence such as "2 textes et 1 image
// n'ont pas été importés".
std::string SvgImport::summary() const {
    std::vector<std::string> parts;
    // French agreement: the participle is feminine only if every noun is, so one masculine kind in
    // the list settles it.
    bool feminine = true;
    for (size_t i = 0; i < skipped.size(); ++i) {
        if (!skipped[i]) continue;
        parts.push_back(std::to_string(skipped[i]) + " " + (skipped[i] == 1 ? kNouns[i].one : kNouns[i].many));
        feminine = feminine && kNouns[i].feminine;
    }
    if (parts.empty()) return {};
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The last part is joined by "et" and the earlier ones by commas: "a, b et c".
        if (i) text += i + 1 == parts.size() ? " et " : ", ";
        text += parts[i];
    }
    // Asks for the number of elements, not of parts: "2 textes" is a single part but takes the
    // plural.
    bool one = skipped_total() == 1;
    text += one ? " n'a pas été importé" : " n'ont pas été importé";
    if (feminine) text += 'e';
    if (!one) text += 's';
    return text;
}

bool read_svg(std::string_view text, std::string_view name, SvgImport* out, std::string* error) {
    std::string expanded;
    switch (expand_entities(text, &expanded)) {
    case Entities::None: break;
    case Entities::Expanded: text = expanded; break;
    case Entities::TooBig:
        *error = quoted(name) + " déclare des entités XML trop imbriquées ou trop grandes pour être lues";
        return false;
    }
    pugi::xml_document xml;
    pugi::xml_parse_result r = xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!r) {
        if (r.status == pugi::status_no_document_element) {
            *error = quoted(name) + " ne contient aucun élément XML : ce n'est pas un fichier SVG";
            return false;
        }
        size_t line = 1 + static_cast<size_t>(std::count(
                              text.begin(),
                              text.begin() + std::min<ptrdiff_t>(r.offset, static_cast<ptrdiff_t>(text.size())), '\n'));
        *error = quoted(name) + " n'est pas un fichier XML valide (erreur à la ligne " + std::to_string(line) + ")";
        return false;
    }
    pugi::xml_node svg = xml.document_element();
    bool foreign = false;
    if (svg_name(svg, &foreign) != "svg" || foreign) {
        *error = quoted(name) + " n'est pas un fichier SVG (son élément racine est " + quoted(svg.name()) + ")";
        return false;
    }
    SvgImport result;
    Viewport vp = viewport(svg);
    if (!std::isfinite(vp.width) || !std::isfinite(vp.height) || vp.width > 1e7 || vp.height > 1e7) {
        *error = quoted(name) + " a une taille de page impossible";
        return false;
    }
    result.document.set_artboard(static_cast<float>(vp.width), static_cast<float>(vp.height));
    // The flip uses the artboard as the document holds it, so that a file of ours flips back exactly.
    // The flip uses the height as the file writes it, so that the flip of a layer of ours cancels it
    // exactly.
    Reader reader(result, vp.height, svg);
    reader.root(svg, vp.m, vp.base);
    *out = std::move(result);
    return true;
}

} // namespace host
