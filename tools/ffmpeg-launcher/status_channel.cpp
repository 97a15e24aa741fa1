#include "status_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "StatusLine.h"

namespace trivane::launcher {

StatusChannel StatusChannel::fromEnvironment() {
    const char* value = std::getenv(status::kFdVariable);
    if (!value || !*value) return StatusChannel();
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(value, &end, 10);
    if (*end != '\0' || errno != 0 || fd < 0 || fd > 1 << 20) return StatusChannel();
    const int n = static_cast<int>(fd);
    // The standard streams are the user's, never the channel.
    if (n <= 2) return StatusChannel();
    const int fdFlags = fcntl(n, F_GETFD);
    const int flFlags = fcntl(n, F_GETFL);
    if (fdFlags < 0 || flFlags < 0 || (flFlags & O_ACCMODE) == O_RDONLY) return StatusChannel();
    fcntl(n, F_SETFD, fdFlags | FD_CLOEXEC);
    fcntl(n, F_SETFL, flFlags | O_NONBLOCK);
    // A reader that went away must not end the launcher.
    signal(SIGPIPE, SIG_IGN);
    return StatusChannel(n);
}

void StatusChannel::progress(long long doneMs, long long totalMs) {
    send(status::progressLine(doneMs, totalMs));
}

void StatusChannel::error(std::string_view text) { send(status::errorLine(text)); }

void StatusChannel::send(const std::string& line) {
    if (fd_ < 0) return;
    // A pipe takes a write of up to PIPE_BUF bytes whole or not at all.
    const std::string& out = line.size() <= PIPE_BUF ? line : line.substr(0, PIPE_BUF - 1) + "\n";
    ssize_t r;
    while ((r = write(fd_, out.data(), out.size())) < 0 && errno == EINTR) {
    }
}

}  // namespace trivane::launcher
