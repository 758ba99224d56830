// The document as SVG at true size (1 pt = 1/72 in): layers and named groups become named <g>
// groups, paths keep the document's y-up coordinates under one flipping transform. Guides are left
// out: they are not artwork.
#pragma once

#include <string>

namespace host {

class Document;

std::string document_svg(const Document& document);

} // namespace host
