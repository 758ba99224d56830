// The document as SVG at true size (1 pt = 1/72 in), written so that it reads back into the same
// document (files/svg_reader.h): layers as top-level groups by the layer convention SVG editors share,
// groups and their names, paths with every handle, guides (hidden), strokes, embedded images, the
// artboard. Saving what was read gives the same bytes.
#pragma once

#include <string>

namespace host {

class Document;

// The namespace of Tetrax's own attributes.
inline constexpr const char* kTetraxNamespace = "urn:x-tetrax:document";

std::string document_svg(const Document& document);

} // namespace host
