// Plans in PDF through the real plug-in: the pages placed at true size on locked layers of their own,
// the page's measure giving the panel its scale with no calibration, the page chooser's list, and
// files that must be refused with nothing changed. The PDF files are written here with cairo; the
// measure a take-off program would add is written into the page with qpdf.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include "images/image_info.h"
#include "files/pdf_measure.h"
#include "text/metrics.h"

#define POINTERHOLDER_TRANSITION 4
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

using namespace tetrax_test;
namespace fs = std::filesystem;

constexpr double kA3W = 1190.55, kA3H = 841.89; // pt
// 5,00 m at 1:50 is 10 cm on paper.
constexpr double kWall = 10 * kPointsParCm;

struct PageSpec {
    double width = kA3W, height = kA3H;
    std::function<void(cairo_t*)> draw;
};

std::string pdf(const std::vector<PageSpec>& pages) {
    std::string out;
    auto write = [](void* c, const unsigned char* d, unsigned int n) {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(write, &out, pages.at(0).width, pages.at(0).height);
    cairo_t* cr = cairo_create(s);
    for (const PageSpec& p : pages) {
        cairo_pdf_surface_set_size(s, p.width, p.height);
        if (p.draw) p.draw(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return out;
}

// Three rooms side by side, the first 5,00 × 3,50 m, black walls 1 pt wide; a red door arc. y down.
void three_rooms(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    const double depth = 7 * kPointsParCm;
    for (double left : {100.0, 100 + kWall, 100 + 2 * kWall}) cairo_rectangle(cr, left, 100, kWall, depth);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, 150, 100 + depth);
    cairo_curve_to(cr, 150, 130 + depth, 180, 160 + depth, 200, 160 + depth);
    cairo_stroke(cr);
}

// A room's name in the page's own font, embedded (the font file the page uses; cairo's named fonts
// would go through fontconfig, whose cache outlives the test).
void text(cairo_t* cr) {
    static FT_Library ft = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(ft, host::TextMetrics::default_font_file().c_str(), 0, &face), 0);
    cairo_font_face_t* f = cairo_ft_font_face_create_for_ft_face(face, 0);
    // The face lives as long as cairo holds the font.
    static const cairo_user_data_key_t key{};
    cairo_font_face_set_user_data(f, &key, face, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
    cairo_set_font_face(cr, f);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 120, 90);
    cairo_show_text(cr, "Séjour");
    cairo_set_font_face(cr, nullptr);
    cairo_font_face_destroy(f);
}

constexpr double kOneTo50 = 0.5 / kPointsParCm;  // metres per point at 1:50
constexpr double kOneTo100 = 1.0 / kPointsParCm; // at 1:100

// The viewport a take-off program writes: the whole page, `perPoint` metres for one point.
std::string with_measure(const std::string& file, const std::vector<double>& perPoint) {
    QPDF q;
    q.processMemoryFile("plan", file.data(), file.size());
    auto pages = QPDFPageDocumentHelper(q).getAllPages();
    for (size_t i = 0; i < perPoint.size() && i < pages.size(); ++i) {
        if (perPoint[i] <= 0) continue;
        char vp[512];
        std::snprintf(vp, sizeof vp,
                      "[<< /Type /Viewport /BBox [0 0 1190 841] /Measure << /Type /Measure /Subtype /RL "
                      "/R (1 cm = %s m) /X [<< /Type /NumberFormat /U (m) /C %.9g /D 100 >>] "
                      "/D [<< /Type /NumberFormat /U (m) /C 1 >>] /A [<< /Type /NumberFormat /U (m2) /C 1 >>] >> >>]",
                      perPoint[i] == kOneTo50 ? "0,5" : "1", perPoint[i]);
        pages[i].getObjectHandle().replaceKey("/VP", QPDFObjectHandle::parse(vp));
    }
    QPDFWriter w(q);
    w.setOutputMemory();
    w.write();
    auto buffer = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

struct TempFile {
    explicit TempFile(const std::string& bytes, std::string name = "plan.pdf")
        : path(fs::temp_directory_path() / ("pdf-" + std::to_string(::getpid()) + "-" + name)) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() { fs::remove(path); }
    fs::path path;
};

std::vector<json> LayerTitles(const json& d) {
    std::vector<json> t;
    for (const json& l : d["document"]["layers"]) t.push_back(l["title"]);
    return t;
}

const json& Layer(const json& d, const std::string& title) {
    for (const json& l : d["document"]["layers"])
        if (l["title"] == title) return l;
    static const json none;
    ADD_FAILURE() << "no layer " << title;
    return none;
}

// Every path of a layer, however deep in groups.
void PathsOf(const json& art, std::vector<json>* out) {
    for (const json& a : art) {
        if (a["kind"] == "path") out->push_back(a);
        if (a.contains("children")) PathsOf(a["children"], out);
    }
}

std::string Side(const json& d, int id) { return (*Item(d, "Tetrax", id))["text"]; }

// The plan at 1:50, imported as a script does; a room drawn on it by clicking its corners.
TEST(PdfPlan, AtTrueSizeWithItsScaleAndARoomDrawnOnIt) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    ShowPanel(s);
    TempFile f(with_measure(pdf({{kA3W, kA3H,
                                  [](cairo_t* cr) {
                                      three_rooms(cr);
                                      text(cr);
                                  }}}),
                            {kOneTo50}));
    host::Outcome o = s.run("import-pdf " + f.path.string());
    ASSERT_TRUE(o.ok()) << o.text;
    EXPECT_NE(o.text.find("Plan p. 1 : "), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("6 caractères importés comme contours"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("Échelle du plan : 1/50 (1 cm = 0,5 m)"), std::string::npos) << o.text;
    json d = s.dump();
    EXPECT_EQ(LayerTitles(d).back(), "Plan p. 1") << "under the other layers";
    const json& plan = Layer(d, "Plan p. 1");
    EXPECT_EQ(plan["editable"], false);
    std::vector<json> paths;
    PathsOf(plan["art"], &paths);
    // The first room's corners, y up from the page's bottom edge, within 0,01 pt; stroke kept.
    const double top = kA3H - 100, bottom = kA3H - 100 - 7 * kPointsParCm;
    bool found = false;
    for (const json& p : paths) {
        const json& sg = p["segments"];
        if (sg.size() != 4 || p["strokeWidth"] != 1) continue;
        auto at = [&](size_t i, double x, double y) {
            return std::abs(sg[i]["p"][0].get<double>() - x) < 0.01 && std::abs(sg[i]["p"][1].get<double>() - y) < 0.01;
        };
        if (at(0, 100, top) && at(1, 100 + kWall, top) && at(2, 100 + kWall, bottom) && at(3, 100, bottom)) {
            found = true;
            EXPECT_EQ(p["closed"], true);
            EXPECT_EQ(p["stroke"], json::array({0, 0, 0}));
        }
    }
    EXPECT_TRUE(found) << plan.dump();
    bool arc = false; // the door: one cubic, red, 0,5 pt
    for (const json& p : paths)
        if (p["segments"].size() == 2 && p["strokeWidth"] == 0.5) {
            arc = true;
            EXPECT_EQ(p["stroke"], json::array({255, 0, 0}));
            EXPECT_NEAR(p["segments"][0]["out"][1].get<double>(), kA3H - 130 - 7 * kPointsParCm, 0.01);
        }
    EXPECT_TRUE(arc);
    EXPECT_EQ(d["document"]["scale"], json({{"drawing", 1}, {"real", 50}}));

    // The user clicks the room's corners on the plan: the panel reads 5,00 m with no calibration.
    const std::string l = std::to_string(100), r = std::to_string(100 + kWall), t = std::to_string(top),
                      b = std::to_string(bottom);
    s.run_all({"click " + l + " " + b, "click " + r + " " + b, "click " + r + " " + t, "click " + l + " " + t,
               "move 900 700"});
    d = s.dump();
    std::vector<json> figures;
    PathsOf(Layer(d, "Calque 1")["art"], &figures);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(Side(d, 3), "500,00 cm") << "side AB: 5,00 m";

    // One undo step takes the plan away with the figure's own steps kept apart.
    s.run_ok("undo"); // the figure; the plan rebuilt from the file as it was read
    d = s.dump();
    EXPECT_EQ(LayerTitles(d), std::vector<json>({"Calque 1", "Plan p. 1"}));
    EXPECT_EQ(d["document"]["scale"], json({{"drawing", 1}, {"real", 50}}));
    EXPECT_EQ(d["history"]["undo"], "Importation de plan PDF");
    s.run_ok("undo"); // the plan and its scale
    d = s.dump();
    EXPECT_EQ(LayerTitles(d).size(), 1u);
    EXPECT_EQ(d["document"]["scale"], json({{"drawing", 1}, {"real", 1}}));
}

TEST(PdfPlan, PagesChosenListedAndTheirScalesCompared) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    const std::string file = with_measure(
        pdf({{kA3W, kA3H, three_rooms}, {595.28, 841.89, text}, {kA3H, kA3W, three_rooms}}), {kOneTo100, 0, kOneTo50});
    s.run_ok("document upload " + host::base64_encode(file));
    host::Outcome list = s.run("document pdf-pages plans.pdf");
    ASSERT_TRUE(list.ok()) << list.text;
    json pages = json::parse(list.text)["pages"];
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]["width"], 1190.55);
    EXPECT_EQ(pages[2]["width"], 841.89);
    EXPECT_EQ(pages[0]["paths"], 4); // three rectangles, the arc
    EXPECT_EQ(pages[0]["scale"], "1/100");
    EXPECT_FALSE(pages[1].contains("scale"));
    EXPECT_TRUE(pages[2]["thumbnail"].get<std::string>().starts_with("data:image/png;base64,"));

    host::Outcome o = s.run("document import-pdf plans.pdf 3,1");
    ASSERT_TRUE(o.ok()) << o.text;
    EXPECT_NE(o.text.find("n'ont pas la même échelle : celle de la page 3 est gardée"), std::string::npos) << o.text;
    json d = s.dump();
    EXPECT_EQ(LayerTitles(d), std::vector<json>({"Calque 1", "Plan p. 3", "Plan p. 1"}));
    EXPECT_EQ(d["document"]["scale"], json({{"drawing", 1}, {"real", 50}}));
    // A second file: its layers carry its name.
    s.run_ok("document upload " + host::base64_encode(file));
    s.run_ok("document import-pdf coupe.pdf 2");
    EXPECT_EQ(LayerTitles(s.dump()).back(), "Plan p. 2 (coupe.pdf)");
    // The page's channel names no file of this machine.
    TempFile f(file);
    host::Outcome page = s.session().execute("import-pdf " + f.path.string(), host::Source::Page);
    EXPECT_EQ(page.status, host::Outcome::Refused);
    EXPECT_NE(page.text.find("nomme un fichier"), std::string::npos) << page.text;
}

TEST(PdfPlan, AScannedPageIsAnImageWithNothingToSnapTo) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    const std::string file = pdf({{kA3W, kA3H, [](cairo_t* cr) {
                                       cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
                                       cairo_t* ic = cairo_create(img);
                                       cairo_set_source_rgb(ic, 0.9, 0.9, 0.8);
                                       cairo_paint(ic);
                                       cairo_destroy(ic);
                                       cairo_scale(cr, 10, 10);
                                       cairo_set_source_surface(cr, img, 5, 5);
                                       cairo_paint(cr);
                                       cairo_surface_destroy(img);
                                   }}});
    s.run_ok("document upload " + host::base64_encode(file));
    host::Outcome o = s.run("document import-pdf scan.pdf");
    ASSERT_TRUE(o.ok()) << o.text;
    EXPECT_NE(o.text.find("image numérisée seule"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("rien sur quoi s'accrocher"), std::string::npos) << o.text;
    const json d = s.dump();
    const json& plan = Layer(d, "Plan p. 1");
    ASSERT_EQ(plan["art"].dump().find("\"image\"") != std::string::npos, true) << plan.dump();
}

std::string encrypted(const std::string& file) {
    QPDF q;
    q.processMemoryFile("plan", file.data(), file.size());
    QPDFWriter w(q);
    w.setOutputMemory();
    w.setR6EncryptionParameters("secret", "maître", true, true, true, true, true, true, qpdf_r3p_full, true);
    w.write();
    auto b = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// A page whose content draws to a coordinate no float holds.
std::string huge_number(std::string file) {
    QPDF q;
    q.processMemoryFile("plan", file.data(), file.size());
    auto pages = QPDFPageDocumentHelper(q).getAllPages();
    pages[0].getObjectHandle().replaceKey(
        "/Contents", QPDFObjectHandle::newStream(&q, "0 0 m " + std::string(400, '9') + " 10 l S 0 0 m 1e999 nan l S"));
    QPDFWriter w(q);
    w.setOutputMemory();
    w.write();
    auto b = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

TEST(PdfPlan, BadFilesAreRefusedWithNothingChanged) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    const std::string good = pdf({{kA3W, kA3H, three_rooms}, {kA3W, kA3H, three_rooms}});
    std::vector<PageSpec> many(2000, PageSpec{20, 20, nullptr});
    struct Case {
        std::string what, bytes, pages, says;
    } cases[] = {
        {"not a PDF", "bonjour", "", "n'est pas un fichier PDF lisible"},
        {"truncated", good.substr(0, 40), "", "n'est pas un fichier PDF lisible"},
        {"encrypted", encrypted(good), "", "est protégé par un mot de passe"},
        {"2000 pages", pdf(many), "", "a 2000 pages (1000 au plus)"},
        {"10 m wide", pdf({{28346, 500, three_rooms}}), "", "mesure 1000,0 × 17,6 cm : plus de 508,0 cm de côté"},
        {"no page 5", good, "5", "pages incorrectes : « 5 »"},
        {"reversed range", good, "2-1", "pages incorrectes"},
        {"trailing comma", good, "1,", "pages incorrectes"},
        {"page 0", good, "0", "pages incorrectes"},
    };
    const json before = s.dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.run_ok("document upload " + host::base64_encode(c.bytes));
        host::Outcome o = s.run("document import-pdf plan.pdf" + (c.pages.empty() ? "" : " " + c.pages));
        EXPECT_EQ(o.status, host::Outcome::Refused) << o.text;
        EXPECT_NE(o.text.find(c.says), std::string::npos) << o.text;
        const json after = s.dump();
        EXPECT_EQ(after["document"], before["document"]);
        EXPECT_EQ(after["history"], before["history"]);
    }
    // Numbers beyond what a float holds in a content stream: refused or left out, never in the document.
    s.run_ok("document upload " + host::base64_encode(huge_number(good)));
    host::Outcome o = s.run("document import-pdf plan.pdf 1");
    const json after = s.dump();
    if (!o.ok()) {
        EXPECT_EQ(after["document"], before["document"]) << o.text;
    }
    for (const json& l : after["document"]["layers"]) EXPECT_EQ(l.dump().find("null"), std::string::npos) << l.dump();
}

} // namespace

namespace {

// The file with its first page's content replaced by `content`.
std::string with_content(const std::string& file, const std::string& content) {
    QPDF q;
    q.processMemoryFile("plan", file.data(), file.size());
    auto pages = QPDFPageDocumentHelper(q).getAllPages();
    pages[0].getObjectHandle().replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
    QPDFWriter w(q);
    w.setOutputMemory();
    w.write();
    auto b = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// The file with its first page drawing `content`, where « /Fm1 Do » draws a form of content `form`.
std::string with_form(const std::string& file, const std::string& content, const std::string& form) {
    QPDF q;
    q.processMemoryFile("plan", file.data(), file.size());
    auto pages = QPDFPageDocumentHelper(q).getAllPages();
    QPDFObjectHandle f = QPDFObjectHandle::newStream(&q, form);
    f.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    f.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    f.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 100]"));
    f = q.makeIndirectObject(f);
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm1", f);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    // The form may draw itself.
    f.getDict().replaceKey("/Resources", resources);
    QPDFObjectHandle page = pages[0].getObjectHandle();
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
    QPDFWriter w(q);
    w.setOutputMemory();
    w.write();
    auto b = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

TEST(PdfPlan, SidesAreCountedFromTheContentAloneNotFromItsStringsOrImages) {
    const std::string file = pdf({{kA3W, kA3H, nullptr}});
    struct Case {
        const char* content;
        size_t sides;
    } cases[] = {
        {"0 0 m 10 10 l 20 0 l S", 2},
        {"0 0 10 10 re 5 5 1 1 re f", 8},
        {"0 0 m 1 1 2 2 3 3 c 1 1 2 2 v 1 1 2 2 y h S", 3},
        {"BT /F1 12 Tf (l c v y re \\) l) Tj <6c20> Tj ET", 0},
        {"% 0 0 m 1 1 l S\n0 0 m 1 1 l S", 1},
        {"q BI /W 3 /H 1 /BPC 8 /CS /G ID l c EI Q 0 0 m 1 1 l S", 1},
        {"0 0 m 1 1 l/l 2 2 l S", 2}, // a name stuck to an operator is a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(host::pdf_page_sides(with_content(file, c.content), 1), c.sides);
    }
    // A form counts each time it is drawn, as a plan's repeated symbols do; one that draws itself
    // counts beyond any bound.
    EXPECT_EQ(
        host::pdf_page_sides(with_form(file, "/Fm1 Do q /Fm1 Do Q 0 0 m 5 5 l S /Fm1 Do", "0 0 m 1 1 l 2 2 l S"), 1),
        7u);
    EXPECT_GT(host::pdf_page_sides(with_form(file, "/Fm1 Do", "0 0 m 1 1 l S /Fm1 Do"), 1), 1000000000u);
}

// A grid of `lines` straight lines over the page.
void grid(cairo_t* cr, int lines) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.5);
    for (int i = 0; i < lines; ++i) {
        cairo_move_to(cr, 50, 50 + i * 2.0);
        cairo_line_to(cr, 1100, 50 + i * 2.0);
    }
    cairo_stroke(cr);
}

TEST(PdfPlan, APageBeyondItsBudgetIsRefusedWithNothingChanged) {
    // A room's names: few operators in the content, hundreds of sides once the glyphs are outlines.
    auto names = [](cairo_t* cr) {
        for (int i = 0; i < 8; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 0, 30.0 * i);
            text(cr);
            cairo_restore(cr);
        }
    };
    struct Case {
        std::string what, bytes;
        size_t sides;
        std::chrono::milliseconds time;
        std::string says;
    } cases[] = {
        {"sides drawn", pdf({{kA3W, kA3H, [](cairo_t* cr) { grid(cr, 120); }}}), 100, std::chrono::seconds(10),
         "la page 1 de « plan.pdf » compte plus de 100 segments de tracé : elle est trop chargée pour être importée"},
        {"glyphs as outlines", pdf({{kA3W, kA3H, names}}), 100, std::chrono::seconds(10),
         "la page 1 de « plan.pdf » compte plus de 100 segments de tracé"},
        {"too long to read", pdf({{kA3W, kA3H, three_rooms}}), 250000, std::chrono::milliseconds(0),
         "la page 1 de « plan.pdf » demande plus de 0 s de lecture : son importation est arrêtée, rien n'est changé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginSessionOptions o;
        o.pdfBudget.segments = c.sides;
        o.pdfBudget.time = c.time;
        PluginSession s(o);
        s.start();
        const json before = s.dump();
        s.run_ok("document upload " + host::base64_encode(c.bytes));
        host::Outcome out = s.run("document import-pdf plan.pdf");
        EXPECT_EQ(out.status, host::Outcome::Refused) << out.text;
        EXPECT_NE(out.text.find(c.says), std::string::npos) << out.text;
        const json after = s.dump();
        EXPECT_EQ(after["document"], before["document"]);
        EXPECT_EQ(after["history"], before["history"]);
        // Within its budget the same kind of page comes in.
        s.run_ok("document upload " + host::base64_encode(pdf({{kA3W, kA3H, [](cairo_t* cr) { grid(cr, 40); }}})));
        if (c.time.count() > 0) s.run_ok("document import-pdf plan.pdf");
    }
}

} // namespace
