// libFuzzer target: the SVG reader, fed files of other programs and of Tetrax. Whatever it reads,
// Tetrax writes it back as SVG that reads again into the same document.
#include "export/svg.h"
#include "files/svg_reader.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::SvgImport first;
    std::string error;
    if (!host::read_svg(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.svg", &first, &error)) {
        if (error.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    (void)first.summary();
    const std::string written = host::document_svg(first.document);
    host::SvgImport second;
    if (!host::read_svg(written, "fuzz.svg", &second, &error)) {
        std::fprintf(stderr, "Tetrax's own SVG refused: %s\n%s\n", error.c_str(), written.c_str());
        std::abort();
    }
    if (host::document_svg(second.document) != written) {
        std::fprintf(stderr, "the round trip changed the document:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
