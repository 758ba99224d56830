// PDF pages as art. poppler draws a page onto cairo's SVG surface in memory; that SVG refers to its
// glyphs and images by <use>, which the reader leaves out for other programs' files, so they are put
// in place here first (text then comes in as the outlines of its glyphs). The page's viewport measure
// is read with qpdf (pdf_measure.cpp), as poppler does not expose it.
#include "files/pdf_import.h"

#include "AIArt.h"
#include "files/pdf_measure.h"
#include "files/svg_reader.h"
#include "measure/calibration.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <poppler.h>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <unordered_map>

namespace host {
namespace {

// Turns PDF pages into art by having poppler draw them through cairo into SVG text, rewriting that
// text with pugixml and reading it as a Document. pdf_pages() lists sizes and scales;
// read_pdf_pages() starts from that list and checks a page's number, size and counted sides before
// read_page() does the costly drawing. One Watch per page is shared by read_page() and the stream
// callback, so a deadline passed during writing ends the import. Results gather in local vectors
// and are moved out at the end, so a failure leaves the caller's list as it was. pdf_thumbnail()
// draws to a bitmap instead.
std::string quoted(std::string_view s) { return "« " + std::string(s) + " »"; }

// A point is 1/72 inch and an inch 2.54 cm: 14400 pt gives 14400 × 2.54 / 72 = 508,0, with the
// comma French uses.
std::string centimetres(double pt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", pt * 2.54 / 72);
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// poppler's objects, released on every path.
struct GObjectFree {
    // unique_ptr calls its deleter only for a pointer that is not null, so no null reaches
    // g_object_unref().
    void operator()(void* p) const { g_object_unref(p); }
};
using PopplerDoc = std::unique_ptr<PopplerDocument, GObjectFree>;
using Page = std::unique_ptr<PopplerPage, GObjectFree>;

// Opens the document over the caller's bytes without copying them, and refuses one with no page or
// more than kMaxPages. A null result means *error is filled.
PopplerDoc open_pdf(std::string_view bytes, std::string_view name, std::string* error) {
    // The bytes outlive the document: every caller holds them for the whole call.
    GBytes* data = g_bytes_new_static(bytes.data(), bytes.size());
    GError* err = nullptr;
    PopplerDocument* d = poppler_document_new_from_bytes(data, nullptr, &err);
    g_bytes_unref(data);
    if (!d) {
        // An error code has meaning only within its domain, so both are compared before the user
        // is told of a password rather than of damage.
        bool locked = err && err->domain == POPPLER_ERROR && err->code == POPPLER_ERROR_ENCRYPTED;
        if (err) g_error_free(err);
        *error = locked ? quoted(name) + " est protégé par un mot de passe : il ne peut pas être importé"
                        : quoted(name) + " n'est pas un fichier PDF lisible (abîmé ou tronqué)";
        return nullptr;
    }
    // The document has an owner from here on, so the refusals below release it just by returning.
    PopplerDoc doc(d);
    int n = poppler_document_get_n_pages(d);
    if (n <= 0) {
        *error = quoted(name) + " n'a aucune page lisible";
        return nullptr;
    }
    if (n > PdfLimits::kMaxPages) {
        *error = quoted(name) + " a " + std::to_string(n) + " pages (" + std::to_string(PdfLimits::kMaxPages) +
                 " au plus) : il n'est pas importé";
        return nullptr;
    }
    return doc;
}

// 250 000: groups of three digits, as French writes numbers.
std::string grouped(size_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes where the digits left are a multiple of three: 250000 gets one at i = 3,
        // with 6 - 3 = 3 left. The test i > 0 keeps it from starting with a space, as 6 is a
        // multiple too.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

std::string too_many_sides(const std::string& which, const PdfBudget& budget) {
    return which + " compte plus de " + grouped(budget.segments) +
           " segments de tracé : elle est trop chargée pour être importée";
}

// [the page's SVG] ------------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// The import of one page against its budget's time. poppler has no way to be stopped in the middle
// of a page, so the clock is read between the steps of the import and while the SVG is written; the
// page's sides, counted before it is replayed, bound how long each step may take.
struct Watch {
    Clock::time_point deadline;
    bool over = false;
    // Once late, it stays late and the clock is no longer read, so write_sink() and read_page()
    // cannot disagree.
    bool late() { return over = over || Clock::now() > deadline; }
};

// What write_sink() receives through cairo's closure pointer. Here over means too much text;
// lateness is kept in the Watch, which lets read_page() give each its own message.
struct Sink {
    std::string text;
    bool over = false;
    Watch* watch = nullptr;
};

cairo_status_t write_sink(void* closure, const unsigned char* data, unsigned int length) {
    Sink& s = *static_cast<Sink*>(closure);
    if (s.watch->late()) return CAIRO_STATUS_WRITE_ERROR;
    // Tested before appending, so the text never passes kMaxSvg; exactly that length is still
    // accepted.
    if (s.text.size() + length > PdfLimits::kMaxSvg) {
        s.over = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    s.text.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// pugixml gives an empty string, not null, for a missing attribute, so testing the first character
// is enough to fall back to the plain href.
const char* href_of(const pugi::xml_node& n) {
    const char* h = n.attribute("xlink:href").value();
    return *h ? h : n.attribute("href").value();
}

// Each <use> replaced by a group holding a copy of what it refers to, at its place; a symbol becomes
// a group. Counts the glyphs and images so placed.
void place_uses(pugi::xml_node root, int* glyphs) {
    std::unordered_map<std::string, pugi::xml_node> ids;
    // The walk only collects; the tree is changed afterwards, so no list of children changes while
    // it is being gone through.
    std::vector<pugi::xml_node> uses, dropped, todo{root};
    while (!todo.empty()) {
        pugi::xml_node n = todo.back();
        todo.pop_back();
        for (pugi::xml_node c : n.children()) {
            if (c.type() != pugi::node_element) continue;
            // The id is recorded before the element is sorted, so a <use> can still find what
            // lands in dropped. With a duplicate id the first element wins.
            if (const char* id = c.attribute("id").value(); *id) ids.emplace(id, c);
            std::string_view name = c.name();
            if (name == "use") uses.push_back(c);
            else if (name == "clipPath" || (std::string_view(n.name()) == "defs" && name != "g")) dropped.push_back(c);
            else todo.push_back(c);
        }
    }
    for (pugi::xml_node u : uses) {
        std::string_view href = href_of(u);
        // Only references inside the document are followed: "#a1" looks up "a1". Any other leads
        // to the removal of the <use>.
        auto it = href.starts_with("#") ? ids.find(std::string(href.substr(1))) : ids.end();
        pugi::xml_node parent = u.parent();
        if (it == ids.end()) {
            parent.remove_child(u);
            continue;
        }
        // Later elements paint over earlier ones, so the group takes the exact place of the <use>.
        pugi::xml_node g = parent.insert_child_before("g", u);
        std::string transform = u.attribute("transform").value();
        double x = u.attribute("x").as_double(), y = u.attribute("y").as_double();
        // SVG applies x and y inside the element's own transform, so the translation is appended
        // at the right of the list. Two %.17g numbers take at most 24 characters each, which with
        // the 13 around them fits in buf.
        if (x != 0 || y != 0) {
            char buf[80];
            std::snprintf(buf, sizeof buf, " translate(%.17g,%.17g)", x, y);
            transform += buf;
        }
        if (!transform.empty()) g.append_attribute("transform") = transform.c_str();
        // These act on whatever the <use> draws, so they move to the group that stands for it.
        for (const char* a : {"style", "fill", "stroke", "stroke-width", "opacity"})
            if (pugi::xml_attribute at = u.attribute(a)) g.append_attribute(a) = at.value();
        pugi::xml_node copy = g.append_copy(it->second);
        copy.remove_attribute("id");
        if (std::string_view(copy.name()) == "symbol") {
            // Only a symbol raises the count; an image is placed without it, and tidy_and_count()
            // counts images later.
            copy.set_name("g");
            ++*glyphs;
        }
        parent.remove_child(u);
    }
    // What the uses referred to is in place now. The page's clip is its own box, and art of the
    // document is never clipped.
    std::vector<pugi::xml_node> symbols;
    // A symbol may serve many uses and each copy is made from the original, so originals go only
    // after the last <use> is placed.
    for (auto& [id, n] : ids)
        if (std::string_view(n.name()) == "symbol") symbols.push_back(n);
    for (pugi::xml_node n : symbols) n.parent().remove_child(n);
    for (pugi::xml_node n : dropped)
        if (std::string_view(n.name()) == "clipPath" || std::string_view(n.name()) == "image")
            n.parent().remove_child(n);
}

// Counts the page's paths, their sides and its images, and lets go of the lone points cairo's path
// data leaves after a closed contour (« Z M x y ») or a glyph's: they draw nothing and would only
// catch the pointer.
size_t tidy_and_count(Document& doc, PdfPage* page) {
    size_t sides = 0;
    std::vector<HandleId> todo, lone;
    for (int32_t i = 0; i < doc.layer_count(); ++i) todo.push_back(doc.layer_group(i));
    while (!todo.empty()) {
        HandleId id = todo.back();
        // An id that no longer finds its art is skipped below.
        const Art* a = doc.find(id);
        todo.pop_back();
        if (!a) continue;
        if (a->type == kPathArt && a->segments.size() <= 1) lone.push_back(id);
        else if (a->type == kPathArt) {
            ++page->paths;
            // A closed path has as many sides as segments, an open one fewer by one: 4 segments
            // make 4 or 3 sides. Paths with 0 or 1 were taken by the branch above, so the
            // subtraction cannot wrap.
            sides += a->segments.size() - (a->closed ? 0 : 1);
        }
        if (a->type == kImageArt) ++page->images;
        todo.insert(todo.end(), a->children.begin(), a->children.end());
    }
    // Disposal waits for the end of the walk, which reads the lists of children that it would
    // change.
    for (HandleId id : lone) doc.dispose(to_handle<AIArtHandle>(id));
    return sides;
}

// Draws one page and fills the rest of *out. out->info must be set beforehand, as the number and
// size come from it. On failure *out may be partly filled; read_pdf_pages() then discards it.
bool read_page(PopplerDocument* doc, std::string_view name, const PdfBudget& budget, PdfPage* out, std::string* error) {
    const std::string which = "la page " + std::to_string(out->info.number) + " de " + quoted(name);
    // poppler counts pages from 0, info.number from 1.
    Page page(poppler_document_get_page(doc, out->info.number - 1));
    if (!page) {
        *error = which + " ne peut pas être lue";
        return false;
    }
    Watch watch{Clock::now() + budget.time};
    auto too_slow = [&] {
        char secs[32];
        // %g drops trailing zeros: 10000 ms reads « 10 » and 2500 ms « 2,5 ».
        std::snprintf(secs, sizeof secs, "%g", std::chrono::duration<double>(budget.time).count());
        std::string s = secs;
        std::replace(s.begin(), s.end(), '.', ',');
        *error = which + " demande plus de " + s + " s de lecture : son importation est arrêtée, rien n'est changé";
        return false;
    };
    Sink sink;
    sink.watch = &watch;
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(write_sink, &sink, out->info.width, out->info.height);
    // The surface's size is given in points, and the SVG has to say so for the art to keep its
    // true size.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
    cairo_t* cr = cairo_create(surface);
    poppler_page_render_for_printing(page.get(), cr);
    // The context's status must be read before cairo_destroy() releases it. The surface has its
    // own, read after the finish.
    cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes out what cairo still holds, so write_sink() can run here, and sink and
    // watch must still exist.
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // Lateness and length come before the general status: when write_sink() stops for either,
    // cairo reports an error too, and the user would otherwise read about impossible coordinates.
    if (watch.late()) return too_slow();
    if (sink.over) {
        *error = which + " est trop chargée pour être importée";
        return false;
    }
    if (drawn != CAIRO_STATUS_SUCCESS || status != CAIRO_STATUS_SUCCESS) {
        // Mostly coordinates that are not finite numbers, which cairo refuses.
        *error = which + " contient des coordonnées impossibles : elle n'est pas importée";
        return false;
    }
    pugi::xml_document xml;
    if (!xml.load_buffer(sink.text.data(), sink.text.size())) {
        *error = which + " ne peut pas être lue";
        return false;
    }
    // Swapping releases the memory, which clear() need not do. load_buffer() parsed its own copy,
    // so the tree does not depend on this text.
    std::string().swap(sink.text);
    place_uses(xml.document_element(), &out->glyphs);
    std::ostringstream placed;
    xml.save(placed, "", pugi::format_raw);
    // The tree is released before read_svg() builds the next form of the page, so the two are not
    // held together.
    xml.reset();
    if (watch.late()) return too_slow();
    SvgImport in;
    if (!read_svg(placed.str(), which, &in, error)) return false;
    if (watch.late()) return too_slow();
    out->art.replace_with(in.document);
    out->leftOut = in.summary();
    // The glyphs' outlines are counted here, once they are paths.
    if (tidy_and_count(out->art, out) > budget.segments) {
        *error = too_many_sides(which, budget);
        return false;
    }
    return true;
}

} // namespace

bool pdf_pages(std::string_view bytes, std::string_view name, std::vector<PdfPageInfo>* pages, std::string* error) {
    PopplerDoc doc = open_pdf(bytes, name, error);
    if (!doc) return false;
    std::vector<PdfPageInfo> list;
    int n = poppler_document_get_n_pages(doc.get());
    for (int i = 0; i < n; ++i) {
        Page page(poppler_document_get_page(doc.get(), i));
        PdfPageInfo info;
        info.number = i + 1;
        // A page that cannot be loaded keeps its entry with size 0 × 0, so index and number stay
        // in step; read_pdf_pages() refuses it for its size if it is chosen.
        if (page) poppler_page_get_size(page.get(), &info.width, &info.height);
        list.push_back(info);
    }
    std::vector<PdfMeasure> measures = pdf_measures(bytes);
    // pdf_measures() answers an empty list when qpdf fails, so the shorter list sets the end and
    // the remaining pages have no scale.
    for (size_t i = 0; i < list.size() && i < measures.size(); ++i) {
        std::string why;
        if (measures[i].factor > 0) list[i].scale = calibration::terms_for(measures[i].factor, &why);
        // The ratio's text is taken only along with a scale, so neither is shown for a factor that
        // terms_for() turns down.
        if (list[i].scale) list[i].ratio = measures[i].ratio;
    }
    *pages = std::move(list);
    return true;
}

// Keeps the order given and drops repeats: « 3,1-3 » gives 3, 1, 2. *out is written only on
// success.
bool parse_page_list(std::string_view text, int count, std::vector<int>* out, std::string* error) {
    std::vector<int> pages;
    auto bad = [&] {
        *error = "pages incorrectes : " + quoted(text) + " (par exemple « 1,3-4 », entre 1 et " +
                 std::to_string(count) + ")";
        return false;
    };
    if (text.empty()) {
        for (int i = 1; i <= count; ++i) pages.push_back(i);
    }
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(at, end - at);
        size_t dash = part.find('-');
        int from = 0, to = 0;
        // Without a dash, substr(0, npos) is the whole part and b equals a, so « 4 » is read as
        // the range 4 to 4.
        std::string_view a = part.substr(0, dash), b = dash == std::string_view::npos ? a : part.substr(dash + 1);
        auto r1 = std::from_chars(a.data(), a.data() + a.size(), from);
        auto r2 = std::from_chars(b.data(), b.data() + b.size(), to);
        // from_chars() succeeds on « 3x » by stopping at the x, hence the comparison of end
        // pointers. It skips no blanks either, so « 1, 3 » is refused, as are « 1,,3 », « 4-2 »
        // and 0.
        if (a.empty() || b.empty() || r1.ec != std::errc() || r1.ptr != a.data() + a.size() || r2.ec != std::errc() ||
            r2.ptr != b.data() + b.size() || from < 1 || to < from || to > count)
            return bad();
        for (int p = from; p <= to; ++p)
            if (std::find(pages.begin(), pages.end(), p) == pages.end()) pages.push_back(p);
        at = end + 1;
        // After « 1, » the loop would end without seeing the empty part. When no comma follows,
        // end is already text.size() and end + 1 lies past it.
        if (end + 1 == text.size()) return bad(); // a trailing comma
    }
    *out = std::move(pages);
    return true;
}

// Numbers are checked here even if parse_page_list() made them. One refused page gives up the
// whole call, and a number given twice is read twice.
bool read_pdf_pages(std::string_view bytes, std::string_view name, const std::vector<int>& numbers,
                    std::vector<PdfPage>* out, std::string* error, const PdfBudget& budget) {
    std::vector<PdfPageInfo> infos;
    if (!pdf_pages(bytes, name, &infos, error)) return false;
    if (numbers.empty()) {
        *error = "aucune page choisie dans " + quoted(name);
        return false;
    }
    if (numbers.size() > static_cast<size_t>(PdfLimits::kMaxChosen)) {
        *error = std::to_string(numbers.size()) + " pages choisies dans " + quoted(name) + " (" +
                 std::to_string(PdfLimits::kMaxChosen) + " au plus à la fois)";
        return false;
    }
    PopplerDoc doc = open_pdf(bytes, name, error);
    if (!doc) return false;
    std::vector<PdfPage> pages;
    for (int number : numbers) {
        if (number < 1 || number > static_cast<int>(infos.size())) {
            *error = quoted(name) + " n'a pas de page " + std::to_string(number);
            return false;
        }
        PdfPage p;
        p.info = infos[static_cast<size_t>(number - 1)];
        const double w = p.info.width, h = p.info.height;
        // Comparisons with NaN are false, so w <= 0 alone would let it through.
        if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) {
            *error = "la page " + std::to_string(number) + " de " + quoted(name) + " n'a pas de taille lisible";
            return false;
        }
        if (w > PdfLimits::kMaxSide || h > PdfLimits::kMaxSide) {
            *error = "la page " + std::to_string(number) + " de " + quoted(name) + " mesure " + centimetres(w) + " × " +
                     centimetres(h) + " cm : plus de " + centimetres(PdfLimits::kMaxSide) +
                     " cm de côté, elle n'est pas importée";
            return false;
        }
        // A page that draws too much is refused before it is replayed.
        if (pdf_page_sides(bytes, number) > budget.segments) {
            *error = too_many_sides("la page " + std::to_string(number) + " de " + quoted(name), budget);
            return false;
        }
        // Each call sets its own deadline: with 10 s of budget, three pages may take about 30 s in
        // all. It also counts sides again, now with the glyphs' outlines.
        if (!read_page(doc.get(), name, budget, &p, error)) return false;
        pages.push_back(std::move(p));
    }
    *out = std::move(pages);
    return true;
}

std::string pdf_thumbnail(std::string_view bytes, int number, int side) {
    std::string error;
    PopplerDoc doc = open_pdf(bytes, "", &error);
    if (!doc || number < 1 || number > poppler_document_get_n_pages(doc.get()) || side < 1) return {};
    Page page(poppler_document_get_page(doc.get(), number - 1));
    if (!page) return {};
    double w = 0, h = 0;
    poppler_page_get_size(page.get(), &w, &h);
    // Written as the negation of what is wanted, so that a NaN size, which fails each comparison,
    // is refused as well.
    if (!(w > 0 && h > 0 && w <= PdfLimits::kMaxSide && h <= PdfLimits::kMaxSide)) return {};
    // The longer side becomes side pixels: 842 × 595 pt with side 200 gives 200 × 141. A very thin
    // page would round to 0 pixels, hence the minimum of 1 below.
    double s = side / std::max(w, h);
    int pw = std::max(1, static_cast<int>(std::lround(w * s))), ph = std::max(1, static_cast<int>(std::lround(h * s)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
    cairo_t* cr = cairo_create(surface);
    // A new RGB24 surface is black and the page draws only its own marks, so the paper is painted
    // first.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, s, s);
    poppler_page_render_for_printing(page.get(), cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

} // namespace host
