// Containment of names by path element: resolved and opened from the folder's descriptor, no link
// followed (openat2, or one element at a time), so that a link made or swapped in the folder between a
// check and a write can lead nothing outside. Names shown repaired when they are not UTF-8, and told
// apart when two spell one name differently (NFC and NFD: ICU normalises).
#include "files/documents_folder.h"

#include "core/atomic_file.h"
#include "files/file_io.h"
#include "text/utf8.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host {
namespace fs = std::filesystem;

namespace {

// Every name put into a message is repaired first, since it may hold bytes that are not UTF-8.
std::string quoted(std::string_view s) { return "« " + repair_utf8(s) + " »"; }

// An unset or empty HOME falls back to the current directory, so default_root() still has a base.
fs::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? fs::path(h) : fs::current_path();
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs.
std::optional<fs::path> user_dirs_documents() {
    // XDG_CONFIG_HOME set to an empty string counts as unset.
    fs::path config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) config = x;
    else config = home() / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        // starts_with() is tested first, so back() has a character to look at.
        if (!line.starts_with(key) || line.back() != '"') continue;
        std::string v = line.substr(key.size(), line.size() - key.size() - 1);
        // Six characters drop "$HOME/", so "$HOME/Documents" gives "Documents". The slash must go:
        // appending a path that starts with "/" would replace home() altogether. A bare "$HOME"
        // has only five characters, and min() keeps substr() in range.
        if (v.starts_with("$HOME")) return home() / v.substr(std::min<size_t>(v.size(), 6));
        if (v.starts_with("/")) return fs::path(v);
    }
    return std::nullopt;
}

// A descriptor closed at the end of its scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Two copies would close the same number twice, the second time perhaps when it already
    // belongs to another file.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Takes ownership of f and closes the descriptor held before; -1 just empties it.
    Fd& operator=(int f) {
        if (fd >= 0) ::close(fd);
        fd = f;
        return *this;
    }
};

// Splits at "/" and drops empty and "." elements: "a//./b/" gives "a", "b". ".." is kept, so that
// the callers can see it and refuse it.
std::vector<std::string> elements(std::string_view rel) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t slash = std::min(rel.find('/', start), rel.size());
        std::string_view part = rel.substr(start, slash - start);
        if (!part.empty() && part != ".") out.emplace_back(part);
        start = slash + 1;
    }
    return out;
}

// Starts true and is cleared by the first ENOSYS, so an older kernel pays for one failed call
// only. Atomic, as it is shared by all the callers.
std::atomic<bool> gOpenat2{true};

// The fallback for open_beneath(): each folder is opened from the descriptor of the one before,
// and only the last element gets the caller's flags and mode. ".." fails with EXDEV, the errno
// openat2 gives for a path that leaves the folder.
int walk(int dir, std::string_view rel, int flags, mode_t mode) {
    const std::vector<std::string> parts = elements(rel);
    if (parts.empty()) return ::openat(dir, ".", flags | O_CLOEXEC, mode);
    Fd cur;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "..") {
            errno = EXDEV;
            return -1;
        }
        const int at = cur.fd >= 0 ? cur.fd : dir;
        const bool last = i + 1 == parts.size();
        // O_NOFOLLOW guards only the final component of the path it is given, which is why each
        // element is opened by itself instead of the whole path at once.
        int fd = last ? ::openat(at, parts[i].c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                      : ::openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return -1; // cur's close keeps errno: close(2) on a good descriptor leaves it alone
        if (last) return fd;
        // Closes the previous folder; `at` is taken afresh from cur on the next turn.
        cur = fd;
    }
    return -1; // not reached
}

// The entries of an open folder with the names they are shown under: a name that is not UTF-8
// repaired, and with its bytes in hexadecimal when the repair alone would show it like another.
std::vector<std::pair<std::string, std::string>> shown_entries(int dir) {
    std::vector<std::pair<std::string, std::string>> out;
    // A fresh descriptor, because closedir() closes the one given to fdopendir(). The caller's
    // `dir` stays open for the fstatat calls that follow, and its read position is not touched.
    int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        // When fdopendir() fails it has not taken the descriptor over, so it is closed here.
        if (fd >= 0) ::close(fd);
        return out;
    }
    while (const dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") out.emplace_back(std::string(n), repair_utf8(n));
    }
    ::closedir(d);
    // All the names are counted before any is changed. Two names that differ in one bad byte are
    // both shown with the same U+FFFD, count 2, and both get the hexadecimal form. A valid name
    // that looks the same has shown == raw and keeps its spelling.
    std::map<std::string, int> seen;
    for (const auto& [raw, shown] : out) ++seen[shown];
    for (auto& [raw, shown] : out)
        if (shown != raw && seen[shown] > 1) shown = repair_utf8(raw, true);
    return out;
}

// Ignores ASCII case in the name only, so ext must be lower case: "PLAN.SVG" matches ".svg". The
// name must be longer than ext, so a file called just ".svg" does not match. The cast matters
// because tolower() is undefined for negative values.
bool ends_with(std::string_view name, std::string_view ext) {
    return name.size() > ext.size() && std::equal(name.end() - ext.size(), name.end(), ext.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The names of the entries in their composed form (NFC), which two spellings of one name share; the
// name itself where ICU cannot say.
std::vector<std::string> composed(const std::vector<DocumentsFolder::Entry>& entries) {
    // The result runs parallel to `entries`: key i belongs to entry i, which note_lookalikes() and
    // list() rely on.
    std::vector<std::string> out;
    UErrorCode ec = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(ec);
    for (const auto& e : entries) {
        std::string key;
        UErrorCode err = U_ZERO_ERROR;
        if (U_SUCCESS(ec) && nfc) nfc->normalize(icu::UnicodeString::fromUTF8(e.name), err).toUTF8String(key);
        out.push_back(U_SUCCESS(ec) && nfc && U_SUCCESS(err) ? key : e.name);
    }
    return out;
}

// What tells apart names that normalise alike: how each one is spelt.
void note_lookalikes(std::vector<DocumentsFolder::Entry>* entries, const std::vector<std::string>& keys) {
    UErrorCode ec = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(ec);
    const icu::Normalizer2* nfd = U_SUCCESS(ec) ? icu::Normalizer2::getNFDInstance(ec) : nullptr;
    if (U_FAILURE(ec) || !nfc || !nfd) return;
    std::map<std::string, std::vector<size_t>> groups;
    // The "d" or "f" prefix keeps folders and files in separate groups, so a folder and a file
    // that look alike get no note for each other.
    for (size_t i = 0; i < entries->size(); ++i) groups[((*entries)[i].folder ? "d" : "f") + keys[i]].push_back(i);
    for (const auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        std::map<std::string, int> notes;
        for (size_t i : members) {
            UErrorCode e = U_ZERO_ERROR;
            icu::UnicodeString u = icu::UnicodeString::fromUTF8((*entries)[i].name);
            std::string& note = (*entries)[i].note;
            // For "é", U+00E9 is the composed spelling and "e" followed by U+0301 the decomposed
            // one; both have the same NFC key and so meet in this group. A name that mixes the two
            // forms is neither.
            note = nfc->isNormalized(u, e)   ? "accents composés"
                   : nfd->isNormalized(u, e) ? "accents décomposés"
                                             : "autre écriture";
            ++notes[note];
        }
        // Spellings that are neither, or alike: numbered in the order of their bytes.
        int n = 0;
        // Members are in index order, which is byte order because list() sorts before calling. Two
        // names both noted "autre écriture" become "écriture n° 1" and "écriture n° 2"; a note
        // that is unique in its group stays.
        for (size_t i : members)
            if (notes[(*entries)[i].note] > 1) (*entries)[i].note = "écriture n° " + std::to_string(++n);
    }
}

std::string link_refused(std::string_view name) {
    return quoted(name) + " passe par un lien symbolique, que le dossier des documents ne suit pas : refusé";
}

} // namespace

int open_beneath(int dir, std::string_view rel, int flags, mode_t mode) {
    if (gOpenat2.load(std::memory_order_relaxed)) {
        // openat2 does not accept an empty path, and "" is what parent_path() gives for a file at
        // the top of the folder. The copy also supplies the terminating NUL that a string_view may
        // lack.
        std::string path(rel.empty() ? "." : rel);
        open_how how{};
        how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        // openat2 fails with EINVAL on a nonzero mode when nothing can be created. O_TMPFILE
        // contains the O_DIRECTORY bit, so it is compared whole: a plain folder open must not
        // match.
        how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = ::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
        // Only ENOSYS leads to the walk. Any other failure, a refused link included, is the answer
        // and goes back with its errno.
        if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
        gOpenat2 = false; // an older kernel: the walk from now on
    }
    return walk(dir, rel, flags, mode);
}

void use_openat2(bool use) { gOpenat2 = use; }

// The root is made absolute and normal once, because inside() compares paths by their text alone.
DocumentsFolder::DocumentsFolder(fs::path root) {
    std::error_code ec;
    fs::path abs = fs::absolute(root, ec);
    root_ = (ec ? root : abs).lexically_normal();
    // A trailing slash leaves an empty last element, which is cut off; "/" has no relative part
    // and stays whole.
    if (!root_.has_filename() && root_.has_relative_path()) root_ = root_.parent_path(); // "a/b/"
}

fs::path DocumentsFolder::default_root() {
    fs::path docs;
    if (const char* x = std::getenv("XDG_DOCUMENTS_DIR"); x && *x) docs = x;
    else if (auto d = user_dirs_documents()) docs = *d;
    else docs = home() / "Documents";
    return docs / "Tetrax";
}

// A failure to create the folder is not reported here: the open then fails and its errno tells.
// The caller owns the descriptor. The root itself may be a link, as the rule against links applies
// below it.
int DocumentsFolder::open_root() const {
    std::error_code ec;
    fs::create_directories(root_, ec);
    return ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Works on the text of the path without looking at its files. With the root /d/Tetrax,
// "/d/Tetrax/a/../b.svg" gives "b.svg", the root itself gives ".", and "/d/x.svg" gives "../x.svg"
// and so nullopt.
std::optional<std::string> DocumentsFolder::inside(const fs::path& p) const {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) return std::nullopt;
    fs::path rel = abs.lexically_normal().lexically_relative(root_);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return rel.string();
}

std::optional<fs::path> DocumentsFolder::resolve(std::string_view name, std::string* error) const {
    if (name.empty()) {
        *error = "aucun nom de fichier n'a été donné";
        return std::nullopt;
    }
    // Read as unsigned, so the bytes of accented letters (0x80 and above) pass.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) {
            *error = "le nom " + quoted(name) + " contient un caractère de contrôle";
            return std::nullopt;
        }
    if (name.front() == '/') {
        *error = quoted(name) + " est un chemin absolu : seuls les noms dans le dossier des documents sont acceptés";
        return std::nullopt;
    }
    std::vector<std::string> parts = elements(name);
    for (const std::string& part : parts) {
        if (part == "..") {
            *error = quoted(name) + " sort du dossier des documents : « .. » n'est pas accepté";
            return std::nullopt;
        }
        // The limit counts bytes, not letters: "é" takes two or more.
        if (part.size() > NAME_MAX) {
            *error = "le nom " + quoted(name) + " est trop long : " + std::to_string(NAME_MAX) +
                     " octets au plus par nom de fichier ou de dossier";
            return std::nullopt;
        }
    }
    // The 1 is the slash between root and name; ">=" leaves room for the final NUL, which PATH_MAX
    // includes.
    if (name.size() + root_.native().size() + 1 >= PATH_MAX) {
        *error = "le nom " + quoted(name) + " est trop long pour un chemin du dossier des documents";
        return std::nullopt;
    }
    // Element by element from the folder, without following a link. The check tells the user early;
    // what guards the folder is the read or write itself, which opens the same way.
    Fd root(open_root());
    fs::path out = root_;
    int at = root.fd;
    Fd cur;
    // Once this is false, the remaining elements are appended without being looked up, so a name
    // whose folders do not exist yet still resolves.
    bool walking = at >= 0;
    const std::string_view kShownBad = "\xEF\xBF\xBD"; // U+FFFD, in every repaired name
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string& part = parts[i];
        struct stat st {};
        bool found = walking && ::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        // The literal name is tried first, so a file whose real name holds U+FFFD wins over a
        // repaired one. Only then is the folder searched for the entry that list() showed this
        // way.
        if (walking && !found && errno == ENOENT && part.find(kShownBad) != std::string::npos)
            for (const auto& [raw, shown] : shown_entries(at))
                if (shown == part && raw != part) {
                    // `part` refers into `parts`, so the path built below gets the real bytes of
                    // the name, not the shown ones.
                    part = raw;
                    found = ::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
                    break;
                }
        if (found && S_ISLNK(st.st_mode)) {
            *error = link_refused(name);
            return std::nullopt;
        }
        out /= part;
        // A missing folder or one that cannot be searched: its write says why.
        if (walking && i + 1 < parts.size()) {
            // openat() runs on the old `at` before the assignment closes it. A plain file in the
            // middle of the name gives -1 and ends the walk.
            cur = found && S_ISDIR(st.st_mode)
                      ? ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                      : -1;
            at = cur.fd;
            walking = at >= 0;
        }
    }
    return out;
}

std::optional<std::vector<DocumentsFolder::Entry>> DocumentsFolder::list(std::string_view folder, std::string* error,
                                                                         std::string_view extension) const {
    Fd root(open_root()), dir;
    std::optional<std::string> rel = std::string(".");
    if (!folder.empty()) {
        auto d = resolve(folder, error);
        if (!d) return std::nullopt;
        // resolve() returns an absolute path; open_beneath() needs it relative to the root again.
        rel = inside(*d);
    }
    if (root.fd >= 0 && rel) dir = open_beneath(root.fd, *rel, O_RDONLY | O_DIRECTORY);
    if (dir.fd < 0) {
        *error = errno == ELOOP || errno == EXDEV ? link_refused(folder)
                                                  : quoted(folder) + " n'est pas un dossier du dossier des documents";
        return std::nullopt;
    }
    std::vector<Entry> out;
    for (auto& [raw, shown] : shown_entries(dir.fd)) {
        if (raw[0] == '.') continue;
        struct stat st {};
        // An entry removed since the folder was read is skipped. Links are neither folders nor
        // regular files under lstat rules, so the test below drops them, along with sockets and
        // pipes.
        if (::fstatat(dir.fd, raw.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // links: lstat says so
        const bool isDir = S_ISDIR(st.st_mode);
        // The extension is tested on the real bytes, while the entry carries the shown name.
        if (isDir || (S_ISREG(st.st_mode) && ends_with(raw, extension))) out.push_back({std::move(shown), isDir, {}});
    }
    // By name in its composed form, so that two spellings of one name stand together.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    const std::vector<std::string> keys = composed(out);
    note_lookalikes(&out, keys);
    // Indexes are sorted rather than the entries, because `keys` matches `out` by position.
    std::vector<size_t> order(out.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (out[a].folder != out[b].folder) return out[a].folder;
        return keys[a] != keys[b] ? keys[a] < keys[b] : out[a].note < out[b].note;
    });
    std::vector<Entry> sorted;
    for (size_t i : order) sorted.push_back(std::move(out[i]));
    return sorted;
}

bool DocumentsFolder::read(const fs::path& file, std::string* data, int* err) const {
    auto rel = inside(file);
    if (!rel) return read_file(file, data, err);
    data->clear();
    const fs::path r(*rel);
    Fd root(open_root());
    // Only the parent folder is opened here; LockedFile then works on the bare file name from that
    // descriptor. For "plans/a.svg" these are "plans" and "a.svg".
    Fd dir(root.fd < 0 ? -1 : open_beneath(root.fd, r.parent_path().native(), O_RDONLY | O_DIRECTORY));
    if (dir.fd < 0 || *rel == ".") {
        // errno is still that of the open that failed, open_root()'s included. A path equal to the
        // root is a folder, hence EISDIR.
        if (err) *err = dir.fd < 0 ? errno : EISDIR;
        return false;
    }
    LockedFile in(dir.fd, r.filename().string());
    std::string why;
    if (in.read(data, &why) == LockedFile::Read::Ok) return true;
    // A failure without an errno becomes EIO, so *err is not 0 when false is returned.
    if (err) *err = in.error() ? in.error() : EIO;
    return false;
}

int DocumentsFolder::write(const fs::path& file, std::string_view data) const {
    auto rel = inside(file);
    if (!rel) return write_file_atomically(file, data, false);
    if (*rel == ".") return EISDIR;
    const fs::path r(*rel);
    Fd root(open_root());
    // The errno is copied into the return value before the destructors close anything.
    if (root.fd < 0) return errno;
    Fd dir(open_beneath(root.fd, r.parent_path().native(), O_RDONLY | O_DIRECTORY));
    if (dir.fd < 0) return errno;
    LockedFile out(dir.fd, r.filename().string());
    std::string why;
    if (out.replace(data, &why)) return 0;
    // 0 means success to the caller, so a failure that carries no errno is returned as EIO.
    return out.error() ? out.error() : EIO;
}

std::string DocumentsFolder::place_of(const fs::path& file) {
    std::error_code ec;
    fs::path abs = fs::absolute(file, ec);
    std::string dir = (ec ? file : abs).lexically_normal().parent_path().string();
    std::string h = home().lexically_normal().string();
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    // The added "/" stops a home of /home/u from matching /home/u2.
    // "/home/u/Documents/Tetrax/a.svg" gives "~/Documents/Tetrax". A home of "/" is left out, or
    // every path would be shortened.
    if (h.size() > 1 && (dir == h || dir.starts_with(h + "/"))) dir = "~" + dir.substr(h.size());
    return repair_utf8(dir);
}

std::string DocumentsFolder::reason(int err) {
    if (err == ELOOP || err == EXDEV)
        return "le chemin passe par un lien symbolique, que le dossier des documents ne suit pas";
    return french_reason(err);
}

} // namespace host
