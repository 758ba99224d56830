// Recovery files: a header ("Tetrax recovery 1", "document: PATH", a blank line) then the SVG.
#include "files/recovery.h"

#include "files/file_io.h"

#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "Tetrax recovery 1\n";

// Held while the session runs; a second open description cannot take it.
int take_lock(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

fs::path Recovery::default_folder() {
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) return fs::path(x) / "tetrax";
    const char* h = std::getenv("HOME");
    return (h && *h ? fs::path(h) : fs::current_path()) / ".local" / "state" / "tetrax";
}

Recovery::Recovery(fs::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    std::string pid = std::to_string(::getpid());
    file_ = folder_ / ("recovery-" + pid + ".tetrax");
    lockFile_ = folder_ / ("session-" + pid + ".lock");
    lockFd_ = take_lock(lockFile_);
    thread_ = std::thread([this] { run(); });
}

Recovery::~Recovery() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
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
        std::string text = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        lock.unlock();
        int err = write_file_atomically(file_, text);
        lock.lock();
        busy_ = false;
        lastError_ = err;
        cv_.notify_all();
    }
}

void Recovery::write(std::string document, std::string svg) {
    std::string text;
    text.reserve(svg.size() + document.size() + 40);
    text += kMagic;
    text += "document: " + document + "\n\n";
    text += svg;
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(text);
    }
    cv_.notify_all();
}

int Recovery::flush() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !pending_ && !busy_ && !discard_; });
    return lastError_;
}

void Recovery::discard() {
    {
        std::lock_guard lock(mutex_);
        discard_ = true;
    }
    cv_.notify_all();
    flush();
}

std::optional<RecoveredDocument> Recovery::read(const fs::path& file) {
    std::string text;
    if (!read_file(file, &text) || !text.starts_with(kMagic)) return std::nullopt;
    size_t line = kMagic.size();
    size_t end = text.find("\n\n", line);
    if (end == std::string::npos || text.compare(line, 10, "document: ") != 0) return std::nullopt;
    RecoveredDocument r;
    r.file = file;
    r.document = text.substr(line + 10, end - line - 10);
    r.svg = text.substr(end + 2);
    struct stat st{};
    if (::stat(file.c_str(), &st) == 0) r.modified = st.st_mtime;
    return r;
}

// With the lock of the file writer: the session that wrote it is gone or is this one.
void Recovery::remove(const fs::path& file) {
    ::unlink(file.c_str());
    fs::path lock = file;
    lock += ".lock";
    ::unlink(lock.c_str());
}

std::optional<RecoveredDocument> Recovery::find_orphan() const {
    std::optional<RecoveredDocument> best;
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
