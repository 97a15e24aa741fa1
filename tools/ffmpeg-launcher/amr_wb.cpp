/*
 * Chooses a speech mode and codes PCM that arrives in pieces of any size. feed() joins bytes into
 * samples and encodes at every 320; finish() codes the rest. Only frames are appended, so the
 * caller puts the header first.
 */
#include "amr_wb.h"

#include <vo-amrwbenc/enc_if.h>

namespace trivane::launcher {

int amrWbMode(std::optional<double> bitsPerSecond) {
    if (!bitsPerSecond) return kAmrWbDefaultMode;
    int mode = 0;
    // The rates ascend, so the last match is the highest: 13000 gives mode 2 (12650).
    for (int m = 0; m < static_cast<int>(kAmrWbModeRates.size()); ++m)
        if (kAmrWbModeRates[static_cast<std::size_t>(m)] <= *bitsPerSecond + 0.5) mode = m;
    return mode;
}

AmrWbEncoder::AmrWbEncoder(int mode) : state_(E_IF_init()), mode_(mode) {}

AmrWbEncoder::~AmrWbEncoder() {
    if (state_) E_IF_exit(state_);
}

void AmrWbEncoder::feed(const char* pcm, std::size_t size, std::string& out) {
    std::size_t i = 0;
    while (i < size) {
        // Unsigned, since a signed 0xFF would equal the -1 that means no byte is held.
        const int byte = static_cast<unsigned char>(pcm[i++]);
        if (oddByte_ < 0) {
            oddByte_ = byte;
            continue;
        }
        frame_[samples_++] =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(oddByte_ | (byte << 8)));
        oddByte_ = -1;
        if (samples_ == kAmrWbFrameSamples) encodeFrame(out);
    }
}

bool AmrWbEncoder::finish(std::string& out) {
    // A lone last byte is half a sample and is dropped.
    oddByte_ = -1;
    if (samples_ == 0) return false;
    while (samples_ < kAmrWbFrameSamples) frame_[samples_++] = 0;
    encodeFrame(out);
    return true;
}

void AmrWbEncoder::encodeFrame(std::string& out) {
    // The largest frame (mode 8) is 61 bytes with its header byte.
    unsigned char coded[128];
    const int size = E_IF_encode(state_, mode_, frame_.data(), coded, 0);
    if (size > 0) out.append(reinterpret_cast<const char*>(coded), static_cast<std::size_t>(size));
    // Reset even when nothing was coded, or the next sample would land past the end of frame_.
    samples_ = 0;
}

}  // namespace trivane::launcher
