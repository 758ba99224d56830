// The one rule for "this file stays under that folder": the page's static files, the plug-ins'
// resources (and the documents folder's names) are resolved by it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace host {

// Whether `file` lies strictly below `root`, element by element ("/a/bc" is not below "/a/b"); a
// trailing separator of root does not count. Lexical: give it resolved paths.
bool lies_below(const std::filesystem::path& root, const std::filesystem::path& file);

// A relative name resolved under `root`, through whatever links it crosses, when the file it leads
// to is a regular file that still lies below root (itself resolved); nullopt for an empty name, an
// absolute one, a root name, a ".." element, a backslash, a missing file, or a link that leads out.
std::optional<std::filesystem::path> regular_file_below(const std::filesystem::path& root, std::string_view rel);

} // namespace host
