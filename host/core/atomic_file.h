// Small files that the host reads and replaces whole (preferences, workspace): safe against a kill at
// any moment and against another session on the same file. Host thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// One read or replacement of a file, under an exclusive advisory lock (flock) on "NAME.lock" beside
// the file that the path names. A path that is a symbolic link stands for the file it names (links
// followed, relative ones from their own folder); the link stays. The lock is held from construction
// to destruction, so a read, a merge and a replacement done with one object are one step for every
// other session that uses this class on the same file.
class LockedFile {
public:
    enum class Read { Ok, Missing, Unreadable };

    // createFolder: make the file's folder first (for a write); otherwise a missing folder is a
    // missing file and no lock is taken. A lock that cannot be had (a folder that refuses the lock
    // file) leaves the object unlocked: reads still work, replace() refuses when another session
    // holds the lock for more than a few seconds.
    // Lock::Hidden names it ".NAME.lock" instead: for the user's own files (documents, exports), whose
    // folder a person browses, where a lock beside every file would look like litter.
    enum class Lock : uint8_t { Beside, Hidden };
    explicit LockedFile(const std::filesystem::path& path, bool createFolder = false, Lock lock = Lock::Beside);
    static std::filesystem::path lock_path(const std::filesystem::path& file, Lock lock);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // The file that the path names, links followed (empty when they could not be).
    const std::filesystem::path& target() const { return target_; }

    // The whole file into *text. Unreadable: it exists but cannot be read (access refused, a folder,
    // a loop of links, a read error); *why says so. Missing: there is no such file (first run).
    Read read(std::string* text, std::string* why) const;

    // Gives the file the content text: the old file stays whole until the new one is complete on the
    // disk (an unnamed temporary file in the same folder, fsync, linked under a temporary name and
    // renamed over the file, fsync of the folder). The file's access mode is kept, or is `mode`
    // whatever the umask when one is given (-1: none). false with *why when anything failed; the old
    // file is then untouched.
    bool replace(std::string_view text, std::string* why, int mode = -1);
    // The errno of the last failed replace() (EWOULDBLOCK: another session held the lock), 0 after a
    // good one: callers that word their own message take the reason from it.
    int error() const { return error_; }

private:
    void remove_stale_temporaries() const;
    std::filesystem::path temporary() const;

    std::filesystem::path target_;
    std::string resolveError_; // why target_ is empty
    int lockFd_ = -1;
    bool lockBusy_ = false;    // another session held the lock too long
    int error_ = 0;
};

} // namespace host
