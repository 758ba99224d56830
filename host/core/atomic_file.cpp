// Locked reads and atomic replacements of small files. By hand over POSIX calls: the standard
// library has no flock, O_TMPFILE, linkat or calls relative to a folder's descriptor, and a folder
// fsync is what makes a rename durable.
#include "core/atomic_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace fs = std::filesystem;

namespace {

// How long a session waits for another one that holds the lock; writers hold it for milliseconds.
constexpr auto kLockPatience = std::chrono::seconds(5);
constexpr int kMaxLinks = 40; // as the kernel's own limit on a path's links

std::string error_text(int err) { return std::strerror(err); }

// The file that path names: the links of its last part followed (a dangling link names the file
// that a write will create). Empty with *why for a loop or a link that cannot be read.
fs::path resolve(const fs::path& path, std::string* why) {
    fs::path p = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p; // the read says why
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0) {
            *why = error_text(errno);
            return {};
        }
        link.resize(static_cast<size_t>(n));
        fs::path next(link);
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    *why = error_text(ELOOP);
    return {};
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

} // namespace

fs::path LockedFile::lock_path(const fs::path& file, Lock lock) {
    if (lock == Lock::Beside) {
        fs::path p = file;
        p += ".lock";
        return p;
    }
    return file.parent_path() / ("." + file.filename().string() + ".lock");
}

LockedFile::LockedFile(const fs::path& path, bool createFolder, Lock lock) : lock_(lock) {
    target_ = resolve(path, &resolveError_);
    if (target_.empty()) return;
    std::error_code ec;
    if (createFolder && target_.has_parent_path()) fs::create_directories(target_.parent_path(), ec);
    name_ = target_.filename().string();
    folderFd_ = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        folderError_ = errno;
        return;
    }
    take_lock(lock);
}

LockedFile::LockedFile(int folder, std::string name) : name_(std::move(name)), follow_(false), lock_(Lock::Hidden) {
    folderFd_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folderFd_ < 0) {
        folderError_ = errno;
        return;
    }
    take_lock(Lock::Hidden);
}

void LockedFile::take_lock(Lock lock) {
    // 0600: another user who could open the lock could also hold it and stall our sessions.
    lockFd_ = lock == Lock::Beside
                  ? ::openat(folderFd_, (name_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)
                  : ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd_ < 0) return;
    const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) {
            lockBusy_ = errno == EWOULDBLOCK;
            ::close(lockFd_);
            lockFd_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    remove_stale_temporaries();
}

LockedFile::~LockedFile() {
    if (lockFd_ >= 0) ::close(lockFd_); // closing releases the lock
    if (folderFd_ >= 0) ::close(folderFd_);
}

std::string LockedFile::temporary() const { return name_ + ".tmp-" + std::to_string(::getpid()); }

// With the lock held no other writer is between its temporary file and its rename, so a temporary
// name left in the folder is what a killed writer left behind. Folders are never removed. So is the
// empty hidden lock that earlier versions kept beside each file.
void LockedFile::remove_stale_temporaries() const {
    const std::string prefix = name_ + ".tmp-", old = name_ + ".tmp", hiddenLock = "." + name_ + ".lock";
    int fd = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (entry == old || entry.starts_with(prefix)) {
            ::unlinkat(folderFd_, e->d_name, 0);
        } else if (lock_ == Lock::Hidden && entry == hiddenLock) {
            struct stat st {};
            if (::fstatat(folderFd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                st.st_size == 0)
                ::unlinkat(folderFd_, e->d_name, 0);
        }
    }
    ::closedir(dir);
}

LockedFile::Read LockedFile::read(std::string* text, std::string* why) const {
    text->clear();
    error_ = 0;
    if (target_.empty() && follow_) {
        *why = resolveError_;
        error_ = ELOOP;
        return Read::Unreadable;
    }
    if (folderFd_ < 0) {
        error_ = folderError_;
        if (folderError_ == ENOENT) return Read::Missing;
        *why = error_text(folderError_);
        return Read::Unreadable;
    }
    // O_NONBLOCK: a named pipe in the file's place must not stall the session.
    int fd = ::openat(folderFd_, name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_ ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        error_ = errno;
        if (errno == ENOENT) return Read::Missing;
        *why = error_text(errno);
        return Read::Unreadable;
    }
    struct stat st {};
    Read result = Read::Ok;
    if (::fstat(fd, &st) != 0) {
        error_ = errno;
        *why = error_text(errno);
        result = Read::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        *why = S_ISDIR(st.st_mode) ? "c'est un dossier" : "ce n'est pas un fichier ordinaire";
        result = Read::Unreadable;
    }
    char buf[8192];
    while (result == Read::Ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            *why = error_text(errno);
            result = Read::Unreadable;
        }
        if (n <= 0) break;
        text->append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (result != Read::Ok) text->clear();
    return result;
}

bool LockedFile::replace(std::string_view text, std::string* why, int mode) {
    error_ = 0;
    auto fail = [&](int err) {
        error_ = err;
        *why = error_text(err);
        return false;
    };
    if (target_.empty() && follow_) {
        *why = resolveError_;
        error_ = ELOOP;
        return false;
    }
    if (folderFd_ < 0) return fail(folderError_);
    if (lockBusy_) {
        *why = "le fichier est verrouillé par une autre session";
        error_ = EWOULDBLOCK;
        return false;
    }
    const std::string tmp = temporary();
    struct stat old {};
    const bool exists = ::fstatat(folderFd_, name_.c_str(), &old, follow_ ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !follow_ && S_ISLNK(old.st_mode)) return fail(ELOOP);
    const bool keepMode = exists && S_ISREG(old.st_mode);

    // An unnamed file vanishes with a killed writer; it only gets a name (through /proc) for the
    // rename. File systems without unnamed files, or no /proc, get a named one from the start.
    bool named = false;
    const bool proc = ::access("/proc/self/fd", F_OK) == 0;
    int fd = proc ? ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644) : -1;
    if (!proc || (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))) {
        fd = ::openat(folderFd_, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        named = fd >= 0;
    }
    if (fd < 0) return fail(errno);
    // The mode is set before the file has a name: it is never seen with a wider one.
    if (mode < 0 && keepMode) mode = static_cast<int>(old.st_mode & 07777);
    bool ok = write_all(fd, text) && (mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0) && ::fsync(fd) == 0;
    if (ok && !named) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        ok = ::linkat(AT_FDCWD, self.c_str(), folderFd_, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
        named = ok;
    }
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // The rename replaces the entry itself: what a link in its place named is never written.
    if (ok && ::renameat(folderFd_, tmp.c_str(), folderFd_, name_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (named) ::unlinkat(folderFd_, tmp.c_str(), 0);
        return fail(err);
    }
    // The rename itself must reach the disk for the new file to survive a crash.
    ::fsync(folderFd_);
    return true;
}

} // namespace host
