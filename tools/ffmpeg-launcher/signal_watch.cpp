/*
 * Turns terminating signals and SIGCHLD into data on a descriptor: start() blocks them, drain()
 * records what came, and endBySignal() finally dies of the recorded signal.
 */
#include "signal_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace trivane::launcher {
namespace {

constexpr int kTerminating[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

SignalWatch::~SignalWatch() {
    if (fd_ >= 0) close(fd_);
}

bool SignalWatch::start() {
    sigemptyset(&watched_);
    for (int sig : kTerminating) {
        struct sigaction old;
        // A signal ignored from the start, as under nohup, stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaddset(&watched_, sig);
    }
    sigaddset(&watched_, SIGCHLD);
    if (sigprocmask(SIG_BLOCK, &watched_, nullptr) != 0) return false;
    fd_ = signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC);
    return fd_ >= 0;
}

void SignalWatch::drain() {
    signalfd_siginfo info;
    for (;;) {
        const ssize_t n = read(fd_, &info, sizeof info);
        if (n != static_cast<ssize_t>(sizeof info)) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        const int sig = static_cast<int>(info.ssi_signo);
        // SIGCHLD serves only to wake the reader; several may merge into one, so it does not count
        // ended children.
        if (sig == SIGCHLD) continue;
        if (signal_ == 0) signal_ = sig;
        // The terminal's signals come from the kernel, to the whole group.
        if (info.ssi_code != SI_KERNEL) toForward_ = true;
    }
}

bool SignalWatch::takeToForward() {
    const bool forward = toForward_;
    toForward_ = false;
    return forward;
}

void SignalWatch::endBySignal() {
    const int sig = signal_;
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    // Still blocked, the signal stays pending until the unblocking delivers it with its default
    // action; _exit is reached only if that did not end the process.
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + sig);
}

}  // namespace trivane::launcher
