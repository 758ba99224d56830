// Documents, exports and recovery files on the disk: whole reads, replacements through the host's one
// atomic writer (core/atomic_file.h), and the reasons of failures in French for the user.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// Replaces the file whole (LockedFile::replace): 0, or the errno of what failed, the old file then
// untouched. A missing folder is made when makeFolder, else it is an error (a document's folder).
// mode: the file's access mode whatever the umask (-1: the old file's, or the umask's for a new one).
int write_file_atomically(const std::filesystem::path& file, std::string_view data, bool makeFolder = true,
                          int mode = -1);

// The reason for an errno, in French ("permission refusée").
std::string french_reason(int err);

// Reads a whole file; false (with errno in *err) when it cannot be opened or read.
bool read_file(const std::filesystem::path& file, std::string* data, int* err = nullptr);
// The same from a file already open (to its end); the descriptor stays open.
bool read_open_file(int fd, std::string* data, int* err = nullptr);

} // namespace host
