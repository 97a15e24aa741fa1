// The launcher as a program, in front of a stand-in ffmpeg that records what
// it was given: arguments, standard input, exit status, finding ffmpeg.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>

#include "LauncherHarness.h"

using namespace launcher_test;
using Args = std::vector<std::string>;

namespace {

// Records its arguments NUL-separated in $FAKE_LOG, answers the encoder
// listing the launcher asks for, writes $FAKE_WRITE into the file its last
// argument names, and ends as $FAKE_STATUS / $FAKE_SIGNAL say.
constexpr const char* kFakeFfmpeg = R"(#!/bin/sh
if [ "$#" = 2 ] && [ "$1" = -hide_banner ] && [ "$2" = -encoders ]; then
    echo probed >> "$FAKE_LOG.probes"
    printf 'Encoders:\n ------\n A....D ac3                  ATSC A/52A (AC-3)\n'
    [ -n "${FAKE_AMRWB:-}" ] && printf ' A..... libvo_amrwbenc       Android VisualOn AMR-WB\n'
    exit 0
fi
printf '%s\0' "$@" > "$FAKE_LOG"
printf '%s' "${TRIVANE_FFMPEG_LAUNCHER_ACTIVE:-}" > "$FAKE_LOG.marker"
printf '%s' "${TRIVANE_STATUS_FD-unset}" > "$FAKE_LOG.statusfd"
printf '%s' "${TRIVANE_REPLACE_OUTPUT-unset}" > "$FAKE_LOG.replace"
printf '%s' "$PPID" > "$FAKE_LOG.ppid"
ls /proc/$$/fd > "$FAKE_LOG.fds"
if [ -n "${FFREPORT:-}" ]; then
    report=${FFREPORT#file=}
    printf '  Duration: 00:00:02.50, start: 0.000000\n%s\n' "${FAKE_ERROR:-}" > "${report%:level=32}"
fi
if [ "$1" = -progress ] && [ "$2" = pipe:3 ]; then
    printf 'out_time_us=500000\nprogress=continue\nout_time_us=1000000\nprogress=end\n' >&3
fi
if [ -n "${FAKE_READ_STDIN:-}" ]; then
    IFS= read -r answer
    printf '%s' "$answer" > "$FAKE_LOG.stdin"
fi
if [ -n "${FAKE_WRITE:-}" ]; then
    for last; do :; done
    printf '%s' "$FAKE_WRITE" > "$last"
fi
[ -n "${FAKE_SIGNAL:-}" ] && kill -"$FAKE_SIGNAL" $$
exit "${FAKE_STATUS:-0}"
)";

class Launcher : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir_ / "bin");
        writeFile(fake(), kFakeFfmpeg, true);
        options_.env["TRIVANE_SYSTEM_FFMPEG"] = fake().string();
        options_.env["FAKE_LOG"] = log().string();
        options_.env["TRIVANE_FFMPEG_LAUNCHER_ACTIVE"] = std::nullopt;
        options_.env["XDG_CACHE_HOME"] = (dir_ / "cache").string();
        options_.env["TMPDIR"] = dir_.path().string();
        options_.env["TRIVANE_REPLACE_OUTPUT"] = std::nullopt;
        // Relative output names land here.
        options_.cwd = dir_.path().string();
    }

    fs::path fake() const { return dir_ / "bin" / "ffmpeg"; }
    fs::path log() const { return dir_ / "args"; }

    RunResult launch(const Args& args) { return launch(args, options_); }
    RunResult launch(const Args& args, const RunOptions& options) {
        Args argv{launcherPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, options);
    }

    // The arguments the stand-in ffmpeg received.
    Args received() const {
        const std::string raw = readFile(log());
        Args args;
        std::size_t at = 0;
        while (at < raw.size()) {
            const std::size_t end = raw.find('\0', at);
            args.push_back(raw.substr(at, end - at));
            at = end + 1;
        }
        return args;
    }

    Scratch dir_;
    RunOptions options_;
};

Args trivaneLine(const Args& fixed, const std::string& output) {
    Args args{"-i", "/mnt/sd/My Movie (1).avi"};
    args.insert(args.end(), fixed.begin(), fixed.end());
    args.push_back(output);
    return args;
}

}  // namespace

TEST_F(Launcher, EveryOtherArgumentArrivesByteForByteAndInOrder) {
    const Args odd = {"-i",        "in put \"quoted\" 'single' $HOME ;ls; `id` *.avi",
                      "-metadata", "title=a\nb\tc",
                      "-metadata", "comment=",
                      "-metadata", std::string("artist=caf\xe9"),
                      "-y",        "-",
                      "--",        "-not-an-option",
                      ""};
    const RunResult r = launch(odd);
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(received(), odd);
    EXPECT_FALSE(fs::exists(log().string() + ".probes")) << "no AMR asked for: nothing probed";
}

TEST_F(Launcher, TrivaneLinesArriveInTodaysDialect) {
    options_.env["FAKE_AMRWB"] = "1";  // this ffmpeg has today's AMR-WB encoder
    const std::string out = "/mnt/sd/it's \"my\" clip; $x.";
    struct Case {
        Args line;
        Args expect;
    } cases[] = {
        {trivaneLine(
             {"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"},
             out + "mp4"),
         trivaneLine(
             {"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296k", "-acodec", "ac3"},
             out + "mp4")},
        {trivaneLine({"-f", "avi"}, out + "avi"), trivaneLine({"-f", "avi"}, out + "avi")},
        {trivaneLine({"-vcodec", "h263", "-s", "176x144", "-acodec", "libamr_wb", "-ar", "16000",
                      "-ac", "1", "-ab", "15.85k"},
                     out + "3gp"),
         trivaneLine({"-vcodec", "h263", "-s", "176x144", "-acodec", "libvo_amrwbenc", "-ar",
                      "16000", "-ac", "1", "-ab", "15.85k"},
                     out + "3gp")},
        {trivaneLine({"-acodec", "ac3"}, out + "ac3"),
         trivaneLine({"-acodec", "ac3"}, out + "ac3")},
        {trivaneLine({"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"},
                     out + "amr"),
         trivaneLine({"-acodec", "libvo_amrwbenc", "-ar", "16000", "-ac", "1", "-ab", "15.85k"},
                     out + "amr")},
        // No extension: the container comes from the codecs.
        {trivaneLine({"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"}, "x"),
         trivaneLine({"-acodec", "libvo_amrwbenc", "-ar", "16000", "-ac", "1", "-ab", "15.85k",
                      "-f", "amr"},
                     "x")},
    };
    for (const Case& c : cases) {
        const RunResult r = launch(c.line);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        EXPECT_EQ(received(), c.expect) << c.line.back();
    }
    // The encoder listing is asked for only by the lines that name AMR-WB.
    EXPECT_EQ(readFile(log().string() + ".probes"), "probed\nprobed\nprobed\n");
}

TEST_F(Launcher, HelpRequestsAndBrokenLinesAreLeftToFfmpeg) {
    for (const Args& line : {Args{"-h", "encoder=libamr_wb"},
                             Args{"-i", "in", "-acodec", "libamr_wb", "-b", "296", "out", "-ab"}}) {
        const RunResult r = launch(line);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        EXPECT_EQ(received(), line);
    }
    EXPECT_FALSE(fs::exists(log().string() + ".probes"));
}

TEST_F(Launcher, FfmpegsExitStatusIsTheLaunchers) {
    for (int status : {0, 1, 2, 69, 255}) {
        options_.env["FAKE_STATUS"] = std::to_string(status);
        const RunResult r = launch({"-i", "in", "out.avi"});
        EXPECT_EQ(r.exitCode(), status);
    }
    options_.env["FAKE_STATUS"] = std::nullopt;
    options_.env["FAKE_SIGNAL"] = "TERM";
    EXPECT_TRUE(launch({"-i", "in", "out.avi"}).killedBy(SIGTERM));
}

TEST_F(Launcher, FfmpegReadsTheLaunchersStandardInput) {
    options_.env["FAKE_READ_STDIN"] = "1";
    options_.input = "y\n";
    const RunResult r = launch({"-i", "in", "exists.mp4"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(readFile(log().string() + ".stdin"), "y");
    // The ffmpeg it runs knows it was started by the launcher.
    EXPECT_EQ(readFile(log().string() + ".marker"), "1");
}

TEST_F(Launcher, IdentifiesItselfOnlyWhenAskedAlone) {
    const RunResult alone = launch({"--trivane-launcher"});
    EXPECT_EQ(alone.exitCode(), 0);
    EXPECT_EQ(alone.out, "trivane-ffmpeg: Trivane converter launcher\n");
    EXPECT_FALSE(fs::exists(log()));
    ASSERT_EQ(launch({"--trivane-launcher", "x"}).exitCode(), 0);
    EXPECT_EQ(received(), (Args{"--trivane-launcher", "x"}));
}

TEST_F(Launcher, FindsFfmpegOnPathPastItself) {
    // Installed as ffmpeg in a folder that comes first on PATH, as the
    // run folder may: it must not run itself.
    fs::create_directory(dir_ / "run");
    fs::copy_file(launcherPath(), dir_ / "run" / "ffmpeg");
    options_.env["TRIVANE_SYSTEM_FFMPEG"] = std::nullopt;
    for (const std::string& path :
         {(dir_ / "run").string() + ":" + (dir_ / "bin").string(), ":" + (dir_ / "bin").string()}) {
        options_.env["PATH"] = path;
        options_.cwd = (dir_ / "run").string();
        fs::remove(log());
        const RunResult r = run({(dir_ / "run" / "ffmpeg").string(), "-i", "a", "b.avi"}, options_);
        ASSERT_EQ(r.exitCode(), 0) << path << ": " << r.err;
        EXPECT_EQ(received(), (Args{"-i", "a", "b.avi"})) << path;
    }
}

TEST_F(Launcher, NamedFfmpegComesBeforePath) {
    fs::create_directory(dir_ / "other");
    writeFile(dir_ / "other" / "ffmpeg", "#!/bin/sh\nexit 42\n", true);
    options_.env["PATH"] = (dir_ / "other").string() + ":/usr/bin:/bin";
    EXPECT_EQ(launch({"-i", "a", "b.avi"}).exitCode(), 0);
    options_.env["TRIVANE_SYSTEM_FFMPEG"] = std::nullopt;
    EXPECT_EQ(launch({"-i", "a", "b.avi"}).exitCode(), 42);
}

TEST_F(Launcher, TwoLaunchersOnPathDoNotRunEachOtherForever) {
    for (const char* sub : {"one", "two"}) {
        fs::create_directory(dir_ / sub);
        fs::copy_file(launcherPath(), dir_ / sub / "ffmpeg");
    }
    options_.env["TRIVANE_SYSTEM_FFMPEG"] = std::nullopt;
    options_.env["PATH"] = (dir_ / "one").string() + ":" + (dir_ / "two").string();
    const RunResult r = run({(dir_ / "one" / "ffmpeg").string(), "-i", "a", "b.avi"}, options_);
    EXPECT_EQ(r.exitCode(), 127);
    EXPECT_NE(r.err.find("TRIVANE_SYSTEM_FFMPEG"), std::string::npos) << r.err;
}

TEST_F(Launcher, NoSystemFfmpegIsOneClearLineAnd127) {
    fs::create_directory(dir_ / "empty");
    fs::create_directory(dir_ / "notafile");
    struct Case {
        std::optional<std::string> named;
        std::string path;
    } cases[] = {
        {std::nullopt, (dir_ / "empty").string()},
        {std::nullopt, ""},
        {(dir_ / "missing").string(), (dir_ / "bin").string()},
        {(dir_ / "notafile").string(), (dir_ / "bin").string()},
    };
    for (const Case& c : cases) {
        options_.env["TRIVANE_SYSTEM_FFMPEG"] = c.named;
        options_.env["PATH"] = c.path;
        options_.cwd = (dir_ / "empty").string();
        const RunResult r = launch({"-i", "a", "b.avi"});
        EXPECT_EQ(r.exitCode(), 127) << c.path;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("trivane-ffmpeg: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("ffmpeg"), std::string::npos);
        EXPECT_FALSE(fs::exists(log()));
    }
}

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(Launcher, WithoutAWorkingStatusChannelFfmpegRunsAsBefore) {
    // No variable, or one that names no descriptor the launcher may write:
    // ffmpeg takes the launcher's place with the line as it was.
    const Args line = {"-i", "in.avi", "-acodec", "ac3", "out.ac3"};
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("abc"), std::optional<std::string>("99"),
          std::optional<std::string>("1"), std::optional<std::string>("-3"),
          std::optional<std::string>("7x")}) {
        SCOPED_TRACE(value.value_or("(unset)"));
        options_.env["TRIVANE_STATUS_FD"] = value;
        const RunResult r = launch(line);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        EXPECT_EQ(received(), line);
        EXPECT_EQ(readFile(log().string() + ".ppid"), std::to_string(getpid())) << "not exec'd";
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Launcher, StatusChannelCarriesProgressThenTheEnd) {
    options_.statusChannel = true;
    const Args line = {"-i", "in.avi", "-acodec", "ac3", "out.ac3"};
    RunResult r = launch(line);
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    // ffmpeg's progress arrives on a pipe of its own, the total from its
    // report; it writes a temporary file beside the output.
    Args expect{"-progress", "pipe:3", "-y"};
    expect.insert(expect.end(), line.begin(), line.end() - 1);
    Args got = received();
    ASSERT_EQ(got.size(), expect.size() + 1);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), got.begin()));
    EXPECT_EQ(got.back().substr(0, 17), ".out.ac3.trivane-") << got.back();
    EXPECT_TRUE(fs::exists(dir_ / "out.ac3"));
    fs::remove(dir_ / "out.ac3");
    // Blocks read together make one line; the last says all is done.
    const auto progress = linesOf(r.status);
    ASSERT_GE(progress.size(), 2u) << r.status;
    EXPECT_EQ(progress[0].substr(0, 9), "progress ");
    EXPECT_EQ(progress[0].substr(progress[0].size() - 5), " 2500") << progress[0];
    EXPECT_EQ(progress.back(), "progress 2500 2500");
    // The channel is the launcher's alone: neither its descriptor nor its
    // variable reaches ffmpeg.
    EXPECT_EQ(readFile(log().string() + ".statusfd"), "unset");
    const auto fds = linesOf(readFile(log().string() + ".fds"));
    EXPECT_EQ(std::count(fds.begin(), fds.end(), std::to_string(kStatusFd)), 0);
    EXPECT_EQ(std::count(fds.begin(), fds.end(), "3"), 1);

    // A failure: ffmpeg's last message, in plain words, once, at the end.
    options_.env["FAKE_STATUS"] = "1";
    options_.env["FAKE_ERROR"] = "File 'out.ac3' already exists. Exiting.";
    r = launch(line);
    EXPECT_EQ(r.exitCode(), 1);
    auto lines = linesOf(r.status);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "error out.ac3 already exists");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("error ", 0) == 0; }),
              1);

    // Ended by a signal: the launcher ends by it too, and says so.
    options_.env["FAKE_STATUS"] = std::nullopt;
    options_.env["FAKE_SIGNAL"] = "TERM";
    r = launch(line);
    EXPECT_TRUE(r.killedBy(SIGTERM));
    lines = linesOf(r.status);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("error ", 0), 0u) << lines.back();

    // No system ffmpeg: the reason goes on the channel too.
    options_.env["TRIVANE_SYSTEM_FFMPEG"] = (dir_ / "missing").string();
    r = launch(line);
    EXPECT_EQ(r.exitCode(), 127);
    EXPECT_NE(r.status.find("error the system ffmpeg named by"), std::string::npos) << r.status;
}

TEST_F(Launcher, AChannelNobodyReadsNeverHoldsUpTheConversion) {
    options_.statusChannel = true;
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full pipe" : "reader gone");
        options_.statusFull = full;
        options_.statusClosed = !full;
        const RunResult r = launch({"-i", "in.avi", "out.ac3"});
        EXPECT_EQ(r.exitCode(), 0) << r.err;
        EXPECT_EQ(r.err, "");
        fs::remove(dir_ / "out.ac3");
    }
}

namespace {

// What the launcher leaves in a folder besides the given outputs: temporary
// outputs and private temporary folders.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".trivane-") != std::string::npos || name.rfind("trivane-ffmpeg.", 0) == 0)
            found.push_back(name);
    }
    return found;
}

}  // namespace

TEST_F(Launcher, EachFormatGetsItsOutputOnlyWhenFfmpegSucceeds) {
    // Every format ffmpeg writes alone (3GP and AMR with this ffmpeg's own
    // AMR-WB encoder), as Trivane runs them: with the status channel, and
    // with the replace permission once the user has agreed to replace.
    options_.env["FAKE_AMRWB"] = "1";
    options_.statusChannel = true;
    const std::vector<std::pair<std::string, Args>> formats = {
        {"clip.mp4",
         {"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"}},
        {"clip.avi", {"-f", "avi"}},
        {"clip.3gp",
         {"-vcodec", "h263", "-s", "176x144", "-acodec", "libamr_wb", "-ar", "16000", "-ac", "1",
          "-ab", "15.85k"}},
        {"clip.ac3", {"-acodec", "ac3"}},
        {"clip", {"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"}},
    };
    struct Case {
        const char* what;
        bool existing;       // the output is there before, with "previous"
        bool permission;     // TRIVANE_REPLACE_OUTPUT=1
        std::string answer;  // to the overwrite question
        const char* status;  // ffmpeg's exit status, "" for one ended by SIGTERM
        bool replaced;       // the output holds ffmpeg's content afterwards
        bool asked;
        bool ran;  // ffmpeg was started
    } cases[] = {
        {"new, success", false, false, "", "0", true, false, true},
        {"new, failure", false, false, "", "1", false, false, true},
        {"new, killed", false, false, "", "", false, false, true},
        {"existing, user says no", true, false, "n\n", "0", false, true, false},
        {"existing, user says yes", true, false, "y\n", "0", true, true, true},
        {"existing, permission, success", true, true, "", "0", true, false, true},
        {"existing, permission, failure", true, true, "", "1", false, false, true},
        {"existing, permission, killed", true, true, "", "", false, false, true},
    };
    for (const auto& [name, fixed] : formats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name + ": " + c.what);
            const fs::path out = dir_ / name;
            if (c.existing) writeFile(out, "previous");
            fs::remove(log());
            RunOptions options = options_;
            options.env["FAKE_WRITE"] = "converted";
            options.env["FAKE_STATUS"] = std::string(c.status);
            if (*c.status == 0) options.env["FAKE_SIGNAL"] = "TERM";
            if (c.permission) options.env["TRIVANE_REPLACE_OUTPUT"] = "1";
            options.input = c.answer;
            const RunResult r = launch(trivaneLine(fixed, name), options);
            EXPECT_EQ(r.exitCode() == 0, c.replaced) << r.err;
            EXPECT_EQ(r.err.find("Overwrite?") != std::string::npos, c.asked) << r.err;
            EXPECT_EQ(fs::exists(log()), c.ran);
            if (c.ran) {
                // ffmpeg wrote a temporary file beside the output, of the
                // same container, and never saw the permission.
                const Args got = received();
                EXPECT_EQ(got.back().rfind("." + name + ".trivane-", 0), 0u) << got.back();
                if (fs::path(name).has_extension())
                    EXPECT_EQ(fs::path(got.back()).extension(), fs::path(name).extension());
                else  // the container the codecs call for, as for the name itself
                    EXPECT_EQ(Args(got.end() - 3, got.end() - 1), (Args{"-f", "amr"}));
                EXPECT_EQ(readFile(log().string() + ".replace"), "unset");
            }
            if (c.replaced)
                EXPECT_EQ(readFile(out), "converted");
            else if (c.existing)
                EXPECT_EQ(readFile(out), "previous");
            else
                EXPECT_FALSE(fs::exists(out));
            EXPECT_EQ(leftovers(dir_.path()), std::vector<std::string>{});
            fs::remove(out);
        }
    }
}

TEST_F(Launcher, OnTheCommandLineFfmpegWritesTheOutputItself) {
    // Without the channel and the permission nothing stands between the
    // user and ffmpeg: the output's own name, ffmpeg's own question.
    options_.env["FAKE_WRITE"] = "converted";
    writeFile(dir_ / "out.ac3", "previous");
    const Args line = {"-i", "in.avi", "-acodec", "ac3", "out.ac3"};
    const RunResult r = launch(line);
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(received(), line);
    EXPECT_EQ(readFile(dir_ / "out.ac3"), "converted");
    // The permission alone is enough for the temporary file.
    options_.env["TRIVANE_REPLACE_OUTPUT"] = "1";
    options_.env["FAKE_WRITE"] = "cut short";
    options_.env["FAKE_STATUS"] = "1";
    const RunResult failed = launch(line);
    EXPECT_EQ(failed.exitCode(), 1);
    EXPECT_EQ(readFile(dir_ / "out.ac3"), "converted");
    EXPECT_EQ(leftovers(dir_.path()), std::vector<std::string>{});
}
