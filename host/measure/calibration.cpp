// The calibration's arithmetic and the calibration mode.
#include "measure/calibration.h"

#include "core/host.h"
#include "core/units.h"
#include "document/numbers.h"
#include "document/view.h"
#include "AIArt.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace host {
namespace calibration {
namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

double six_digits(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", x);
    double out = x;
    std::from_chars(buf, buf + std::char_traits<char>::length(buf), out);
    return out;
}

} // namespace

std::optional<double> parse_length(std::string_view text, std::string* why) {
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (text.empty()) {
        *why = "Tapez la longueur réelle de la ligne, par exemple « 90 cm » ou « 2,5 m ».";
        return std::nullopt;
    }
    std::string number;
    size_t i = 0;
    if (text[0] == '-') {
        *why = "La longueur réelle doit être positive : « " + std::string(text) + " ».";
        return std::nullopt;
    }
    if (text[0] == '+') ++i;
    bool decimal = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') number += c;
        else if ((c == ',' || c == '.') && !decimal) number += '.', decimal = true;
        else break;
    }
    std::string_view unit = text.substr(i);
    while (!unit.empty() && space(unit.front())) unit.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || number == "." || ec != std::errc() || end != number.data() + number.size() ||
        !std::isfinite(value)) {
        *why = "« " + std::string(text) +
               " » n'est pas une longueur : tapez un nombre suivi de son unité, par "
               "exemple « 90 cm ».";
        return std::nullopt;
    }
    const std::optional<RealUnit> real = unit.empty() ? RealUnit::Cm : unit_from_word(unit);
    if (!real) {
        *why = "Unité inconnue : « " + std::string(unit) + " » (mm, cm, m, km, in, ft ou pt ; sans unité : cm).";
        return std::nullopt;
    }
    if (value <= 0) {
        *why = "La longueur réelle doit être plus grande que zéro.";
        return std::nullopt;
    }
    double points = value * points_per(*real);
    if (!std::isfinite(points)) {
        *why = "« " + std::string(text) + " » est trop grand.";
        return std::nullopt;
    }
    return points;
}

std::optional<DrawingScale> terms_for(double factor, std::string* why) {
    if (std::isfinite(factor) && factor > 0) {
        DrawingScale s;
        if (factor < 1) s.real = six_digits(1 / factor);
        else s.drawing = six_digits(factor);
        if (s.drawing <= DrawingScale::kMaxTerm && s.real <= DrawingScale::kMaxTerm) return s;
    }
    std::string shown = !std::isfinite(factor) || factor <= 0 ? "—"
                        : factor < 1                          ? "1/" + french_significant(1 / factor, 6)
                                                              : french_significant(factor, 6) + "/1";
    *why = "L'échelle obtenue (" + shown +
           ") sort des limites du panneau, 1/10000 à 10000/1 : vérifiez la "
           "longueur tapée et la ligne tracée.";
    return std::nullopt;
}

std::string precision_text(double pixels) {
    double p = 100 / pixels;
    return "± " + (p >= 10 ? french_decimal(p, 0) : p >= 0.1 ? french_trimmed(p, 1) : french_significant(p, 2)) + " %";
}

std::string scale_text(const DrawingScale& s) {
    return french_significant(s.drawing, 6) + "/" + french_significant(s.real, 6);
}

LinePixels line_pixels(const Document& doc, double zoom, AIRealPoint a, AIRealPoint b) {
    const double dh = b.h - a.h, dv = b.v - a.v;
    // Front-most first: layers from the top, children as listed.
    std::vector<HandleId> todo;
    for (int32_t i = doc.layer_count() - 1; i >= 0; --i) {
        const Layer* l = doc.find(doc.layer_at(i));
        if (l && l->visible) todo.push_back(l->group);
    }
    while (!todo.empty()) {
        const Art* art = doc.find(todo.back());
        todo.pop_back();
        if (!art) continue;
        if (art->type == kGroupArt) {
            for (auto it = art->children.rbegin(); it != art->children.rend(); ++it) todo.push_back(*it);
            continue;
        }
        // Other art is passed over, so a path drawn above the plan does not hide the image from
        // the search.
        if (art->type != kImageArt) continue;
        const AIRealMatrix& m = art->image.placement;
        const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
        // A zero determinant means a placement flattened to a line or a point, which has no
        // inverse.
        if (det == 0 || !std::isfinite(det)) continue;
        // Document points back to the image's pixels (x right, y down from its top-left corner).
        auto pixel = [&](double h, double v, bool offset) {
            // The translation counts for a position but not for a difference between two points,
            // hence the offset flag.
            double x = h - (offset ? m.tx : 0), y = v - (offset ? m.ty : 0);
            return std::pair{(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
        };
        auto on = [&](AIRealPoint p) {
            auto [x, y] = pixel(p.h, p.v, true);
            return x >= 0 && y >= 0 && x <= art->image.width && y <= art->image.height;
        };
        // Both ends must lie on the same image; otherwise the search goes on to the art behind.
        if (!on(a) || !on(b)) continue;
        // With an image placed at 0.24 point per pixel, a 120-point line measures 500 pixels,
        // whatever the zoom.
        auto [px, py] = pixel(dh, dv, false);
        return {std::hypot(px, py), true};
    }
    return {std::hypot(dh, dv) * zoom, false};
}

} // namespace calibration

// Also restarts a calibration under way. The old end points stay in from_ and to_, but to_json()
// leaves them out while waiting.
void Calibration::begin() {
    ++revision_;
    phase_ = Phase::Waiting;
    message_ = "Glissez le long d'une longueur connue du plan (une porte, une barre d'échelle) ; Échap abandonne.";
}

void Calibration::end() {
    if (phase_ == Phase::Off) return;
    ++revision_;
    phase_ = Phase::Off;
    message_.clear();
}

void Calibration::mouse(MouseKind kind, AIRealPoint p, bool buttonDown) {
    using M = MouseKind;
    if (kind == M::Down) {
        ++revision_;
        phase_ = Phase::Dragging;
        from_ = to_ = p;
        return;
    }
    if (phase_ != Phase::Dragging || (kind == M::Move && !buttonDown)) return;
    ++revision_;
    to_ = p;
    if (kind != M::Up) return;
    double zoom = host_.view ? host_.view->zoom() : 1;
    calibration::LinePixels px = calibration::line_pixels(*host_.document, zoom, from_, to_);
    if (px.pixels < calibration::kMinPixels) {
        phase_ = Phase::Waiting;
        message_ = "La ligne est trop courte pour étalonner : glissez d'un bout à l'autre de la longueur connue.";
        return;
    }
    phase_ = Phase::Asking;
    message_.clear();
}

nlohmann::json Calibration::to_json() const {
    if (phase_ == Phase::Off) return nullptr;
    // Indexed by the phase's value, so the order must match the Phase enum.
    static const char* const kPhases[] = {"off", "waiting", "dragging", "asking"};
    nlohmann::json j = {{"phase", kPhases[static_cast<int>(phase_)]}, {"message", message_}};
    if (phase_ == Phase::Waiting) return j; // no line yet
    j["from"] = {tidy(from_.h), tidy(from_.v)};
    j["to"] = {tidy(to_.h), tidy(to_.v)};
    // Its pixels once it is drawn: a drag's moves do not walk the document for the plan under it.
    if (phase_ != Phase::Asking) return j;
    // Measured again at the current zoom: off an image, the pixel count and precision follow a
    // zoom made since the release.
    double zoom = host_.view ? host_.view->zoom() : 1;
    calibration::LinePixels px = calibration::line_pixels(*host_.document, zoom, from_, to_);
    j["length"] = std::round(std::hypot(to_.h - from_.h, to_.v - from_.v) * 1000) / 1000;
    j["pixels"] = std::round(px.pixels * 10) / 10;
    j["over"] = px.overImage ? "image" : "view";
    j["precision"] = px.pixels > 0 ? calibration::precision_text(px.pixels) : "";
    return j;
}

} // namespace host
