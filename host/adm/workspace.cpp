// The workspace file: one line per palette, "palette VISIBLE TOP LEFT NAME" (name last, UTF-8, may
// hold spaces), read tolerantly and written atomically.
#include "adm/workspace.h"

#include "adm/dialog_manager.h"
#include "core/host.h"
#include "files/atomic_file.h"
#include "text/macroman.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>


namespace host {
namespace fs = std::filesystem;

namespace {

void warn(const std::string& what) {
    if (has_current()) current().log.warning(what);
}

} // namespace

Workspace::Workspace(const HostOptions& options) : enabled_(options.workspace) {
    if (!options.workspaceFile.empty())
        file_ = options.workspaceFile;
    else if (!options.prefsFile.empty())
        file_ = options.prefsFile.parent_path() / "workspace";
}

Workspace::Workspace(const Host& host) : Workspace(host.options) {}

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
            warn(file_.string() + ":" + std::to_string(number) + ": unreadable line skipped");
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
    if (has_current() && current().adm) restore(*current().adm);
}

bool Workspace::save() {
    return has_current() && current().adm ? save(*current().adm) : true;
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

    if (int err = write_file_atomically(file_, text)) {
        warn("workspace not saved: " + file_.string() + ": " + std::strerror(err));
        return false;
    }
    return true;
}

} // namespace host
