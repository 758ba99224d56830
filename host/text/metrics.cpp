// FreeType measurement: advances are read unscaled from the font and scaled here, so they match the
// browser's unhinted layout; per-glyph advances are cached in font units, whatever the size.
#include "text/metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstdlib>
#include <system_error>
#include <unordered_map>

namespace host {
namespace {

// Decodes one code point and advances i; malformed bytes count as U+FFFD.
char32_t next_code_point(std::string_view s, size_t& i) {
    // The caller guarantees i < s.size(). At least one byte is consumed, so loops over a text
    // always end.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so E2 41 yields U+FFFD and then the letter A.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// The small allowance stops floating-point noise from adding a pixel: 12.0000001 gives 12, while
// 12.01 gives 13.
int32_t round_up(double x) { return static_cast<int32_t>(std::ceil(x - 1e-6)); }

} // namespace

// Owns one FreeType library and one face with its advance cache. The constructor doesn't report
// failure: a null face is the sign, and it must be tested before advance is called.
struct TextMetrics::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::unordered_map<char32_t, FT_Fixed> advances; // font units

    explicit Face(const std::filesystem::path& file) {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        // Bitmap-only fonts are refused because measuring relies on unscaled advances and
        // units_per_EM.
        if (FT_New_Face(library, file.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
            if (face) FT_Done_Face(face);
            face = nullptr;
        }
    }
    ~Face() {
        // The face goes first, since closing the library also destroys the faces it still holds.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    FT_Fixed advance(char32_t cp) {
        auto it = advances.find(cp);
        if (it != advances.end()) return it->second;
        FT_Fixed a = 0;
        FT_UInt glyph = FT_Get_Char_Index(face, cp); // 0: the missing-glyph box, as the browser shows
        // A failed lookup counts as half an em, and that value is cached too.
        if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &a) != 0) a = face->units_per_EM / 2;
        advances.emplace(cp, a);
        return a;
    }
};

FontPreset annotator_font_preset(int32_t preset) {
    constexpr auto count = static_cast<int32_t>(std::size(kAnnotatorFontPresets));
    return kAnnotatorFontPresets[preset >= 0 && preset < count ? preset : 0];
}

std::filesystem::path TextMetrics::default_font_file() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("TETRAX_FONT"); env && *env) return env;
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

std::filesystem::path TextMetrics::bold_font_file(const std::filesystem::path& regular) {
    std::filesystem::path bold = regular.parent_path() / "DejaVuSans-Bold.ttf";
    std::error_code ec;
    // Another regular font keeps itself as its bold, so two families are never mixed. The
    // error_code form makes a failed lookup mean absent instead of throwing.
    if (regular.filename() == "DejaVuSans.ttf" && std::filesystem::exists(bold, ec)) return bold;
    return regular;
}

TextMetrics::TextMetrics(std::filesystem::path fontFile) : file_(std::move(fontFile)) {
    regular_ = std::make_unique<Face>(file_);
    if (std::filesystem::path boldFile = bold_font_file(file_); boldFile != file_) {
        bold_ = std::make_unique<Face>(boldFile);
        // Dropping a bold face that failed to load makes measure fall back to the regular one.
        if (!bold_->face) bold_.reset();
    }
}

// Defined here, where Face is complete, as unique_ptr needs in order to delete it.
TextMetrics::~TextMetrics() = default;

bool TextMetrics::ok() const { return regular_ && regular_->face; }

TextSize TextMetrics::measure(std::string_view utf8, int pixelSize, bool bold) {
    if (pixelSize <= 0) return {};
    Face* f = bold && bold_ ? bold_.get() : regular_.get();
    if (!f || !f->face) {
        // No font: an estimate keeps labels legible rather than collapsing them.
        size_t n = 0;
        for (size_t i = 0; i < utf8.size();) {
            next_code_point(utf8, i);
            ++n;
        }
        // Five characters at 11 pixels give a width of 33, an ascent of 9 and a descent of 3, so a
        // height of 12.
        int32_t ascent = round_up(pixelSize * 0.8), descent = round_up(pixelSize * 0.2);
        return {round_up(static_cast<double>(n) * pixelSize * 0.6), ascent + descent, ascent};
    }
    double scale = static_cast<double>(pixelSize) / f->face->units_per_EM;
    double units = 0;
    // Advances are summed in font units and rounded once at the end; rounding each glyph would
    // widen long texts.
    for (size_t i = 0; i < utf8.size();) units += static_cast<double>(f->advance(next_code_point(utf8, i)));
    int32_t ascent = round_up(f->face->ascender * scale);
    // FreeType's descender is normally negative, below the baseline, hence the sign change.
    int32_t descent = round_up(-f->face->descender * scale);
    return {round_up(units * scale), ascent + descent, ascent};
}

TextMetrics& text_metrics() {
    // One instance per thread, because neither the advance cache nor the FreeType objects are
    // locked.
    thread_local TextMetrics metrics;
    return metrics;
}

} // namespace host
