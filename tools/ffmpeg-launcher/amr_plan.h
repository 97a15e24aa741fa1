// How a conversion to AMR-WB runs when the system ffmpeg has no AMR-WB
// encoder: one ffmpeg decodes the audio to 16 kHz mono PCM on its standard
// output, the launcher encodes it, and a second ffmpeg, started at the same
// time, reads the AMR-WB stream from a pipe and writes the output file: the
// audio copied as it is, next to the video encoded as asked when the output
// has video.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Result.h"
#include "command_line.h"

namespace trivane::launcher {

struct AmrPlan {
    std::vector<std::string> decode;  // arguments of the decoding ffmpeg
    std::vector<std::string> mux;     // arguments of the writing ffmpeg
    // Arguments of the writing ffmpeg when the decoding one finds no sound
    // (a silent clip, a still picture) and the output has video: the output
    // is written without audio, as ffmpeg's own AMR-WB encoder would leave it.
    std::vector<std::string> videoOnly;
    int mode = 0;                   // AMR-WB speech mode
    bool withVideo = false;         // the writing ffmpeg reads the inputs for their video
    bool decodeReadsStdin = false;  // an input is the standard input
    // The writing run reads the pipe before anything else, so it may start
    // together with the decoding run (see planOwnAmrWb).
    bool writerStartsAtOnce = false;
    // The output is a plain AMR-WB file that needs nothing of ffmpeg's muxer:
    // the launcher may write the storage format itself, with no writing run.
    bool amrStorage = false;
};

// The two runs for a line whose output asks for AMR-WB; amrSource is what the
// writing run reads the AMR-WB stream from (a pipe), writeName the file it
// writes, always overwriting (the launcher has dealt with an existing output). A Failure with a
// one-line reason for lines this way cannot serve (several outputs; standard input read for both
// audio and video).
phonetk::Result<AmrPlan> planOwnAmrWb(const CommandLine& cl, const std::string& amrSource,
                                      const std::string& writeName);

}  // namespace trivane::launcher
