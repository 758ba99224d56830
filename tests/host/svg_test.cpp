// The SVG export: true size, y kept upward, layers and named groups as named groups, guides and
// hidden layers handled, well-formed XML whatever the names hold.
#include "AIArt.h"
#include "document/document.h"
#include "export/svg.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

using namespace host;

namespace {

// Tags nest and close, attributes are quoted, '&' only starts an entity, ids are unique.
::testing::AssertionResult well_formed(const std::string& xml) {
    // Element names still open, innermost last. Each closing tag must match the back, and the
    // stack must be empty at the end.
    std::vector<std::string> open;
    std::set<std::string> ids;
    size_t i = xml.find("?>");
    if (xml.rfind("<?xml", 0) != 0 || i == std::string::npos) return ::testing::AssertionFailure() << "no prolog";
    // The scan starts just past "?>", because the prolog does not end in '/' and would otherwise
    // be pushed as an element that never closes.
    for (i += 2; i < xml.size(); ++i) {
        char c = xml[i];
        if (c == '&') {
            static const std::regex entity("^&(amp|lt|gt|quot|apos|#[0-9]+);");
            // Eight characters hold the longest form accepted here, a numeric reference of five
            // digits such as "&#65535;"; a longer one counts as a bare '&'.
            if (!std::regex_search(xml.substr(i, 8), entity)) return ::testing::AssertionFailure() << "bare & at " << i;
        } else if (c == '<') {
            size_t end = xml.find('>', i);
            if (end == std::string::npos) return ::testing::AssertionFailure() << "unclosed tag";
            std::string tag = xml.substr(i + 1, end - i - 1);
            // A '<' before the next '>' means the earlier tag was never closed, as in "<g <path>".
            if (tag.find('<') != std::string::npos) return ::testing::AssertionFailure() << "'<' inside " << tag;
            // The leading space makes the match start at a whole attribute name, so a prefixed
            // name ending in ":id" is not taken for "id".
            static const std::regex attr("\\s([A-Za-z:-]+)=\"([^\"]*)\"");
            for (std::sregex_iterator it(tag.begin(), tag.end(), attr), e; it != e; ++it)
                if ((*it)[1] == "id" && !ids.insert((*it)[2]).second)
                    return ::testing::AssertionFailure() << "duplicate id " << (*it)[2];
            if (tag[0] == '/') {
                if (open.empty() || open.back() != tag.substr(1))
                    return ::testing::AssertionFailure() << "mismatched </" << tag.substr(1) << ">";
                open.pop_back();
            } else if (tag.back() != '/') {
                // Only the name is kept, so "g id=..." is pushed as "g" and matches "/g". With no
                // attributes the search gives npos and substr keeps the whole tag, as for "title".
                open.push_back(tag.substr(0, tag.find_first_of(" \n")));
            }
            // The loop's own increment then steps past the '>'.
            i = end;
        }
    }
    if (!open.empty()) return ::testing::AssertionFailure() << "unclosed <" << open.back() << ">";
    return ::testing::AssertionSuccess();
}

// Both handles sit on the anchor, so two such neighbours are joined by a straight line.
AIPathSegment seg(float h, float v) { return {{h, v}, {h, v}, {h, v}, kASTrue}; }

} // namespace

TEST(Svg, EmptyDocumentIsTrueSizeWithItsLayer) {
    Document doc;
    std::string svg = document_svg(doc);
    EXPECT_TRUE(well_formed(svg)) << svg;
    // The page is A4 in points, and the viewBox repeats the same numbers, so one user unit is one
    // point.
    EXPECT_NE(svg.find("width=\"595.28pt\" height=\"841.89pt\" viewBox=\"0 0 595.28 841.89\""), std::string::npos);
    // The matrix maps y to 841.89 - y: the document's y = 0 lands on the bottom edge of the page.
    // The id takes an underscore for the space, while the label keeps the name as it is.
    EXPECT_NE(svg.find("<g id=\"Calque_1\" tetrax:groupmode=\"layer\" tetrax:label=\"Calque 1\" "
                       "transform=\"matrix(1 0 0 -1 0 841.89)\">"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<title>Calque 1</title>"), std::string::npos);
}

TEST(Svg, FiguresBecomeNamedGroupsAndGuidesAreHidden) {
    Document doc;
    AILayerHandle layer = nullptr;
    ASSERT_EQ(doc.insert_layer(doc.layer_at(0), kPlaceAbove, &layer), kNoErr);
    doc.set_layer_title(layer, "MRV•Tetrax");
    AILayerHandle hidden = nullptr;
    ASSERT_EQ(doc.insert_layer(nullptr, kPlaceBelowAll, &hidden), kNoErr);
    // The name holds '<', '>', '&' and double quotes, which must all be escaped inside an
    // attribute.
    doc.set_layer_title(hidden, "<caché> & \"rangé\"");
    doc.set_layer_visible(hidden, false);
    doc.set_layer_editable(hidden, false);

    AIArtHandle g1 = nullptr, g2 = nullptr, path = nullptr, curve = nullptr, guide = nullptr;
    ASSERT_EQ(doc.new_art(kGroupArt, kPlaceAboveAll, nullptr, &g1), kNoErr);
    ASSERT_EQ(doc.new_art(kGroupArt, kPlaceAboveAll, nullptr, &g2), kNoErr);
    doc.set_art_name(g1, "Carré");
    // The same name twice on purpose: the labels may repeat, the ids may not.
    doc.set_art_name(g2, "Carré");
    ASSERT_EQ(doc.new_art(kPathArt, kPlaceInsideOnTop, g1, &path), kNoErr);
    AIPathSegment square[4] = {seg(0, 0), seg(72, 0), seg(72, 72), seg(0, 72)};
    doc.set_segments(path, 0, 4, square);
    doc.set_closed(path, true);
    ASSERT_EQ(doc.new_art(kPathArt, kPlaceInsideOnTop, g2, &curve), kNoErr);
    AIPathSegment bend[2] = {seg(0, 0), seg(10, 0)};
    // One handle off its anchor is enough to turn the segment into a curve.
    bend[0].out = {5, 5};
    doc.set_segments(curve, 0, 2, bend);
    doc.set_stroke(curve, {255, 0, 16}, 0.5f);
    ASSERT_EQ(doc.new_art(kPathArt, kPlaceAboveAll, nullptr, &guide), kNoErr);
    doc.set_segments(guide, 0, 2, bend);
    doc.set_guide(guide, true);

    std::string svg = document_svg(doc);
    EXPECT_TRUE(well_formed(svg)) << svg;
    EXPECT_NE(svg.find("<g id=\"MRV_Tetrax\" tetrax:groupmode=\"layer\" tetrax:label=\"MRV•Tetrax\""),
              std::string::npos)
        << svg;
    EXPECT_NE(
        svg.find("tetrax:label=\"&lt;caché&gt; &amp; &quot;rangé&quot;\" tetrax:locked=\"true\" display=\"none\""),
        std::string::npos);
    EXPECT_NE(svg.find("<g id=\"Carré\" tetrax:label=\"Carré\">"), std::string::npos);
    EXPECT_NE(svg.find("<g id=\"Carré-2\" tetrax:label=\"Carré\">"), std::string::npos);
    // No stroke was set on this path, so it shows the default: black, 1 wide. Closing writes the
    // line back to the first point before the Z.
    EXPECT_NE(svg.find("d=\"M 0 0 L 72 0 L 72 72 L 0 72 L 0 0 Z\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\""),
              std::string::npos);
    // The control points are the first point's out handle (5, 5) and the second's in handle (10,
    // 0), followed by the anchor. The colour 255, 0, 16 becomes ff0010.
    EXPECT_NE(svg.find("d=\"M 0 0 C 5 5 10 0 10 0\" fill=\"none\" stroke=\"#ff0010\" stroke-width=\"0.5\""),
              std::string::npos);
    EXPECT_NE(svg.find("<path tetrax:guide=\"true\" visibility=\"hidden\""), std::string::npos);
    // Later in the file paints on top: the lowest layer comes first, the top layer last.
    EXPECT_LT(svg.find("display=\"none\""), svg.find("Calque_1"));
    // A missing "Calque_1" would give npos, the largest value, and fail here.
    EXPECT_LT(svg.find("Calque_1"), svg.find("MRV_Tetrax"));
}
