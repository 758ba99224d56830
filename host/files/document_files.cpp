// The document's file and its recovery: every write atomic, so that a crash leaves the old file or the
// new one; files of the documents folder read and written through it (no link followed).
#include "files/document_files.h"

#include "AIArt.h"
#include "document/document.h"
#include "export/pdf.h"
#include "export/svg.h"
#include "files/file_io.h"
#include "images/image_info.h"
#include "images/image_pixels.h"
#include "files/pdf_import.h"
#include "files/svg_reader.h"
#include "measure/calibration.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace host {
namespace fs = std::filesystem;

namespace {

std::string guillemets(std::string_view s) { return "« " + std::string(s) + " »"; }

std::string display(const fs::path& file) { return repair_utf8(file.filename().string()); }

} // namespace

DocumentFiles::DocumentFiles(Document& document, DocumentFileOptions options)
    : doc_(&document), options_(std::move(options)),
      folder_(options_.documents.empty() ? DocumentsFolder::default_root() : options_.documents) {
    savedRevision_ = doc_->revision();
}

DocumentFiles::~DocumentFiles() = default;

void DocumentFiles::rebind(Document& document) {
    ++revision_;
    doc_ = &document;
    // Revisions are the old document's: none of them says "saved" or "written" for this one.
    savedRevision_.reset();
    recoveredRevision_ = UINT64_MAX;
}

std::string DocumentFiles::name() const {
    return !file_.empty() ? display(file_) : !suggested_.empty() ? suggested_ : "Sans titre";
}

bool DocumentFiles::dirty() const { return !savedRevision_ || *savedRevision_ != doc_->revision(); }

void DocumentFiles::clean_again() {
    ++revision_;
    savedRevision_ = doc_->revision();
}

void DocumentFiles::saved_now() {
    ++revision_;
    savedRevision_ = doc_->revision();
    if (recovery_ && recoveryOnDisk_) recovery_->discard();
    recoveryOnDisk_ = false;
}

bool DocumentFiles::open(const fs::path& given, std::string* message) {
    ++revision_;
    // Absolute, so that a recovery file still names it from another working folder.
    std::error_code ec;
    fs::path file = fs::absolute(given, ec);
    if (ec) file = given;
    std::string text;
    int err = 0;
    if (!folder_.read(file, &text, &err)) {
        if (err != ENOENT) {
            *message = "Impossible d'ouvrir " + guillemets(display(file)) + " : " + DocumentsFolder::reason(err);
            return false;
        }
        // A name for a document yet to be written: it is created at the first save.
        if (beforeReplacing_) beforeReplacing_();
        doc_->replace_with(Document());
        file_ = file;
        suggested_.clear();
        saved_now();
        message->clear();
        return true;
    }
    SvgImport in;
    if (!read_svg(text, display(file), &in, message)) return false;
    if (beforeReplacing_) beforeReplacing_();
    doc_->replace_with(in.document);
    file_ = file;
    suggested_.clear();
    saved_now();
    *message = in.summary();
    return true;
}

bool DocumentFiles::open_text(std::string_view text, const std::string& name, std::string* message) {
    ++revision_;
    SvgImport in;
    if (!read_svg(text, name, &in, message)) return false;
    if (beforeReplacing_) beforeReplacing_();
    doc_->replace_with(in.document);
    file_.clear();
    suggested_ = fs::path(name).filename().string(); // the name « Enregistrer sous… » proposes
    savedRevision_.reset();                          // it exists nowhere here until saved
    *message = in.summary();
    return true;
}

bool DocumentFiles::save(std::string* error) {
    ++revision_;
    if (file_.empty()) {
        *error = "le document n'a pas encore de nom : « Enregistrer sous… » lui en donne un";
        return false;
    }
    return save_as(file_, error);
}

bool DocumentFiles::save_as(const fs::path& file, std::string* error) {
    ++revision_;
    if (int err = folder_.write(file, document_svg(*doc_))) {
        *error = "Impossible d'enregistrer " + guillemets(display(file)) + " : " + DocumentsFolder::reason(err);
        return false;
    }
    file_ = file;
    suggested_.clear();
    saved_now();
    return true;
}

std::string DocumentFiles::pdf(std::string* error, std::string* missing) const {
    return document_pdf(*doc_, error, missing);
}

bool DocumentFiles::export_pdf(const fs::path& file, std::string* error, std::string* missing) {
    std::string why;
    std::string bytes = document_pdf(*doc_, &why, missing);
    int err = bytes.empty() ? 0 : folder_.write(file, bytes);
    if (bytes.empty() || err) {
        *error =
            "Impossible d'exporter " + guillemets(display(file)) + " : " + (err ? DocumentsFolder::reason(err) : why);
        return false;
    }
    return true;
}

void DocumentFiles::new_document(const DrawingScale& scale) {
    ++revision_;
    Document fresh;
    fresh.set_scale(scale);
    if (beforeReplacing_) beforeReplacing_();
    doc_->replace_with(fresh);
    file_.clear();
    suggested_.clear();
    saved_now();
}

bool DocumentFiles::import_image(std::string bytes, const std::string& name, std::string* error) {
    ++revision_;
    ImageInfo info;
    if (!image_info(bytes, &info)) {
        *error = guillemets(name) + " n'est pas une image PNG ou JPEG lisible";
        return false;
    }
    // Read through now, so that what is placed is what the PDF can draw.
    std::string why;
    if (!check_image(bytes, info, &why)) {
        *error = why + " ; " + guillemets(name) + " n'est pas placée";
        return false;
    }
    double W = doc_->artboard_width(), H = doc_->artboard_height();
    double w, h;
    if (info.dpiX > 0 && info.dpiY > 0) {
        w = info.width * 72.0 / info.dpiX;
        h = info.height * 72.0 / info.dpiY;
    } else {
        double s = std::min(W / info.width, H / info.height);
        w = info.width * s;
        h = info.height * s;
    }
    // Centred on the artboard; pixel rows run downward from the top edge.
    double left = (W - w) / 2, top = (H + h) / 2;
    PlacedImage im;
    im.mime = info.mime;
    im.width = info.width;
    im.height = info.height;
    im.data = std::make_shared<const std::string>(std::move(bytes));
    im.placement = {static_cast<float>(w / info.width),
                    0,
                    0,
                    static_cast<float>(-h / info.height),
                    static_cast<float>(left),
                    static_cast<float>(top)};
    AILayerHandle layer = nullptr;
    AIArtHandle group = nullptr, art = nullptr;
    if (doc_->insert_layer(nullptr, kPlaceBelowAll, &layer) != kNoErr ||
        doc_->first_art_of_layer(layer, &group) != kNoErr ||
        doc_->new_image(kPlaceInsideOnTop, group, std::move(im), &art) != kNoErr) {
        if (layer) doc_->delete_layer(layer);
        *error = guillemets(name) + " ne peut pas être placée";
        return false;
    }
    doc_->set_layer_title(layer, "Plan");
    doc_->set_layer_editable(layer, false);
    doc_->set_art_name(art, name);
    return true;
}

bool DocumentFiles::import_pdf(std::string_view bytes, const std::string& name, std::string_view pagesText,
                               std::string* message, std::optional<DrawingScale>* scale, std::string* error) {
    ++revision_;
    std::vector<PdfPageInfo> infos;
    std::vector<int> numbers;
    std::vector<PdfPage> pages;
    if (!pdf_pages(bytes, name, &infos, error) ||
        !parse_page_list(pagesText, static_cast<int>(infos.size()), &numbers, error) ||
        !read_pdf_pages(bytes, name, numbers, &pages, error, pdfBudget_))
        return false;
    // A second file's layers carry its name, so that two « Plan p. 1 » can be told apart.
    bool named = false;
    for (int32_t i = 0; i < doc_->layer_count(); ++i)
        if (const Layer* l = doc_->find(doc_->layer_at(i)); l && l->title.starts_with("Plan p. ")) named = true;
    std::vector<AILayerHandle> made;
    std::vector<std::string> lines;
    for (const PdfPage& p : pages) {
        AILayerHandle layer = nullptr;
        if (doc_->insert_layer(nullptr, kPlaceBelowAll, &layer) != kNoErr ||
            doc_->copy_art_of(p.art, layer) != kNoErr) {
            if (layer) made.push_back(layer);
            for (AILayerHandle l : made) doc_->delete_layer(l);
            *error = guillemets(name) + " ne peut pas être placé";
            return false;
        }
        made.push_back(layer);
        std::string title = "Plan p. " + std::to_string(p.info.number) + (named ? " (" + name + ")" : "");
        doc_->set_layer_title(layer, title);
        doc_->set_layer_editable(layer, false);
        std::string line = title + " : ";
        if (p.paths == 0 && p.images > 0) {
            line += "une image numérisée seule, placée comme image : rien sur quoi s'accrocher";
        } else {
            line += std::to_string(p.paths) + (p.paths == 1 ? " tracé" : " tracés");
            if (p.images)
                line += ", " + std::to_string(p.images) + (p.images == 1 ? " image placée" : " images placées");
            if (p.glyphs)
                line += ", " + std::to_string(p.glyphs) +
                        (p.glyphs == 1 ? " caractère importé comme contour" : " caractères importés comme contours");
        }
        if (!p.leftOut.empty()) line += " ; " + p.leftOut;
        lines.push_back(line);
    }
    // The scale of the first page; another one on a later page is said, not taken.
    scale->reset();
    const PdfPage& first = pages.front();
    if (first.info.scale) {
        *scale = first.info.scale;
        std::string ratio = first.info.ratio.empty() ? "" : " (" + first.info.ratio + ")";
        lines.push_back("Échelle du plan : " + calibration::scale_text(*first.info.scale) + ratio);
    }
    for (const PdfPage& p : pages) {
        if (&p == &first || p.info.scale == first.info.scale) continue;
        lines.push_back("Les pages choisies n'ont pas la même échelle : celle de la page " +
                        std::to_string(first.info.number) + " est gardée");
        break;
    }
    message->clear();
    for (const std::string& l : lines) *message += (message->empty() ? "" : "\n") + l;
    return true;
}

// [recovery] -----------------------------------------------------------------------------------------

void DocumentFiles::start() {
    ++revision_;
    if (options_.recovery.empty() || recovery_) return;
    recovery_ = std::make_unique<Recovery>(options_.recovery);
    if (!recovery_->usable()) {
        recoveryProblem_ = "pas de fichier de récupération : " + recovery_->problem();
        recovery_.reset();
        return;
    }
    offered_ = recovery_->find_orphan();
    if (!offered_) return;
    // What can be read is offered; the user is told beforehand what cannot.
    SvgImport in;
    std::string why;
    offeredDrawing_ = !offered_->svg.empty() && read_svg(offered_->svg, "la récupération", &in, &why);
    offeredDamage_.clear();
    if (!offeredDrawing_)
        offeredDamage_ = offered_->undo.empty()
                             ? "le fichier est abîmé, ni son dessin ni son historique ne peuvent être relus"
                             : "son dessin est abîmé, il sera refait à partir de l'historique des modifications";
}

const std::string& DocumentFiles::offered_undo() const {
    static const std::string none;
    return offered_ ? offered_->undo : none;
}

// The recorded path is the dead session's, and the file is not proof that the user chose it: a
// document recovered from it is saved without a question only inside the documents folder.
fs::path DocumentFiles::inside_documents(const std::string& recorded) const {
    if (recorded.empty()) return {};
    std::error_code ec;
    fs::path file = fs::absolute(recorded, ec).lexically_normal();
    if (ec) return {};
    // The folder as given, and as its links lead (the recorded path may have been either).
    for (const fs::path& root : {fs::absolute(folder_.root(), ec), fs::weakly_canonical(folder_.root(), ec)}) {
        fs::path rel = file.lexically_relative(root.lexically_normal());
        if (rel.empty() || rel == "." || *rel.begin() == "..") continue;
        std::string why;
        auto resolved = folder_.resolve(rel.string(), &why);
        if (resolved && !fs::is_directory(*resolved, ec)) return *resolved;
    }
    return {};
}

bool DocumentFiles::recover(std::string* error) {
    ++revision_;
    if (!offered_) {
        *error = "aucun document à récupérer";
        return false;
    }
    SvgImport in;
    if (!offeredDrawing_ && offered_->undo.empty()) {
        *error = "le fichier de récupération est abîmé : ni son dessin ni son historique ne peuvent être relus ; il "
                 "reste proposé jusqu'à ce qu'il soit ignoré";
        return false;
    }
    if (offeredDrawing_ && !read_svg(offered_->svg, "la récupération", &in, error)) return false;
    if (beforeReplacing_) beforeReplacing_();
    if (offeredDrawing_) doc_->replace_with(in.document);
    file_ = inside_documents(offered_->document);
    // Outside, its name is still the one « Enregistrer sous… » proposes.
    suggested_ = file_.empty() && !offered_->document.empty() ? display(offered_->document) : std::string();
    savedRevision_.reset(); // unsaved: it is written to its own recovery file at the next idle
    Recovery::remove(offered_->file);
    offered_.reset();
    return true;
}

void DocumentFiles::decline_recovery() {
    ++revision_;
    if (!offered_) return;
    Recovery::remove(offered_->file);
    offered_.reset();
}

void DocumentFiles::forget_changes() { saved_now(); }

void DocumentFiles::write_recovery(Clock::time_point now) {
    ++revision_;
    recoveredUndo_ = undoState_.version ? undoState_.version() : 0;
    // Only copied here: the writer thread makes the texts, so that the host thread does not wait the
    // tens of milliseconds they take for a document of thousands of figures.
    auto svg = std::make_shared<const SvgCopy>(*doc_);
    Recovery::Text undo;
    if (undoState_.copy) undo = undoState_.copy();
    else if (undoState_.text) undo = [text = undoState_.text()]() mutable { return std::move(text); };
    recovery_->write(
        file_.string(), [svg] { return svg->text(); }, std::move(undo));
    recoveredRevision_ = doc_->revision();
    recoveryOnDisk_ = true;
    lastRecovery_ = now;
}

bool DocumentFiles::recovery_current() const {
    return recoveryOnDisk_ && recoveredRevision_ == doc_->revision() &&
           (!undoState_.version || recoveredUndo_ == undoState_.version());
}

std::optional<DocumentFiles::Clock::time_point> DocumentFiles::idle(Clock::time_point now) {
    if (!recovery_) return std::nullopt;
    if (!dirty()) {
        if (recoveryOnDisk_) saved_now();
        return std::nullopt;
    }
    if (recovery_current()) {
        unwrittenSince_.reset();
        return std::nullopt;
    }
    // A write copies the document on the host thread (the texts are made on the writer's), and
    // writes the whole file: a guide following the mouse changes the document at every move, and is
    // not worth a copy and a file at every move. So a change waits until the document has been quiet
    // for recoveryDelay, and a stream of changes at most ten times that; never more than one write
    // per recoveryDelay.
    uint64_t undo = undoState_.version ? undoState_.version() : 0;
    if (!unwrittenSince_ || seenRevision_ != doc_->revision() || seenUndo_ != undo) {
        seenRevision_ = doc_->revision();
        seenUndo_ = undo;
        lastChange_ = now;
        if (!unwrittenSince_) unwrittenSince_ = now;
    }
    Clock::time_point due =
        std::max(lastRecovery_ + options_.recoveryDelay,
                 std::min(lastChange_ + options_.recoveryDelay, *unwrittenSince_ + 10 * options_.recoveryDelay));
    if (now < due) return due;
    write_recovery(now);
    unwrittenSince_.reset();
    return std::nullopt;
}

void DocumentFiles::finish() {
    ++revision_;
    if (!recovery_) return;
    if (!dirty()) saved_now();
    else if (!recovery_current()) write_recovery(Clock::now());
    recovery_->flush();
}

void DocumentFiles::flush_recovery() {
    if (recovery_) recovery_->flush();
}

nlohmann::json DocumentFiles::to_json() const {
    nlohmann::json recovery;
    if (offered_) {
        char when[16] = "";
        std::tm tm{};
        if (localtime_r(&offered_->modified, &tm)) std::strftime(when, sizeof when, "%H:%M", &tm);
        recovery = {{"modified", when},
                    {"name", offered_->document.empty() ? "Sans titre" : display(offered_->document)},
                    {"damage", offeredDamage_}};
    }
    return {{"name", name()}, {"dirty", dirty()}, {"recovery", recovery}};
}

} // namespace host
