// Whole-file reads and writes for documents, and French reasons.
#include "files/file_io.h"

#include "core/atomic_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace host {

// Writing hands the whole new content to LockedFile in one replace() call; reading loops on a
// descriptor until read() returns 0, and read_file() only puts an open and a close around
// read_open_file(). Failures travel as errno values, which french_reason() turns into words for
// the user.
int write_file_atomically(const std::filesystem::path& file, std::string_view data, bool makeFolder, int mode) {
    LockedFile out(file, makeFolder, LockedFile::Lock::Hidden);
    std::string why;
    if (out.replace(data, &why, mode)) return 0;
    // 0 means success to the caller, so a failed replace() that left no errno is reported as EIO.
    return out.error() ? out.error() : EIO;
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
    case EWOULDBLOCK: return "le fichier est verrouillé par une autre session";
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
    // read_open_file() stores errno before it returns, so the close below cannot overwrite the
    // reason.
    bool ok = read_open_file(fd, data, err);
    ::close(fd);
    return ok;
}

bool read_open_file(int fd, std::string* data, int* err) {
    data->clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal came before any byte was read; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (err) *err = errno;
            // *data keeps what was read before the failure, so callers must go by the result.
            return false;
        }
        if (n == 0) return true;
        data->append(buf, static_cast<size_t>(n));
    }
}

} // namespace host
