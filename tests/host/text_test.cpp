// Text metrics from the page's font, the Unicode string store, Mac Roman, and UTF-8 repaired at the
// edges.
#include "text/macroman.h"
#include "text/metrics.h"
#include "text/unicode_strings.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

using namespace host;

TEST(TextMetrics, LabelFontMeasuresSanely) {
    TextMetrics m;
    ASSERT_TRUE(m.ok()) << m.font_file();
    TextSize s = m.measure("3,00 cm", annotator_font_preset(0));
    // DejaVu Sans at 11 px: about 0.6 em a character, ascent 1901/2048 em, descent 483/2048 em.
    EXPECT_GT(s.width, 30);
    EXPECT_LT(s.width, 50);
    EXPECT_EQ(s.ascent, 11);
    EXPECT_EQ(s.height, 14);
    EXPECT_EQ(m.measure("3,00 cm", 11).width, s.width); // from the cache, the same
    EXPECT_EQ(m.measure("", 11).width, 0);
    EXPECT_GT(m.measure("3,00 cm", 22).width, 2 * s.width - 2);
    EXPECT_GT(m.measure("3,000 cm", 11).width, s.width);
    EXPECT_GE(m.measure("3,00 cm", annotator_font_preset(2)).width, s.width); // bold is wider
    EXPECT_GT(m.measure("é", 11).width, 0);
}

TEST(TextMetrics, MissingFontStillGivesBoxes) {
    TextMetrics m("/nonexistent/font.ttf");
    EXPECT_FALSE(m.ok());
    TextSize s = m.measure("abc", 10);
    EXPECT_EQ(s.width, 18);
    EXPECT_GT(s.height, 0);
}

TEST(UnicodeStrings, HandlesGoStaleOnDestroy) {
    UnicodeStrings strings;
    AIUnicodeStringHandle a = strings.make("Carré");
    AIUnicodeStringHandle b = strings.make();
    EXPECT_EQ(strings.utf8(a), "Carré");
    EXPECT_EQ(strings.utf8(b), "");
    EXPECT_TRUE(strings.destroy(a));
    EXPECT_FALSE(strings.valid(a));
    EXPECT_FALSE(strings.destroy(a));
    EXPECT_EQ(strings.utf8(a), "");
    EXPECT_NE(strings.make("x"), a);
    EXPECT_EQ(strings.size(), 2u);
}

// A day of drawing makes some tens of millions of strings (about five per mouse move): a new handle
// must never be one that is still alive, nor hand back its string as a new one.
TEST(UnicodeStrings, SerialsAreNeverReusedAfterSixteenMillionHandles) {
    UnicodeStrings strings;
    AIUnicodeStringHandle kept = strings.make("gardé");
    for (int i = 0; i < (1 << 24) - 1; ++i) strings.destroy(strings.make());
    AIUnicodeStringHandle fresh = strings.make("neuf");
    EXPECT_NE(fresh, kept);
    EXPECT_EQ(strings.utf8(kept), "gardé");
    EXPECT_EQ(strings.utf8(fresh), "neuf");
    EXPECT_EQ(strings.size(), 2u);
}

// Every form of ill-formed UTF-8 the JSON writer refuses, each shown as U+FFFD (one for each byte
// that cannot start or continue a sequence), and what stays as it is.
TEST(Utf8, IllFormedSequencesBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"ascii and accents", "Carré • 3,00 cm", "Carré • 3,00 cm"},
        {"four-byte form", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"Latin-1 byte", "Caf\xE9\tbool", "Caf" + r + "\tbool"},
        {"lone continuation",
         "a\x80"
         "b",
         "a" + r + "b"},
        {"truncated at the end", "a\xE2\x82", "a" + r},
        {"truncated before ascii", "\xE2\x82z", r + "z"},
        {"overlong slash", "\xC0\xAF", r + r},
        {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"invalid lead", "\xFF\xFE", r + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repair_utf8(c.in), c.out);
        EXPECT_EQ(is_utf8(c.in), c.in == c.out);
        EXPECT_TRUE(is_utf8(repair_utf8(c.in)));
    }
}

TEST(Utf8, PrintableEscapesControlsAndCutsLongTexts) {
    EXPECT_EQ(printable("a\tb\r\n\x1B[2J\x7F"), "a\\tb\\r\\n\\x1B[2J\\x7F");
    EXPECT_EQ(printable("\xC2\x9B"
                        "31m"),
              "\\u009B31m")
        << "C1 controls act on terminals too";
    EXPECT_EQ(printable("Caf\xE9"), "Caf\xEF\xBF\xBD");
    EXPECT_EQ(printable("éèàç", 2), "éè…") << "cut by characters, not bytes";
    EXPECT_EQ(printable("éè", 2), "éè");
    EXPECT_EQ(printable(std::string(3000, 'x'), 40).size(), 40 + std::string("…").size());
}

TEST(MacRoman, EveryByteComesBackAndLookAlikesTakeTheirByte) {
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8_to_macroman(macroman_to_utf8(byte)), byte) << b;
    }
    struct Case {
        const char* utf8;
        const char* macRoman;
    };
    const Case cases[] = {
        {"\u0394x et \u0394y", "\xC6x et \xC6y"}, // Greek capital delta: the increment sign
        {"\u2206x", "\xC6x"},
        {"10 \u2126", "10 \xBD"}, // ohm sign
        {"5 \u03BCm", "5 \xB5m"}, // Greek mu
        {"Zoom 日", "Zoom ?"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_to_macroman(c.utf8), c.macRoman) << c.utf8;
}
