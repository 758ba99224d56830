// The verbs of the figures' measures: `measures FILE.csv [UNIT]` for scripts, which names a file of
// this machine, and `figures …`, the « Mesures » palette's lines, whose export names a file inside
// the documents folder only.
#include "core/host.h"
#include "document/document.h"
#include "files/document_files.h"
#include "measure/figures.h"
#include "session/session.h"
#include "session/words.h"
#include "text/utf8.h"
#include "tools/editor.h"

#include <cctype>

namespace host {
namespace fs = std::filesystem;

namespace {

std::string quote(std::string_view s) { return "« " + std::string(s) + " »"; }

Outcome bad_unit(std::string_view word) {
    return Outcome::invalid("unité inconnue : " + quote(word) + " (mm, cm ou m)");
}

// Through the documents folder: a file inside it is written with no link followed. tell: say where
// the file went (the page's export).
Outcome write_csv(const DocumentsFolder& folder, Figures& figures, const fs::path& file, LengthUnit unit, bool tell) {
    const std::string name = quote(repair_utf8(file.filename().string()));
    if (int err = folder.write(file, figures.csv(unit)))
        return Outcome::refused("Impossible d'exporter " + name + " : " + DocumentsFolder::reason(err));
    if (!tell) return Outcome::done();
    return Outcome::done(name + " est exporté dans " + DocumentsFolder::place_of(file) + ".");
}

Outcome usage() {
    return Outcome::invalid("« figures » s'écrit : figures unit mm|cm|m | figures select N [shift] | "
                            "figures export NOM [replace]");
}

} // namespace

Outcome Session::measures(const Words& w) {
    LengthUnit unit = LengthUnit::Cm;
    if (w.size() == 3) {
        auto u = parse_length_unit(w[2]);
        if (!u) return bad_unit(w[2]);
        unit = *u;
    }
    const fs::path file{std::string(w[1])};
    std::error_code ec;
    if (fs::is_directory(file, ec)) return Outcome::refused(quote(std::string(w[1])) + " est un dossier");
    return write_csv(host_->files->folder(), *host_->figures, file, unit, false);
}

Outcome Session::figures(const Words& w) {
    Figures& figures = *host_->figures;
    std::string_view action = w[1];
    if (action == "unit" && w.size() == 3) {
        auto u = parse_length_unit(w[2]);
        if (!u) return bad_unit(w[2]);
        Figures::Palette p = figures.palette();
        p.unit = *u;
        figures.set_palette(p);
        return Outcome::done();
    }
    if (action == "select") {
        if (w.size() == 4 && w[3] != "shift") return usage();
        auto n = parse_integer(w[2]);
        if (!n) return Outcome::invalid("numéro de figure incorrect : " + quote(w[2]));
        HandleId group = figures.group_at(*n);
        if (!group) return Outcome::invalid("il n'y a pas de figure n° " + std::string(w[2]));
        const Document& doc = *host_->document;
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
        std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : "";
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail != ".csv") name += ".csv";
        std::string error;
        auto p = host_->files->folder().resolve(name, &error);
        if (!p) return Outcome::refused(error);
        std::error_code ec;
        if (fs::is_directory(*p, ec)) return Outcome::refused(quote(name) + " est un dossier");
        if (w.size() == 3 && fs::exists(*p, ec)) return Outcome::refused(quote(name) + " existe déjà");
        return write_csv(host_->files->folder(), figures, *p, figures.palette().unit, true);
    }
    return usage();
}

} // namespace host
