// A conversion ffmpeg does alone, run with the status channel open: the
// launcher stays as ffmpeg's parent to pass on its progress (from ffmpeg's
// -progress output on a pipe) and, when it fails, the line that says why
// (from its report file). The launcher ends as ffmpeg ended.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "status_channel.h"
#include "temporary_outputs.h"

namespace trivane::launcher {

// Runs ffmpeg with the line in today's dialect, writing outputs' temporary
// files (outputs has had its question asked), and ends the launcher as ffmpeg
// ended: with its exit status, or by the signal that ended it. A terminating
// signal to the launcher removes the temporary files whatever ffmpeg does.
// Returns, with the launcher's exit status, only when ffmpeg could not be run,
// how it ended cannot be known, or an output could not get its name.
int runWatched(const CommandLine& cl, const std::string& ffmpeg, const EncoderSupport& support,
               StatusChannel& channel, TemporaryOutputs& outputs);

}  // namespace trivane::launcher
