// Reading the pages of a PDF plan: poppler replays each page onto cairo's SVG surface, which our SVG
// reader turns into art at true size (1 pt of the page is 1 pt of the document); qpdf reads the scale
// that take-off programs write into a page's viewports. Messages are French.
#pragma once

#include "document/document.h"
#include "files/pdf_budget.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What a file may hold and how much of it is read at once: beyond these the file is refused whole.
struct PdfLimits {
    static constexpr int kMaxPages = 1000;        // pages in the file
    static constexpr int kMaxChosen = 50;         // pages imported by one command
    static constexpr double kMaxSide = 14400;     // pt (200 in, 5,08 m), the largest page PDF itself allows
    static constexpr size_t kMaxSvg = 256u << 20; // what one page may become in SVG
};

struct PdfPageInfo {
    int number = 0;                    // from 1
    double width = 0, height = 0;      // pt, as the page is shown (its rotation applied)
    std::optional<DrawingScale> scale; // from the page's viewport measure
    std::string ratio;                 // the measure's own text (« 1 cm = 0,5 m »), "" when it has none
};

struct PdfPage {
    PdfPageInfo info;
    Document art;        // the page's art on one layer, y up from the page's bottom-left corner
    int paths = 0;       // path art
    int images = 0;      // placed images
    int glyphs = 0;      // characters of text, kept as their outlines
    std::string leftOut; // what the document cannot hold, as SvgImport::summary() says it
};

// The pages of the file, with their sizes and scales; false with *error when the file cannot be read
// (damaged, protected by a password, too many pages).
bool pdf_pages(std::string_view bytes, std::string_view name, std::vector<PdfPageInfo>* pages, std::string* error);

// « 1,3-4 » into page numbers, each within 1..count, in the order given, each once; "" is every page.
bool parse_page_list(std::string_view text, int count, std::vector<int>* out, std::string* error);

// Reads the chosen pages (numbers from 1). False with *error, naming the file and the page, when one
// of them cannot be read, is too large (its side, its segments beyond budget.segments), takes longer
// than budget.time to read or holds coordinates that are not numbers; nothing is kept then.
bool read_pdf_pages(std::string_view bytes, std::string_view name, const std::vector<int>& numbers,
                    std::vector<PdfPage>* out, std::string* error, const PdfBudget& budget = {});

// A small picture of a page, PNG bytes, at most `side` pixels on its longer side ("" on failure).
std::string pdf_thumbnail(std::string_view bytes, int number, int side);

} // namespace host
