// The terminating signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) and SIGCHLD as a
// descriptor to poll with the data the launcher moves: a signal is seen at
// once, however busy the pipes are.
#pragma once

#include <signal.h>

namespace trivane::launcher {

class SignalWatch {
public:
    SignalWatch() = default;
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Blocks the signals and opens the descriptor. A terminating signal that
    // was ignored when the launcher started (a background job's SIGINT)
    // stays ignored, for the children too.
    bool start();
    int fd() const { return fd_; }

    // Reads what has arrived; call when fd() is readable (it never blocks).
    void drain();
    // The first terminating signal received, 0 for none.
    int received() const { return signal_; }
    // Whether a terminating signal came that the children have not had: one
    // sent to the launcher alone, not the terminal's to the whole group.
    // Clears the condition.
    bool takeToForward();

    // Ends the launcher by the signal received, as the default action would.
    [[noreturn]] void endBySignal();

private:
    int fd_ = -1;
    sigset_t watched_;
    int signal_ = 0;
    bool toForward_ = false;
};

}  // namespace trivane::launcher
