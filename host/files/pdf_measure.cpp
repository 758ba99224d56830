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
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace host {
namespace {

// [the measure] ---------------------------------------------------------------------------------------

// Points in one unit of a measure's number format; the unit is free text, these are the ones plans use.
std::optional<double> points_per_unit(std::string unit) {
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::pair<std::string_view, double> kUnits[] = {
        {"mm", 72 / 25.4},    {"cm", 72 / 2.54}, {"dm", 720 / 2.54}, {"m", 7200 / 2.54},
        {"km", 7.2e6 / 2.54}, {"in", 72},        {"\"", 72},         {"ft", 864},
        {"'", 864},           {"yd", 2592},      {"pt", 1},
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

constexpr size_t kMany = size_t(1) << 40; // more sides than any bound: counts stop growing there

bool delimiter(char c) { return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }
bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// The path operators of a content stream, counted by a scan of its tokens rather than by qpdf's
// parser, which builds an object of each operand: a plan of 10⁵ sides is counted in milliseconds.
// Strings, comments and inline images are stepped over, so that their bytes count nothing. A form
// drawn (« /Fm1 Do ») counts its own sides each time, as form(name) answers them.
size_t count_sides(std::string_view s, const std::function<size_t(std::string_view)>& form) {
    size_t sides = 0, i = 0;
    const size_t n = s.size();
    std::string_view name; // the name just before, the operand of a « Do »
    while (i < n) {
        char c = s[i];
        if (blank(c)) {
            ++i;
            continue;
        }
        std::string_view last = name;
        name = {};
        if (c == '%') {
            while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
            name = last;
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
        } else if (c == '/') {
            size_t start = i++;
            while (i < n && !blank(s[i]) && !delimiter(s[i])) ++i;
            name = s.substr(start, i - start);
        } else if (delimiter(c)) {
            ++i;
        } else {
            size_t start = i;
            while (i < n && !blank(s[i]) && !delimiter(s[i])) ++i;
            std::string_view word = s.substr(start, i - start);
            if (word == "l" || word == "c" || word == "v" || word == "y") ++sides;
            else if (word == "re") sides += 4;
            else if (word == "Do" && !last.empty()) sides += form(last);
            else if (word == "ID") {
                // An inline image's bytes run to « EI » between blanks.
                size_t end = i;
                while ((end = s.find("EI", end + 1)) != std::string_view::npos) {
                    if (blank(s[end - 1]) && (end + 2 == n || blank(s[end + 2]))) break;
                }
                i = end == std::string_view::npos ? n : end + 2;
            }
        }
        sides = std::min(sides, kMany);
    }
    return sides;
}

// The sides a page or a form draws, its forms' included as often as it draws them. Each form is
// counted once and remembered; one that draws itself, or forms nested deeper than any drawing needs,
// count as many.
struct SideCounter {
    std::map<QPDFObjGen, size_t> forms;

    size_t of(QPDFObjectHandle owner, const std::string& content, int depth) {
        std::map<std::string, QPDFObjectHandle> named = QPDFPageObjectHelper(owner).getFormXObjects();
        return count_sides(content, [&](std::string_view name) -> size_t {
            auto it = named.find(std::string(name));
            if (it == named.end()) return 0;
            QPDFObjGen id = it->second.getObjGen();
            if (auto seen = forms.find(id); seen != forms.end()) return seen->second;
            if (depth >= 12) return kMany;
            forms[id] = kMany; // drawn from inside itself: too many
            std::shared_ptr<Buffer> data = it->second.getStreamData(qpdf_dl_generalized);
            std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
            size_t sides = of(it->second, text, depth + 1);
            forms[id] = sides;
            return sides;
        });
    }
};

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
        return SideCounter().of(page.getObjectHandle(), content, 0);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace host
