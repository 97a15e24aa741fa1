// The status channel between Trivane and the programs it runs. Trivane gives
// the child the write end of a pipe and names its descriptor in the
// environment variable TRIVANE_STATUS_FD; the child writes one line per
// message there:
//
//   progress <done_ms> <total_ms>   how far the work is (total 0: unknown)
//   error <text>                    why the run failed (its bytes, any
//                                   encoding), said before a failed exit
//
// Lines of any other kind are allowed and ignored by the reader. This header
// holds both sides: the writer's formatting and the reader's parsing.
#pragma once

#include <string>
#include <string_view>

namespace trivane::status {

// The environment variable that holds the channel's descriptor number.
inline constexpr const char* kFdVariable = "TRIVANE_STATUS_FD";
// The environment variable with which Trivane tells the converter that the
// user agreed to replace an existing output ("1"); Trivane sets it only after
// the user's Yes and removes an inherited one otherwise.
inline constexpr const char* kReplaceOutputVariable = "TRIVANE_REPLACE_OUTPUT";

// A "progress" line, with its "\n". Negative values count as 0, and done
// stays within total when the total is known.
inline std::string progressLine(long long doneMs, long long totalMs) {
    if (totalMs < 0) totalMs = 0;
    if (doneMs < 0) doneMs = 0;
    if (totalMs > 0 && doneMs > totalMs) doneMs = totalMs;
    return "progress " + std::to_string(doneMs) + " " + std::to_string(totalMs) + "\n";
}

// An "error" line, with its "\n": line breaks in text become blanks and
// trailing blanks go, so the text stays one line.
inline std::string errorLine(std::string_view text) {
    std::string line = "error ";
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    while (line.size() > 6 && line.back() == ' ') line.pop_back();
    return line + "\n";
}

// One line as read, without its "\n".
struct Line {
    enum class Kind { Progress, Error, Other };
    Kind kind = Kind::Other;
    long long doneMs = 0;   // Progress
    long long totalMs = 0;  // Progress
    std::string text;       // Error: the bytes after "error ", as sent
};

namespace detail {

// A decimal number of at most 18 digits (no sign); false otherwise.
inline bool number(std::string_view digits, long long& out) {
    if (digits.empty() || digits.size() > 18) return false;
    long long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    out = n;
    return true;
}

}  // namespace detail

// What a line says. A "progress" line needs exactly two numbers after it,
// separated by one blank; anything else is Other, as is an "error" line
// whose text is empty.
inline Line parseLine(std::string_view line) {
    Line out;
    if (line.substr(0, 9) == "progress ") {
        const std::string_view rest = line.substr(9);
        const std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) return out;
        long long done = 0;
        long long total = 0;
        if (!detail::number(rest.substr(0, blank), done) ||
            !detail::number(rest.substr(blank + 1), total))
            return out;
        out.kind = Line::Kind::Progress;
        out.doneMs = done;
        out.totalMs = total;
    } else if (line.substr(0, 6) == "error " && line.size() > 6) {
        out.kind = Line::Kind::Error;
        out.text = std::string(line.substr(6));
    }
    return out;
}

}  // namespace trivane::status
