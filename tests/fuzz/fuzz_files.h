// For the file targets: the input written to a file of this process's own scratch folder.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tetrax_fuzz {

// The files are synced to disk at every write: a memory-backed folder, when there is one, keeps the
// fuzzer fast.
inline const std::filesystem::path& scratch() {
    // Removed when the fuzzer exits (its time is up, or it stops on a fault).
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder dir{[] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        auto d = base / ("tetrax-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }()};
    return dir.path;
}

// Writes the input to NAME in the scratch folder, removing whatever an earlier input left there.
inline std::filesystem::path input_file(const char* name, const uint8_t* data, size_t size) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratch(), ec)) std::filesystem::remove_all(entry, ec);
    std::filesystem::path file = scratch() / name;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

} // namespace tetrax_fuzz
