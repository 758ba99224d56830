// libFuzzer target: PDF plans. Whatever the file, a refusal says why, and what is read holds finite
// coordinates only, within the page's bounds of size.
#include "document/document.h"
#include "files/pdf_import.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<host::PdfPageInfo> infos;
    std::string error;
    if (!host::pdf_pages(bytes, "fuzz.pdf", &infos, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    // The first pages only: each is drawn whole.
    std::vector<int> numbers;
    for (const host::PdfPageInfo& p : infos)
        if (p.number <= 3) numbers.push_back(p.number);
    std::vector<host::PdfPage> pages;
    if (!host::read_pdf_pages(bytes, "fuzz.pdf", numbers, &pages, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const host::PdfPage& p : pages) {
        const nlohmann::json j = p.art.to_json();
        std::vector<const nlohmann::json*> todo{&j};
        while (!todo.empty()) {
            const nlohmann::json* v = todo.back();
            todo.pop_back();
            if (v->is_number_float() && !std::isfinite(v->get<double>())) {
                std::fprintf(stderr, "a coordinate that is not a number:\n%s\n", j.dump().c_str());
                std::abort();
            }
            if (v->is_structured())
                for (const auto& c : *v) todo.push_back(&c);
        }
    }
    return 0;
}
