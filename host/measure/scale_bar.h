// « Objet › Placer une barre d'échelle »: a bar with ticks and its label (« 0 » and « 2 m ») as an
// ordinary group of paths, of a round real length that is a sensible size at the document's scale.
#pragma once

#include "core/handles.h"
#include "document/document.h"

#include <string>

namespace host {

// The bar's real length: 1, 2 or 5 × 10^n, the longest whose drawing is at most a quarter of the
// artboard's width (so between a tenth and a quarter), with its label (« 50 cm », « 2 m »).
struct ScaleBarLength {
    double millimetres = 0;
    double points = 0; // its drawn length in the document
    std::string label;
};
ScaleBarLength scale_bar_length(const DrawingScale& scale, double artboardWidth);

// Draws the bar on top of `group` near the artboard's bottom-left corner, as a group named
// « Barre d'échelle 2 m »; its handle, or 0 when the document refused it.
HandleId place_scale_bar(Document& doc, HandleId group);

} // namespace host
