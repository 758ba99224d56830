// The documents folder: where the page's file dialog looks and the only place that names coming from
// the page may reach. A name is a relative path inside it; `..`, absolute paths and symbolic links are
// refused with a French message, and every read and write of a file inside goes element by element
// from the folder's descriptor, no link followed, so that nothing that changes in the folder between
// a check and a write can lead a write or a read outside.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace host {

class DocumentsFolder {
public:
    // The folder is created when missing (at the first use, not here).
    explicit DocumentsFolder(std::filesystem::path root);
    // $XDG_DOCUMENTS_DIR (or the user-dirs.dirs entry, or ~/Documents) / "Tetrax".
    static std::filesystem::path default_root();
    const std::filesystem::path& root() const { return root_; } // absolute

    // The file or folder `name` stands for ("plans/étage.svg"); nullopt and *error when the name is
    // empty, absolute, climbs with "..", holds a control character, has an element of more than
    // 255 bytes, or goes through a symbolic link. An element shown repaired by list() (a name that
    // is not UTF-8) stands for the entry it was shown for.
    std::optional<std::filesystem::path> resolve(std::string_view name, std::string* error) const;

    struct Entry {
        std::string name; // as shown: valid UTF-8, and what resolve() takes back
        bool folder = false;
        // Beside a name that looks like another of the folder, spelt otherwise (an accent composed
        // or decomposed): what tells them apart ("accents composés"); "" for all others.
        std::string note;
    };
    // The sub-folders and SVG files (or files ending in `extension`, lower case) of a folder inside
    // ("" for the top), folders first, each group by name; hidden entries and links are left out.
    std::optional<std::vector<Entry>> list(std::string_view folder, std::string* error,
                                           std::string_view extension = ".svg") const;

    // Whole reads and replacements of files. A path inside the folder (lexically under root()) is
    // opened from the folder's descriptor, no link followed; any other path (a script's) is read
    // and written as named. false / the errno of what failed (ELOOP: a link on the way).
    bool read(const std::filesystem::path& file, std::string* data, int* err) const;
    int write(const std::filesystem::path& file, std::string_view data) const;
    // The reason for a failure of read() or write(), in French.
    static std::string reason(int err);
    // The folder a file went to, as the user finds it ("~/Documents/Tetrax/plans"), for the message
    // that tells where.
    static std::string place_of(const std::filesystem::path& file);

private:
    std::optional<std::string> inside(const std::filesystem::path& p) const; // its name inside, if any
    int open_root() const;
    std::filesystem::path root_;
};

// `rel` (elements separated by "/", none of them "..", empty or a link) opened from the folder `dir`:
// openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, otherwise one element at
// a time with O_NOFOLLOW. A descriptor, or -1 with errno (ELOOP for a link).
int open_beneath(int dir, std::string_view rel, int flags, mode_t mode = 0);
// Tests: the element by element walk, as on a kernel without openat2.
void use_openat2(bool use);

} // namespace host
