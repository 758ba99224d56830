// Containment of names by path element, after links are resolved, against the folder's real path.
#include "files/documents_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace host {
namespace fs = std::filesystem;

namespace {

// Finds the default documents folder, and turns relative names into paths under a root or lists
// what lies there. A name first passes textual checks, then is joined to the root and handed to
// inside(), which compares the paths with links resolved. Listing a sub-folder goes through the
// same resolve step, and each visible entry is tested again with inside(), since a link may sit at
// any level. Refusals come back as nullopt with the reason in *error.
std::string quoted(std::string_view s) { return "« " + std::string(s) + " »"; }

fs::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? fs::path(h) : fs::current_path();
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs.
std::optional<fs::path> user_dirs_documents() {
    fs::path config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) config = x;
    else config = home() / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        if (!line.starts_with(key) || line.back() != '"') continue;
        std::string v = line.substr(key.size(), line.size() - key.size() - 1);
        // Six characters skip "$HOME/", so "$HOME/Documents" gives "Documents"; a remaining
        // leading slash would make the right side absolute and replace home(). The min covers a
        // bare "$HOME", which has only five.
        if (v.starts_with("$HOME")) return home() / v.substr(std::min<size_t>(v.size(), 6));
        if (v.starts_with("/")) return fs::path(v);
    }
    return std::nullopt;
}

} // namespace

DocumentsFolder::DocumentsFolder(fs::path root) : root_(std::move(root)) {}

fs::path DocumentsFolder::default_root() {
    fs::path docs;
    if (const char* x = std::getenv("XDG_DOCUMENTS_DIR"); x && *x) docs = x;
    else if (auto d = user_dirs_documents()) docs = *d;
    else docs = home() / "Documents";
    return docs / "Tetrax";
}

// weakly_canonical resolves the part of a path that exists and keeps the rest, so a file not yet
// created can be tested too. A path that cannot be resolved counts as outside.
bool DocumentsFolder::inside(const fs::path& p) const {
    std::error_code ec;
    fs::path root = fs::weakly_canonical(root_, ec);
    if (ec) return false;
    fs::path real = fs::weakly_canonical(p, ec);
    if (ec) return false;
    auto r = root.begin(), q = real.begin();
    for (; r != root.end(); ++r, ++q) {
        if (r->empty() && std::next(r) == root.end()) break; // a trailing separator
        // Whole elements are compared, not characters: with root /d/Tetrax, the path
        // /d/Tetrax2/a.svg fails at "Tetrax2", though its text begins with the root's.
        if (q == real.end() || *r != *q) return false;
    }
    return true;
}

std::optional<fs::path> DocumentsFolder::resolve(std::string_view name, std::string* error) const {
    if (name.empty()) {
        *error = "aucun nom de fichier n'a été donné";
        return std::nullopt;
    }
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) {
            *error = "le nom " + quoted(name) + " contient un caractère de contrôle";
            return std::nullopt;
        }
    if (name.front() == '/') {
        *error = quoted(name) + " est un chemin absolu : seuls les noms dans le dossier des documents sont acceptés";
        return std::nullopt;
    }
    fs::path rel(name);
    // This must run before lexically_normal below, which would fold "a/../b" into "b" and hide the
    // "..".
    for (const fs::path& part : rel)
        if (part == "..") {
            *error = quoted(name) + " sort du dossier des documents : « .. » n'est pas accepté";
            return std::nullopt;
        }
    fs::path full = root_ / rel.lexically_normal();
    std::error_code ec;
    fs::create_directories(root_, ec);
    if (!inside(full)) {
        *error = quoted(name) + " mène hors du dossier des documents par un lien symbolique : refusé";
        return std::nullopt;
    }
    // The result is the path as named under root_, not the link-free form that inside() compared.
    return full;
}

std::optional<std::vector<DocumentsFolder::Entry>> DocumentsFolder::list(std::string_view folder,
                                                                           std::string* error) const {
    fs::path dir = root_;
    std::error_code ec;
    fs::create_directories(root_, ec);
    if (!folder.empty()) {
        auto d = resolve(folder, error);
        if (!d) return std::nullopt;
        dir = *d;
    }
    if (!fs::is_directory(dir, ec)) {
        *error = quoted(folder) + " n'est pas un dossier du dossier des documents";
        return std::nullopt;
    }
    std::vector<Entry> out;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (!inside(it->path())) continue;
        // A separate error code keeps one unreadable entry from ending the loop, whose condition
        // tests ec.
        std::error_code e2;
        bool isDir = fs::is_directory(it->path(), e2);
        // The extension matches in either case, so "PLAN.SVG" is listed; the length test keeps
        // end() - 4 within the name.
        bool svg = !isDir && fs::is_regular_file(it->path(), e2) && name.size() > 4 &&
                   std::equal(name.end() - 4, name.end(), ".svg", [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
        if (isDir || svg) out.push_back({name, isDir});
    }
    // Names compare by byte value, not by language: "Zone" comes before "abri".
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
    return out;
}

} // namespace host
