// Recovery files: a header ("Tetrax recovery 2", "document: PATH", "undo: BYTES", a blank line), the
// undo history's BYTES, then the SVG. Files of the first form (no undo line) are read still, and a
// file cut short is read as far as it goes.
#include "files/recovery.h"

#include "core/atomic_file.h"
#include "files/file_io.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "Tetrax recovery 2\n";
constexpr std::string_view kMagicWithoutUndo = "Tetrax recovery 1\n";

// Held while the session runs; a second open description cannot take it. Another session may remove
// a lock file it found free between our open and our flock (a session that died left it): the lock is
// ours only if the name still leads to the file we locked.
int take_lock(const fs::path& file) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

// The lock of a session that may be gone: held answers whether a running session holds it. A missing
// lock file is free. The descriptor (or -1) keeps the lock while the caller removes what it guards.
int probe_lock(const fs::path& file, bool* held) {
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    *held = false;
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *held = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder made 0700, or taken back to 0700 when it is the user's (sessions of an earlier version
// made it under the umask, readable by all, even writable by the group): "" once it is the user's
// alone, else why not, in French.
std::string make_private_folder(const fs::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
    const std::string name = "« " + folder.string() + " »";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "le dossier " + name + " ne peut pas être créé : " + french_reason(errno);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return name + " n'est pas un dossier";
    if (st.st_uid != ::geteuid()) return "le dossier " + name + " appartient à un autre utilisateur";
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return "le dossier " + name + " reste accessible à d'autres utilisateurs : " + french_reason(errno);
    return {};
}

// The whole file's text.
std::string compose(const std::string& document, const std::string& svg, const std::string& undo) {
    std::string text;
    text.reserve(svg.size() + undo.size() + document.size() + 60);
    text += kMagic;
    text += "document: " + document + "\n";
    text += "undo: " + std::to_string(undo.size()) + "\n\n";
    text += undo;
    text += svg;
    return text;
}

} // namespace

fs::path Recovery::default_folder() {
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) return fs::path(x) / "tetrax";
    const char* h = std::getenv("HOME");
    return (h && *h ? fs::path(h) : fs::current_path()) / ".local" / "state" / "tetrax";
}

Recovery::Recovery(fs::path folder) : folder_(std::move(folder)) {
    problem_ = make_private_folder(folder_);
    if (!problem_.empty()) return;
    std::string pid = std::to_string(::getpid());
    file_ = folder_ / ("recovery-" + pid + ".tetrax");
    lockFile_ = folder_ / ("session-" + pid + ".lock");
    lockFd_ = take_lock(lockFile_);
    sweep();
    thread_ = std::thread([this] { run(); });
}

// A session killed outright leaves its lock, and one killed in the middle of a write its temporary and
// the writer's lock beside it. Those of sessions that are gone and left no recovery file to offer go,
// so that the folder does not fill with them; a recovery file and its lock stay for find_orphan.
void Recovery::sweep() const {
    std::error_code ec;
    const std::string own = std::to_string(::getpid());
    // The session's process id in the name of what it leaves: its lock, and beside its recovery file
    // the writer's temporary and lock (".recovery-PID.tetrax.lock", before "recovery-PID.tetrax.lock").
    auto owner = [](std::string_view name) -> std::string_view {
        if (name.starts_with("session-") && name.ends_with(".lock")) return name.substr(8, name.size() - 13);
        if (name.starts_with('.')) name.remove_prefix(1);
        size_t tail = name.find(".tetrax.");
        if (name.starts_with("recovery-") && tail != std::string_view::npos) return name.substr(9, tail - 9);
        return {};
    };
    std::vector<std::pair<fs::path, std::string>> leftovers;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::string pid(owner(name));
        if (pid.empty() || pid == own || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (fs::exists(folder_ / ("recovery-" + pid + ".tetrax"), ec)) continue;
        leftovers.emplace_back(it->path(), pid);
    }
    for (const auto& [p, pid] : leftovers) {
        bool held = false;
        int fd = probe_lock(folder_ / ("session-" + pid + ".lock"), &held);
        if (!held) ::unlink(p.c_str());
        if (fd >= 0) ::close(fd);
    }
}

Recovery::~Recovery() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (lockFd_ >= 0) {
        ::unlink(lockFile_.c_str());
        ::close(lockFd_);
    }
}

void Recovery::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        cv_.wait(lock, [&] { return stop_ || pending_ || discard_; });
        if (discard_) {
            discard_ = false;
            pending_.reset();
            remove(file_);
            cv_.notify_all();
            continue;
        }
        if (!pending_) break; // stopping with nothing left to write
        Job job = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        lock.unlock();
        std::string svg = job.svg(), undo = job.undo ? job.undo() : std::string();
        std::string text = compose(job.document, svg, undo);
        // 0600 whatever the umask: an unsaved drawing is the user's alone.
        int err = write_file_atomically(file_, text, true, 0600);
        lock.lock();
        busy_ = false;
        lastError_ = err;
        cv_.notify_all();
    }
}

void Recovery::write(std::string document, std::string svg, std::string_view undo) {
    write(
        std::move(document), [svg = std::move(svg)]() mutable { return std::move(svg); },
        [undo = std::string(undo)]() mutable { return std::move(undo); });
}

void Recovery::write(std::string document, Text svg, Text undo) {
    if (!usable()) return;
    {
        std::lock_guard lock(mutex_);
        pending_ = Job{std::move(document), std::move(svg), std::move(undo)};
    }
    cv_.notify_all();
}

int Recovery::flush() {
    if (!usable()) return 0;
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !pending_ && !busy_ && !discard_; });
    return lastError_;
}

void Recovery::discard() {
    if (!usable()) return;
    {
        std::lock_guard lock(mutex_);
        discard_ = true;
    }
    cv_.notify_all();
    flush();
}

std::optional<RecoveredDocument> Recovery::read(const fs::path& file) {
    // Not through a link, and only the user's own file: whoever else could put it there could make
    // the session run what its history says.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && read_open_file(fd, &text);
    ::close(fd);
    if (!ok) return std::nullopt;
    RecoveredDocument r;
    r.file = file;
    r.modified = st.st_mtime;
    auto cut = [&r] {
        r.damaged = true;
        return r;
    };
    bool withUndo = text.starts_with(kMagic);
    if (!withUndo && !text.starts_with(kMagicWithoutUndo)) {
        // Cut within its first line, it is one of ours still, with nothing left in it.
        if (kMagic.starts_with(text) || kMagicWithoutUndo.starts_with(text)) return cut();
        return std::nullopt;
    }
    size_t line = kMagic.size();
    size_t end = text.find('\n', line);
    if (end == std::string::npos || text.compare(line, 10, "document: ") != 0) return cut();
    r.document = text.substr(line + 10, end - line - 10);
    if (withUndo) {
        // "undo: BYTES", the blank line, then exactly BYTES of history before the SVG.
        line = end + 1;
        end = text.find('\n', line);
        if (end == std::string::npos || text.compare(line, 6, "undo: ") != 0) return cut();
        std::string_view digits = std::string_view(text).substr(line + 6, end - line - 6);
        size_t bytes = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bytes);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return cut();
        if (text.compare(end, 2, "\n\n") != 0 || bytes > text.size() - end - 2) return cut();
        r.undo = text.substr(end + 2, bytes);
        r.svg = text.substr(end + 2 + bytes);
    } else {
        if (text.compare(end, 2, "\n\n") != 0) return cut();
        r.svg = text.substr(end + 2);
    }
    if (r.svg.empty()) r.damaged = true;
    return r;
}

// With the lock of the file writer: the session that wrote it is gone or is this one.
void Recovery::remove(const fs::path& file) {
    ::unlink(file.c_str());
    ::unlink(LockedFile::lock_path(file, LockedFile::Lock::Hidden).c_str());
}

std::optional<RecoveredDocument> Recovery::find_orphan() const {
    std::optional<RecoveredDocument> best;
    if (!usable()) return best;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with("recovery-") || !name.ends_with(".tetrax") || it->path() == file_) continue;
        std::string pid = name.substr(9, name.size() - 9 - 7);
        fs::path lockFile = folder_ / ("session-" + pid + ".lock");
        int fd = take_lock(lockFile);
        if (fd < 0) continue; // its session is still running
        ::unlink(lockFile.c_str());
        ::close(fd);
        auto r = read(it->path());
        if (r && (!best || r->modified > best->modified)) best = std::move(r);
    }
    return best;
}

} // namespace host
