// Small files that the host reads and replaces whole (preferences, workspace, documents): safe against
// a kill at any moment and against another session on the same file. Host thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// One read or replacement of a file, under an exclusive advisory lock (flock). Every call works
// relative to a descriptor of the file's folder: the temporary file is made and renamed there
// (renameat), so the folder cannot change under the writer between its steps. The lock is held from
// construction to destruction, so a read, a merge and a replacement done with one object are one step
// for every other session that uses this class on the same file.
class LockedFile {
public:
    enum class Read { Ok, Missing, Unreadable };

    // Where the lock is taken. Beside: "NAME.lock" beside the file (the host's own files: preferences,
    // workspace). Hidden: no lock file at all, the folder itself is locked (flock on its descriptor),
    // for the user's own files (documents, exports) and recovery files, whose folder a person browses,
    // where a lock beside every file would look like litter; one writer of the folder at a time, for
    // the milliseconds of its write.
    enum class Lock : uint8_t { Beside, Hidden };

    // A path: a symbolic link stands for the file it names (links followed, relative ones from their
    // own folder); the link stays. createFolder: make the file's folder first (for a write); otherwise
    // a missing folder is a missing file and no lock is taken. A lock that cannot be had (a folder
    // that refuses it) leaves the object unlocked: reads still work, replace() refuses when another
    // session holds the lock for more than a few seconds.
    explicit LockedFile(const std::filesystem::path& path, bool createFolder = false, Lock lock = Lock::Beside);
    // The entry `name` (one element, no "/") of an open folder, no link followed: a read refuses a
    // link (ELOOP), and so does a replacement, whose rename replaces the entry itself and never
    // writes through one. The descriptor is the caller's (duplicated here). Locked as Lock::Hidden.
    LockedFile(int folder, std::string name);
    // The lock file of Beside; for Hidden, the hidden one (".NAME.lock") that earlier versions left
    // beside each file, which clean-ups may remove.
    static std::filesystem::path lock_path(const std::filesystem::path& file, Lock lock);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // The file that the path names, links followed (empty when they could not be, or for a file of
    // a folder's descriptor).
    const std::filesystem::path& target() const { return target_; }

    // The whole file into *text. Unreadable: it exists but cannot be read (access refused, a folder,
    // a link where none is followed, a read error); *why says so. Missing: there is no such file.
    Read read(std::string* text, std::string* why) const;

    // Gives the file the content text: the old file stays whole until the new one is complete on the
    // disk (an unnamed temporary file in the same folder, fsync, linked under a temporary name and
    // renamed over the file, fsync of the folder). The file's access mode is kept, or is `mode`
    // whatever the umask when one is given (-1: none). false with *why when anything failed; the old
    // file is then untouched.
    bool replace(std::string_view text, std::string* why, int mode = -1);
    // The errno of the last failed replace() or read() (EWOULDBLOCK: another session held the lock),
    // 0 after a good one: callers that word their own message take the reason from it.
    int error() const { return error_; }

private:
    void take_lock(Lock lock);
    void remove_stale_temporaries() const;
    std::string temporary() const;

    std::filesystem::path target_;
    int folderFd_ = -1;   // the file's folder
    int folderError_ = 0; // why it could not be opened
    std::string name_;    // the file's name in it
    bool follow_ = true;  // a link in the file's place is followed (a path) or refused
    Lock lock_ = Lock::Beside;
    std::string resolveError_; // why target_ is empty
    int lockFd_ = -1;
    bool lockBusy_ = false; // another session held the lock too long
    mutable int error_ = 0;
};

} // namespace host
