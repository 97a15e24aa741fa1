#include "status_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "process.h"

namespace trivane::launcher {

StatusChannel StatusChannel::fromEnvironment() {
    const char* value = std::getenv(kStatusFdVariable);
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
    if (totalMs < 0) totalMs = 0;
    if (doneMs < 0) doneMs = 0;
    if (totalMs > 0 && doneMs > totalMs) doneMs = totalMs;
    send("progress " + std::to_string(doneMs) + " " + std::to_string(totalMs) + "\n");
}

void StatusChannel::error(std::string_view text) {
    std::string line = "error ";
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    while (line.size() > 6 && line.back() == ' ') line.pop_back();
    send(line + "\n");
}

void StatusChannel::send(const std::string& line) {
    if (fd_ < 0) return;
    // A pipe takes a write of up to PIPE_BUF bytes whole or not at all.
    const std::string& out = line.size() <= PIPE_BUF ? line : line.substr(0, PIPE_BUF - 1) + "\n";
    ssize_t r;
    while ((r = write(fd_, out.data(), out.size())) < 0 && errno == EINTR) {
    }
}

}  // namespace trivane::launcher
