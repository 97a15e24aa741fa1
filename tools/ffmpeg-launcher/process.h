// Starting the system ffmpeg: finding it, spawning it with an argument vector
// (never through a shell) and reading its exit status.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trivane::launcher {

// Names the real ffmpeg instead of the first "ffmpeg" on PATH.
inline constexpr const char* kSystemFfmpegVariable = "TRIVANE_SYSTEM_FFMPEG";
// Set in the environment of every ffmpeg the launcher starts; a launcher that
// finds it set was started by another one, so PATH leads back to a launcher.
inline constexpr const char* kActiveVariable = "TRIVANE_FFMPEG_LAUNCHER_ACTIVE";

// The system ffmpeg: $TRIVANE_SYSTEM_FFMPEG when set, otherwise the first
// executable "ffmpeg" on PATH that is not this program itself. Empty, with a
// one-line reason in *error, when there is none.
std::string findSystemFfmpeg(const char* argv0, std::string* error);

// The environment for the children: ours plus the launcher marker.
std::vector<std::string> childEnvironment();

struct SpawnOptions {
    int stdinFd = -1;   // -1: inherited
    int stdoutFd = -1;  // -1: inherited
};

// Starts program with argv = {program, args...}, with no signal blocked and
// SIGPIPE at its default. Returns -1 on failure.
pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const SpawnOptions& options);

// Runs program to its end with stdin from /dev/null and stderr discarded,
// collecting its standard output. Returns false when it could not be run or
// did not exit with status 0.
bool runAndRead(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env, std::string* output);

// The exit status a shell would report for a wait() status: the code for a
// normal exit, 128 + the signal number for a child killed by a signal.
int exitCodeOf(int waitStatus);

}  // namespace trivane::launcher
