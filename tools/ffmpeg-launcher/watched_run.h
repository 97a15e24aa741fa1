// A conversion ffmpeg does alone, run with the status channel open: the
// launcher stays as ffmpeg's parent to pass on its progress (from ffmpeg's
// -progress output on a pipe) and, when it fails, the line that says why
// (from its report file). The launcher ends as ffmpeg ended.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "status_channel.h"

namespace trivane::launcher {

// Runs ffmpeg with args and ends the launcher as ffmpeg ended: with its exit
// status, or by the signal that ended it. Returns, with the launcher's exit
// status, only when ffmpeg could not be run or how it ended cannot be known.
int runWatched(const CommandLine& cl, const std::string& ffmpeg,
               const std::vector<std::string>& args, StatusChannel& channel);

}  // namespace trivane::launcher
