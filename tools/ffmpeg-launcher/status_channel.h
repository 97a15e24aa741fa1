// The status channel to Trivane: a descriptor named by TRIVANE_STATUS_FD on
// which the launcher writes "progress <done_ms> <total_ms>" and, before a
// failed exit, "error <text>" lines (StatusLine.h formats them). It never
// blocks and never raises SIGPIPE.
#pragma once

#include <string>
#include <string_view>

namespace trivane::launcher {

class StatusChannel {
public:
    // The channel named by the environment, made close-on-exec and
    // non-blocking; an inactive one when the variable is missing, malformed
    // or names no open descriptor.
    static StatusChannel fromEnvironment();
    // A channel on a descriptor the caller owns (for tests); -1: inactive.
    explicit StatusChannel(int fd = -1) : fd_(fd) {}

    bool active() const { return fd_ >= 0; }
    // "progress <done_ms> <total_ms>", dropped when the reader is not keeping
    // up. done is kept within total when the total is known.
    void progress(long long doneMs, long long totalMs);
    // "error <text>", with any line breaks in text turned into blanks.
    void error(std::string_view text);

private:
    void send(const std::string& line);

    int fd_;
};

}  // namespace trivane::launcher
