// Recovery files: the unsaved document of a running session, rewritten atomically a moment after each
// change under $XDG_STATE_HOME/tetrax/, so that a crash loses at most the last seconds of work. Each
// session holds a lock beside its file; a file whose lock nobody holds was left by a session that
// died, and is offered at the next start. The folder is the user's alone (0700, the files 0600):
// another user's file, or a folder that others may write, is never read.
#pragma once

#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace host {

struct RecoveredDocument {
    std::filesystem::path file; // the recovery file
    std::string document;       // the path of the document it was made from ("" for a new one)
    std::string svg;            // the document
    std::string undo;           // the session's undo history, as the session wrote it ("" for none)
    std::time_t modified = 0;   // when the recovery file was last written
    // The file was cut short (or its header is damaged): what it holds is what could be read, and
    // a part that could not be (the history, the SVG) is empty.
    bool damaged = false;
};

class Recovery {
public:
    // $XDG_STATE_HOME/tetrax (default ~/.local/state/tetrax).
    static std::filesystem::path default_folder();

    // Makes the folder (0700) or takes it back to 0700; one that is not the user's is left alone,
    // and then no file is read or written there (usable() says so).
    explicit Recovery(std::filesystem::path folder);
    ~Recovery(); // waits for a pending write, then lets the lock go (the file stays)
    Recovery(const Recovery&) = delete;
    Recovery& operator=(const Recovery&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& file() const { return file_; }
    // Whether the folder is the user's alone; if not, why, in French.
    bool usable() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // The newest recovery file left by a session that is no longer running, damaged or not.
    std::optional<RecoveredDocument> find_orphan() const;
    // A recovery file: nullopt when it is not the user's own regular file (a link is not followed)
    // or not a recovery file at all; a file cut short is read as far as it goes (damaged).
    static std::optional<RecoveredDocument> read(const std::filesystem::path& file);
    // Removes a recovery file (after it was restored or declined).
    static void remove(const std::filesystem::path& file);

    // Hands the document (and the session's undo history, opaque here) to the writer thread, which
    // writes them atomically in one file; a newer one replaces a write still waiting. Host thread.
    void write(std::string document, std::string svg, std::string_view undo = {});
    // The same with the texts made on the writer thread, by functions that own what they write (a
    // copy taken on the host thread), so that the host thread does not wait for them. One replaced
    // by a newer write before its turn is never called. An empty undo writes no history.
    using Text = std::function<std::string()>;
    void write(std::string document, Text svg, Text undo);
    // Waits until every handed document is on the disk. 0, or the errno of the last failed write.
    int flush();
    // Removes this session's file (the document was saved, or the user chose not to keep it).
    void discard();

private:
    void run();
    void sweep() const;

    std::filesystem::path folder_, file_, lockFile_;
    std::string problem_;
    int lockFd_ = -1;
    std::mutex mutex_;
    std::condition_variable cv_;
    struct Job {
        std::string document;
        Text svg, undo;
    };
    std::optional<Job> pending_; // the newest write not yet begun
    bool busy_ = false, stop_ = false, discard_ = false;
    int lastError_ = 0;
    std::thread thread_;
};

} // namespace host
