// The documents folder: where the page's file dialog looks and the only place that names coming from
// the page may reach. A name is a relative path inside it; `..`, absolute paths and symbolic links
// that lead out are refused with a French message.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class DocumentsFolder {
public:
    // The folder is created when missing (at the first use, not here).
    explicit DocumentsFolder(std::filesystem::path root);
    // $XDG_DOCUMENTS_DIR (or the user-dirs.dirs entry, or ~/Documents) / "Tetrax".
    static std::filesystem::path default_root();
    const std::filesystem::path& root() const { return root_; }

    // The file or folder `name` stands for ("plans/étage.svg"); nullopt and *error when the name is
    // empty, absolute, climbs with "..", holds a control character, or resolves (through links)
    // outside the folder.
    std::optional<std::filesystem::path> resolve(std::string_view name, std::string* error) const;

    struct Entry {
        std::string name; // as it appears in the folder, UTF-8
        bool folder = false;
    };
    // The sub-folders and SVG files of a folder inside ("" for the top), folders first, each group by
    // name; hidden entries and links leading out are left out.
    std::optional<std::vector<Entry>> list(std::string_view folder, std::string* error) const;

private:
    bool inside(const std::filesystem::path& p) const;
    std::filesystem::path root_;
};

} // namespace host
