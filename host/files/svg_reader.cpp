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
#include "files/image_info.h"
#include "files/image_pixels.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace host {
namespace {

// ---------------------------------------------------------------------------------------------------
// [SECTION] numbers and lengths

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A cursor over an attribute's text: numbers separated by white space and/or one comma.
struct Scanner {
    std::string_view s;
    size_t i = 0;

    void skip() {
        while (i < s.size() && space(s[i])) ++i;
    }
    void skip_comma() {
        skip();
        if (i < s.size() && s[i] == ',') ++i;
        skip();
    }
    bool done() {
        skip();
        return i >= s.size();
    }
    std::optional<double> number() {
        skip();
        size_t start = i;
        if (i + 1 < s.size() && s[i] == '+' && s[i + 1] != '-') ++i;
        double v = 0;
        auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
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
        skip();
        if (i < s.size() && (s[i] == '0' || s[i] == '1')) return s[i++] == '1';
        return std::nullopt;
    }
};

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
    while (sc.i < text.size() && !space(text[sc.i])) l.unit += static_cast<char>(std::tolower(static_cast<unsigned char>(text[sc.i++])));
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

// A length in user units (coordinates of shapes): the units above, taken at 96 user units per inch.
double user_length(const pugi::xml_node& n, const char* attr, double fallback = 0) {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return fallback;
    auto l = parse_length(a.value());
    if (!l) return fallback;
    auto per = points_per(l->unit);
    if (!per) return fallback;
    return l->value * *per / 0.75;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] matrices and transforms

// x' = a·x + c·y + e, y' = b·x + d·y + f, as SVG and the document both write it.
struct Mat {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    double x(double px, double py) const { return a * px + c * py + e; }
    double y(double px, double py) const { return b * px + d * py + f; }
    double scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

// p ∘ q: q first, then p.
Mat operator*(const Mat& p, const Mat& q) {
    return {p.a * q.a + p.c * q.b, p.b * q.a + p.d * q.b, p.a * q.c + p.c * q.d,
            p.b * q.c + p.d * q.d, p.a * q.e + p.c * q.f + p.e, p.b * q.e + p.d * q.f + p.f};
}

constexpr double kPi = 3.14159265358979323846;

// A transform list; nullopt when it does not parse (the attribute is then ignored).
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
};

struct NamedColor {
    const char* name;
    uint8_t r, g, b;
};

// The basic colour keywords and a few more that drawings use; others read as black.
constexpr NamedColor kNamedColors[] = {
    {"black", 0, 0, 0},        {"silver", 192, 192, 192}, {"gray", 128, 128, 128},   {"grey", 128, 128, 128},
    {"white", 255, 255, 255},  {"maroon", 128, 0, 0},     {"red", 255, 0, 0},        {"purple", 128, 0, 128},
    {"fuchsia", 255, 0, 255},  {"magenta", 255, 0, 255},  {"green", 0, 128, 0},      {"lime", 0, 255, 0},
    {"olive", 128, 128, 0},    {"yellow", 255, 255, 0},   {"navy", 0, 0, 128},       {"blue", 0, 0, 255},
    {"teal", 0, 128, 128},     {"aqua", 0, 255, 255},     {"cyan", 0, 255, 255},     {"orange", 255, 165, 0},
    {"darkgray", 169, 169, 169}, {"darkgrey", 169, 169, 169}, {"lightgray", 211, 211, 211},
    {"lightgrey", 211, 211, 211}, {"brown", 165, 42, 42}, {"pink", 255, 192, 203},
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<Paint> parse_paint(std::string_view text, const Rgb& currentColor) {
    text = trim(text);
    if (text.empty() || text == "inherit") return std::nullopt;
    if (text == "none" || text == "transparent") return Paint{Paint::None, {}};
    if (text.starts_with("url(")) return Paint{Paint::Other, {}};
    if (text == "currentColor" || text == "currentcolor") return Paint{Paint::Color, currentColor};
    if (text[0] == '#') {
        std::string_view h = text.substr(1);
        if (h.size() == 3 || h.size() == 4 || h.size() == 6 || h.size() == 8) {
            bool shortForm = h.size() <= 4;
            Rgb c{};
            for (size_t k = 0; k < 3; ++k) {
                int hi = hex_digit(h[shortForm ? k : 2 * k]), lo = hex_digit(h[shortForm ? k : 2 * k + 1]);
                if (hi < 0 || lo < 0) return Paint{Paint::Color, {}};
                c[k] = static_cast<uint8_t>(shortForm ? hi * 17 : hi * 16 + lo);
            }
            return Paint{Paint::Color, c};
        }
        return Paint{Paint::Color, {}};
    }
    if (text.starts_with("rgb")) {
        size_t open = text.find('('), close = text.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return Paint{Paint::Color, {}};
        Scanner sc{text.substr(open + 1, close - open - 1)};
        Rgb c{};
        for (size_t k = 0; k < 3; ++k) {
            sc.skip_comma();
            auto v = sc.number();
            if (!v) return Paint{Paint::Color, {}};
            double x = *v;
            if (sc.i < sc.s.size() && sc.s[sc.i] == '%') {
                ++sc.i;
                x = x * 255 / 100;
            }
            c[k] = static_cast<uint8_t>(std::lround(std::clamp(x, 0.0, 255.0)));
        }
        return Paint{Paint::Color, c};
    }
    for (const NamedColor& n : kNamedColors)
        if (text.size() == std::strlen(n.name) &&
            std::equal(text.begin(), text.end(), n.name, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return Paint{Paint::Color, {n.r, n.g, n.b}};
    return Paint{Paint::Color, {}};
}

// The properties that reach the document, inherited down the tree.
struct Style {
    Paint stroke{Paint::None, {}};
    Paint fill{Paint::Color, {}};
    double strokeWidth = 1; // user units; the shape's own matrix takes it to points
    Rgb color{0, 0, 0};
    bool hidden = false; // visibility: hidden (inherited)
    bool displayNone = false; // not inherited: the element itself
};

// A property from the style attribute, which wins over the attribute of the same name.
std::optional<std::string> property(const pugi::xml_node& n, const char* name) {
    std::string_view style = n.attribute("style").value();
    std::optional<std::string> found;
    size_t nl = std::strlen(name);
    for (size_t at = 0; at < style.size();) {
        size_t semi = style.find(';', at);
        std::string_view decl = style.substr(at, semi == std::string_view::npos ? std::string_view::npos : semi - at);
        at = semi == std::string_view::npos ? style.size() : semi + 1;
        size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = trim(decl.substr(0, colon));
        if (key.size() == nl && key == name) found = std::string(trim(decl.substr(colon + 1)));
    }
    if (found) return found;
    if (pugi::xml_attribute a = n.attribute(name)) return std::string(a.value());
    return std::nullopt;
}

Style style_of(const pugi::xml_node& n, Style inherited) {
    Style s = inherited;
    s.displayNone = false;
    if (auto c = property(n, "color")) {
        if (auto p = parse_paint(*c, inherited.color); p && p->kind == Paint::Color) s.color = p->rgb;
    }
    if (auto v = property(n, "stroke")) {
        if (auto p = parse_paint(*v, s.color)) s.stroke = *p;
    }
    if (auto v = property(n, "fill")) {
        if (auto p = parse_paint(*v, s.color)) s.fill = *p;
    }
    if (auto v = property(n, "stroke-width")) {
        if (auto l = parse_length(*v); l && l->value >= 0) {
            if (auto per = points_per(l->unit)) s.strokeWidth = l->value * *per / 0.75;
        }
    }
    if (auto v = property(n, "visibility")) {
        std::string_view t = trim(*v);
        if (t == "hidden" || t == "collapse") s.hidden = true;
        else if (t == "visible") s.hidden = false;
    }
    if (auto v = property(n, "display")) s.displayNone = trim(*v) == "none";
    return s;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] path data

struct Pt {
    double x, y;
};

struct Anchor {
    Pt p, in, out;
};

struct Subpath {
    std::vector<Anchor> anchors;
    bool closed = false;
};

bool near(const Pt& a, const Pt& b) {
    auto close = [](double u, double v) { return std::fabs(u - v) <= 1e-7 * (1 + std::fabs(u)); };
    return close(a.x, b.x) && close(a.y, b.y);
}

class PathBuilder {
public:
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
        cur_.anchors.back().out = c1;
        cur_.anchors.push_back({p, c2, p});
        at_ = p;
    }
    void close() {
        if (cur_.anchors.empty()) return;
        cur_.closed = true;
        // A last anchor on the first one is the closing side drawn out: it lends the first anchor
        // its in-handle.
        auto& a = cur_.anchors;
        if (a.size() > 1 && near(a.back().p, a.front().p)) {
            a.front().in = a.back().in;
            a.pop_back();
        }
        finish();
        at_ = start_;
    }
    Pt at() const { return at_; }
    std::vector<Subpath> take() {
        finish();
        return std::move(done_);
    }

private:
    // Drawing after Z (or before any M) starts a subpath at the current point.
    void ensure() {
        if (cur_.anchors.empty()) cur_.anchors.push_back({at_, at_, at_}), start_ = at_;
    }
    void finish() {
        if (!cur_.anchors.empty()) done_.push_back(std::move(cur_));
        cur_ = {};
    }
    Subpath cur_;
    std::vector<Subpath> done_;
    Pt start_{0, 0}, at_{0, 0};
};

// The endpoint arc of SVG as cubic pieces of at most a quarter turn each.
void arc_to(PathBuilder& b, Pt p0, double rx, double ry, double angle, bool large, bool sweep, Pt p1) {
    if (near(p0, p1)) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        b.line(p1);
        return;
    }
    double phi = angle * kPi / 180, cs = std::cos(phi), sn = std::sin(phi);
    double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
    double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        double k = std::sqrt(lambda);
        rx *= k;
        ry *= k;
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    if (large == sweep) coef = -coef;
    double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    double cx = cs * cxp - sn * cyp + (p0.x + p1.x) / 2, cy = sn * cxp + cs * cyp + (p0.y + p1.y) / 2;
    auto ang = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double t1 = ang(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
    double dt = ang((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
    if (!sweep && dt > 0) dt -= 2 * kPi;
    if (sweep && dt < 0) dt += 2 * kPi;
    // Radii or ends near the limit of a double overflow on the way (inf − inf): no ellipse can be
    // drawn through them, so the arc is read as the straight line it nearly is.
    if (!std::isfinite(dt) || !std::isfinite(t1) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) ||
        !std::isfinite(ry)) {
        b.line(p1);
        return;
    }
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (kPi / 2) - 1e-9)));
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
        auto num = [&]() { sc.skip_comma(); return sc.number(); };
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
        double t = i * kPi / 2, c = std::round(std::cos(t)), n = std::round(std::sin(t));
        Pt p{cx + rx * c, cy + ry * n}, tan{-rx * n * kKappa, ry * c * kKappa};
        s.anchors.push_back({p, {p.x - tan.x, p.y - tan.y}, {p.x + tan.x, p.y + tan.y}});
    }
    return s;
}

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
        if (!x || !y) break;
        s.anchors.push_back({{*x, *y}, {*x, *y}, {*x, *y}});
    }
    return s;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] the walk

// An element's name without its prefix; prefixes other than "svg" belong to other vocabularies
// (an editor's own settings), which are none of the drawing.
std::string_view svg_name(const pugi::xml_node& n, bool* foreign) {
    std::string_view name = n.name();
    size_t colon = name.find(':');
    *foreign = false;
    if (colon == std::string_view::npos) return name;
    *foreign = name.substr(0, colon) != "svg";
    return name.substr(colon + 1);
}

// An attribute by its local name under any prefix: the layer convention that SVG editors share is
// read whatever prefix a file binds its namespace to.
const char* prefixed(const pugi::xml_node& n, std::string_view local) {
    for (pugi::xml_attribute a : n.attributes()) {
        std::string_view name = a.name();
        size_t colon = name.find(':');
        if (colon != std::string_view::npos && name.substr(colon + 1) == local) return a.value();
    }
    return nullptr;
}

bool truthy(const char* v) { return v && (std::strcmp(v, "true") == 0 || std::strcmp(v, "1") == 0); }

constexpr int kMaxDepth = 200;

class Reader {
public:
    Reader(SvgImport& out, double artboardHeight) : out_(out), doc_(out.document), flipH_(artboardHeight) {
        initial_ = doc_.layer_at(0);
    }

    void root(const pugi::xml_node& svg, const Mat& m) {
        Style st = style_of(svg, Style{});
        // Each element is added below what its group already holds, then every group turned over
        // once: the last element of the file is on top, as it is drawn last.
        for (pugi::xml_node c : svg.children()) top_level(c, m, st);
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
    struct Where {
        AILayerHandle layer = nullptr;
        AIArtHandle group = nullptr; // the group new art goes into
    };

    void count(Skipped what) { ++out_.skipped[static_cast<size_t>(what)]; }

    // Document coordinates (y up from the artboard's bottom) of a point in the element's units.
    Mat to_document(const Mat& m) const { return Mat{1, 0, 0, -1, 0, flipH_} * m; }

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
        if (!foreign && name == "g" && std::string_view(prefixed(n, "groupmode") ? prefixed(n, "groupmode") : "") == "layer") {
            layer(n, m, inherited);
            return;
        }
        element(n, m, inherited, Where{}, 1);
    }

    void layer(const pugi::xml_node& n, const Mat& parent, const Style& inherited) {
        Mat m = parent;
        if (auto t = parse_transform(n.attribute("transform").value())) m = m * *t;
        Style st = style_of(n, inherited);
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

    void element(const pugi::xml_node& n, const Mat& parent, const Style& inherited, Where w, int depth) {
        if (n.type() != pugi::node_element) return;
        bool foreign = false;
        std::string_view name = svg_name(n, &foreign);
        if (foreign || name == "title" || name == "desc" || name == "metadata") return;
        if (name == "defs") {
            definitions(n, depth + 1);
            return;
        }
        if (auto what = left_out(name)) {
            count(*what);
            return;
        }
        bool group = name == "g" || name == "a" || name == "switch";
        bool shape = name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
                     name == "polyline" || name == "polygon";
        if (!group && !shape && name != "image") {
            count(Skipped::Other);
            return;
        }
        if (depth > kMaxDepth) {
            count(Skipped::Other);
            return;
        }
        Mat m = parent;
        if (auto t = parse_transform(n.attribute("transform").value())) m = m * *t;
        Style st = style_of(n, inherited);
        bool guide = truthy(prefixed(n, "guide"));
        if (st.displayNone || (st.hidden && !group && !guide)) {
            count(Skipped::Hidden);
            return;
        }
        const char* label = prefixed(n, "label");
        std::string_view artName = label ? label : "";
        if (group) {
            Where at = place(w);
            AIArtHandle g = nullptr;
            doc_.new_art(kGroupArt, kPlaceInsideOnBottom, at.group, &g);
            if (!artName.empty()) doc_.set_art_name(g, artName);
            set_notes(n, g);
            for (pugi::xml_node c : n.children()) element(c, m, st, Where{at.layer, g}, depth + 1);
            return;
        }
        if (name == "image") {
            image(n, m, artName, w);
            return;
        }
        std::vector<Subpath> subs = shape_subpaths(n, name);
        ends_and_smooth(n, subs);
        Mat dm = to_document(m);
        // The document strokes paths; a filled shape of another program shows by its outline.
        Rgb color = st.stroke.kind == Paint::Color ? st.stroke.rgb : st.fill.kind == Paint::Color ? st.fill.rgb : Rgb{};
        float width = st.stroke.kind == Paint::Color ? static_cast<float>(st.strokeWidth * dm.scale()) : 1.0f;
        if (!std::isfinite(width)) width = 1;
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
            doc_.set_stroke(p, color, std::max(0.0f, width));
        }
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
            double x = user_length(n, "x"), y = user_length(n, "y"), w = user_length(n, "width"), h = user_length(n, "height");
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
        corners_.assign(std::max<size_t>(subs.size(), 1), {});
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
            if (ok) {
                s.anchors.front().in = {v[0], v[1]};
                s.anchors.back().out = {v[2], v[3]};
            }
        }
        if (const char* smooth = prefixed(n, "smooth")) {
            std::vector<bool> corner(s.anchors.size(), true);
            Scanner sc{smooth};
            while (true) {
                sc.skip_comma();
                auto i = sc.number();
                if (!i) break;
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
        double wd = user_length(n, "width", info.width), ht = user_length(n, "height", info.height);
        if (wd <= 0 || ht <= 0) return;
        // preserveAspectRatio: "none" stretches; otherwise fitted inside, centred as by default.
        double sx = wd / info.width, sy = ht / info.height, ox = 0, oy = 0;
        if (std::string_view(n.attribute("preserveAspectRatio").value()).find("none") == std::string_view::npos) {
            double s = std::min(sx, sy);
            ox = (wd - info.width * s) / 2;
            oy = (ht - info.height * s) / 2;
            sx = sy = s;
        }
        Mat pm = to_document(m) * Mat{sx, 0, 0, sy, x + ox, y + oy};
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
        if (name == "use") return Skipped::Use;
        if (name == "marker") return Skipped::Marker;
        if (name == "symbol") return Skipped::Symbol;
        if (name == "style") return Skipped::Style;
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
                if (*what != Skipped::Text && *what != Skipped::Use) count(*what);
            } else if (name == "g" || name == "defs") {
                definitions(c, depth + 1);
            }
        }
    }

    SvgImport& out_;
    Document& doc_;
    double flipH_;
    AILayerHandle initial_ = nullptr, looseLayer_ = nullptr;
    bool initialUsed_ = false;
    int realLayers_ = 0;
    std::vector<std::vector<bool>> corners_;
};

// The viewport in points and the matrix from user units to points (y still down).
struct Viewport {
    double width, height;
    Mat m;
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
    std::optional<std::array<double, 4>> vb;
    {
        Scanner sc{svg.attribute("viewBox").value()};
        std::array<double, 4> v{};
        bool ok = true;
        for (double& x : v) {
            sc.skip_comma();
            auto num = sc.number();
            if (!num) {
                ok = false;
                break;
            }
            x = *num;
        }
        if (ok && v[2] > 0 && v[3] > 0) vb = v;
    }
    if (!vb) {
        // No viewBox: user units are CSS pixels; a missing size is the default artboard.
        double W = w.value_or(Document::kArtboardWidth), H = h.value_or(Document::kArtboardHeight);
        return {W, H, Mat{0.75, 0, 0, 0.75, 0, 0}};
    }
    auto [vx, vy, vw, vh] = *vb;
    if (!w && !h) w = vw * 0.75, h = vh * 0.75;
    else if (!w) w = *h * vw / vh;
    else if (!h) h = *w * vh / vw;
    double sx = *w / vw, sy = *h / vh;
    std::string_view par = trim(svg.attribute("preserveAspectRatio").value());
    if (par.find("none") != std::string_view::npos) return {*w, *h, Mat{sx, 0, 0, sy, -vx * sx, -vy * sy}};
    double s = par.find("slice") != std::string_view::npos ? std::max(sx, sy) : std::min(sx, sy);
    double fx = par.find("xMin") != std::string_view::npos ? 0 : par.find("xMax") != std::string_view::npos ? 1 : 0.5;
    double fy = par.find("YMin") != std::string_view::npos ? 0 : par.find("YMax") != std::string_view::npos ? 1 : 0.5;
    return {*w, *h, Mat{s, 0, 0, s, -vx * s + (*w - vw * s) * fx, -vy * s + (*h - vh * s) * fy}};
}

std::string quoted(std::string_view s) { return "« " + std::string(s) + " »"; }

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
    {"symbole", "symboles", false},
    {"feuille de style", "feuilles de style", true},
    {"script", "scripts", false},
    {"objet étranger", "objets étrangers", false},
    {"élément masqué", "éléments masqués", false},
    {"autre élément", "autres éléments", false},
};
static_assert(std::size(kNouns) == static_cast<size_t>(Skipped::Count));

} // namespace

// ---------------------------------------------------------------------------------------------------
// [SECTION] entry point and summary

int SvgImport::skipped_total() const {
    int n = 0;
    for (int c : skipped) n += c;
    return n;
}

std::string SvgImport::summary() const {
    std::vector<std::string> parts;
    bool feminine = true;
    for (size_t i = 0; i < skipped.size(); ++i) {
        if (!skipped[i]) continue;
        parts.push_back(std::to_string(skipped[i]) + " " + (skipped[i] == 1 ? kNouns[i].one : kNouns[i].many));
        feminine = feminine && kNouns[i].feminine;
    }
    if (parts.empty()) return {};
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) text += i + 1 == parts.size() ? " et " : ", ";
        text += parts[i];
    }
    bool one = skipped_total() == 1;
    text += one ? " n'a pas été importé" : " n'ont pas été importé";
    if (feminine) text += 'e';
    if (!one) text += 's';
    return text;
}

bool read_svg(std::string_view text, std::string_view name, SvgImport* out, std::string* error) {
    pugi::xml_document xml;
    pugi::xml_parse_result r = xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!r) {
        if (r.status == pugi::status_no_document_element) {
            *error = quoted(name) + " ne contient aucun élément XML : ce n'est pas un fichier SVG";
            return false;
        }
        size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + std::min<ptrdiff_t>(r.offset, static_cast<ptrdiff_t>(text.size())), '\n'));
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
    Reader reader(result, vp.height);
    reader.root(svg, vp.m);
    *out = std::move(result);
    return true;
}

} // namespace host
