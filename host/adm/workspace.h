// The workspace: which palettes were shown, and where, when the last session ended; restored after
// start-up so the screen looks as the user left it. A palette never seen before is shown.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace host {

class DialogManager;
class Host;
struct HostOptions;

class Workspace {
public:
    // The file: options.workspaceFile, else "workspace" beside options.prefsFile; none when both
    // are empty. options.workspace == false switches restoring and saving off.
    explicit Workspace(const HostOptions& options);
    explicit Workspace(Host& host); // the host's options, its dialogs and its log

    bool enabled() const { return enabled_ && !file_.empty(); }
    const std::filesystem::path& file() const { return file_; }

    struct Place {
        bool visible = true;
        int top = 0, left = 0;
    };
    // Palettes by name (UTF-8), as read from the file and updated by save().
    const std::map<std::string, Place>& known() const { return known_; }

    // Reads the file (tolerant: a bad file or line is a warning, never a failure), then gives each
    // palette of adm its place and visibility back, or shows it when it is new. Nothing when off.
    void restore(DialogManager& adm);
    // Remembers every palette of adm (others already known are kept) and writes the file
    // atomically: temporary file, fsync, rename. false (with a warning) when the write failed; the
    // old file is then left as it was.
    bool save(const DialogManager& adm);
    // The same over the host's dialog manager (none without a host).
    void restore();
    bool save();

private:
    void read();
    void warning(const std::string& what) const; // to the host's log (none without a host)

    Host* host_ = nullptr;
    std::filesystem::path file_;
    bool enabled_ = true;
    bool read_ = false;
    std::map<std::string, Place> known_;
};

} // namespace host
