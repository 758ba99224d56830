// The workspace: which palettes were shown, and where, when the last session ended; restored after
// start-up so the screen looks as the user left it. A palette never seen before is shown; one that
// was left off the screen comes back onto it.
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
    // Palettes by name (UTF-8), as read from the file (places within the screen) and updated by save().
    const std::map<std::string, Place>& known() const { return known_; }

    // Reads the file (tolerant: a bad line is a warning, never a failure), then gives each palette
    // of adm its place and visibility back, or shows it when it is new. A place is kept within the
    // screen, the whole palette when it fits. Nothing when off. A file that exists but cannot be
    // read is said once and is never written over.
    void restore(DialogManager& adm);
    // Remembers every palette of adm and replaces the file atomically, under its lock, with these
    // palettes laid over what the file holds then (palettes of other sessions are kept). false when
    // the file was not written: a warning says why, unless the file was found unreadable before
    // (said then); the old file is left as it was.
    bool save(const DialogManager& adm);
    // The same over the host's dialog manager (none without a host).
    void restore();
    bool save();

private:
    void read();
    void warning(const std::string& what) const; // to the host's log (none without a host)
    // The palettes that text names into *into; warns about bad lines when loud.
    void parse(const std::string& text, std::map<std::string, Place>* into, bool loud) const;

    Host* host_ = nullptr;
    std::filesystem::path file_;
    bool enabled_ = true;
    bool read_ = false;
    bool unreadable_ = false; // the file exists but could not be read: it is left alone
    int screenWidth_ = 0, screenHeight_ = 0;
    std::map<std::string, Place> known_;
};

} // namespace host
