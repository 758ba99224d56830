// Text measurement with FreeType and the font file the page draws with (DejaVu Sans), so that a box
// sized here fits the text the browser draws in it. Host thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace host {

struct TextSize {
    int32_t width = 0;  // sum of the glyph advances, no kerning, rounded up
    int32_t height = 0; // ascent + descent
    int32_t ascent = 0; // baseline to the top of the line
};

// The fonts of the annotator's presets: 0 the label font, 1 small, 2 bold. The one table of them:
// the host measures with it and sends it in the state, and the page draws with what it is sent.
struct FontPreset {
    int pixelSize;
    bool bold;
};
inline constexpr FontPreset kAnnotatorFontPresets[] = {{11, false}, {9, false}, {11, true}};
FontPreset annotator_font_preset(int32_t preset); // unknown presets give preset 0

class TextMetrics {
public:
    // The regular face: $TETRAX_FONT when set, else DejaVu Sans from the system's font folder. The
    // bold face is DejaVuSans-Bold.ttf beside it (the regular face when absent).
    static std::filesystem::path default_font_file();
    // Its bold face: DejaVuSans-Bold.ttf beside the regular one, or the regular face when absent.
    static std::filesystem::path bold_font_file(const std::filesystem::path& regular);

    explicit TextMetrics(std::filesystem::path fontFile = default_font_file());
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    // False when the font could not be loaded; measurements are then estimates (0.6 em a character).
    bool ok() const;
    const std::filesystem::path& font_file() const { return file_; }

    TextSize measure(std::string_view utf8, int pixelSize, bool bold = false);
    TextSize measure(std::string_view utf8, FontPreset font) { return measure(utf8, font.pixelSize, font.bold); }

private:
    struct Face;
    std::filesystem::path file_;
    std::unique_ptr<Face> regular_, bold_;
};

// The session's measurer (one per host thread, made on first use).
TextMetrics& text_metrics();

} // namespace host
