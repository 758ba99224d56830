// Calibrating the drawing's scale from a known length: the arithmetic (a typed real length with its
// unit, the ratio and the terms the plug-in's custom-scale fields hold, the precision from the line's
// length in pixels of the plan), and the host's calibration mode, in which a drag draws that line.
#pragma once

#include "ASTypes.h"
#include <cstddef> // before handles.h, which uses size_t
#include "document/document.h"
#include "core/mouse.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace host {

class Host;
class View;

namespace calibration {

// A line shorter than this, in pixels of the plan, gives no useful scale (± 10 % and worse).
inline constexpr double kMinPixels = 10;

// A real length as the user types it: « 90 cm », « 2,5 m », « 36 in », « 900 mm », « 90 » (cm); a
// decimal comma or point. In points; nullopt with a French reason for anything else.
std::optional<double> parse_length(std::string_view text, std::string* why);

// The terms that stand for a factor (document length / real length) in the custom-scale fields: 1/x
// below 1, x/1 from 1 up, x rounded to 6 significant digits, which a 32-bit field holds and shows
// exactly. nullopt with a French reason outside 1/10000 … 10000/1.
std::optional<DrawingScale> terms_for(double factor, std::string* why);

// « ± 0,4 % »: each end placed to about half a pixel, so ± 1 pixel over the line's length.
std::string precision_text(double pixels);
// « 1/48,6123 », « 2,5/1 »: the scale's terms with a decimal comma.
std::string scale_text(const DrawingScale& scale);

// The line's length in pixels of the plan: in the placed image's own pixels when both ends lie on one
// (the front-most of the visible layers), else in view pixels at the view's zoom.
struct LinePixels {
    double pixels = 0;
    bool overImage = false;
};
LinePixels line_pixels(const Document& doc, double zoom, AIRealPoint a, AIRealPoint b);

} // namespace calibration

// « Objet › Étalonner l'échelle… » at work: while it is on, the mouse draws the line of the known
// length instead of reaching the selected tool; once drawn, the page asks for its real length (the
// `calibrate` line). It also keeps the plug-in's scale as the host last saw it in the panel's popup.
class Calibration {
public:
    enum class Phase : uint8_t { Off, Waiting, Dragging, Asking };

    explicit Calibration(Host& host) : host_(host) {}

    void begin();
    void end();
    bool takes_mouse() const { return phase_ != Phase::Off; }
    void mouse(MouseKind kind, AIRealPoint p, bool buttonDown);
    Phase phase() const { return phase_; }
    AIRealPoint from() const { return from_; }
    AIRealPoint to() const { return to_; }

    // The plug-in's scale as its popup last showed it being chosen (the host cannot read it).
    DrawingScale pluginScale;

    // The dump's "calibration"; null while the mode is off.
    nlohmann::json to_json() const;
    uint64_t revision() const { return revision_; }

private:
    Host& host_;
    Phase phase_ = Phase::Off;
    AIRealPoint from_{0, 0}, to_{0, 0};
    std::string message_;
    uint64_t revision_ = 0;
};

} // namespace host
