// The workspace file: one line per palette, "palette VISIBLE TOP LEFT NAME" (name last, UTF-8, may
// hold spaces), read tolerantly and written atomically.
#include "adm/workspace.h"

#include "adm/dialog_manager.h"
#include "core/host.h"
#include "text/macroman.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace host {
namespace fs = std::filesystem;

namespace {


bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

Workspace::Workspace(const HostOptions& options) : enabled_(options.workspace) {
    if (!options.workspaceFile.empty())
        file_ = options.workspaceFile;
    else if (!options.prefsFile.empty())
        file_ = options.prefsFile.parent_path() / "workspace";
}

Workspace::Workspace(Host& host) : Workspace(host.options) { host_ = &host; }

void Workspace::warning(const std::string& what) const {
    if (host_) host_->log.warning(what);
}

void Workspace::read() {
    read_ = true;
    std::ifstream in(file_);
    if (!in) return; // first session: nothing remembered yet
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string tag;
        int visible = -1;
        Place p;
        words >> tag >> visible >> p.top >> p.left;
        std::string name;
        std::getline(words >> std::ws, name);
        if (!words.fail() && !words.bad() && tag == "palette" && (visible == 0 || visible == 1) && !name.empty() &&
            p.top > -32768 && p.top < 32768 && p.left > -32768 && p.left < 32768) {
            p.visible = visible == 1;
            known_[name] = p;
        } else {
            warning(file_.string() + ":" + std::to_string(number) + ": unreadable line skipped");
        }
    }
}

void Workspace::restore(DialogManager& adm) {
    if (!enabled()) return;
    if (!read_) read();
    for (HandleId id : adm.dialog_order()) {
        AdmDialog* d = adm.dialog(id);
        if (!d || !d->palette()) continue;
        auto it = known_.find(macroman_to_utf8(d->name));
        if (it == known_.end()) {
            adm.show(*d, true); // a new user must find the palette on screen
            continue;
        }
        adm.set_place(*d, it->second.top, it->second.left);
        adm.show(*d, it->second.visible);
    }
}

void Workspace::restore() {
    if (host_ && host_->adm) restore(*host_->adm);
}

bool Workspace::save() {
    return host_ && host_->adm ? save(*host_->adm) : true;
}

bool Workspace::save(const DialogManager& adm) {
    if (!enabled()) return true;
    if (!read_) read();
    for (HandleId id : adm.dialog_order()) {
        const AdmDialog* d = adm.dialog(id);
        if (!d || !d->palette()) continue;
        known_[macroman_to_utf8(d->name)] = Place{d->visible, d->top, d->left};
    }
    std::string text = "# Tetrax workspace: palette VISIBLE TOP LEFT NAME\n";
    for (const auto& [name, p] : known_)
        text += "palette " + std::to_string(p.visible ? 1 : 0) + " " + std::to_string(p.top) + " " +
                std::to_string(p.left) + " " + name + "\n";

    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    const fs::path tmp = file_.string() + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        warning("workspace not saved: " + tmp.string() + ": " + std::strerror(errno));
        return false;
    }
    bool ok = write_all(fd, text) && ::fsync(fd) == 0;
    const int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), file_.c_str()) != 0) {
        warning("workspace not saved: " + file_.string() + ": " + std::strerror(ok ? errno : err));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace host
