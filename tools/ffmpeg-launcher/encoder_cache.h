// Remembers that a system ffmpeg has no AMR-WB encoder, so that later
// conversions skip asking it (each start of ffmpeg costs about as much as
// decoding a short clip). Only that answer is kept: were it out of date, the
// launcher would encode AMR-WB itself, which gives the same file. The entry
// names the ffmpeg program file by path, device, inode, size and change
// times, so a replaced or updated ffmpeg is asked again.
#pragma once

#include <string>

namespace trivane::launcher {

class EncoderCache {
public:
    // The cache file under $XDG_CACHE_HOME, else ~/.cache; none without both.
    EncoderCache(const std::string& ffmpeg);

    // Whether this very ffmpeg was found without an AMR-WB encoder before.
    bool knownWithoutAmrWb() const;
    // Records that it has none (replacing the file whole, never in place).
    void rememberWithoutAmrWb() const;

private:
    std::string file_;
    std::string key_;  // empty when the ffmpeg cannot be identified
};

}  // namespace trivane::launcher
