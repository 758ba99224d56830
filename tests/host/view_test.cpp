// The view's conversions between document points (y up) and view pixels (y down).
#include "document/view.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace host;

TEST(View, ConvertsAtTwoZoomsAndBack) {
    View view;
    EXPECT_EQ(view.to_json(), nlohmann::json::parse(R"({"zoom":1,"center":[297.64,420.945],"width":900,"height":700,
                                                          "defaults":{"zoom":1,"width":900,"height":700}})"));
    struct Case {
        double zoom, cx, cy;
        AIRealPoint doc;
        AIPoint px;
    };
    // Pixel = half the view size plus zoom times the offset from the centre, with the vertical
    // offset subtracted: at zoom 2 around (100, 100), the point (110, 90) gives 450 + 20 = 470 and
    // 350 + 20 = 370.
    const Case cases[] = {
        {1, 297.64, 420.945, {297.64f, 420.945f}, {450, 350}}, // the centre lands mid-view
        {1, 0, 0, {10, 20}, {460, 330}},                       // y goes down on screen
        {2, 100, 100, {110, 90}, {470, 370}},
        {2, 100, 100, {100.2f, 100}, {450, 350}}, // 450.4 rounds to 450
        {2, 100, 100, {100.3f, 100}, {451, 350}}, // 450.6 rounds to 451
    };
    for (const Case& c : cases) {
        // Without a size, set leaves the 900 by 700 view as it was, which the expected pixels rely
        // on.
        ASSERT_TRUE(view.set(c.zoom, c.cx, c.cy));
        AIPoint px{};
        ASSERT_EQ(view.artwork_to_view(c.doc, &px), kNoErr);
        EXPECT_EQ(px.h, c.px.h) << c.zoom << " " << c.doc.h;
        EXPECT_EQ(px.v, c.px.v) << c.zoom << " " << c.doc.v;
    }
    // The new size moves the middle to (400, 300), so pixel (420, 280) is 20 / 2 = 10 points right
    // of and above the centre.
    ASSERT_TRUE(view.set(2, 100, 100, 800, 600));
    AIRealPoint back{};
    ASSERT_EQ(view.view_to_artwork({420, 280}, &back), kNoErr);
    EXPECT_FLOAT_EQ(back.h, 110);
    EXPECT_FLOAT_EQ(back.v, 110);
}

TEST(View, RefusesNonFiniteInput) {
    View view;
    // Taken before the refused calls, to show that none of them counts as a change.
    uint64_t rev = view.revision();
    EXPECT_FALSE(view.set(0, 1, 1));
    EXPECT_FALSE(view.set(std::numeric_limits<double>::infinity(), 1, 1));
    EXPECT_FALSE(view.set(1, std::numeric_limits<double>::quiet_NaN(), 1));
    EXPECT_FALSE(view.set(1, 1, 1, 0, 10));
    EXPECT_EQ(view.revision(), rev);
    // The sevens show that a failed conversion leaves the caller's point untouched.
    AIPoint px{7, 7};
    EXPECT_EQ(view.artwork_to_view({std::numeric_limits<float>::infinity(), 0}, &px), kNotFiniteErr);
    EXPECT_EQ(px.h, 7);
    // Null is accepted like the view's own handle; another handle value is not.
    EXPECT_TRUE(view.accepts(nullptr));
    EXPECT_TRUE(view.accepts(view.handle()));
    EXPECT_FALSE(view.accepts(reinterpret_cast<AIDocumentViewHandle>(0x03000001)));
}
