// Standard error during plug-in calls, copied to the terminal as it comes and kept (see stderr_tee.h).
//
// From the first call on, fd 2 is the write end of a pipe for the whole session; a thread of ours
// copies what arrives to the real standard error (the terminal) at once, and keeps a copy of what
// arrives during a call. Were fd 2 a file read after the call (as a simple capture would do), nothing
// would reach the terminal while the call runs, nor ever if the process died in it: a sanitizer's
// report would be lost. So a fatal signal, a sanitizer's end or exit() empties the pipe first.
//
// The pipe stands from call to call because moving fd 2 to it and back around every call took six
// system calls, and a tracking move makes several calls. What is left per call is to tell what
// reached the pipe during it from what the host wrote before or after (its warnings reach the
// terminal but are no plug-in's), without asking the kernel each time. The pipe's read end raises
// SIGIO at the host thread for every write (O_ASYNC, F_SETOWN_EX), so a write made on the host
// thread has counted before write() returns, and one from another thread a moment later. begin()
// and end() compare that count with the one at their last look (under the mutex, which the copying
// thread holds while it reads, so that none of its passes straddles a call's edge): equal, nothing
// was written and the call costs no system call; different, the pipe is emptied there and then (under the thread's
// mutex), as the host's before the call or as the call's at its end. (A count kept by the copying
// thread would not do: it wakes some time after the write, often after the call has ended.) A
// program with a SIGIO handler of its own, or whose host thread blocks SIGIO, gets the visits below.
//
// Someone else may take fd 2 over (a test's capture, the user's code): writes then go where they
// put it, sound but unseen here. Looking costs a system call, so the session asks for a look once
// per input line (recheck()), at that line's first call. If fd 2 is no longer the pipe, the tee
// visits: around each call it takes fd 2 as it finds it, puts the pipe there, and gives fd 2 back
// after the call, copying to what it found (this is the tee's behaviour when another tee stands in
// the same process too). When fd 2 is the pipe again (the other party put back what it had saved),
// the pipe stands again. At the end of the session the terminal goes back on fd 2 only if fd 2 is
// still the pipe.
#include "loader/stderr_tee.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

// Present when the program runs under a sanitizer: called by it before the process ends.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace host {
namespace {

// The tee whose pipe stands (or whose visit runs), for the crash paths.
std::atomic<StderrTee*> active{nullptr};
// The tee whose pipe stands on fd 2: one in a process.
std::atomic<StderrTee*> standing{nullptr};
// Writes that reached a standing pipe, counted by SIGIO on the host thread.
std::atomic<uint32_t> pipeSignals{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "counted in a signal handler");

void on_pipe_signal(int) { pipeSignals.fetch_add(1, std::memory_order_relaxed); }

// SIGIO counts writes, unless the program has a use of its own for it (then no pipe stands).
bool pipe_signal_ready() {
    static bool ready = [] {
        struct sigaction old {};
        if (::sigaction(SIGIO, nullptr, &old) != 0) return false;
        if ((old.sa_flags & SA_SIGINFO) || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN)) return false;
        struct sigaction sa {};
        sa.sa_handler = on_pipe_signal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        return ::sigaction(SIGIO, &sa, nullptr) == 0;
    }();
    return ready;
}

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

// exit() with a session still open: the copying thread ends with the process, perhaps before it
// has copied the last lines.
void flush_at_exit() {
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
        std::atexit(flush_at_exit);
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
    struct stat st {};
    ::fstat(p[1], &st);
    pipeDev_ = st.st_dev;
    pipeIno_ = st.st_ino;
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
    if (standing.load() == this) {
        std::fflush(stderr);
        {
            std::lock_guard lock(mutex_);
            // Taken over and not given back: fd 2 stays where its new owner put it.
            if (fd2_is_ours()) ::dup2(terminal_, STDERR_FILENO);
            restore_ = -1;
            drain(false);
            ::fcntl(pipeRead_, F_SETFL, O_NONBLOCK); // no more SIGIO
        }
        StderrTee* self = this;
        active.compare_exchange_strong(self, nullptr);
        standing = nullptr;
    }
    char c = 0;
    write_all(wakeWrite_, &c, 1);
    thread_.join();
    for (int fd : {pipeRead_, pipeWrite_, wakeRead_, wakeWrite_, terminal_})
        if (fd >= 0) ::close(fd);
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
            drain(inCall_.load(std::memory_order_acquire));
        }
    }
}

void StderrTee::drain(bool keep) {
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(pipeRead_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (!quiet_.load()) write_all(echo_.load(), buffer, static_cast<size_t>(n));
        if (keep) {
            copy_.append(buffer, static_cast<size_t>(n));
            copied_.store(true, std::memory_order_release);
        }
    }
}

bool StderrTee::written() const {
    return pipeSignals.load(std::memory_order_relaxed) != seen_ || copied_.load(std::memory_order_acquire);
}

void StderrTee::settle(bool call) {
    std::lock_guard lock(mutex_);
    seen_ = pipeSignals.load(std::memory_order_relaxed); // before the reads: a later write counts again
    drain(call);
}

bool StderrTee::fd2_is_ours() const {
    struct stat st {};
    return ::fstat(STDERR_FILENO, &st) == 0 && S_ISFIFO(st.st_mode) && st.st_dev == pipeDev_ && st.st_ino == pipeIno_;
}

void StderrTee::stand() {
    mode_ = Mode::Visiting;
    sigset_t blocked;
    if (!pipe_signal_ready() || ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGIO))
        return;
    StderrTee* none = nullptr;
    if (!standing.compare_exchange_strong(none, this)) return; // another tee stands: visit
    std::fflush(stderr);
    const f_owner_ex owner{F_OWNER_TID, ::gettid()};
    int terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (terminal < 0 || ::fcntl(pipeRead_, F_SETOWN_EX, &owner) != 0 ||
        ::fcntl(pipeRead_, F_SETFL, O_NONBLOCK | O_ASYNC) != 0) {
        if (terminal >= 0) ::close(terminal);
        standing = nullptr;
        return;
    }
    std::lock_guard lock(mutex_);
    terminal_ = terminal;
    echo_ = terminal;
    restore_ = terminal;
    seen_ = pipeSignals.load(std::memory_order_relaxed);
    ::dup2(pipeWrite_, STDERR_FILENO);
    active = this;
    mode_ = Mode::Standing;
}

void StderrTee::look() {
    recheck_ = false;
    if (mode_ == Mode::Unset) return stand();
    if (standing.load() != this) return; // another tee's pipe stands: this one only visits
    const bool ours = fd2_is_ours();
    if (mode_ == Mode::Standing && !ours) {
        settle(false); // what reached the pipe before the takeover
        restore_ = -1;
        mode_ = Mode::Visiting;
    } else if (mode_ == Mode::Visiting && ours) {
        restore_ = terminal_;
        mode_ = Mode::Standing;
    }
}

void StderrTee::begin() {
    if (depth_++ > 0 || pipeRead_ < 0) return;
    if (recheck_ || mode_ != Mode::Standing) look();
    if (mode_ != Mode::Standing) return visit_begin();
    std::fflush(stderr); // a buffered stderr: what the host left there is not the call's
    if (written()) settle(false);
    // Under the mutex: the copying thread may be emptying the pipe as no call's (woken by what the
    // host wrote a moment ago); the call's first bytes must not be taken in that same pass.
    std::lock_guard lock(mutex_);
    inCall_.store(true, std::memory_order_release);
}

std::string StderrTee::end() {
    if (depth_ == 0 || --depth_ > 0 || pipeRead_ < 0) return {};
    if (mode_ != Mode::Standing) {
        visit_end();
    } else {
        std::fflush(stderr);
        {
            // Under the mutex, as in begin(): a pass of the copying thread that keeps what it reads
            // ends before the call does, so the host's next lines are not taken as the call's.
            std::lock_guard lock(mutex_);
            if (!written()) {
                inCall_.store(false, std::memory_order_release);
                return {};
            }
        }
        settle(true);
    }
    std::lock_guard lock(mutex_);
    inCall_.store(false, std::memory_order_release);
    copied_.store(false, std::memory_order_release);
    std::string out;
    out.swap(copy_);
    return out;
}

void StderrTee::visit_begin() {
    std::fflush(stderr);
    int theirs = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (theirs < 0) return; // fd 2 is closed: so it stays
    std::lock_guard lock(mutex_);
    visited_ = theirs;
    echo_ = theirs;
    restore_ = theirs;
    ::dup2(pipeWrite_, STDERR_FILENO);
    inCall_.store(true, std::memory_order_release);
    active = this;
}

void StderrTee::visit_end() {
    if (visited_ < 0) return;
    std::fflush(stderr);
    std::lock_guard lock(mutex_);
    ::dup2(visited_, STDERR_FILENO);
    drain(true); // everything written before the dup2 is in the pipe already
    const bool stood = standing.load() == this;
    echo_ = terminal_ >= 0 ? terminal_ : STDERR_FILENO;
    restore_ = -1;
    ::close(visited_);
    visited_ = -1;
    StderrTee* self = this;
    if (!stood) active.compare_exchange_strong(self, standing.load());
}

void StderrTee::set_quiet(bool quiet) {
    if (pipeRead_ >= 0 && mode_ == Mode::Standing) settle(depth_ > 0); // what came before is not quiet
    quiet_ = quiet;
}

void StderrTee::flush_for_crash() {
    // No lock and no allocation: this may run in a signal handler. The copying thread may be
    // writing a piece it has read; what is left in the pipe follows it.
    int echo = echo_.load();
    if (echo < 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(pipeRead_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        write_all(echo, buffer, static_cast<size_t>(n));
    }
    if (int restore = restore_.load(); restore >= 0) ::dup2(restore, STDERR_FILENO);
}

} // namespace host
