// Runs a conversion to AMR-WB with the launcher's own encoder (see amr_plan.h).
#pragma once

#include <string>

#include "command_line.h"
#include "status_channel.h"

namespace trivane::launcher {

// Runs the conversion and returns the exit status for the launcher. When a
// terminating signal arrived, the children have been stopped, nothing is
// left behind, and the launcher ends by that same signal instead.
// replaceAllowed: an existing output is replaced without a question (see
// kReplaceOutputVariable).
int runOwnAmrWb(const CommandLine& cl, const std::string& ffmpeg, StatusChannel& channel,
                bool replaceAllowed);

}  // namespace trivane::launcher
