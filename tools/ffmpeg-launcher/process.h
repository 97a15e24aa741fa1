// Starting the system ffmpeg: finding it, spawning it with an argument vector
// (never through a shell) and reading its exit status.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Result.h"

namespace trivane::launcher {

// Names the real ffmpeg instead of the first "ffmpeg" on PATH.
inline constexpr const char* kSystemFfmpegVariable = "TRIVANE_SYSTEM_FFMPEG";
// Set in the environment of every ffmpeg the launcher starts; a launcher that
// finds it set was started by another one, so PATH leads back to a launcher.
inline constexpr const char* kActiveVariable = "TRIVANE_FFMPEG_LAUNCHER_ACTIVE";

// The system ffmpeg: $TRIVANE_SYSTEM_FFMPEG when set, otherwise the first
// executable "ffmpeg" on PATH that is not this program itself; a one-line
// reason when there is none.
phonetk::Result<std::string> findSystemFfmpeg(const char* argv0);

// The environment for the children: ours without the status channel's
// variable (never passed on to the programs the launcher starts), plus
// the launcher marker and the given extra "NAME=value" entries.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra = {});

struct SpawnOptions {
    int stdinFd = -1;   // -1: inherited
    int stdoutFd = -1;  // -1: inherited
    int extraFd = -1;   // when set, given to the child as descriptor 3
};

// The descriptor a child gets SpawnOptions::extraFd as.
inline constexpr int kChildExtraFd = phonetk::ChildProcess::kChannelFd;

// Starts program with argv = {program, args...} (phonetk::ChildProcess:
// every signal at its default, none blocked, no descriptor but the standard
// streams and the extra one). The child is killed when the launcher dies,
// however it dies: no child can be left waiting for a launcher that is gone.
// The Failure's error() is the errno of the failed start.
phonetk::Result<phonetk::ChildProcess> spawn(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const std::vector<std::string>& env,
                                             const SpawnOptions& options);

// Undoes what a parent may have left the launcher with that its own process
// handling depends on: SIGCHLD ignored (the kernel then reaps the children
// itself and no exit status can be read: every wait fails) and blocked
// signals (which ffmpeg, run in the launcher's place, would inherit, so that
// an interrupt or a termination never reached it). Terminating signals the
// parent chose to ignore stay ignored, as for any program.
void resetInheritedSignals();

// Runs program to its end with stdin from /dev/null and stderr discarded,
// collecting its standard output. Returns false when it could not be run or
// did not exit with status 0 (a wait that fails counts as a failure).
bool runAndRead(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env, std::string* output);

// The exit status a shell would report for a wait() status: the code for a
// normal exit, 128 + the signal number for a child killed by a signal.
int exitCodeOf(int waitStatus);

}  // namespace trivane::launcher
