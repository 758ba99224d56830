// The verbs of documents. Scripts name files of this machine (open, save, export); the page acts
// through `document`, whose names are resolved inside the documents folder and nowhere else.
#include "core/host.h"
#include "document/document.h"
#include "files/document_files.h"
#include "images/image_info.h"
#include "measure/calibration.h"
#include "session/session.h"
#include "session/words.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

namespace host {
namespace fs = std::filesystem;

namespace {

std::string quote(std::string_view s) { return "« " + std::string(s) + " »"; }

// The most the page may send of one file in pieces.
constexpr size_t kMaxUpload = 48u << 20;

// Only `s` is lowered, so `end` must already be in lower case: ".svg" matches "Plan.SVG", but
// ".SVG" as `end` would match neither. The length test comes first because s.size() - end.size()
// is unsigned and would wrap round for a shorter text.
bool ends_with_ci(std::string_view s, std::string_view end) {
    if (s.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - end.size() + i])) != end[i]) return false;
    return true;
}

// "plan" becomes "plan.svg" and "plan.SVG" stays as typed, but "plan.txt" becomes "plan.txt.svg":
// another extension is kept and added to, not replaced.
std::string with_extension(std::string_view name, std::string_view ext) {
    std::string n(name);
    if (!ends_with_ci(n, ext)) n += ext;
    return n;
}

Outcome usage(std::string_view form) { return Outcome::invalid("« document » s'écrit : " + std::string(form)); }

// Where a file of the page went: the page shows it, so that the user finds the file.
Outcome went_to(const fs::path& file, std::string_view done) {
    return Outcome::done(quote(repair_utf8(file.filename().string())) + " est " + std::string(done) + " dans " +
                         DocumentsFolder::place_of(file) + ".");
}

} // namespace

Outcome Session::open(const Words& w) {
    if (replaying_) return Outcome::done();
    std::string message;
    if (!open_document(fs::path(std::string(w[1])), &message)) return Outcome::refused(message);
    return Outcome::done(message);
}

Outcome Session::export_verb(const Words& w) {
    std::string error, missing;
    if (!host_->files->export_pdf(fs::path(std::string(w[1])), &error, &missing)) return Outcome::refused(error);
    return Outcome::done(missing);
}

Outcome Session::save(const Words& w) {
    DocumentFiles& files = *host_->files;
    std::string error;
    bool ok = w.size() == 1 ? files.save(&error) : files.save_as(fs::path(std::string(w[1])), &error);
    return ok ? Outcome::done() : Outcome::refused(error);
}

Outcome Session::document(const Words& w) {
    std::string_view action = w[1];
    // In a replay only what builds the document up again runs (pieces of a file, an image placed
    // from them); a document that replaced the one before comes from where the log kept it, and
    // nothing is written, listed or asked of the recovery file.
    if (replaying_)
        return action == "upload" || action == "upload-clear" || action == "upload-from" || action == "import-image" ||
                       action == "import-pdf"
                   ? document_action(w)
                   : Outcome::done();
    return document_action(w);
}

Outcome Session::document_action(const Words& w) {
    DocumentFiles& files = *host_->files;
    const DocumentsFolder& folder = files.folder();
    std::string_view action = w[1];
    std::string error;
    // A name from the page, inside the documents folder; `replace` allows an existing file to go.
    auto target = [&](std::string_view ext, bool mayReplace, fs::path* out) -> std::optional<Outcome> {
        if (w.size() < 3) return usage("document " + std::string(action) + " NOM" + (mayReplace ? " [replace]" : ""));
        bool replace = mayReplace && w.size() == 4 && w[3] == "replace";
        if (w.size() > (mayReplace ? 4u : 3u) || (w.size() == 4 && !replace))
            return usage("document " + std::string(action) + " NOM" + (mayReplace ? " [replace]" : ""));
        std::string name = ext.empty() ? std::string(w[2]) : with_extension(w[2], ext);
        auto p = folder.resolve(name, &error);
        if (!p) return Outcome::refused(error);
        std::error_code ec;
        if (mayReplace && !replace && fs::exists(*p, ec)) return Outcome::refused(quote(name) + " existe déjà");
        if (fs::is_directory(*p, ec)) return Outcome::refused(quote(name) + " est un dossier");
        *out = *p;
        return std::nullopt;
    };
    fs::path p;
    if (action == "new" && w.size() == 2) {
        files.new_document(host_->calibration->pluginScale); // a new document takes the panel's scale
        document_replaced();
        return Outcome::done();
    }
    if (action == "open") {
        if (auto refused = target(".svg", false, &p)) return *refused;
        std::string message;
        std::error_code ec;
        if (!fs::exists(p, ec)) return Outcome::refused(quote(w[2]) + " n'existe pas dans le dossier des documents");
        if (!files.open(p, &message)) return Outcome::refused(message);
        document_replaced();
        return Outcome::done(message);
    }
    if (action == "save" && w.size() == 2) {
        if (!files.save(&error)) return Outcome::refused(error);
        return went_to(files.file(), "enregistré");
    }
    if (action == "save-as") {
        if (auto refused = target(".svg", true, &p)) return *refused;
        if (!files.save_as(p, &error)) return Outcome::refused(error);
        return went_to(p, "enregistré");
    }
    if (action == "export-pdf") {
        if (auto refused = target(".pdf", true, &p)) return *refused;
        std::string missing;
        if (!files.export_pdf(p, &error, &missing)) return Outcome::refused(error);
        // Where it went on the last line; before it, the images it could not include.
        Outcome o = went_to(p, "exporté");
        if (!missing.empty()) o.text = missing + "\n" + o.text;
        return o;
    }
    if ((action == "list" || action == "list-pdf") && w.size() <= 3) {
        // list-pdf: the plans that « Importer un plan PDF… » offers.
        auto entries =
            folder.list(w.size() == 3 ? w[2] : std::string_view(), &error, action == "list-pdf" ? ".pdf" : ".svg");
        if (!entries) return Outcome::refused(error);
        nlohmann::json list = nlohmann::json::array();
        for (const auto& e : *entries) {
            list.push_back({{"name", e.name}, {"folder", e.folder}});
            if (!e.note.empty()) list.back()["note"] = e.note;
        }
        // The names are shown repaired; a word of a script may still not be UTF-8.
        return Outcome::done(nlohmann::json{{"folder", w.size() == 3 ? std::string(w[2]) : ""}, {"entries", list}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    if (action == "pdf" && w.size() == 2) {
        std::string missing;
        std::string bytes = files.pdf(&error, &missing);
        if (bytes.empty()) return Outcome::refused(error);
        return Outcome::done(nlohmann::json{{"pdf", base64_encode(bytes)}, {"missing", missing}}.dump());
    }
    if (action == "upload" && w.size() == 3) {
        // Pieces of base64 text, each within one line of the page's channel, up to kMaxUpload.
        std::string piece;
        if (!base64_decode(w[2], &piece)) return Outcome::invalid("morceau de fichier illisible");
        if (upload_.size() + piece.size() > kMaxUpload) {
            upload_.clear();
            return Outcome::refused("le fichier est trop gros (48 Mio au plus)");
        }
        upload_ += piece;
        return Outcome::done();
    }
    if (action == "upload-from" && w.size() == 3) {
        // A file of the documents folder as the pieces of an upload, for the commands that take them.
        if (auto refused = target("", false, &p)) return *refused;
        std::string bytes;
        std::error_code ec;
        if (fs::file_size(p, ec) > kMaxUpload && !ec)
            return Outcome::refused("le fichier est trop gros (48 Mio au plus)");
        int err = 0;
        if (!folder.read(p, &bytes, &err)) return Outcome::refused(quote(w[2]) + " : " + DocumentsFolder::reason(err));
        upload_ = std::move(bytes);
        return Outcome::done();
    }
    if (action == "upload-clear" && w.size() == 2) {
        upload_.clear();
        return Outcome::done();
    }
    if ((action == "import-image" || action == "open-upload") && w.size() == 3) {
        std::string bytes = std::move(upload_);
        upload_.clear();
        std::string name(w[2]);
        if (action == "open-upload") {
            std::string message;
            if (!files.open_text(bytes, name, &message)) return Outcome::refused(message);
            document_replaced();
            return Outcome::done(message);
        }
        if (!files.import_image(std::move(bytes), name, &error)) return Outcome::refused(error);
        return Outcome::done();
    }
    if (action == "import-pdf" && (w.size() == 3 || w.size() == 4)) {
        std::string bytes = std::move(upload_);
        upload_.clear();
        return place_pdf(bytes, std::string(w[2]), w.size() == 4 ? w[3] : std::string_view());
    }
    // The page chooser's list; the pieces stay for the import that follows.
    if (action == "pdf-pages" && w.size() == 3) return pdf_page_list(upload_, std::string(w[2]));
    if (action == "image" && w.size() == 3) {
        // The bytes of a placed image, as a data: URL, by the key the snapshot gives it.
        const Document& doc = *host_->document;
        std::vector<HandleId> todo;
        for (int32_t i = 0; i < doc.layer_count(); ++i) todo.push_back(doc.layer_group(i));
        while (!todo.empty()) {
            const Art* a = doc.find(todo.back());
            todo.pop_back();
            if (!a) continue;
            if (a->type == kImageArt && image_key(a->image) == w[2])
                return Outcome::done("data:" + a->image.mime + ";base64," + base64_encode(*a->image.data));
            todo.insert(todo.end(), a->children.begin(), a->children.end());
        }
        return Outcome::refused("aucune image " + quote(w[2]) + " dans le document");
    }
    if (action == "recover" && w.size() == 2) return recover_document();
    if (action == "decline-recovery" && w.size() == 2) {
        files.decline_recovery();
        return Outcome::done();
    }
    if (action == "forget" && w.size() == 2) {
        files.forget_changes();
        return Outcome::done();
    }
    return usage("document new|open NOM|save|save-as NOM [replace]|export-pdf NOM [replace]|list [DOSSIER]|list-pdf "
                 "[DOSSIER]|pdf|"
                 "upload BASE64|upload-clear|upload-from NOM|import-image NOM|import-pdf NOM [PAGES]|pdf-pages "
                 "NOM|open-upload NOM|image CLÉ|"
                 "recover|decline-recovery|forget");
}

} // namespace host
