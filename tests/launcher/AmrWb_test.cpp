// The launcher's AMR-WB encoder: frames as the AMR-WB storage format lays
// them out, and files today's ffmpeg reads back.
#include <gtest/gtest.h>

#include <cmath>

#include "LauncherHarness.h"
#include "amr_wb.h"

using namespace trivane::launcher;
using namespace launcher_test;

namespace {

// Bytes of one stored frame, header byte included, for modes 0 to 8
// (132, 177, 253, 285, 317, 365, 397, 461 and 477 speech bits).
constexpr std::size_t kFrameBytes[] = {18, 24, 33, 37, 41, 47, 51, 59, 61};

// Little-endian 16-bit PCM of a 16 kHz tone.
std::string tone(double seconds) {
    std::string pcm;
    const int samples = static_cast<int>(seconds * kAmrWbSampleRate);
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(
            8000 * std::sin(2 * M_PI * 440 * i / static_cast<double>(kAmrWbSampleRate)));
        pcm.push_back(static_cast<char>(v & 0xff));
        pcm.push_back(static_cast<char>((v >> 8) & 0xff));
    }
    return pcm;
}

// Splits stored frames by their header bytes; fails on a malformed stream.
std::vector<std::string> frames(const std::string& stream) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < stream.size()) {
        const int mode = (static_cast<unsigned char>(stream[at]) >> 3) & 0x0f;
        if (mode > 8) {
            ADD_FAILURE() << "bad frame header at " << at;
            break;
        }
        out.push_back(stream.substr(at, kFrameBytes[mode]));
        at += kFrameBytes[mode];
    }
    EXPECT_EQ(at, stream.size());
    return out;
}

}  // namespace

TEST(AmrWbEncoder, EveryModeWritesFramesOfItsSize) {
    const std::string pcm = tone(0.2);  // ten frames
    for (int mode = 0; mode <= 8; ++mode) {
        AmrWbEncoder encoder(mode);
        ASSERT_TRUE(encoder.ok());
        std::string out;
        encoder.feed(pcm.data(), pcm.size(), out);
        EXPECT_FALSE(encoder.finish(out)) << "no partial frame is left over";
        const auto list = frames(out);
        ASSERT_EQ(list.size(), 10u) << "mode " << mode;
        for (const std::string& f : list) {
            EXPECT_EQ(f.size(), kFrameBytes[mode]);
            // Frame type = mode, quality bit set.
            EXPECT_EQ(static_cast<unsigned char>(f[0]), (mode << 3) | 0x04);
        }
    }
}

TEST(AmrWbEncoder, FeedsOfAnySizeGiveTheSameStream) {
    const std::string pcm = tone(0.5);
    AmrWbEncoder whole(4);
    std::string expect;
    whole.feed(pcm.data(), pcm.size(), expect);
    // Odd sizes split samples and frames between calls.
    for (std::size_t step : {1u, 3u, 639u, 641u, 4097u}) {
        AmrWbEncoder pieces(4);
        std::string out;
        for (std::size_t at = 0; at < pcm.size(); at += step)
            pieces.feed(pcm.data() + at, std::min(step, pcm.size() - at), out);
        EXPECT_EQ(out, expect) << "step " << step;
    }
}

TEST(AmrWbEncoder, LastPartialFrameIsPaddedNotDropped) {
    const std::string pcm = tone(0.25);  // 12.5 frames
    AmrWbEncoder encoder(4);
    std::string out;
    encoder.feed(pcm.data(), pcm.size(), out);
    EXPECT_EQ(frames(out).size(), 12u);
    EXPECT_TRUE(encoder.finish(out));
    EXPECT_EQ(frames(out).size(), 13u);
    EXPECT_FALSE(encoder.finish(out));
}

TEST(AmrWbEncoder, FfmpegReadsTheStoredFile) {
    Scratch dir;
    const std::string pcm = tone(1.0);
    AmrWbEncoder encoder(4);
    std::string file(kAmrWbMagic);
    encoder.feed(pcm.data(), pcm.size(), file);
    encoder.finish(file);
    writeFile(dir / "tone.amr", file);

    const MediaInfo info = probe(dir / "tone.amr");
    ASSERT_TRUE(info.readable);
    EXPECT_EQ(info.format, "amr");
    const StreamInfo* audio = info.stream("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, "amr_wb");
    EXPECT_EQ(audio->sampleRate, 16000);
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(audio->packets, 50);  // 20 ms each

    // And it decodes to the tone, not to silence: about -15 dB mean level.
    const RunResult r = run({kFfmpeg, "-hide_banner", "-nostats", "-i", (dir / "tone.amr").string(),
                             "-af", "volumedetect", "-f", "null", "-"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    const std::size_t at = r.err.find("mean_volume: ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const double meanDb = std::atof(r.err.c_str() + at + 13);
    EXPECT_GT(meanDb, -21);
    EXPECT_LT(meanDb, -10);
}
