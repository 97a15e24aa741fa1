// ffmpeg's report file (FFREPORT), the launcher's way of learning what an
// ffmpeg said without touching the standard error the user sees: the input's
// duration, while it runs, and the line that explains a failure, at the end.
#pragma once

#include <string>
#include <string_view>

namespace trivane::launcher {

class FfmpegReport {
public:
    // A report at path, which ffmpeg has not necessarily created yet.
    explicit FfmpegReport(std::string path) : path_(std::move(path)) {}

    // The FFREPORT entry for the environment of the ffmpeg that writes it:
    // information level, so the input's duration is in it.
    std::string environmentEntry() const;
    const std::string& path() const { return path_; }

    // Reads what ffmpeg has added since the last call.
    void update();

    // The duration of the first input in ms, once ffmpeg has printed it;
    // 0 when not known (yet, or at all).
    long long durationMs() const { return durationMs_; }
    // The last line that looks like a message rather than a listing, a
    // statistics line or the report's own header, in plain words (see
    // plainError). Empty when there is none.
    std::string lastError(std::string_view outputName) const;

    // One ffmpeg message as the user should read it: without the
    // "[component @ 0x...]" prefix, and "File 'x' already exists. Exiting."
    // or "Not overwriting - exiting" as "x already exists".
    static std::string plainError(std::string_view line, std::string_view outputName);
    // Reads "HH:MM:SS.xx" into ms; -1 when it is not such a time.
    static long long parseClock(std::string_view text);

private:
    void takeLine(std::string_view line);

    std::string path_;
    long long offset_ = 0;
    std::string partial_;  // a line ffmpeg has not finished writing
    long long durationMs_ = 0;
    bool durationSeen_ = false;
    bool afterCommandLine_ = false;
    std::string lastMessage_;
    std::string beforeLast_;  // the message before lastMessage_
};

}  // namespace trivane::launcher
