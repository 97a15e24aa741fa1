#include "StartWatchdog.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace phonetk {

namespace {

// The line to print, made before the alarm can go off: the handler may only
// write it.
char line[512];
size_t lineLength = 0;

void expired(int) {
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line, lineLength);
    // The main thread is stuck inside the display library: nothing of this
    // process can be torn down in order.
    _exit(1);
}

}  // namespace

StartWatchdog::StartWatchdog(unsigned timeoutSeconds, const std::string& message) {
    std::string text = std::string(program_invocation_short_name) + ": " + message;
    if (text.size() > sizeof line - 1) text.resize(sizeof line - 1);
    text += '\n';
    std::memcpy(line, text.data(), text.size());
    lineLength = text.size();
    struct sigaction action {};
    action.sa_handler = expired;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous_);
    previousAlarm_ = alarm(timeoutSeconds);
}

StartWatchdog::~StartWatchdog() {
    alarm(0);
    sigaction(SIGALRM, &previous_, nullptr);
    if (previousAlarm_) alarm(previousAlarm_);
}

}  // namespace phonetk
