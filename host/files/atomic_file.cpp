// Atomic whole-file writes (temporary file, fsync, rename, fsync of the folder) and French reasons.
#include "files/atomic_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

// Replaces or reads whole files with raw POSIX calls and words errno values for the user. The
// writer passes an error variable from step to step: once it is set, the later steps are skipped,
// the temporary file is removed and that first errno is returned. On success the folder is flushed
// last, after the rename. The reader reports its errno through an optional pointer, and
// french_reason turns either result into text.
int write_file_atomically(const std::filesystem::path& file, std::string_view data, bool makeFolder) {
    std::error_code ec;
    const std::filesystem::path dir = file.parent_path();
    if (!dir.empty() && makeFolder) std::filesystem::create_directories(dir, ec);
    std::filesystem::path tmp = file;
    // The name stays in the target's folder because rename cannot cross file systems; the process
    // id keeps two processes from sharing one temporary file.
    tmp += ".tmp-" + std::to_string(::getpid());
    mode_t mode = 0644;
    struct stat st{};
    if (::stat(file.c_str(), &st) == 0) mode = st.st_mode & 07777;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    int err = 0;
    // A write may take only part of the data: if 65536 of 100000 bytes go through, the next call
    // starts there with 34464 left.
    for (size_t done = 0; !err && done < data.size();) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        else if (n == 0) err = EIO;
        else done += static_cast<size_t>(n);
    }
    // The bytes must be on the disk before the rename, or a power cut could leave the target's
    // name on incomplete data.
    if (!err && ::fsync(fd) != 0) err = errno;
    // The descriptor is closed even after a failure, and an earlier errno wins over the one from
    // close.
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), file.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        return err;
    }
    // The rename itself must reach the disk for the new file to survive a power cut.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

std::string french_reason(int err) {
    switch (err) {
    case EACCES:
    case EPERM: return "permission refusée";
    case ENOENT: return "dossier ou fichier introuvable";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case EISDIR: return "c'est un dossier";
    case ENOSPC: return "plus de place sur le disque";
    case EDQUOT: return "quota de disque dépassé";
    case EROFS: return "le disque est en lecture seule";
    case ENAMETOOLONG: return "nom trop long";
    case EIO: return "erreur d'entrée-sortie";
    case ELOOP: return "trop de liens symboliques";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    case EFBIG: return "fichier trop gros";
    default: return std::strerror(err);
    }
}

bool read_file(const std::filesystem::path& file, std::string* data, int* err) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (err) *err = errno;
        return false;
    }
    data->clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal that interrupts the read is no failure, so the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (err) *err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data->append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace host
