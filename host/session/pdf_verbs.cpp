// Plans in PDF: `import-pdf FILE [PAGES]` for scripts, `document import-pdf NAME [PAGES]` for the
// page's upload, and the page chooser's list. A page's measure gives the panel its scale as a
// calibration does, in the same undo step as the pages.
#include "adm/dialog_manager.h"
#include "core/host.h"
#include "core/tetrax_facts.h"
#include "document/document.h"
#include "files/document_files.h"
#include "files/file_io.h"
#include "images/image_info.h"
#include "files/pdf_import.h"
#include "measure/calibration.h"
#include "session/session.h"
#include "session/words.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

namespace host {
namespace fs = std::filesystem;

namespace {

using tetrax::kPanel;
// As much as the page may upload, and more: plans drawn by CAD programs are large.
constexpr uintmax_t kMaxPdfFile = 256u << 20;
constexpr int kThumbnailSide = 96;

bool same_scale(const DrawingScale& a, const DrawingScale& b) {
    return static_cast<float>(a.drawing) == static_cast<float>(b.drawing) &&
           static_cast<float>(a.real) == static_cast<float>(b.real);
}

} // namespace

Outcome Session::import_pdf(const Words& w) {
    const fs::path file{std::string(w[1])};
    std::string name = repair_utf8(file.filename().string());
    std::error_code ec;
    uintmax_t size = fs::file_size(file, ec);
    if (ec) return Outcome::refused("« " + name + " » ne peut pas être lu");
    if (size > kMaxPdfFile) return Outcome::refused("« " + name + " » est trop gros (256 Mio au plus)");
    std::string bytes;
    if (!read_file(file, &bytes)) return Outcome::refused("« " + name + " » ne peut pas être lu");
    return place_pdf(bytes, name, w.size() == 3 ? w[2] : std::string_view());
}

Outcome Session::place_pdf(std::string_view bytes, const std::string& name, std::string_view pages) {
    std::string message, error;
    std::optional<DrawingScale> scale;
    if (!host_->files->import_pdf(bytes, name, pages, &message, &scale, &error)) return Outcome::refused(error);
    stepDone_ = "Importation de plan PDF";
    if (!scale) return Outcome::done(message);
    Calibration& c = *host_->calibration;
    Document& doc = *host_->document;
    if (replaying_) {
        // As a calibration replays: the panel's lines come from the log after this one.
        if ((!host_->adm->find(kPanel) || same_scale(c.pluginScale, *scale)) && !same_scale(doc.scale(), *scale))
            doc.set_scale(*scale);
        return Outcome::done(message);
    }
    std::string why;
    if (!apply_scale(*scale, true, &why) && !why.empty())
        message += "\nL'échelle n'a pas pu être donnée au panneau : " + why;
    if (!same_scale(doc.scale(), *scale)) doc.set_scale(*scale);
    return Outcome::done(message);
}

Outcome Session::pdf_page_list(std::string_view bytes, const std::string& name) {
    std::vector<PdfPageInfo> infos;
    std::string error;
    if (!pdf_pages(bytes, name, &infos, &error)) return Outcome::refused(error);
    nlohmann::json list = nlohmann::json::array();
    for (const PdfPageInfo& p : infos) {
        nlohmann::json j = {{"page", p.number},
                            {"width", std::round(p.width * 100) / 100},
                            {"height", std::round(p.height * 100) / 100}};
        if (p.scale) j["scale"] = calibration::scale_text(*p.scale);
        // Paths and a thumbnail for the first pages only: a long file is listed at once.
        if (p.number <= PdfLimits::kMaxChosen) {
            std::vector<PdfPage> read;
            if (read_pdf_pages(bytes, name, {p.number}, &read, &error)) j["paths"] = read.front().paths;
            else j["problem"] = error;
            std::string png = pdf_thumbnail(bytes, p.number, kThumbnailSide);
            if (!png.empty()) j["thumbnail"] = "data:image/png;base64," + base64_encode(png);
        }
        list.push_back(std::move(j));
    }
    return Outcome::done(
        nlohmann::json{{"name", name}, {"pages", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace host
