// The workspace file: one line per palette, "palette VISIBLE TOP LEFT NAME" (name last, UTF-8, may
// hold spaces), read tolerantly and replaced atomically under its lock.
#include "adm/workspace.h"

#include "adm/dialog_manager.h"
#include "core/atomic_file.h"
#include "core/host.h"
#include "text/macroman.h"
#include "text/utf8.h"

#include <algorithm>
#include <sstream>

namespace host {
namespace fs = std::filesystem;

Workspace::Workspace(const HostOptions& options)
    : enabled_(options.workspace), screenWidth_(options.screenWidth), screenHeight_(options.screenHeight) {
    if (!options.workspaceFile.empty()) file_ = options.workspaceFile;
    else if (!options.prefsFile.empty()) file_ = options.prefsFile.parent_path() / "workspace";
}

Workspace::Workspace(Host& host) : Workspace(host.options) { host_ = &host; }

void Workspace::warning(const std::string& what) const {
    if (host_) host_->log.warning(what);
}

void Workspace::parse(const std::string& text, std::map<std::string, Place>* into, bool loud) const {
    std::istringstream in(text);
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
        // A name that is not UTF-8 names no palette of ours, and would be written back as it is.
        if (!words.fail() && !words.bad() && tag == "palette" && (visible == 0 || visible == 1) && !name.empty() &&
            is_utf8(name) && p.top > -32768 && p.top < 32768 && p.left > -32768 && p.left < 32768) {
            p.visible = visible == 1;
            // A place from another screen, or written by hand, must not hide the palette.
            p.top = std::clamp(p.top, 0, std::max(0, screenHeight_ - 1));
            p.left = std::clamp(p.left, 0, std::max(0, screenWidth_ - 1));
            (*into)[name] = p;
        } else if (loud) {
            warning("espace de travail : " + file_.string() + ":" + std::to_string(number) +
                    " : ligne illisible ignorée : « " + printable(line, 40) + " »");
        }
    }
}

void Workspace::read() {
    read_ = true;
    LockedFile file(file_);
    std::string text, why;
    switch (file.read(&text, &why)) {
    case LockedFile::Read::Missing: return; // first session: nothing remembered yet
    case LockedFile::Read::Unreadable:
        unreadable_ = true;
        warning("espace de travail : fichier illisible " + file_.string() + " (" + why +
                ") : les palettes gardent leur place par défaut et le fichier n'est pas modifié");
        return;
    case LockedFile::Read::Ok: parse(text, &known_, true); break;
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
        const Place& p = it->second;
        adm.set_place(*d, std::clamp(p.top, 0, std::max(0, screenHeight_ - d->height)),
                      std::clamp(p.left, 0, std::max(0, screenWidth_ - d->width)));
        adm.show(*d, p.visible);
    }
}

void Workspace::restore() {
    if (host_ && host_->adm) restore(*host_->adm);
}

bool Workspace::save() { return host_ && host_->adm ? save(*host_->adm) : true; }

bool Workspace::save(const DialogManager& adm) {
    if (!enabled()) return true;
    if (!read_) read();
    if (unreadable_) return false;
    std::map<std::string, Place> mine;
    for (HandleId id : adm.dialog_order()) {
        const AdmDialog* d = adm.dialog(id);
        if (!d || !d->palette()) continue;
        mine[macroman_to_utf8(d->name)] = Place{d->visible, d->top, d->left};
    }

    // Under the lock: the palettes as the file holds them now (another session may have ended
    // since we read it), ours over them.
    LockedFile file(file_, true);
    std::string now, why;
    std::map<std::string, Place> merged;
    bool ok = true;
    switch (file.read(&now, &why)) {
    case LockedFile::Read::Unreadable: ok = false; break;
    case LockedFile::Read::Ok: parse(now, &merged, false); break;
    case LockedFile::Read::Missing: break;
    }
    for (auto& [name, p] : mine) merged[name] = p;
    std::string text = "# Tetrax workspace: palette VISIBLE TOP LEFT NAME\n";
    for (const auto& [name, p] : merged)
        text += "palette " + std::to_string(p.visible ? 1 : 0) + " " + std::to_string(p.top) + " " +
                std::to_string(p.left) + " " + name + "\n";
    if (!ok || !file.replace(text, &why)) {
        warning("espace de travail non enregistré dans " + file_.string() + " (" + why + ")");
        return false;
    }
    known_ = std::move(merged);
    return true;
}

} // namespace host
