// Reading SVG into a document: Tetrax's own files exactly (export/svg.h), and files of other
// programs as far as the document can hold them. What it cannot hold is counted and told.
#pragma once

#include "document/document.h"

#include <array>
#include <string>
#include <string_view>

namespace host {

// What was left out, by kind, in the order of the summary.
enum class Skipped : size_t {
    Text,
    Gradient,
    Filter,
    ClipPath,
    Mask,
    Pattern,
    Use,
    Image,
    Marker,
    Style,
    Script,
    Foreign,
    Hidden,
    Blend,
    Other,
    Count
};

struct SvgImport {
    Document document; // artboard, layers and art as read; current layer as saved
    std::array<int, static_cast<size_t>(Skipped::Count)> skipped{};
    int skipped_total() const;
    // « 3 textes et 1 dégradé n'ont pas été importés »; empty when nothing was left out.
    std::string summary() const;
};

// Parses text (pugixml) into *out. False with a French error naming `name` when the text is not XML
// or not SVG; *out is then untouched.
bool read_svg(std::string_view text, std::string_view name, SvgImport* out, std::string* error);

} // namespace host
