// The status protocol's two sides: what a writer sends is what the reader
// reads, and the reader takes nothing it does not understand.
#include "StatusLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using trivane::status::errorLine;
using trivane::status::Line;
using trivane::status::parseLine;
using trivane::status::progressLine;

namespace {

// A written line as the reader gets it: without its "\n".
Line readBack(const std::string& written) {
    // The first line break must also be the last character, so a second one anywhere fails. These
    // checks do not stop the test, so the line is still parsed and the caller's checks report too.
    EXPECT_EQ(written.back(), '\n') << written;
    EXPECT_EQ(written.find('\n'), written.size() - 1) << "more than one line: " << written;
    return parseLine(std::string_view(written).substr(0, written.size() - 1));
}

}  // namespace

TEST(StatusLine, ProgressLinesAreWrittenWithinBoundsAndReadBack) {
    // Done is held between 0 and a known total, and a negative total becomes 0: 2500 of 2000 is
    // written as 2000, while 700 of 0 stays 700.
    const struct {
        long long done, total;
        const char* written;
    } cases[] = {
        {500, 2000, "progress 500 2000\n"},
        {2500, 2000, "progress 2000 2000\n"},  // never past a known total
        {700, 0, "progress 700 0\n"},          // total unknown: done as it is
        {-5, -1, "progress 0 0\n"},
        {3600000LL * 100, 3600000LL * 200, "progress 360000000 720000000\n"},
    };
    for (const auto& c : cases) {
        const std::string written = progressLine(c.done, c.total);
        EXPECT_EQ(written, c.written);
        const Line read = readBack(written);
        EXPECT_EQ(read.kind, Line::Kind::Progress) << written;
        long long done = 0, total = 0;
        // The numbers expected back come from the written text, not from c.done and c.total, since
        // clamping may have changed them: for -5 of -1 they are 0 and 0.
        ASSERT_EQ(std::sscanf(c.written, "progress %lld %lld", &done, &total), 2);
        EXPECT_EQ(read.doneMs, done) << written;
        EXPECT_EQ(read.totalMs, total) << written;
    }
}

TEST(StatusLine, ErrorLinesStayOneLineAndKeepTheirBytes) {
    // A line break inside the text turns into a blank and white space at the end goes, but leading
    // and inner blanks stay: the last case has three blanks after "error", one separator and two
    // of its own.
    const struct {
        std::string text;
        const char* written;
        const char* read;
    } cases[] = {
        {"in.wav: No such\nfile\r\n", "error in.wav: No such file\n", "in.wav: No such file"},
        {"m\xfasica/out.mp4 already exists", "error m\xfasica/out.mp4 already exists\n",
         "m\xfasica/out.mp4 already exists"},
        {"  two  blanks  ", "error   two  blanks\n", "  two  blanks"},
    };
    for (const auto& c : cases) {
        const std::string written = errorLine(c.text);
        EXPECT_EQ(written, c.written);
        const Line read = readBack(written);
        EXPECT_EQ(read.kind, Line::Kind::Error) << written;
        EXPECT_EQ(read.text, c.read) << written;
    }
}

TEST(StatusLine, AnythingElseIsOther) {
    // The form is strict: exactly two unsigned numbers, single blanks, lower case, nothing after
    // them. The 19-digit number is refused although it would fit a long long, and "error" needs a
    // text after its blank.
    for (const char* line :
         {"", "progress", "progress 1", "progress 1 2 3", "progress -1 2", "progress 1 -2",
          "progress  1 2", "progress 1 2 ", "progress x 2", "progress 1234567890123456789 1",
          "progressive 1 2", "error", "error ", "errors happen", "done", "Progress 1 2"}) {
        EXPECT_EQ(parseLine(line).kind, Line::Kind::Other) << "'" << line << "'";
    }
}
