// How much the import of one page of a PDF plan may cost before it is stopped (a settable part of
// the host's options, so that a test can make the bounds tiny rather than the page large).
#pragma once

#include <chrono>
#include <cstddef>

namespace host {

struct PdfBudget {
    // Straight and curved sides of the page's paths, its glyphs' outlines included. A plan of 10⁵
    // comes in within a second or two and holds some tens of megabytes; beyond this the page is
    // refused whole rather than have the session slow down and swell.
    size_t segments = 250'000;
    // Replaying the page and reading what it drew; a page still at it then is stopped.
    std::chrono::milliseconds time{10'000};
};

} // namespace host
