// PDF export through cairo's PDF surface, written to memory and saved by the caller.
#include "export/pdf.h"

#include "AIArt.h"
#include "document/document.h"
#include "images/image_pixels.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace host {
namespace {

// Cairo hands over the PDF in pieces; closure is the out string of document_pdf(), which must
// outlive the surface.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string cairo_reason(cairo_status_t status) {
    return status == CAIRO_STATUS_NO_MEMORY ? "mémoire insuffisante" : "erreur de cairo";
}

struct PngReader {
    const std::string* bytes;
    size_t at = 0;
};

cairo_status_t read_png(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    // Cairo needs the full length it asks for, so a short read is an error: with 100 bytes, at 96
    // and length 8, 104 > 100 fails and nothing is copied.
    if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// A source for the image. PNG pixels decoded into an image surface; a JPEG on a recording surface
// of its size, which holds no pixels: the PDF surface embeds the file as it is, through its mime
// data. Null with *why when the image cannot be drawn.
cairo_surface_t* image_surface(const PlacedImage& im, std::string* why) {
    if (!im.data) {
        *why = "Image vide";
        return nullptr;
    }
    // Checked at import, and again here: the surface below is sized by the header.
    if (!image_within_limits(im.width, im.height, why)) return nullptr;
    if (im.mime == "image/png") {
        // Read through within the limits first, as at import; cairo's own reader then decodes bytes
        // known to be whole (its surface gives its pixels over to the page's copy, where one of ours
        // would be copied).
        ImageInfo info;
        if (!image_info(*im.data, &info)) {
            *why = "Image PNG illisible";
            return nullptr;
        }
        if (!check_image(*im.data, info, why)) return nullptr;
        PngReader r{im.data.get()};
        cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read_png, &r);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            *why = cairo_reason(cairo_surface_status(s));
            cairo_surface_destroy(s);
            return nullptr;
        }
        return s;
    }
    if (im.mime == "image/jpeg") {
        cairo_rectangle_t extents{0, 0, static_cast<double>(im.width), static_cast<double>(im.height)};
        cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
        // The surface keeps a reference to the shared bytes until it lets the mime data go.
        auto* keep = new std::shared_ptr<const std::string>(im.data);
        cairo_status_t st = cairo_surface_status(s);
        if (st == CAIRO_STATUS_SUCCESS)
            st = cairo_surface_set_mime_data(
                s, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(im.data->data()), im.data->size(),
                [](void* p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, keep);
        if (st != CAIRO_STATUS_SUCCESS) {
            delete keep;
            cairo_surface_destroy(s);
            *why = cairo_reason(st);
            return nullptr;
        }
        return s;
    }
    *why = "Image d'un type inconnu";
    return nullptr;
}

class Painter {
public:
    Painter(const Document& doc, cairo_t* cr) : doc_(doc), cr_(cr) {}

    // fill: false for the paths of a compound group, whose fill the group draws.
    void art(HandleId id, bool fill = true) {
        const Art& a = *doc_.find(id);
        if (a.type == kGroupArt) {
            if (a.compound) compound_fill(a);
            for (auto it = a.children.rbegin(); it != a.children.rend(); ++it) art(*it, !a.compound);
        } else if (a.type == kImageArt) {
            image(a);
        } else if (!a.guide && !a.segments.empty()) {
            path(a, fill);
        }
    }

    // The images left out, each as « plan.png » (why).
    const std::vector<std::string>& left_out() const { return leftOut_; }

private:
    double y(float v) const { return doc_.artboard_height() - static_cast<double>(v); }

    // The curve starts at cairo's current point, which must be from.p; path() ensures this by
    // moving to the first anchor and adding the sides in order. A straight side is simply a curve
    // whose handles sit on its anchors.
    void side(const AIPathSegment& from, const AIPathSegment& to) {
        cairo_curve_to(cr_, from.out.h, y(from.out.v), to.in.h, y(to.in.v), to.p.h, y(to.p.v));
    }

    void contour(const Art& a) {
        const auto& s = a.segments;
        cairo_move_to(cr_, s[0].p.h, y(s[0].p.v));
        for (size_t i = 1; i < s.size(); ++i) side(s[i - 1], s[i]);
        if (a.closed) {
            side(s.back(), s.front());
            cairo_close_path(cr_);
        }
    }

    void source(const Rgb& c, float opacity) {
        if (opacity < 1) cairo_set_source_rgba(cr_, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, opacity);
        else cairo_set_source_rgb(cr_, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
    }

    void fill_rule(FillRule rule) {
        cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    }

    // A compound group's contours filled as one path, in the paint of its first filled path.
    void compound_fill(const Art& g) {
        const Art* first = nullptr;
        cairo_new_path(cr_);
        for (HandleId c : g.children) {
            const Art* a = doc_.find(c);
            if (!a || a->type != kPathArt || a->guide || a->segments.empty()) continue;
            if (!first && a->paint.paints_fill()) first = a;
            contour(*a);
        }
        if (!first) return cairo_new_path(cr_);
        fill_rule(first->paint.fillRule);
        source(first->paint.fillColor, first->paint.fillOpacity);
        cairo_fill(cr_);
    }

    void path(const Art& a, bool withFill) {
        const PathPaint& p = a.paint;
        const bool fill = withFill && p.paints_fill(), stroke = a.strokeWidth > 0 && p.strokeOpacity > 0;
        if (!fill && !stroke) return; // what paints nothing leaves nothing in the file
        cairo_new_path(cr_);
        contour(a);
        if (fill) {
            // An open path fills as if closed, as everywhere else.
            fill_rule(p.fillRule);
            source(p.fillColor, p.fillOpacity);
            if (stroke) cairo_fill_preserve(cr_);
            else cairo_fill(cr_);
        }
        if (!stroke) return;
        source(a.strokeColor, p.strokeOpacity);
        cairo_set_line_width(cr_, a.strokeWidth);
        static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
        static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                       CAIRO_LINE_JOIN_BEVEL};
        cairo_set_line_cap(cr_, kCaps[static_cast<size_t>(p.cap)]);
        cairo_set_line_join(cr_, kJoins[static_cast<size_t>(p.join)]);
        std::vector<double> dash(p.dash.begin(), p.dash.end());
        cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), p.dashOffset);
        cairo_stroke(cr_);
    }

    void image(const Art& a) {
        const PlacedImage& im = a.image;
        std::string why;
        cairo_surface_t* s = image_surface(im, &why);
        if (!s) {
            if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
            leftOut_.push_back((a.name.empty() ? std::string("sans nom") : "« " + a.name + " »") + " (" + why + ")");
            return;
        }
        const AIRealMatrix& p = im.placement;
        // Pixel space, then the placement (document points, y up), then the page (y down).
        cairo_matrix_t m;
        cairo_matrix_init(&m, p.a, -p.b, p.c, -p.d, p.tx, doc_.artboard_height() - static_cast<double>(p.ty));
        cairo_save(cr_);
        cairo_transform(cr_, &m);
        cairo_rectangle(cr_, 0, 0, im.width, im.height);
        cairo_clip(cr_);
        cairo_set_source_surface(cr_, s, 0, 0);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(s);
    }

    const Document& doc_;
    cairo_t* cr_;
    std::vector<std::string> leftOut_;
};

std::string left_out_message(const std::vector<std::string>& images) {
    if (images.empty()) return {};
    if (images.size() == 1) return "Le PDF ne contient pas l'image " + images[0];
    std::string list;
    for (size_t i = 0; i < images.size(); ++i)
        list += (i == 0 ? "" : i + 1 == images.size() ? " et " : ", ") + images[i];
    return "Le PDF ne contient pas les images " + list;
}

} // namespace

std::string document_pdf(const Document& doc, std::string* error, std::string* missing) {
    std::string out;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(append, &out, doc.artboard_width(), doc.artboard_height());
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    Painter painter(doc, cr);
    for (int32_t i = doc.layer_count() - 1; i >= 0; --i) {
        const Layer* l = doc.find(doc.layer_at(i));
        if (l && l->visible) painter.art(l->group);
    }
    cairo_show_page(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = std::string("la création du PDF a échoué (") + cairo_status_to_string(status) + ")";
        return {};
    }
    if (missing) *missing = left_out_message(painter.left_out());
    return out;
}

} // namespace host
