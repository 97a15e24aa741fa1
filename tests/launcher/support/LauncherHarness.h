// Running programs and looking at media for the launcher tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

namespace launcher_test {

namespace fs = std::filesystem;

// The launcher under test and the system ffmpeg tools.
const std::string& launcherPath();
inline const char* kFfmpeg = "ffmpeg";
inline const char* kFfprobe = "ffprobe";

struct RunOptions {
    // Environment changes: a value sets the variable, nullopt removes it.
    std::map<std::string, std::optional<std::string>> env;
    std::string cwd;    // empty: the test's own
    std::string input;  // written to the child's standard input, then closed
    // A status channel: a pipe whose write end the child gets as descriptor
    // kStatusFd, named by TRIVANE_STATUS_FD; what arrives is RunResult::status.
    bool statusChannel = false;
    bool statusFull = false;    // the pipe is full before the child starts
    bool statusClosed = false;  // nobody reads it: the read end is closed at once
    // What a careless parent leaves a program with: SIGCHLD ignored (its
    // children are then reaped by the kernel, and no wait sees them end)
    // and these signals blocked.
    bool sigchldIgnored = false;
    std::vector<int> blockedSignals;
};

// The descriptor the child gets the status channel as.
inline constexpr int kStatusFd = 7;

struct RunResult {
    int waitStatus = 0;
    std::string out;
    std::string err;
    std::string status;  // what the child wrote on the status channel

    bool exited() const;
    int exitCode() const;  // -1 when it did not exit normally
    bool killedBy(int sig) const;
};

// Runs argv[0] (a path, or a name looked up on PATH) to its end.
RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});

// Starts argv[0] without waiting; standard output and error go to files in
// logDir, standard input is /dev/null.
pid_t start(const std::vector<std::string>& argv, const RunOptions& options,
            const fs::path& logDir);
// Waits for a started child; kills it and fails the test if it has not ended
// after a generous while (a hang, not a slow run).
int waitOrKill(pid_t pid);

// A private folder, removed at the end of the test.
class Scratch {
public:
    Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    TempDir dir_;
    fs::path path_;
};

void writeFile(const fs::path& path, const std::string& content, bool executable = false);
std::string readFile(const fs::path& path);

// What ffprobe reads from a media file.
struct StreamInfo {
    std::string type;  // "video", "audio"
    std::string codec;
    int width = 0;
    int height = 0;
    double frameRate = 0;  // average frames per second
    int sampleRate = 0;
    int channels = 0;
    double bitRate = 0;  // bit/s, 0 when ffprobe gives none
    long packets = 0;
    double duration = 0;  // 0 when ffprobe gives none
};

struct MediaInfo {
    bool readable = false;
    std::string format;  // ffprobe's format_name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    double duration = 0;
    std::vector<StreamInfo> streams;

    const StreamInfo* stream(const std::string& type) const;
    int count(const std::string& type) const;
};

MediaInfo probe(const fs::path& file);

// Process ids whose command line mentions text (to find children left behind).
std::vector<pid_t> processesMentioning(const std::string& text);

}  // namespace launcher_test
