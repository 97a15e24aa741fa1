// The pieces of the status channel: reading ffmpeg's report and progress
// output, and writing the channel without ever blocking.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "LauncherHarness.h"
#include "ffmpeg_report.h"
#include "progress_parser.h"
#include "status_channel.h"

using namespace trivane::launcher;
using launcher_test::readFile;
using launcher_test::Scratch;
using launcher_test::writeFile;

// The second argument is the output name, and the expected text uses it just for the "Not
// overwriting" line, which names no file itself. The name it's.mp4 has a quote inside, so the name
// must run to the quote before " already exists", not to the first one. Trailing blanks go, and a
// line that fits no known form comes back as it is.
TEST(FfmpegReport, PlainErrorReadsLikeASentence) {
    struct Case {
        const char* line;
        const char* plain;
    } cases[] = {
        {"File '/home/u/out.mp4' already exists. Exiting.", "/home/u/out.mp4 already exists"},
        {"File 'it's.mp4' already exists. Exiting.", "it's.mp4 already exists"},
        {"Not overwriting - exiting", "/o/x.amr already exists"},
        {"[mp4 @ 0x5581c0a3b2c0] Could not find tag for codec h264 in stream #0",
         "Could not find tag for codec h264 in stream #0"},
        {"in.wav: No such file or directory  ", "in.wav: No such file or directory"},
        // Only a component prefix goes, not any bracket.
        {"[draft] notes.avi: Invalid data found when processing input",
         "[draft] notes.avi: Invalid data found when processing input"},
        {"File 'x' already exists. Overwrite? [y/N]", "File 'x' already exists. Overwrite? [y/N]"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FfmpegReport::plainError(c.line, "/o/x.amr"), c.plain);
}

// The fraction is scaled by its number of digits: .45 is 450 ms, .2 is 200 ms and .005 is 5 ms, so
// 01:02:03.45 gives 3600000 + 120000 + 3000 + 450 = 3723450. Anything short of hours, minutes and
// seconds gives -1, which keeps it apart from a real time of zero.
TEST(FfmpegReport, ParseClockReadsFfmpegTimes) {
    struct Case {
        const char* text;
        long long ms;
    } cases[] = {
        {"00:01:00.00", 60000}, {"01:02:03.45", 3723450}, {"00:00:01.2", 1200},
        {"00:00:07.005", 7005}, {"00:00:02", 2000},       {"N/A", -1},
        {"00:00", -1},          {":00:00.00", -1},        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FfmpegReport::parseClock(c.text), c.ms) << c.text;
}

TEST(FfmpegReport, FindsTheDurationAndTheLastMessageAsTheFileGrows) {
    Scratch dir;
    const auto path = dir / "report.log";
    FfmpegReport report(path.string());
    report.update();  // not there yet
    EXPECT_EQ(report.durationMs(), 0);
    EXPECT_EQ(report.lastError("out"), "");

    std::string text =
        "ffmpeg started on 2026-12-16 at 18:02:35\n"
        "Report written to \"/tmp/x/report.log\"\n"
        "Log level: 32\n"
        "Command line:\n"
        "/usr/bin/ffmpeg -i \"in put.wav\" out.ac3\n"
        "Input #0, wav, from 'in put.wav':\n"
        "  Metadata:\n"
        "    encoder         : Lavf59.27.100\n"
        "  Duration: 00:01:";  // a line cut where ffmpeg's write was
    writeFile(path, text);
    report.update();
    // The Duration line has no newline yet. Taking "00:01:" now would give a wrong time or lose
    // the line before its rest arrives.
    EXPECT_EQ(report.durationMs(), 0);
    EXPECT_EQ(report.lastError("out"), "") << "the header and the command line are no messages";

    text +=
        "02.50, bitrate: 705 kb/s\n"
        "  Stream #0:0: Audio: pcm_s16le, 44100 Hz, mono, s16, 705 kb/s\n"
        "Input #1, wav, from 'b.wav':\n"
        "  Duration: 00:09:00.00, bitrate: 705 kb/s\n"
        "Stream mapping:\n"
        "Press [q] to stop, [?] for help\n"
        "[ac3 @ 0x55d1c0a3b2c0] Encoder did not produce proper pts\n"
        "Error while encoding: Invalid argument\n"
        "size=       0kB time=00:00:00.02 bitrate= 114.7kbits/s speed=N/A    \r"
        "size=      24kB time=00:00:02.01 bitrate=  96.3kbits/s speed= 314x    \n"
        "video:0kB audio:24kB subtitle:0kB other streams:0kB global headers:0kB\n"
        "Conversion failed!\n";
    // The file is rewritten with the same beginning and more text after it, so to the reader it
    // has simply grown. The cut line is now whole: 00:01:02.50 is 62500 ms.
    writeFile(path, text);
    report.update();
    EXPECT_EQ(report.durationMs(), 62500) << "the first input's";
    // Later lines do not count as the error: the size= progress lines, the closing totals and
    // "Conversion failed!", which gives no reason.
    EXPECT_EQ(report.lastError("out"), "Error while encoding: Invalid argument");

    writeFile(path, text + "Not overwriting - exiting\n");
    report.update();
    EXPECT_EQ(report.lastError("/o/out.ac3"), "/o/out.ac3 already exists");
}

// A backslash goes before each colon, quote, backslash and equals sign, and a percent sign is
// doubled. The colon before level is left bare because there it separates two options.
TEST(FfmpegReport, EnvironmentEntryQuotesWhatFfmpegWouldReadAsSyntax) {
    EXPECT_EQ(FfmpegReport("/tmp/a/r.log").environmentEntry(),
              "FFREPORT=file=/tmp/a/r.log:level=32");
    EXPECT_EQ(FfmpegReport("/t:m/100%/it's\\x=y.log").environmentEntry(),
              "FFREPORT=file=/t\\:m/100%%/it\\'s\\\\x\\=y.log:level=32");
}

TEST(ProgressParser, OneResultHoweverTheBytesArrive) {
    const std::string stream =
        "frame=0\nout_time_us=N/A\nprogress=continue\n"
        "bitrate=  96.3kbits/s\nout_time_us=500000\nout_time_ms=500000\nprogress=continue\n"
        "out_time_us=-23000\nprogress=continue\n"
        "out_time_us=2014331\nspeed= 114x\nprogress=end\n";
    // One byte at a time cuts every line, seven bytes cut lines at shifting places, and the full
    // size delivers all the blocks in one call.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, stream.size()}) {
        SCOPED_TRACE(chunk);
        ProgressParser parser;
        std::vector<long long> seen;
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            if (parser.feed(std::string_view(stream).substr(at, chunk)))
                seen.push_back(parser.doneMs());
        EXPECT_TRUE(parser.ended());
        EXPECT_EQ(parser.doneMs(), 2014);
        // With single bytes a feed can finish one block at most, so there is one entry for each
        // progress line: N/A leaves the initial 0, 500000 us is 500, the negative time keeps 500,
        // and 2014331 us is cut to 2014. Larger chunks may finish several blocks in one feed, so
        // the count is checked just here.
        if (chunk == 1) {
            // An unknown time keeps the last one known.
            EXPECT_EQ(seen, (std::vector<long long>{0, 500, 500, 2014}));
        }
    }
}

class Channel : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(fds_), 0);
        // The write end stays open during a test, so a blocking read in drain() would wait forever
        // once the pipe is empty.
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        // A test that closes the read end itself sets it to -1, so the number is not closed a
        // second time.
        if (fds_[0] >= 0) close(fds_[0]);
        close(fds_[1]);
        // The variable belongs to the whole process and would otherwise reach later tests with a
        // descriptor that is closed.
        unsetenv("TRIVANE_STATUS_FD");
    }
    std::string drain() {
        std::string out;
        char buffer[65536];
        ssize_t n;
        while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }
    int fds_[2] = {-1, -1};
};

// The value must be a whole decimal number, with nothing before or after it, that fits the type
// and names an open descriptor above 2 that can be written.
TEST_F(Channel, FromEnvironmentTakesOnlyAWritableDescriptorAboveTheStandardOnes) {
    struct Case {
        std::string value;
        bool active;
    } cases[] = {
        {std::to_string(fds_[1]), true},
        {std::to_string(fds_[0]), false},  // read-only
        {"2", false},
        {"0", false},
        {"", false},
        {"x" + std::to_string(fds_[1]), false},
        {std::to_string(fds_[1]) + " ", false},
        {"4000", false},  // not open
        {"99999999999999999999", false},
    };
    for (const Case& c : cases) {
        setenv("TRIVANE_STATUS_FD", c.value.c_str(), 1);
        EXPECT_EQ(StatusChannel::fromEnvironment().active(), c.active) << "'" << c.value << "'";
    }
    setenv("TRIVANE_STATUS_FD", std::to_string(fds_[1]).c_str(), 1);
    // The temporary object is gone at once, but the flags it set stay on the descriptor, where the
    // next two checks read them.
    StatusChannel::fromEnvironment();
    EXPECT_TRUE(fcntl(fds_[1], F_GETFD) & FD_CLOEXEC) << "must not reach the programs started";
    EXPECT_TRUE(fcntl(fds_[1], F_GETFL) & O_NONBLOCK);
}

TEST_F(Channel, LinesAreWholeAndSane) {
    StatusChannel channel(fds_[1]);
    channel.progress(500, 2000);
    channel.progress(2500, 2000);  // never past the total
    channel.progress(-5, 0);
    channel.progress(700, 0);  // total unknown: done as it is
    // The inner line break becomes a space and the trailing ones vanish, so one message stays one
    // line for the reader.
    channel.error("in.wav: No such\nfile\r\n");
    EXPECT_EQ(drain(),
              "progress 500 2000\nprogress 2000 2000\nprogress 0 0\nprogress 700 0\n"
              "error in.wav: No such file\n");
    StatusChannel().error("nowhere");  // inactive: nothing, no crash
}

TEST_F(Channel, AFullOrDeadReaderNeverBlocksNorKills) {
    // Going through the environment makes the write end non-blocking; with a blocking one the loop
    // below would hang as soon as the pipe is full.
    setenv("TRIVANE_STATUS_FD", std::to_string(fds_[1]).c_str(), 1);
    StatusChannel channel = StatusChannel::fromEnvironment();
    ASSERT_TRUE(channel.active());
    // Far more than a pipe holds: the lines that do not fit are dropped whole.
    for (int i = 0; i < 20000; ++i) channel.progress(i, 20000);
    const std::string got = drain();
    ASSERT_FALSE(got.empty());
    // A last byte other than a newline would mean that a line was written in part.
    EXPECT_EQ(got.back(), '\n');
    EXPECT_EQ(got.find("progress 19999"), std::string::npos);
    // Dropped lines must not switch the channel off: once there is room again, the next line
    // arrives.
    channel.error("after the flood");
    EXPECT_EQ(drain(), "error after the flood\n");

    close(fds_[0]);
    fds_[0] = -1;
    channel.error("nobody reads this");  // EPIPE, not SIGPIPE
    SUCCEED();
}
