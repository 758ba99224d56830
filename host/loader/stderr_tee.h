// Standard error during plug-in calls: every byte still reaches the terminal as it is written, and a
// copy is kept for the dump. A crash inside the call (a fatal signal, a sanitizer's report) still
// shows everything written before it.
#pragma once

#include <atomic>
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

    // Calls nest: the outermost begin() and end() count. Host thread only.
    void begin();
    // What was written to standard error since the outermost begin().
    std::string end();
    // Quiet: what is written goes nowhere but the copy (a replay of calls the terminal has seen).
    void set_quiet(bool quiet) { quiet_ = quiet; }

    // A crash during a call: whatever the pipe still holds goes to the terminal at once, and
    // standard error is the terminal again. Async-signal-safe.
    void flush_for_crash();

private:
    void pump();   // the copying thread's loop
    void drain();  // mutex_ held: what the pipe holds to the terminal and the copy

    int pipeRead_ = -1, pipeWrite_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1; // tells the thread to end
    std::atomic<int> terminal_{-1};      // standard error as it was at begin(); -1 between calls
    int depth_ = 0;
    std::atomic<bool> quiet_{false};
    std::mutex mutex_;
    std::string copy_;
    std::thread thread_;
};

} // namespace host
