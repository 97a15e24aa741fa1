#pragma once

#include <string>
#include <vector>

// Running programs for the conversion benchmarks.
namespace bench {

using Args = std::vector<std::string>;

// What a run gets besides its arguments.
struct RunSetup {
    std::vector<std::string> env;  // "NAME=value" entries added to the environment
    // A descriptor above 2 open for writing: on /dev/null, or, with
    // readWhileRunning, the write end of a pipe that is read as the program
    // writes it (as Trivane reads its converter's status channel).
    int writableFd = -1;
    bool readWhileRunning = false;
};

// Runs argv (argv[0] searched on PATH) to its end with all standard streams
// on /dev/null; returns the wall time in seconds, or a negative number when
// it could not start or failed. With cpuSeconds, also the processor time
// (user and system) of the program and of the children it waited for. With
// written, what came through the pipe of readWhileRunning.
double timed(const Args& argv, double* cpuSeconds = nullptr, const RunSetup& setup = {},
             std::string* written = nullptr);

double median(std::vector<double> v);

Args concat(Args a, const Args& b);

// Writes seconds of 320x240 25 fps video with 44.1 kHz stereo sound, as
// a phone might record, to path (a .mkv). False when ffmpeg cannot.
bool makeTestClip(const std::string& path, int seconds = 10);

}  // namespace bench
