// The calibration's arithmetic with known answers: typed lengths and their units, the ratio and the
// terms given to the panel, the precision text, the refusals; the pixels of a line over a placed
// image; the scale bar's round length.
#include "measure/calibration.h"
#include "measure/scale_bar.h"

#include "AIArt.h"
#include "document/document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace host;

constexpr double kCm = 72 / 2.54; // points

TEST(Calibration, TableOfCalibrations) {
    // A line of `line` points that is `typed` long in reality.
    struct Case {
        double line;
        const char* typed;
        double drawing, real; // the terms given to the panel
        double pixels;
        const char* precision;
    };
    const Case cases[] = {
        {90 * kCm / 50, "90 cm", 1, 50, 250, "± 0,4 %"},       // a door at 1/50
        {90 * kCm / 50, "90", 1, 50, 250, "± 0,4 %"},          // a bare number is cm
        {250 * kCm / 100, "2,5 m", 1, 100, 1000, "± 0,1 %"},   // decimal comma
        {250 * kCm / 100, "2.5 m", 1, 100, 3000, "± 0,033 %"}, // decimal point
        {900 * kCm / 10 / 20, "900 mm", 1, 20, 40, "± 2,5 %"},
        {36 * 72.0 / 3, "36 in", 1, 3, 7, "± 14 %"},
        {200, "4 m", 1, 56.6929, 200, "± 0,5 %"}, // 1/x: x to 6 significant digits
        {10 * kCm, "2 cm", 5, 1, 500, "± 0,2 %"}, // a detail drawn larger: x/1
        {kCm, "1 cm", 1, 1, 100, "± 1 %"},
        {100, "3 ft", 1, 25.92, 100, "± 1 %"},
        {7 * kCm, "3 cm", 2.33333, 1, 100, "± 1 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string why;
        auto real = calibration::parse_length(c.typed, &why);
        ASSERT_TRUE(real) << why;
        auto terms = calibration::terms_for(c.line / *real, &why);
        ASSERT_TRUE(terms) << why;
        EXPECT_DOUBLE_EQ(terms->drawing, c.drawing);
        EXPECT_DOUBLE_EQ(terms->real, c.real);
        // What the panel's 32-bit field holds shows the same six digits.
        const double x = c.drawing == 1 ? c.real : c.drawing;
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", static_cast<double>(static_cast<float>(x)));
        EXPECT_EQ(std::stod(shown), x);
        EXPECT_EQ(calibration::precision_text(c.pixels), c.precision);
    }
    EXPECT_EQ(calibration::scale_text({1, 48.6123}), "1/48,6123");
    EXPECT_EQ(calibration::scale_text({2.5, 1}), "2,5/1");
}

TEST(Calibration, RefusalsSayWhy) {
    struct Case {
        const char* typed;
        const char* says;
    };
    const Case lengths[] = {
        {"", "Tapez la longueur réelle"},
        {"   ", "Tapez la longueur réelle"},
        {"-90 cm", "positive"},
        {"0 cm", "plus grande que zéro"},
        {"90 furlongs", "Unité inconnue : « furlongs »"},
        {"cm", "n'est pas une longueur"},
        {"9,0,0 cm", "Unité inconnue"},
        {"1e999", "Unité inconnue"},
    };
    for (const Case& c : lengths) {
        SCOPED_TRACE(c.typed);
        std::string why;
        EXPECT_FALSE(calibration::parse_length(c.typed, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    // Outside what the panel's fields hold: 1/10000 … 10000/1.
    std::string why;
    EXPECT_FALSE(calibration::terms_for(1.0 / 20000, &why));
    EXPECT_NE(why.find("1/20000"), std::string::npos) << why;
    EXPECT_NE(why.find("sort des limites"), std::string::npos) << why;
    EXPECT_FALSE(calibration::terms_for(20000, &why));
    EXPECT_NE(why.find("20000/1"), std::string::npos) << why;
    EXPECT_TRUE(calibration::terms_for(1.0 / 10000, &why));
    EXPECT_TRUE(calibration::terms_for(10000, &why));
    EXPECT_FALSE(calibration::terms_for(0, &why));
    EXPECT_FALSE(calibration::terms_for(NAN, &why));
}

// A line over a placed plan counts the plan's own pixels, whatever the zoom; elsewhere view pixels.
TEST(Calibration, PixelsOfThePlanFromItsPlacement) {
    Document doc;
    AIArtHandle group = nullptr, image = nullptr;
    ASSERT_EQ(doc.first_art_of_layer(doc.layer_at(0), &group), kNoErr);
    PlacedImage plan;
    plan.mime = "image/png";
    plan.data = std::make_shared<const std::string>("x");
    plan.width = 1000;
    plan.height = 800;
    // 150 dpi, its top-left corner at (50, 700): 0,48 pt a pixel, rows downward.
    plan.placement = {0.48f, 0, 0, -0.48f, 50, 700};
    ASSERT_EQ(doc.new_image(kPlaceInsideOnTop, group, plan, &image), kNoErr);
    auto at = [](double x, double y) {
        return AIRealPoint{static_cast<float>(50 + 0.48 * x), static_cast<float>(700 - 0.48 * y)};
    };

    // A scale bar 250 px long, from pixel (100, 600) to (350, 600): ± 0,4 % at any zoom.
    for (double zoom : {0.5, 1.0, 4.0}) {
        auto px = calibration::line_pixels(doc, zoom, at(100, 600), at(350, 600));
        EXPECT_TRUE(px.overImage);
        EXPECT_NEAR(px.pixels, 250, 1e-3);
        EXPECT_EQ(calibration::precision_text(px.pixels), "± 0,4 %");
    }
    // Slanted: the pixels of the plan along the line.
    EXPECT_NEAR(calibration::line_pixels(doc, 1, at(0, 0), at(300, 400)).pixels, 500, 1e-2);
    // One end off the plan: the view's pixels at its zoom.
    auto off = calibration::line_pixels(doc, 2, at(100, 600), AIRealPoint{700, 100});
    EXPECT_FALSE(off.overImage);
    EXPECT_NEAR(off.pixels, 2 * std::hypot(700 - (50 + 48.0), 100 - (700 - 288.0)), 1e-2);
    // A hidden plan does not count.
    doc.set_layer_visible(doc.layer_at(0), false);
    EXPECT_FALSE(calibration::line_pixels(doc, 1, at(100, 600), at(350, 600)).overImage);
}

TEST(ScaleBar, RoundLengthForTheScale) {
    const double width = Document::kArtboardWidth; // a quarter: 148,82 pt, 52,5 mm
    struct Case {
        DrawingScale scale;
        const char* label;
        double millimetres;
    };
    const Case cases[] = {
        {{1, 1}, "5 cm", 50},
        {{1, 50}, "2 m", 2000},
        {{1, 100}, "5 m", 5000},
        {{1, 20}, "1 m", 1000},
        {{1, 10000}, "500 m", 5e5},
        {{1, 56.6929}, "2 m", 2000},
        {{2, 1}, "2 cm", 20},
        {{100, 1}, "0,5 mm", 0.5},
        {{10000, 1}, "0,005 mm", 0.005},
        {{1, 2500}, "100 m", 1e5},
        {{0.0001, 10000}, "5000 km", 5e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScaleBarLength bar = scale_bar_length(c.scale, width);
        EXPECT_EQ(bar.label, c.label);
        EXPECT_NEAR(bar.millimetres, c.millimetres, c.millimetres * 1e-9);
        // Between a tenth and a quarter of the artboard's width.
        EXPECT_LE(bar.points, width / 4 + 1e-6);
        EXPECT_GE(bar.points, width / 10);
    }
}

TEST(ScaleBar, AGroupOfPathsNamedAfterItsLength) {
    Document doc;
    ASSERT_EQ(doc.set_scale({1, 50}), kNoErr);
    HandleId bar = place_scale_bar(doc, doc.layer_group(0));
    const Art* g = doc.find(bar);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, kGroupArt);
    EXPECT_EQ(g->name, "Barre d'échelle 2 m");
    // The bar, three ticks, then the glyphs' outlines: « 0 » (two contours), « 2 » and « m ».
    ASSERT_GE(g->children.size(), 4u + 2 + 1 + 1);
    float left = INFINITY, right = -INFINITY;
    for (HandleId c : g->children) {
        const Art* p = doc.find(c);
        ASSERT_EQ(p->type, kPathArt);
        for (const AIPathSegment& s : p->segments) left = std::min(left, s.p.h), right = std::max(right, s.p.h);
    }
    // 2 m at 1/50 is 4 cm on the drawing, from 36 pt in; the labels stand out a little either side.
    const double drawn = 2000 * 72 / 25.4 / 50;
    EXPECT_LT(left, 36);
    EXPECT_GT(right, 36 + drawn);
    EXPECT_LT(right, 36 + drawn + 12);
}

} // namespace
