// Standard error during plug-in calls: every byte still reaches the terminal as it is written, and a
// copy is kept for the dump. A crash inside the call (a fatal signal, a sanitizer's report) still
// shows everything written before it. A call that writes nothing costs no system call.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace host {

class StderrTee {
public:
    StderrTee();
    ~StderrTee();
    StderrTee(const StderrTee&) = delete;
    StderrTee& operator=(const StderrTee&) = delete;

    // Calls nest: the outermost begin() and end() count. Host thread only (the thread of the first
    // begin()).
    void begin();
    // What was written to standard error since the outermost begin().
    std::string end();
    // Quiet: what is written goes nowhere but the copy (a replay of calls the terminal has seen).
    // Between calls.
    void set_quiet(bool quiet);
    // Someone else may have taken fd 2 over since the last look (a test, the user's code between
    // two input lines): the next outermost begin() looks again. No system call here.
    void recheck() { recheck_ = true; }

    // A crash during the session: whatever the pipe still holds goes to the terminal at once, and
    // standard error is the terminal again. Async-signal-safe.
    void flush_for_crash();

private:
    enum class Mode : uint8_t {
        Unset,    // before the first call
        Standing, // fd 2 is our pipe from call to call
        Visiting, // fd 2 is someone else's: ours only during each call, theirs again after it
    };
    void pump();              // the copying thread's loop
    void drain(bool keep);    // mutex_ held: what the pipe holds to the terminal, and to the copy if keep
    void settle(bool call);   // mutex taken: the pipe emptied, as written outside or inside a call
    bool written() const;     // bytes reached the pipe since the last settle()
    bool fd2_is_ours() const; // one fstat
    void look();              // the mode for this call, after a look at fd 2
    void stand();             // Unset to Standing, or to Visiting when another tee stands
    void visit_begin();
    void visit_end();

    int pipeRead_ = -1, pipeWrite_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1; // tells the thread to end
    dev_t pipeDev_ = 0;
    ino_t pipeIno_ = 0;
    Mode mode_ = Mode::Unset;
    bool recheck_ = false;
    int depth_ = 0;
    int terminal_ = -1;               // standard error as it was before the first call
    int visited_ = -1;                // Visiting, during a call: the owner's fd 2, put back after it
    std::atomic<int> echo_{-1};       // where the thread copies to
    std::atomic<int> restore_{-1};    // what a crash puts back on fd 2 (-1: leave fd 2 alone)
    std::atomic<bool> inCall_{false}; // what arrives now is the call's
    std::atomic<bool> copied_{false}; // the thread added to copy_
    std::atomic<bool> quiet_{false};
    uint32_t seen_ = 0; // the count of pipe signals at the last settle()
    std::mutex mutex_;
    std::string copy_;
    std::thread thread_;
};

} // namespace host
