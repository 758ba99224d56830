// Standard error during plug-in calls, copied to the terminal as it comes and kept (see stderr_tee.h).
//
// During a call fd 2 is the write end of a pipe; a thread of ours copies what arrives to the real
// standard error at once and keeps a copy. Were fd 2 a file read after the call (as a simple capture
// would do), nothing would reach the terminal while the call runs, nor ever if the process died in it:
// a sanitizer's report would be lost. So a fatal signal, or a sanitizer's end, empties the pipe first.
#include "loader/stderr_tee.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>

// Present when the program runs under a sanitizer: called by it before the process ends.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace host {
namespace {

// The tee whose call is running, for the crash paths.
std::atomic<StderrTee*> active{nullptr};

void write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void on_fatal_signal(int sig) {
    if (StderrTee* t = active.load()) t->flush_for_crash();
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (kFatalSignals[i] == sig) ::sigaction(sig, &previous[i], nullptr);
    ::raise(sig);
}

void on_sanitizer_death() {
    if (StderrTee* t = active.load()) t->flush_for_crash();
}

int register_with_runtime(dl_phdr_info* info, size_t, void*) {
    if (!info->dlpi_name || !*info->dlpi_name) return 0;
    void* lib = ::dlopen(info->dlpi_name, RTLD_NOLOAD | RTLD_LAZY);
    if (!lib) return 0;
    using SetDeathCallback = void (*)(void (*)(void));
    if (auto set = reinterpret_cast<SetDeathCallback>(::dlsym(lib, "__sanitizer_set_death_callback")))
        set(on_sanitizer_death);
    ::dlclose(lib);
    return 0;
}

// Once per process. A signal that already has a handler (a sanitizer's, a debugger's) keeps it: the
// sanitizer's own end calls us instead.
void install_crash_paths() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
            struct sigaction old {};
            if (::sigaction(kFatalSignals[i], nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
                (old.sa_flags & SA_SIGINFO))
                continue;
            struct sigaction sa {};
            sa.sa_handler = on_fatal_signal;
            sigemptyset(&sa.sa_mask);
            if (::sigaction(kFatalSignals[i], &sa, &previous[i]) != 0) previous[i] = old;
        }
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(on_sanitizer_death);
        // Each sanitizer runtime loaded as a library has its own end (address and undefined
        // behaviour each their own): tell every one of them.
        dl_iterate_phdr(register_with_runtime, nullptr);
    });
}

} // namespace

StderrTee::StderrTee() {
    int p[2], w[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    if (::pipe2(w, O_CLOEXEC) != 0) {
        ::close(p[0]);
        ::close(p[1]);
        return;
    }
    pipeRead_ = p[0];
    pipeWrite_ = p[1];
    wakeRead_ = w[0];
    wakeWrite_ = w[1];
    ::fcntl(pipeRead_, F_SETFL, O_NONBLOCK);
    install_crash_paths();
    thread_ = std::thread([this] { pump(); });
}

StderrTee::~StderrTee() {
    if (pipeRead_ < 0) return;
    while (depth_ > 0) end();
    char c = 0;
    write_all(wakeWrite_, &c, 1);
    thread_.join();
    for (int fd : {pipeRead_, pipeWrite_, wakeRead_, wakeWrite_}) ::close(fd);
}

void StderrTee::pump() {
    pollfd fds[2] = {{pipeRead_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (fds[0].revents) {
            std::lock_guard lock(mutex_);
            drain();
        }
    }
}

void StderrTee::drain() {
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(pipeRead_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        int terminal = terminal_.load();
        if (!quiet_.load()) write_all(terminal >= 0 ? terminal : STDERR_FILENO, buffer, static_cast<size_t>(n));
        copy_.append(buffer, static_cast<size_t>(n));
    }
}

void StderrTee::begin() {
    if (depth_++ > 0 || pipeRead_ < 0) return;
    std::fflush(stderr);
    int terminal = ::dup(STDERR_FILENO);
    if (terminal < 0) return;
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    std::lock_guard lock(mutex_);
    terminal_ = terminal;
    ::dup2(pipeWrite_, STDERR_FILENO);
    active = this;
}

std::string StderrTee::end() {
    if (depth_ == 0 || --depth_ > 0 || terminal_.load() < 0) return {};
    std::fflush(stderr);
    std::lock_guard lock(mutex_);
    active = nullptr;
    int terminal = terminal_.load();
    ::dup2(terminal, STDERR_FILENO);
    drain(); // everything written before the dup2 is in the pipe already
    terminal_ = -1;
    ::close(terminal);
    std::string out;
    out.swap(copy_);
    return out;
}

void StderrTee::flush_for_crash() {
    int terminal = terminal_.load();
    if (terminal < 0) return;
    // No lock and no allocation: this may run in a signal handler. The copying thread may be
    // writing a piece it has read; what is left in the pipe follows it.
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(pipeRead_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        write_all(terminal, buffer, static_cast<size_t>(n));
    }
    ::dup2(terminal, STDERR_FILENO);
}

} // namespace host
