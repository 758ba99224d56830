// The document as a vector PDF of its artboard at true size (1 pt = 1/72 in), through cairo: visible
// layers, paths with their strokes, placed images; guides are not printed.
#pragma once

#include <string>

namespace host {

class Document;

// The PDF's bytes; empty with a French *error when cairo fails. An image that cannot be drawn is
// left out, and *missing (when given) names it: « Le PDF ne contient pas l'image « plan.png »
// (mémoire insuffisante) »; "" when every image is in.
std::string document_pdf(const Document& document, std::string* error, std::string* missing = nullptr);

} // namespace host
