/*
 * Gathers bytes into lines, however the reads cut them, and publishes a block's time only when its
 * closing line arrives.
 */
#include "progress_parser.h"

#include <cctype>

namespace trivane::launcher {

bool ProgressParser::feed(std::string_view bytes) {
    bool closed = false;
    for (char c : bytes) {
        if (c != '\n') {
            // An overlong line is cut at 256 characters, which bounds the memory used.
            if (line_.size() < 256) line_ += c;
            continue;
        }
        const std::string_view line = line_;
        const std::string_view time = "out_time_us=";
        if (line.substr(0, time.size()) == time) {
            // "N/A" before the first packet; a negative start shows as "-".
            long long us = 0;
            bool digits = false;
            for (char d : line.substr(time.size())) {
                if (!std::isdigit(static_cast<unsigned char>(d))) {
                    digits = false;
                    break;
                }
                digits = true;
                // Further digits are dropped from 10^15 on, so the multiplication cannot overflow.
                // 1234567 us ends as 1234 ms.
                if (us < 1000000000000000LL) us = us * 10 + (d - '0');
            }
            if (digits) pendingMs_ = us / 1000;
        } else if (line.substr(0, 9) == "progress=") {
            // -1 means the block gave no usable time: the previous one stands.
            if (pendingMs_ >= 0) doneMs_ = pendingMs_;
            pendingMs_ = -1;
            if (line == "progress=end") ended_ = true;
            closed = true;
        }
        line_.clear();
    }
    return closed;
}

}  // namespace trivane::launcher
