// The document as a vector PDF of its artboard at true size (1 pt = 1/72 in), through cairo: visible
// layers, paths with their strokes, placed images; guides are not printed.
#pragma once

#include <string>

namespace host {

class Document;

// The PDF's bytes; empty with a French *error when cairo fails.
std::string document_pdf(const Document& document, std::string* error);

} // namespace host
