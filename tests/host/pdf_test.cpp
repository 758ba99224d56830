// PDF export checked with poppler's tools (poppler-utils, in the launcher's test packages): the page is
// the artboard at true size, a 5 cm figure is 5 cm on the page, guides and hidden layers are not
// printed, strokes and images are. Skipped when the tools are missing.
#include "AIArt.h"
#include "document/document.h"
#include "export/pdf.h"
#include "files/file_io.h"
#include "files/image_info.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

using namespace host;
namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
    return out;
}

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A binary PGM (P5) as pdftoppm -gray writes it.
struct Gray {
    int w = 0, h = 0;
    std::string px;
    int at(int x, int y) const { return static_cast<unsigned char>(px[static_cast<size_t>(y) * w + x]); }
};

Gray read_pgm(const fs::path& f) {
    std::string text;
    read_file(f, &text);
    std::istringstream in(text);
    std::string magic;
    int max = 0;
    Gray g;
    in >> magic >> g.w >> g.h >> max;
    in.get();
    g.px = text.substr(static_cast<size_t>(in.tellg()));
    return g;
}

AIPathSegment seg(float h, float v) { return {{h, v}, {h, v}, {h, v}, kASTrue}; }

void line(Document& doc, AIArtHandle group, float x0, float y0, float x1, float y1, bool guide = false) {
    AIArtHandle p = nullptr;
    doc.new_art(kPathArt, kPlaceInsideOnTop, group, &p);
    AIPathSegment s[2] = {seg(x0, y0), seg(x1, y1)};
    doc.set_segments(p, 0, 2, s);
    doc.set_stroke(p, {0, 0, 0}, 2);
    doc.set_guide(p, guide);
}

} // namespace

TEST(Pdf, TruePageSizeAndFiveCentimetresPrintFiveCentimetresLong) {
    if (!have("pdfinfo") || !have("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
    Document doc;
    AIArtHandle root = nullptr;
    doc.first_art_of_layer(doc.layer_at(0), &root);
    const float fiveCm = 5 * 72 / 2.54f;
    line(doc, root, 100, 500, 100 + fiveCm, 500);      // page row 841.89 - 500
    line(doc, root, 400, 100, 400, 100 + fiveCm);      // a vertical one
    line(doc, root, 50, 700, 550, 700, true);          // a guide: not printed
    AIArtHandle img = nullptr;
    ImageInfo info;
    std::string png = testimg::png(4, 4, {0, 0, 0});
    ASSERT_TRUE(image_info(png, &info));
    PlacedImage im{info.mime, std::make_shared<const std::string>(png), 4, 4, {10, 0, 0, -10, 300, 300}};
    ASSERT_EQ(doc.new_image(kPlaceInsideOnTop, root, im, &img), kNoErr);
    AILayerHandle hidden = nullptr;
    doc.insert_layer(nullptr, kPlaceAboveAll, &hidden);
    doc.set_layer_visible(hidden, false);
    AIArtHandle hiddenRoot = nullptr;
    doc.first_art_of_layer(hidden, &hiddenRoot);
    line(doc, hiddenRoot, 50, 750, 550, 750);

    std::string error;
    std::string pdf = document_pdf(doc, &error);
    ASSERT_FALSE(pdf.empty()) << error;
    fs::path dir = fs::temp_directory_path() / ("tetrax-pdf-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ASSERT_EQ(write_file_atomically(dir / "plan.pdf", pdf), 0);

    std::string infoText = run("pdfinfo '" + (dir / "plan.pdf").string() + "'");
    EXPECT_NE(infoText.find("595.28 x 841.89 pts (A4)"), std::string::npos) << infoText;

    run("pdftoppm -r 72 -gray -singlefile '" + (dir / "plan.pdf").string() + "' '" + (dir / "page").string() + "'");
    Gray g = read_pgm(dir / "page.pgm");
    ASSERT_EQ(g.w, 596); // 595.28 × 841.89 pt at 72 dpi, rounded up
    ASSERT_EQ(g.h, 842);
    auto row = [](float v) { return static_cast<int>(841.89f - v); }; // the page row holding y = v
    auto dark_in_row = [&](int y) {
        int n = 0;
        for (int x = 0; x < g.w; ++x) n += g.at(x, y) < 128;
        return n;
    };
    auto dark_in_column = [&](int x) {
        int n = 0;
        for (int y = 0; y < g.h; ++y) n += g.at(x, y) < 128;
        return n;
    };
    EXPECT_NEAR(dark_in_row(row(500)), fiveCm, 1.0);
    EXPECT_NEAR(dark_in_column(400), fiveCm, 1.0);
    EXPECT_EQ(dark_in_row(row(700)), 0);      // the guide
    EXPECT_EQ(dark_in_row(row(750)), 0);      // the hidden layer
    EXPECT_LT(g.at(320, row(280)), 128);      // inside the image (300..340 × 260..300)
    EXPECT_GT(g.at(350, row(280)), 128);      // beside it
    fs::remove_all(dir);
}
