// Reading PNG (libpng) and JPEG (libjpeg) through, within limits, keeping no pixels. Both libraries report errors by longjmp:
// each decoder makes its library calls from one function that holds no object with a destructor,
// so that the jump back to its setjmp leaves nothing undone.
#include "images/image_pixels.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it, and jerror.h needs jpeglib.h.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace host {
namespace {

// [limits] --------------------------------------------------------------------------------------------

// 1 048 576: groups of three digits, as French writes numbers.
std::string grouped(int64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

// What stopped a decoder, as its handlers saw it.
enum class Fault { None, Truncated, Checksum, Memory, Kind, Other };

std::string fault_text(const char* kind, Fault f) {
    std::string image = std::string("Image ") + kind;
    switch (f) {
    case Fault::Truncated: return image + " tronquée : ses données s'arrêtent avant la fin";
    case Fault::Checksum: return image + " abîmée : une somme de contrôle est fausse";
    case Fault::Memory: return image + " illisible : mémoire insuffisante";
    case Fault::Kind: return image + " d'un type que le PDF ne reçoit pas (8 bits en gris, RVB ou CMJN seulement)";
    default: return image + " illisible";
    }
}

// [png] -----------------------------------------------------------------------------------------------

struct PngRead {
    std::string_view bytes;
    size_t at = 0;
    Fault fault = Fault::None;
    uint32_t width = 0, height = 0; // what the caller expects
    unsigned char* row = nullptr;   // every row goes there in turn
};

void png_read_bytes(png_structp png, png_bytep out, size_t length) {
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (length > r->bytes.size() - r->at) {
        r->fault = Fault::Truncated;
        png_error(png, "end of file");
    }
    std::memcpy(out, r->bytes.data() + r->at, length);
    r->at += length;
}

void png_failed(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
    if (r->fault == Fault::None) {
        if (std::strstr(message, "CRC")) r->fault = Fault::Checksum;
        else if (std::strstr(message, "Not enough image data")) r->fault = Fault::Truncated;
        else if (std::strstr(message, "memory")) r->fault = Fault::Memory;
        else r->fault = Fault::Other;
    }
    png_longjmp(png, 1);
}

// An ancillary chunk with a fault is let go, as viewers do; the pixels are what counts.
void png_warned(png_structp, png_const_charp) {}

bool png_run(png_structp png, png_infop info, PngRead* r) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, r, png_read_bytes);
    // libpng's own bounds, stated here whatever its build chose: the side, and what one chunk or
    // the text it holds may take.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, 8'000'000);
    png_set_chunk_cache_max(png, 1000);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != r->width || png_get_image_height(png, info) != r->height) {
        r->fault = Fault::Other;
        return false;
    }
    png_byte colour = png_get_color_type(png, info);
    // Every kind of PNG as 8-bit R, G, B, A.
    png_set_expand(png);
    png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(r->width) * 4) {
        r->fault = Fault::Other;
        return false;
    }
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < r->height; ++y) png_read_row(png, r->row, nullptr);
    png_read_end(png, nullptr); // a file that stops before IEND is truncated too
    return true;
}

bool png_read(PngRead* r) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, png_failed, png_warned);
    if (!png) {
        r->fault = Fault::Memory;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    bool ok = info && png_run(png, info, r);
    if (!info) r->fault = Fault::Memory;
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

// [jpeg] ----------------------------------------------------------------------------------------------

// A progressive JPEG is read in scans over the whole image; real files have a few dozen at most,
// a hostile one thousands, each as long to read as the image.
constexpr int kMaxJpegScans = 500;

struct JpegRead {
    jpeg_error_mgr err; // first: libjpeg gives the handlers a pointer to it
    jpeg_progress_mgr progress;
    std::jmp_buf back;
    Fault fault = Fault::None;
};

JpegRead* jpeg_of(j_common_ptr c) { return reinterpret_cast<JpegRead*>(c->err); }

void jpeg_failed(j_common_ptr c) {
    JpegRead* r = jpeg_of(c);
    if (r->fault == Fault::None) {
        int code = c->err->msg_code;
        r->fault = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ? Fault::Memory : Fault::Other;
    }
    std::longjmp(r->back, 1);
}

// Warnings of corrupt data leave gaps that decoders fill in; only a file that ends early is refused.
void jpeg_message(j_common_ptr c, int level) {
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) jpeg_of(c)->fault = Fault::Truncated;
}

void jpeg_scans(j_common_ptr c) {
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxJpegScans) {
        jpeg_of(c)->fault = Fault::Other;
        std::longjmp(jpeg_of(c)->back, 1);
    }
}

bool jpeg_run(jpeg_decompress_struct* c, JpegRead* r, std::string_view bytes, const ImageInfo& info) {
    if (setjmp(r->back)) return false;
    jpeg_create_decompress(c);
    c->progress = &r->progress;
    jpeg_mem_src(c, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(c, TRUE) != JPEG_HEADER_OK || c->image_width != JDIMENSION(info.width) ||
        c->image_height != JDIMENSION(info.height)) {
        r->fault = Fault::Other;
        return false;
    }
    // What the PDF's DCT filter takes, and cairo embeds.
    if (c->data_precision != 8 || (c->num_components != 1 && c->num_components != 3 && c->num_components != 4)) {
        r->fault = Fault::Kind;
        return false;
    }
    // A progressive image is held whole as coefficients, 2 bytes a sample: at most 8 bytes a pixel.
    c->mem->max_memory_to_use = 8 * (long(info.width) * info.height) + (64l << 20);
    // Every bit of the data is read; the pixels, which nothing keeps, at an eighth of the size.
    c->scale_num = 1;
    c->scale_denom = 8;
    c->dct_method = JDCT_IFAST;
    c->do_fancy_upsampling = FALSE;
    jpeg_start_decompress(c);
    JSAMPARRAY row = (*c->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE,
                                             c->output_width * JDIMENSION(c->output_components), 1);
    while (c->output_scanline < c->output_height) jpeg_read_scanlines(c, row, 1);
    jpeg_finish_decompress(c);
    return r->fault == Fault::None;
}

bool jpeg_check(std::string_view bytes, const ImageInfo& info, Fault* fault) {
    jpeg_decompress_struct c;
    std::memset(&c, 0, sizeof c); // destroyed whatever jpeg_create_decompress reached
    JpegRead r;
    c.err = jpeg_std_error(&r.err);
    r.err.error_exit = jpeg_failed;
    r.err.emit_message = jpeg_message;
    r.progress.progress_monitor = jpeg_scans;
    bool ok = jpeg_run(&c, &r, bytes, info);
    jpeg_destroy_decompress(&c);
    *fault = r.fault;
    return ok;
}

} // namespace

bool image_within_limits(int width, int height, std::string* why) {
    bool wide = width > kMaxImageSide || height > kMaxImageSide;
    if (!wide && width > 0 && height > 0 && int64_t(width) * height <= kMaxImagePixels) return true;
    *why = "Image trop grande : " + grouped(width) + " × " + grouped(height) + " pixels (limite : " +
           (wide ? grouped(kMaxImageSide) + " pixels de côté)"
                 : std::to_string(kMaxImagePixels / 1'000'000) + " millions)");
    return false;
}

bool check_image(std::string_view bytes, const ImageInfo& info, std::string* why) {
    if (!image_within_limits(info.width, info.height, why)) return false;
    if (info.mime == "image/png") {
        std::vector<unsigned char> row(size_t(info.width) * 4);
        PngRead r{bytes, 0, Fault::None, uint32_t(info.width), uint32_t(info.height), row.data()};
        if (png_read(&r)) return true;
        *why = fault_text("PNG", r.fault);
        return false;
    }
    if (info.mime == "image/jpeg") {
        Fault fault = Fault::None;
        if (jpeg_check(bytes, info, &fault)) return true;
        *why = fault_text("JPEG", fault);
        return false;
    }
    *why = "Image d'un type inconnu";
    return false;
}

} // namespace host
