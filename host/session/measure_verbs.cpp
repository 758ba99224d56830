// The verbs of the figures' measures: `measures FILE.csv [UNIT]` for scripts, which names a file of
// this machine, and `figures …`, the « Mesures » palette's lines, whose export names a file inside
// the documents folder only.
#include "core/host.h"
#include "document/document.h"
#include "files/document_files.h"
#include "measure/calibration.h"
#include "measure/figures.h"
#include "session/session.h"
#include "session/words.h"
#include "text/utf8.h"
#include "tools/editor.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace host {
namespace fs = std::filesystem;

namespace {

std::string quote(std::string_view s) { return "« " + std::string(s) + " »"; }

// Shared by `measures` and `figures unit`, so both refuse a unit in the same words.
Outcome bad_unit(std::string_view word) {
    return Outcome::invalid("unité inconnue : " + quote(word) + " (mm, cm ou m)");
}

// Through the documents folder: a file inside it is written with no link followed. tell: say where
// the file went (the page's export).
Outcome write_csv(const DocumentsFolder& folder, Figures& figures, const fs::path& file, LengthUnit unit, bool tell) {
    // A file name may hold bytes that are not UTF-8; only the message takes the repaired form, the
    // file is written under its own name.
    const std::string name = quote(repair_utf8(file.filename().string()));
    // write() gives 0 on success, otherwise an error number that reason() turns into words.
    if (int err = folder.write(file, figures.csv(unit)))
        return Outcome::refused("Impossible d'exporter " + name + " : " + DocumentsFolder::reason(err));
    if (!tell) return Outcome::done();
    return Outcome::done(name + " est exporté dans " + DocumentsFolder::place_of(file) + ".");
}

Outcome write_xlsx(const DocumentsFolder& folder, Figures& figures, const fs::path& file, LengthUnit unit, bool tell) {
    const std::string name = quote(repair_utf8(file.filename().string()));
    std::string error;
    // Built whole before the file is touched: an empty result means failure, with the cause in
    // `error`, and then nothing is written.
    const std::string bytes = figures.xlsx(unit, &error);
    if (bytes.empty()) return Outcome::refused("Impossible d'exporter " + name + " : " + error);
    if (int err = folder.write(file, bytes))
        return Outcome::refused("Impossible d'exporter " + name + " : " + DocumentsFolder::reason(err));
    if (!tell) return Outcome::done();
    return Outcome::done(name + " est exporté dans " + DocumentsFolder::place_of(file) + ".");
}

// A category as a row shows it and the document keeps it: one line of UTF-8, no control character
// (which an XML attribute cannot hold), 200 bytes at most.
bool category_text(std::string_view text) {
    // The limit counts bytes, not characters: "é" takes two, so 100 of them fit and 101 do not. An
    // empty text passes; a caller that needs one must check for it.
    if (text.size() > 200 || !is_utf8(text)) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Without the cast, where char is signed, the bytes of an accented letter would be
        // negative, fall below 0x20 and be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// The file's extension in lower case (".csv", ".xlsx"), "" for none.
std::string extension(std::string_view name) {
    // Only the last extension counts, and a leading dot starts a name rather than an extension:
    // "Plan.XLSX" gives ".xlsx", "plan.v2" gives ".v2" and ".csv" alone gives "".
    std::string e = fs::path(std::string(name)).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

Outcome usage() {
    return Outcome::invalid("« figures » s'écrit : figures unit mm|cm|m | figures select N [shift] | "
                            "figures export NOM[.csv|.xlsx] [replace] | figures category N TEXTE | "
                            "figures height N LONGUEUR");
}

} // namespace

// Centimetres unless a third word names the unit. The path is used as given, and an existing file
// is no reason to refuse here, unlike in `figures export`.
Outcome Session::measures(const Words& w) {
    LengthUnit unit = LengthUnit::Cm;
    if (w.size() == 3) {
        auto u = parse_length_unit(w[2]);
        if (!u) return bad_unit(w[2]);
        unit = *u;
    }
    const fs::path file{std::string(w[1])};
    std::error_code ec;
    // With an error code the test does not throw: a path that does not exist yet simply is not a
    // folder and goes on to be written.
    if (fs::is_directory(file, ec)) return Outcome::refused(quote(std::string(w[1])) + " est un dossier");
    // Any other extension, or none, gives CSV under the name as it stands: "plan.txt" stays
    // "plan.txt".
    if (extension(w[1]) == ".xlsx") return write_xlsx(host_->files->folder(), *host_->figures, file, unit, false);
    return write_csv(host_->files->folder(), *host_->figures, file, unit, false);
}

Outcome Session::figures(const Words& w) {
    Figures& figures = *host_->figures;
    std::string_view action = w[1];
    if (action == "unit" && w.size() == 3) {
        auto u = parse_length_unit(w[2]);
        if (!u) return bad_unit(w[2]);
        // The palette is copied, changed in one field and set back, so that its other settings
        // stay as they are.
        Figures::Palette p = figures.palette();
        p.unit = *u;
        figures.set_palette(p);
        return Outcome::done();
    }
    if (action == "select") {
        // "shift" is the one fourth word let through, so the word count alone can tell
        // select_art() below whether it was given.
        if (w.size() == 4 && w[3] != "shift") return usage();
        auto n = parse_integer(w[2]);
        if (!n) return Outcome::invalid("numéro de figure incorrect : " + quote(w[2]));
        HandleId group = figures.group_at(*n);
        if (!group) return Outcome::invalid("il n'y a pas de figure n° " + std::string(w[2]));
        const Document& doc = *host_->document;
        // A figure on a hidden or locked layer is refused before the selection is touched.
        const Layer* layer = doc.layer(doc.find(group)->layer);
        if (layer && (!layer->visible || !layer->editable))
            return Outcome::refused("la figure est sur le calque " + quote(layer->title) + ", masqué ou verrouillé");
        host_->editor->select_art(group, w.size() == 4);
        return Outcome::done();
    }
    if (action == "export") {
        if (w.size() == 4 && w[3] != "replace") return usage();
        // A replay writes nothing.
        if (replaying_) return Outcome::done();
        std::string name(w[2]);
        const bool xlsx = extension(name) == ".xlsx";
        // Another extension is kept and added to: "plan" becomes "plan.csv" and "plan.v2" becomes
        // "plan.v2.csv", while "plan.CSV" stays. It must be done before resolve(), so that the
        // checks below look at the file that will be written.
        if (!xlsx && extension(name) != ".csv") name += ".csv";
        std::string error;
        auto p = host_->files->folder().resolve(name, &error);
        if (!p) return Outcome::refused(error);
        std::error_code ec;
        // Tested before the existing file and whatever the word count, so `replace` cannot aim at
        // a folder.
        if (fs::is_directory(*p, ec)) return Outcome::refused(quote(name) + " est un dossier");
        // Three words mean that `replace` was not given; a fourth has already been checked to be
        // that word.
        if (w.size() == 3 && fs::exists(*p, ec)) return Outcome::refused(quote(name) + " existe déjà");
        if (xlsx) return write_xlsx(host_->files->folder(), figures, *p, figures.palette().unit, true);
        return write_csv(host_->files->folder(), figures, *p, figures.palette().unit, true);
    }
    if (action == "count" && w.size() == 3) {
        const std::string category(w[2]);
        // The empty text is refused here, whereas `figures category` accepts it.
        if (category.empty() || !category_text(category))
            return Outcome::invalid("catégorie incorrecte : " + quote(repair_utf8(category)));
        figures.set_count_category(category);
        return Outcome::done();
    }
    if ((action == "category" || action == "height") && w.size() == 4) {
        // A row of "surfaces" (1 for the first), a room for its height.
        auto n = parse_integer(w[2]);
        const auto& rows = figures.surfaces().rows(figures.palette().unit);
        // Rows are numbered from 1: with three rows, 1 to 3 pass. The test for less than 1 is
        // needed beside the size test, since 0 would pass the latter and then index far outside
        // the rows.
        if (!n || *n < 1 || static_cast<uint64_t>(*n) > rows.size())
            return Outcome::invalid("il n'y a pas de surface n° " + std::string(w[2]));
        const Surfaces::Row& r = rows[static_cast<size_t>(*n - 1)];
        // What is needed of the row is copied out, so that nothing after the note is changed reads
        // from the rows again.
        const HandleId art = r.art;
        const bool room = r.room;
        const std::string name = r.name;
        Document& doc = *host_->document;
        // Only a locked layer stops a change of note; a hidden one does not, unlike in `select`.
        if (const Layer* layer = doc.layer(doc.find(art)->layer); layer && !layer->editable)
            return Outcome::refused(quote(name) + " est sur le calque " + quote(layer->title) + ", verrouillé");
        std::string value;
        if (action == "category") {
            value = std::string(w[3]);
            if (!category_text(value)) return Outcome::invalid("catégorie incorrecte : " + quote(repair_utf8(value)));
        } else {
            // A surface that is not a room can take a category but no height.
            if (!room) return Outcome::refused(quote(name) + " n'est pas une pièce : elle n'a pas de hauteur de mur");
            std::string why;
            auto h = calibration::parse_length(w[3], &why);
            if (!h) return Outcome::invalid(why);
            char buf[64];
            // to_chars ignores the locale, so one number always gives one text, which the
            // comparison with the stored note below relies on.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *h);
            value.assign(buf, end);
        }
        // A value equal to the note already there ends here as done, before set_note() and step(),
        // so repeating a command adds no step.
        if (doc.note(to_handle<AIArtHandle>(art), action == "category" ? "category" : "height") == value)
            return Outcome::done();
        if (doc.set_note(to_handle<AIArtHandle>(art), action == "category" ? "category" : "height", value) != kNoErr)
            return Outcome::refused(quote(name) + " ne peut pas être modifié");
        // Reached only once the note has been set: a refused value leaves no step behind.
        host_->editor->step(action == "category" ? "Catégorie" : "Hauteur des murs");
        return Outcome::done();
    }
    // An unknown action ends here, and so does a known one whose word count did not match its
    // branch.
    return usage();
}

} // namespace host
