/*
 * Resolves a relative name under a folder in two steps: the text of the name is screened first,
 * then the resolved path is compared with the resolved root, since a link could still lead out.
 */
#include "core/paths.h"

#include <system_error>

namespace host {

namespace fs = std::filesystem;

bool lies_below(const fs::path& root, const fs::path& file) {
    auto r = root.begin(), f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (r->empty() && std::next(r) == root.end()) break; // "/srv/web/": the last element is empty
        if (f == file.end() || *r != *f) return false;
    }
    return f != file.end() && !f->empty();
}

std::optional<fs::path> regular_file_below(const fs::path& root, std::string_view rel) {
    if (rel.empty() || rel.find('\\') != std::string_view::npos || rel.find('\0') != std::string_view::npos)
        return std::nullopt;
    fs::path p(rel);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return std::nullopt;
    for (const fs::path& part : p)
        if (part == "..") return std::nullopt;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    const fs::path full = fs::weakly_canonical(base / p, ec);
    // Both paths were resolved alike, so their elements compare directly. weakly_canonical accepts
    // a missing file, which is_regular_file then refuses.
    if (ec || !lies_below(base, full) || !fs::is_regular_file(full, ec)) return std::nullopt;
    return full;
}

} // namespace host
