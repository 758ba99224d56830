// Whole-file writes that a crash cannot tear: the text goes to a temporary file beside the target,
// is flushed to the disk, then renamed over it, so the target is always the old file or the new one.
// Used by the preferences, the workspace, documents, exports and recovery files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// 0 on success, else the errno of the step that failed; the old file is then untouched and the
// temporary file removed. A missing folder is created when makeFolder (a settings folder), else it
// is an error (a document). An existing target keeps its mode.
int write_file_atomically(const std::filesystem::path& file, std::string_view data, bool makeFolder = true);

// The reason for an errno, in French, for messages shown to the user ("permission refusée").
std::string french_reason(int err);

// Reads a whole file; false (with errno in *err) when it cannot be opened or read.
bool read_file(const std::filesystem::path& file, std::string* data, int* err = nullptr);

} // namespace host
