// The scale a take-off program writes into a page: the measure of its viewports, read with qpdf. Kept
// apart from the rest of the import: qpdf's headers need C++17 under clang (see CMakeLists.txt).
#include "files/pdf_measure.h"

// qpdf's headers as of now, without its old pointer type.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace host {
namespace {

// [the measure] ---------------------------------------------------------------------------------------

// Points in one unit of a measure's number format; the unit is free text, these are the ones plans use.
std::optional<double> points_per_unit(std::string unit) {
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::pair<std::string_view, double> kUnits[] = {
        {"mm", 72 / 25.4}, {"cm", 72 / 2.54}, {"dm", 720 / 2.54}, {"m", 7200 / 2.54}, {"km", 7.2e6 / 2.54},
        {"in", 72},        {"\"", 72},        {"ft", 864},        {"'", 864},        {"yd", 2592}, {"pt", 1},
    };
    while (!unit.empty() && unit.back() == ' ') unit.pop_back();
    while (!unit.empty() && unit.front() == ' ') unit.erase(unit.begin());
    for (auto [u, pts] : kUnits)
        if (unit == u) return pts;
    return std::nullopt;
}

// The scale of each page's first viewport that carries a rectilinear measure with a unit we know.
} // namespace

std::vector<PdfMeasure> pdf_measures(std::string_view bytes) {
    std::vector<PdfMeasure> out;
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("plan", bytes.data(), bytes.size());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(q).getAllPages()) {
            PdfMeasure& p = out.emplace_back();
            QPDFObjectHandle vp = page.getObjectHandle().getKey("/VP");
            if (!vp.isArray()) continue;
            for (int i = 0; i < vp.getArrayNItems() && p.factor == 0; ++i) {
                QPDFObjectHandle m = vp.getArrayItem(i).getKey("/Measure");
                if (!m.isDictionary() || !m.getKey("/Subtype").isNameAndEquals("/RL")) continue;
                QPDFObjectHandle x = m.getKey("/X");
                if (!x.isArray() || x.getArrayNItems() < 1) continue;
                QPDFObjectHandle f = x.getArrayItem(0);
                QPDFObjectHandle c = f.getKey("/C"), u = f.getKey("/U");
                if (!c.isNumber() || !u.isString()) continue;
                std::optional<double> pts = points_per_unit(u.getUTF8Value());
                double perPoint = c.getNumericValue(); // real units for one point of the page
                if (!pts || !std::isfinite(perPoint) || perPoint <= 0) continue;
                p.factor = 1 / (perPoint * *pts);
                if (QPDFObjectHandle r = m.getKey("/R"); r.isString()) p.ratio = r.getUTF8Value();
            }
        }
    } catch (const std::exception&) {
        // What qpdf cannot read has no measure to give; poppler has read the pages already.
        out.clear();
    }
    return out;
}

namespace {

bool delimiter(char c) { return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }
bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// The path operators of a content stream, counted by a scan of its tokens rather than by qpdf's
// parser, which builds an object of each operand: a plan of 10⁵ sides is counted in milliseconds.
// Strings, comments and inline images are stepped over, so that their bytes count nothing.
size_t count_sides(std::string_view s) {
    size_t sides = 0, i = 0;
    const size_t n = s.size();
    while (i < n) {
        char c = s[i];
        if (blank(c)) {
            ++i;
        } else if (c == '%') {
            while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
        } else if (c == '(') {
            int depth = 0;
            for (; i < n; ++i) {
                if (s[i] == '\\') ++i;
                else if (s[i] == '(') ++depth;
                else if (s[i] == ')' && --depth == 0) break;
            }
            ++i;
        } else if (c == '<' && i + 1 < n && s[i + 1] != '<') {
            while (i < n && s[i] != '>') ++i;
            ++i;
        } else if (delimiter(c)) {
            ++i;
            if (c == '/')
                while (i < n && !blank(s[i]) && !delimiter(s[i])) ++i;
        } else {
            size_t start = i;
            while (i < n && !blank(s[i]) && !delimiter(s[i])) ++i;
            std::string_view word = s.substr(start, i - start);
            if (word == "l" || word == "c" || word == "v" || word == "y") ++sides;
            else if (word == "re") sides += 4;
            else if (word == "ID") {
                // An inline image's bytes run to « EI » between blanks.
                size_t end = i;
                while ((end = s.find("EI", end + 1)) != std::string_view::npos) {
                    if (blank(s[end - 1]) && (end + 2 == n || blank(s[end + 2]))) break;
                }
                i = end == std::string_view::npos ? n : end + 2;
            }
        }
    }
    return sides;
}

} // namespace

size_t pdf_page_sides(std::string_view bytes, int number) {
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("plan", bytes.data(), bytes.size());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
        if (number < 1 || static_cast<size_t>(number) > pages.size()) return 0;
        QPDFPageObjectHelper& page = pages[static_cast<size_t>(number - 1)];
        std::string content;
        Pl_String out("content", nullptr, content);
        page.pipeContents(&out);
        size_t sides = count_sides(content);
        page.forEachFormXObject(true, [&](QPDFObjectHandle& form, QPDFObjectHandle&, const std::string&) {
            std::shared_ptr<Buffer> data = form.getStreamData(qpdf_dl_generalized);
            sides += count_sides(std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
        });
        return sides;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace host
