// Reads ffmpeg's -progress output: blocks of key=value lines, each closed by
// "progress=continue" or "progress=end".
#pragma once

#include <string>
#include <string_view>

namespace trivane::launcher {

class ProgressParser {
public:
    // Takes the next bytes; returns true when a block was closed by them.
    bool feed(std::string_view bytes);
    // The output time of the last closed block, in ms (0 before any).
    long long doneMs() const { return doneMs_; }
    // Whether a block said "progress=end".
    bool ended() const { return ended_; }

private:
    std::string line_;
    long long pendingMs_ = -1;  // out_time of the block being read
    long long doneMs_ = 0;
    bool ended_ = false;
};

}  // namespace trivane::launcher
