#pragma once

#include <signal.h>

#include <string>

namespace phonetk {

// Ends the process with one line on standard error and status 1 when a step
// that waits on a display server (opening a window, showing it the first
// time) has not finished within a limit: a server that takes the connection
// and never answers would otherwise keep the program waiting, invisible, for
// ever. The step is done when the object is destroyed.
//
// It uses the process's alarm (SIGALRM) meanwhile, in whole seconds, and
// puts back whatever was there before; one watchdog at a time.
class StartWatchdog {
public:
    // After timeoutSeconds, prints "<program>: <message>" and exits.
    StartWatchdog(unsigned timeoutSeconds, const std::string& message);
    ~StartWatchdog();

    StartWatchdog(const StartWatchdog&) = delete;
    StartWatchdog& operator=(const StartWatchdog&) = delete;

    // The limit for a start: the program gives up within 5 seconds.
    static constexpr unsigned StartLimitSeconds = 4;

private:
    struct sigaction previous_;
    unsigned previousAlarm_;
};

}  // namespace phonetk
