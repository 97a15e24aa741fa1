// AMR-WB encoding with libvo-amrwbenc, for systems whose ffmpeg lacks the
// encoder: 16 kHz mono 16-bit PCM in, the AMR-WB storage format out (the
// "#!AMR-WB\n" header followed by frames of 20 ms, each led by its header byte).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trivane::launcher {

inline constexpr int kAmrWbSampleRate = 16000;
inline constexpr std::size_t kAmrWbFrameSamples = 320;  // 20 ms
inline constexpr std::string_view kAmrWbMagic = "#!AMR-WB\n";
// Bit rates of the speech modes 0 to 8, in bit/s.
inline constexpr std::array<int, 9> kAmrWbModeRates = {6600,  8850,  12650, 14250, 15850,
                                                       18250, 19850, 23050, 23850};
// Without a requested bit rate: the top mode, as ffmpeg's own AMR-WB encoder
// picks from its default audio bit rate.
inline constexpr int kAmrWbDefaultMode = 8;

// The speech mode for a requested bit rate: the highest mode not above it
// (mode 0 below 6.6 kbit/s), the default mode when none was requested.
int amrWbMode(std::optional<double> bitsPerSecond);

// Turns a stream of little-endian 16-bit PCM bytes into AMR-WB frames.
class AmrWbEncoder {
public:
    explicit AmrWbEncoder(int mode);
    ~AmrWbEncoder();
    AmrWbEncoder(const AmrWbEncoder&) = delete;
    AmrWbEncoder& operator=(const AmrWbEncoder&) = delete;

    bool ok() const { return state_ != nullptr; }
    int mode() const { return mode_; }

    // Takes any number of PCM bytes and appends every completed frame to out.
    void feed(const char* pcm, std::size_t size, std::string& out);
    // Pads a partly filled last frame with silence and appends it. Returns
    // whether there was one.
    bool finish(std::string& out);

private:
    void encodeFrame(std::string& out);

    void* state_ = nullptr;
    int mode_;
    std::array<std::int16_t, kAmrWbFrameSamples> frame_{};
    std::size_t samples_ = 0;  // samples collected in frame_
    int oddByte_ = -1;         // low byte of a sample split between two feeds
};

}  // namespace trivane::launcher
