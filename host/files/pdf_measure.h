// The measure a take-off program writes into a PDF page, read with qpdf. Standard C++ only: the file
// that reads it is compiled apart (see CMakeLists.txt).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct PdfMeasure {
    double factor = 0; // page length over real length (1/50 at 1:50); 0: no measure we read
    std::string ratio; // the measure's own text, « 1 cm = 0,5 m »
};

// One entry per page of the file, from its first viewport with a rectilinear measure in a unit of
// length we know; empty when qpdf cannot read the file.
std::vector<PdfMeasure> pdf_measures(std::string_view bytes);

// About how many sides of paths page `number` (from 1) draws, read from its content and its forms'
// (each as often as it is drawn) before anything is replayed: l, c, v and y draw one, re four.
// 0 when qpdf cannot read the page.
size_t pdf_page_sides(std::string_view bytes, int number);

} // namespace host
