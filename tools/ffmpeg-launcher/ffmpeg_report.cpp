/*
 * Follows a growing report file and keeps the few facts the launcher needs from it. Each update
 * reads from the stored offset, cuts the text into lines and hands every complete one to takeLine,
 * which picks out the duration and the last two messages. An unfinished line waits in partial_ for
 * the next call. lastError then words the stored message for the user, so a last update is needed
 * once ffmpeg has ended.
 */
#include "ffmpeg_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace trivane::launcher {
namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Lines that are not messages: the report's header, the listing of streams
// and the statistics.
bool isNoise(std::string_view line) {
    // Indented lines are details of a listing. The duration line is indented too, so takeLine has
    // to look for it before it asks here.
    if (line.empty() || line[0] == ' ' || line[0] == '\t') return true;
    for (std::string_view prefix :
         {"ffmpeg started on ", "Report written to ", "Log level: ", "Command line:", "Input #",
          "Output #", "Stream mapping:", "Press [q]", "size=", "frame=", "video:",
          "Exiting normally", "Guessed Channel Layout", "[out#", "[in#"})
        if (startsWith(line, prefix)) return true;
    return false;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return std::string(s);
}

// Quotes a path for FFREPORT, whose value is read as key=value pairs split at
// ':' with backslash escapes, and whose file name expands %p and %t.
std::string escapedForReport(std::string_view path) {
    // '%' is doubled and the separators get a backslash: "/tmp/a:b%1" becomes "/tmp/a\:b%%1".
    std::string out;
    for (char c : path) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (c == ':' || c == '\\' || c == '\'' || c == '=') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string FfmpegReport::environmentEntry() const {
    return "FFREPORT=file=" + escapedForReport(path_) + ":level=32";
}

void FfmpegReport::update() {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    // ffmpeg may not have created the file yet; the offset stays put and a later call tries again.
    if (fd < 0) return;
    char buffer[8192];
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, offset_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        offset_ += n;
        partial_.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (;;) {
            // ffmpeg ends its running statistics with '\r' so that they overwrite each other;
            // splitting there too keeps them from joining the message that follows.
            const std::size_t end = partial_.find_first_of("\r\n", start);
            if (end == std::string::npos) break;
            takeLine(std::string_view(partial_).substr(start, end - start));
            start = end + 1;
        }
        // Erased only after the inner loop, because the views given to takeLine point into this
        // string.
        partial_.erase(0, start);
    }
    close(fd);
}

void FfmpegReport::takeLine(std::string_view line) {
    const std::string_view duration = "  Duration: ";
    if (!durationSeen_ && startsWith(line, duration)) {
        // Only the first input's; "N/A" leaves it unknown.
        durationSeen_ = true;
        // Eleven characters hold "00:01:23.45", which gives 83450 ms.
        const long long ms = parseClock(line.substr(duration.size(), 11));
        durationMs_ = ms > 0 ? ms : 0;
        return;
    }
    // The line after the "Command line:" header holds the user's arguments and could pass for a
    // message, so one line is skipped.
    if (afterCommandLine_) {
        afterCommandLine_ = false;  // the command line itself
        return;
    }
    if (startsWith(line, "Command line:")) afterCommandLine_ = true;
    if (isNoise(line)) return;
    std::string message = trimmed(line);
    if (message.empty()) return;
    beforeLast_ = std::move(lastMessage_);
    lastMessage_ = std::move(message);
}

std::string FfmpegReport::lastError(std::string_view outputName) const {
    // "Conversion failed!" closes several failures; the line before says why.
    if (lastMessage_ == "Conversion failed!" && !beforeLast_.empty())
        return plainError(beforeLast_, outputName);
    return plainError(lastMessage_, outputName);
}

std::string FfmpegReport::plainError(std::string_view line, std::string_view outputName) {
    std::string_view s = line;
    // "[mp4 @ 0x5581...] message"
    if (startsWith(s, "[")) {
        // The " @ " test limits the cut to component prefixes; other text in brackets belongs to
        // the message and stays.
        const std::size_t close = s.find("] ");
        if (close != std::string_view::npos && s.substr(0, close).find(" @ ") != std::string::npos)
            s.remove_prefix(close + 2);
    }
    const std::string text = trimmed(s);
    const std::string_view exists = " already exists. Exiting.";
    // The size test comes first so that the index of the closing quote stays inside the text.
    // "File 'out.mp4' already exists. Exiting." becomes "out.mp4 already exists".
    if (startsWith(text, "File '") && text.size() > 6 + exists.size() &&
        std::string_view(text).substr(text.size() - exists.size()) == exists &&
        text[text.size() - exists.size() - 1] == '\'')
        return text.substr(6, text.size() - 6 - exists.size() - 1) + " already exists";
    if (text == "Not overwriting - exiting") return std::string(outputName) + " already exists";
    return text;
}

long long FfmpegReport::parseClock(std::string_view text) {
    // HH:MM:SS.ff, with any number of decimals.
    long long parts[3] = {0, 0, 0};
    std::size_t i = 0;
    for (int p = 0; p < 3; ++p) {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            parts[p] = parts[p] * 10 + (text[i++] - '0');
        // Each part needs one to nine digits, so "N/A" fails at once and gives -1.
        if (i == from || i - from > 9) return -1;
        if (p < 2) {
            if (i >= text.size() || text[i] != ':') return -1;
            ++i;
        }
    }
    long long ms = ((parts[0] * 60) + parts[1]) * 60000 + parts[2] * 1000;
    if (i < text.size() && text[i] == '.') {
        ++i;
        long long scale = 100;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ms += (text[i++] - '0') * scale;
            // After three decimals the scale reaches 0, so further digits are read but add
            // nothing: ".4567" counts as 456 ms.
            scale /= 10;
        }
    }
    return ms;
}

}  // namespace trivane::launcher
