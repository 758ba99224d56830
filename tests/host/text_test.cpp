// Text metrics from the page's font, and the Unicode string store.
#include "text/metrics.h"
#include "text/unicode_strings.h"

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
