// PDF export checked with poppler's tools (poppler-utils, in the launcher's test packages): the page is
// the artboard at true size, a 5 cm figure is 5 cm on the page, guides and hidden layers are not
// printed, strokes and images are; a JPEG goes in as it is, with no surface of its size behind it;
// an image that cannot be drawn is named; fills, opacities, dashes, caps and joins reach the page and
// come back through the PDF import. Skipped when the tools are missing.
#include "AIArt.h"
#include "document/document.h"
#include "export/pdf.h"
#include "files/file_io.h"
#include "images/image_info.h"
#include "files/pdf_import.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace host;
namespace fs = std::filesystem;

namespace {

// Collects what the command writes to its standard output until it ends. The exit status is
// dropped and a failed popen gives an empty string, so callers judge by the text or by the files
// the command wrote.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
    return out;
}

// The shell's own lookup answers through its exit status, 0 when the tool is found; its output is
// thrown away.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A binary PGM (P5) as pdftoppm -gray writes it.
struct Gray {
    int w = 0, h = 0;
    std::string px;
    // Rows are stored from the top, one byte a pixel. The cast matters where char is signed: a
    // light 200 would otherwise read as -56 and count as dark.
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
    // Exactly one whitespace byte parts the header from the pixels. Skipping more would eat pixels
    // whose value happens to be that of a space or a line break.
    in.get();
    g.px = text.substr(static_cast<size_t>(in.tellg()));
    return g;
}

// A binary PPM (P6) as pdftoppm writes it.
struct Colour {
    int w = 0, h = 0;
    std::string px;
    std::array<int, 3> at(int x, int y) const {
        // Three bytes a pixel: on a page 596 wide, pixel (1, 1) starts at byte (596 + 1) × 3 =
        // 1791.
        size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return {static_cast<unsigned char>(px[i]), static_cast<unsigned char>(px[i + 1]),
                static_cast<unsigned char>(px[i + 2])};
    }
};

// Same header as the grey file, then red, green and blue bytes for each pixel.
Colour read_ppm(const fs::path& f) {
    std::string text;
    read_file(f, &text);
    std::istringstream in(text);
    std::string magic;
    int max = 0;
    Colour c;
    in >> magic >> c.w >> c.h >> max;
    in.get();
    c.px = text.substr(static_cast<size_t>(in.tellg()));
    return c;
}

// Adds an image on top of the group without any check beyond reading its header. The matrix maps
// pixels to points: {10, 0, 0, -10, 100, 700} puts the top left corner at (100, 700) and makes
// each pixel 10 points wide, with a negative height since image rows go down while the page's v
// goes up. A null name leaves the art unnamed.
AIArtHandle place(Document& doc, AIArtHandle group, const std::string& bytes, const char* name, AIRealMatrix at) {
    ImageInfo info;
    EXPECT_TRUE(image_info(bytes, &info)) << name;
    AIArtHandle img = nullptr;
    PlacedImage im{info.mime, std::make_shared<const std::string>(bytes), info.width, info.height, at};
    EXPECT_EQ(doc.new_image(kPlaceInsideOnTop, group, im, &img), kNoErr);
    if (name) doc.set_art_name(img, name);
    return img;
}

// The group of the first layer, which a new document already has.
AIArtHandle root_of(Document& doc) {
    AIArtHandle root = nullptr;
    doc.first_art_of_layer(doc.layer_at(0), &root);
    return root;
}

// The process number and the test's name keep runs side by side apart. The name is only known
// while a test is running, so this must be created inside a test's body. The destructor also
// clears the folder when an ASSERT leaves the test early.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("tetrax-pdf-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// Both handles lie on the point itself, so the sides are straight.
AIPathSegment seg(float h, float v) { return {{h, v}, {h, v}, {h, v}, kASTrue}; }

// The stroke is 2 points wide so that, at one pixel a point, at least one whole row or column of
// pixels is covered and comes out fully dark.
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
    // 5 / 2.54 inches of 72 points: about 141.73 points.
    const float fiveCm = 5 * 72 / 2.54f;
    line(doc, root, 100, 500, 100 + fiveCm, 500); // page row 841.89 - 500
    line(doc, root, 400, 100, 400, 100 + fiveCm); // a vertical one
    line(doc, root, 50, 700, 550, 700, true);     // a guide: not printed
    AIArtHandle img = nullptr;
    ImageInfo info;
    std::string png = testimg::png(4, 4, {0, 0, 0});
    ASSERT_TRUE(image_info(png, &info));
    PlacedImage im{info.mime, std::make_shared<const std::string>(png), 4, 4, {10, 0, 0, -10, 300, 300}};
    ASSERT_EQ(doc.new_image(kPlaceInsideOnTop, root, im, &img), kNoErr);
    AILayerHandle hidden = nullptr;
    doc.insert_layer(nullptr, kPlaceAboveAll, &hidden);
    // Only the layer is hidden; the line added to it below is an ordinary stroke that would print
    // on a visible layer.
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

    // At 72 dpi a pixel is a point, so lengths can be counted in pixels. With -singlefile the
    // output is page.pgm, without a page number in its name.
    run("pdftoppm -r 72 -gray -singlefile '" + (dir / "plan.pdf").string() + "' '" + (dir / "page").string() + "'");
    Gray g = read_pgm(dir / "page.pgm");
    ASSERT_EQ(g.w, 596); // 595.28 × 841.89 pt at 72 dpi, rounded up
    ASSERT_EQ(g.h, 842);
    // The page's v goes up and pixel rows go down. For v = 500 this is 341.89, cut to row 341; the
    // 2 point stroke covers 340.89 to 342.89, hence all of that row.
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
    // The tolerance of one pixel is for the two ends of the line, which fall inside a pixel.
    EXPECT_NEAR(dark_in_row(row(500)), fiveCm, 1.0);
    EXPECT_NEAR(dark_in_column(400), fiveCm, 1.0);
    // Printed, the guide would show here as some 500 dark pixels, from 50 to 550.
    EXPECT_EQ(dark_in_row(row(700)), 0); // the guide
    EXPECT_EQ(dark_in_row(row(750)), 0); // the hidden layer
    EXPECT_LT(g.at(320, row(280)), 128); // inside the image (300..340 × 260..300)
    EXPECT_GT(g.at(350, row(280)), 128); // beside it
    fs::remove_all(dir);
}

TEST(Pdf, PngPixelsKeepTheirColoursAndAJpegGoesInAsItIs) {
    if (!have("pdfimages") || !have("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
    Document doc;
    AIArtHandle root = root_of(doc);
    std::string jpeg = testimg::jpeg(64, 32, {0, 0, 255}, {255, 255, 0});
    place(doc, root, testimg::png(4, 4, {255, 0, 0}), "rouge.png", {10, 0, 0, -10, 100, 700}); // 100..140 × 660..700
    place(doc, root, jpeg, "photo.jpg", {2, 0, 0, -2, 300, 700});                              // 300..428 × 636..700
    // The "?" must be replaced by an empty string: this shows that the export sets the list even
    // when nothing is missing.
    std::string error, missing = "?";
    std::string pdf = document_pdf(doc, &error, &missing);
    ASSERT_FALSE(pdf.empty()) << error;
    EXPECT_EQ(missing, "");
    EXPECT_NE(pdf.find(jpeg), std::string::npos); // the file itself, byte for byte
    TempDir dir;
    ASSERT_EQ(write_file_atomically(dir.path / "plan.pdf", pdf), 0);
    std::string list = run("pdfimages -list '" + (dir.path / "plan.pdf").string() + "'");
    // Width, height, colour space, components, bits and encoding as pdfimages prints them in
    // columns, so the spaces count too.
    EXPECT_NE(list.find("image      64    32  rgb     3   8  jpeg"), std::string::npos) << list;
    run("pdftoppm -r 72 -singlefile '" + (dir.path / "plan.pdf").string() + "' '" + (dir.path / "page").string() + "'");
    Colour c = read_ppm(dir.path / "page.ppm");
    ASSERT_EQ(c.w, 596);
    // Wide enough for the small shifts of JPEG's lossy coding, but far too narrow to let red pass
    // for blue.
    auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > 40) return false;
        return true;
    };
    // Row 161, at v = 680, crosses both images: the PNG covers 660 to 700 and the JPEG 636 to 700.
    int row = static_cast<int>(841.89 - 680);
    EXPECT_TRUE(near(c.at(120, row), {255, 0, 0}));   // the PNG: red, not blue
    // The JPEG is 128 points wide from 300, so its halves meet at 364, between the two columns
    // read.
    EXPECT_TRUE(near(c.at(330, row), {0, 0, 255}));   // the JPEG's left half
    EXPECT_TRUE(near(c.at(400, row), {255, 255, 0})); // and its right half
    EXPECT_TRUE(near(c.at(200, row), {255, 255, 255}));
}

TEST(Pdf, AnImageThatCannotBeDrawnIsLeftOutAndNamed) {
    Document doc;
    AIArtHandle root = root_of(doc);
    std::string good = testimg::png(4, 4, {0, 0, 0});
    // Placed here without the import's check, as a document from elsewhere could hold them.
    place(doc, root, testimg::png_header(20000, 20000), "grand.png", {0.01f, 0, 0, -0.01f, 0, 800});
    place(doc, root, good, "bon.png", {10, 0, 0, -10, 300, 300});
    // Cutting the end leaves the header readable, so the image can still be placed, and the fault
    // only shows when its data is decoded. It has no name, which the message must say.
    place(doc, root, good.substr(0, good.size() - 30), nullptr, {10, 0, 0, -10, 100, 300});
    std::string error, missing;
    std::string pdf = document_pdf(doc, &error, &missing);
    ASSERT_FALSE(pdf.empty()) << error;
    // The PDF is still made, and the sentence names the two bad images in the order they were
    // placed. 20,000 × 20,000 is 400 million pixels, over the limit of 50; the good image is not
    // mentioned.
    EXPECT_EQ(missing,
              "Le PDF ne contient pas les images « grand.png » (image trop grande : 20 000 × 20 000 pixels "
              "(limite : 50 millions)) et sans nom (image PNG tronquée : ses données s'arrêtent avant la fin)");
}

// Under an address-space limit well below the size of its pixels, a large JPEG is still printed: no
// surface of its size is made. (AddressSanitizer reserves more address space than any such limit.)
TEST(Pdf, ALargeJpegIsPrintedWithoutASurfaceOfItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot hold AddressSanitizer's shadow memory";
#else
    Document doc;
    std::string jpeg = testimg::jpeg(7000, 7000, {0, 0, 0}, {255, 255, 255}); // 49 million pixels, 196 MB as a surface
    place(doc, root_of(doc), jpeg, "plan.jpg", {0.08f, 0, 0, -0.08f, 10, 800});
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // The limit is set in a child so that it does not bind the tests that follow. The child
    // inherits the document and the JPEG as built above, and can only report through the pipe and
    // its exit status.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        std::string status;
        read_file("/proc/self/status", &status);
        size_t at = status.find("VmSize:"); // kB
        // What the process already uses, plus 96 MiB: enough for the export to work in, but about
        // half of what the surface would take. The 7 skips "VmSize:", and the value in kB is
        // turned into bytes.
        rlim_t room = (at == std::string::npos ? 0 : std::stoul(status.substr(at + 7)) * 1024) + (96u << 20);
        rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
        std::string error, missing;
        std::string pdf = document_pdf(doc, &error, &missing);
        // Empty means success: a PDF was made, it holds the JPEG byte for byte, and no image is
        // reported missing. Otherwise the text says which of these failed.
        std::string verdict = pdf.empty()                           ? "échec : " + error
                              : pdf.find(jpeg) == std::string::npos ? "sans le JPEG"
                                                                    : missing;
        // On success this writes zero bytes and the status is 0. The child leaves by _exit, so it
        // neither goes on with the test run nor runs the exit handlers copied from the parent.
        ssize_t written = ::write(out[1], verdict.data(), verdict.size());
        ::_exit(written == static_cast<ssize_t>(verdict.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string verdict;
    char buf[512];
    // The read returns 0 only when no write end is left open, which is why the parent closed its
    // own first. Reading comes before waiting, so the child cannot block on a full pipe.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) verdict.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Needed beside the verdict: a child that crashed would also leave the pipe empty.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(verdict, "");
#endif
}

namespace {

// One shape, used twice: to draw it, then to look for it among the imported paths. A width of 0
// means no stroke.
struct Painted {
    const char* what;
    std::vector<std::vector<AIPathSegment>> contours; // more than one: a compound group
    bool closed;
    Rgb stroke;
    float width;
    PathPaint paint;
};

// The page's paths as the import gives them, compound groups' contours one after the other.
void paths_of(const Document& doc, HandleId id, std::vector<const Art*>& out) {
    const Art& a = *doc.find(id);
    if (a.type == kPathArt) out.push_back(&a);
    // Goes down through the groups, which are not listed themselves. The checks only count
    // matches, so the order of the list does not matter to them.
    for (auto it = a.children.rbegin(); it != a.children.rend(); ++it) paths_of(doc, *it, out);
}

} // namespace

TEST(Pdf, PaintReachesThePageAndComesBackThroughTheImport) {
    if (!have("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
    // Four corners without repeating the first; set_closed adds the last side.
    auto square = [](float x, float y, float side) {
        return std::vector<AIPathSegment>{seg(x, y), seg(x + side, y), seg(x + side, y + side), seg(x, y + side)};
    };
    PathPaint wall;
    wall.filled = true;
    wall.fillColor = {200, 50, 10};
    PathPaint holed = wall;
    holed.fillColor = {10, 120, 200};
    holed.fillRule = FillRule::EvenOdd;
    holed.fillOpacity = 0.5f;
    PathPaint dashed;
    dashed.dash = {6, 3};
    dashed.dashOffset = 1;
    dashed.cap = LineCap::Round;
    dashed.join = LineJoin::Bevel;
    dashed.strokeOpacity = 0.6f;
    PathPaint both = wall;
    both.fillColor = {255, 255, 0};
    both.join = LineJoin::Round;
    const Painted shapes[] = {
        {"a filled wall", {square(100, 600, 60)}, true, {0, 0, 0}, 0, wall},
        {"a wall with an opening, even-odd, half opaque",
         {square(200, 600, 60), square(220, 620, 20)},
         true,
         {0, 0, 0},
         0,
         holed},
        {"a dashed line", {{seg(100, 400), seg(300, 400), seg(300, 450)}}, false, {0, 150, 0}, 2, dashed},
        {"filled and stroked", {square(400, 600, 60)}, true, {128, 0, 128}, 1.5f, both},
        {"nothing painted", {square(100, 200, 60)}, true, {0, 0, 0}, 0, PathPaint{}},
    };
    Document doc;
    for (const Painted& p : shapes) {
        AIArtHandle into = root_of(doc);
        // The two contours must share a compound group to be filled as one, or the inner square
        // would be painted over instead of left open.
        if (p.contours.size() > 1) {
            AIArtHandle g = nullptr;
            ASSERT_EQ(doc.new_art(kGroupArt, kPlaceInsideOnTop, into, &g), kNoErr);
            ASSERT_EQ(doc.set_compound(g, true), kNoErr);
            into = g;
        }
        for (const auto& c : p.contours) {
            AIArtHandle a = nullptr;
            ASSERT_EQ(doc.new_art(kPathArt, kPlaceInsideOnBottom, into, &a), kNoErr);
            doc.set_segments(a, 0, static_cast<int16_t>(c.size()), c.data());
            doc.set_closed(a, p.closed);
            ASSERT_EQ(doc.set_stroke(a, p.stroke, p.width), kNoErr);
            ASSERT_EQ(doc.set_paint(a, p.paint), kNoErr);
        }
    }
    std::string error;
    const std::string pdf = document_pdf(doc, &error);
    ASSERT_FALSE(pdf.empty()) << error;

    // On the page: the opening of the even-odd wall is left white, the half opaque fill is light.
    TempDir dir;
    ASSERT_EQ(write_file_atomically(dir.path / "plan.pdf", pdf), 0);
    run("pdftoppm -r 72 -singlefile '" + (dir.path / "plan.pdf").string() + "' '" + (dir.path / "page").string() + "'");
    Colour page = read_ppm(dir.path / "page.ppm");
    ASSERT_EQ(page.w, 596);
    // Takes a point of the document to its pixel: (130, 630) is column 130, row 211.
    auto at = [&](float h, float v) { return page.at(static_cast<int>(h), static_cast<int>(841.89f - v)); };
    // Exact, because the pixel is deep inside an opaque fill, where no edge is blended in.
    EXPECT_EQ(at(130, 630), (std::array<int, 3>{200, 50, 10}));
    EXPECT_EQ(at(230, 630), (std::array<int, 3>{255, 255, 255})); // the opening
    // Taken in the band between the outer edge at 200 and the opening at 220. Half of each value
    // plus half of 255 gives 132.5, 187.5 and 227.5.
    const std::array<int, 3> half = at(205, 605);                 // 10, 120, 200 over white
    EXPECT_NEAR(half[0], 132, 3);
    EXPECT_NEAR(half[1], 187, 3);
    EXPECT_NEAR(half[2], 227, 3);
    EXPECT_EQ(at(430, 630), (std::array<int, 3>{255, 255, 0}));

    // Through the import: each shape as it was (a fill and a stroke of one path may come apart).
    std::vector<PdfPage> pages;
    ASSERT_TRUE(read_pdf_pages(pdf, "plan.pdf", {1}, &pages, &error)) << error;
    // These point into pages, which must stay alive and unchanged while they are used.
    std::vector<const Art*> got;
    paths_of(pages[0].art, pages[0].art.layer_group(0), got);
    auto near = [](const std::vector<float>& a, const std::vector<float>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 0.01f) return false;
        return true;
    };
    // One level of slack a channel, for colours written as fractions and read back to 0..255.
    auto same_rgb = [](const Rgb& a, const Rgb& b) {
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 1) return false;
        return true;
    };
    // Looks at the fill alone, so it matches whether the stroke came back on the same path or on
    // one of its own.
    auto filled_as = [&](const Art* a, const PathPaint& p) {
        return a->paint.filled && same_rgb(a->paint.fillColor, p.fillColor) && a->paint.fillRule == p.fillRule &&
               std::fabs(a->paint.fillOpacity - p.fillOpacity) < 0.01f;
    };
    auto stroked_as = [&](const Art* a, const Painted& s) {
        const PathPaint& p = s.paint;
        return a->strokeWidth > 0 && same_rgb(a->strokeColor, s.stroke) &&
               std::fabs(a->strokeWidth - s.width) < 0.01f && near(a->paint.dash, p.dash) &&
               std::fabs(a->paint.dashOffset - p.dashOffset) < 0.01f && a->paint.cap == p.cap &&
               a->paint.join == p.join && std::fabs(a->paint.strokeOpacity - p.strokeOpacity) < 0.01f;
    };
    size_t expected = 0;
    for (const Painted& s : shapes) {
        SCOPED_TRACE(s.what);
        const bool fills = s.paint.filled, strokes = s.width > 0;
        // A fill and a stroke count as two even on one path: 1 for the wall, 2 for the one with an
        // opening, 1 for the dashed line, 2 for the filled and stroked one, 0 for the last, 6 in
        // all.
        expected += (fills ? s.contours.size() : 0) + (strokes ? s.contours.size() : 0);
        if (fills) {
            // Both contours of the even-odd wall carry the same paint, so two matches are expected
            // there. The count runs over all the paths, which works because no two shapes share a
            // fill colour.
            const auto n = std::count_if(got.begin(), got.end(), [&](const Art* a) { return filled_as(a, s.paint); });
            EXPECT_EQ(static_cast<size_t>(n), s.contours.size());
        }
        if (strokes) {
            // One is enough here, as the stroked shapes have a single contour each.
            EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const Art* a) { return stroked_as(a, s); }), 1);
        }
    }
    // Nothing more: what painted nothing is not on the page, and no fill came in as an outline.
    const auto twice =
        std::count_if(got.begin(), got.end(), [](const Art* a) { return a->paint.filled && a->strokeWidth > 0; });
    // A path that kept both its fill and its stroke is one in the list but two in the expected
    // number, so it is added once more: 6 paths and 0, or 5 and 1.
    EXPECT_EQ(got.size() + static_cast<size_t>(twice), expected);
}
