// Real conversions through the launcher and the system ffmpeg, with Trivane's
// five argument lists exactly, checked with ffprobe; and what goes wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "LauncherHarness.h"

using namespace launcher_test;
using Args = std::vector<std::string>;

namespace {

constexpr double kInputSeconds = 1.2;  // whole frames at 25 and 15 fps

enum class Format { Mp4, Avi, Gp3, Ac3, Amr };

struct Conversion {
    Format format;
    const char* name;
    const char* extension;
    Args fixed;  // Trivane's fixed arguments, token for token
};

const Conversion kConversions[] = {
    {Format::Mp4,
     "MP4",
     ".mp4",
     {"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"}},
    {Format::Avi, "AVI", ".avi", {"-f", "avi"}},
    {Format::Gp3,
     "3GP",
     ".3gp",
     {"-vcodec", "h263", "-s", "176x144", "-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab",
      "15.85k"}},
    {Format::Ac3, "AC3", ".ac3", {"-acodec", "ac3"}},
    {Format::Amr,
     "AMR",
     ".amr",
     {"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"}},
};

const Conversion& conversion(Format f) {
    for (const Conversion& c : kConversions)
        if (c.format == f) return c;
    throw std::logic_error("no such format");
}

// Trivane's argument vector: "-i", input, fixed arguments, output.
Args trivaneArgs(const Conversion& c, const fs::path& input, const fs::path& output) {
    Args argv{launcherPath(), "-i", input.string()};
    argv.insert(argv.end(), c.fixed.begin(), c.fixed.end());
    argv.push_back(output.string());
    return argv;
}

std::string headOf(const fs::path& file, std::size_t n) { return readFile(file).substr(0, n); }

bool isEmptyDir(const fs::path& dir) { return fs::is_empty(dir); }

// Media made on first use and shared by the tests of this program: a clip
// with video and sound and sound alone, both kInputSeconds long, and a long
// clip for the tests that interrupt a conversion.
class Media {
public:
    const fs::path& video() {
        return made(video_, "clip.mkv",
                    {"-f", "lavfi", "-i", "testsrc=duration=1.2:size=320x240:rate=25", "-f",
                     "lavfi", "-i", "sine=frequency=440:duration=1.2:sample_rate=44100", "-ac", "2",
                     "-c:v", "mpeg4", "-q:v", "4", "-c:a", "pcm_s16le"});
    }
    const fs::path& audio() {
        return made(
            audio_, "sound.wav",
            {"-f", "lavfi", "-i", "sine=frequency=330:duration=1.2:sample_rate=44100", "-ac", "2"});
    }
    const fs::path& longVideo() {
        return made(longVideo_, "long.mkv",
                    {"-f", "lavfi", "-i", "testsrc=duration=8:size=176x144:rate=10", "-f", "lavfi",
                     "-i", "sine=duration=8", "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
    }

private:
    const fs::path& made(fs::path& file, const std::string& name, Args args) {
        if (!file.empty()) return file;
        file = dir_ / name;
        args.insert(args.begin(), {kFfmpeg, "-v", "error", "-nostdin", "-y"});
        args.push_back(file.string());
        const RunResult r = run(args);
        if (r.exitCode() != 0) throw std::runtime_error("cannot make test media: " + r.err);
        return file;
    }
    Scratch dir_;
    fs::path video_, audio_, longVideo_;
};

class Conversions : public testing::Test {
protected:
    static void SetUpTestSuite() { media_ = std::make_unique<Media>(); }
    static void TearDownTestSuite() { media_.reset(); }

    void SetUp() override {
        fs::create_directory(tmp());
        options_.env["TMPDIR"] = tmp().string();
        options_.env["TRIVANE_SYSTEM_FFMPEG"] = std::nullopt;
        options_.env["XDG_CACHE_HOME"] = (dir_ / "cache").string();
    }

    // The launcher's private temporary folders go here; it must stay empty.
    fs::path tmp() const { return dir_ / "tmp"; }

    RunResult convert(const Conversion& c, const fs::path& input, const fs::path& output) {
        return run(trivaneArgs(c, input, output), options_);
    }

    static std::unique_ptr<Media> media_;
    Scratch dir_;
    RunOptions options_;
};

std::unique_ptr<Media> Conversions::media_;

// A user's file name, with blanks and quotes.
const std::string kUserName = "it's my \"best\" clip";

void expectNear(double actual, double expected, double tolerance, const std::string& what) {
    EXPECT_LE(std::fabs(actual - expected), tolerance)
        << what << ": " << actual << " against " << expected;
}

void checkMp4(const fs::path& out) {
    const MediaInfo m = probe(out);
    ASSERT_TRUE(m.readable);
    EXPECT_EQ(headOf(out, 12).substr(4), "ftypisom");
    const StreamInfo* v = m.stream("video");
    const StreamInfo* a = m.stream("audio");
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->codec, "mpeg4");
    EXPECT_EQ(v->width, 320);
    EXPECT_EQ(v->height, 240);
    EXPECT_DOUBLE_EQ(v->frameRate, 15);
    // 296 kbit/s asked for; read as 296 bit/s the encoder falls to its
    // coarsest quantiser and makes well under half of that.
    EXPECT_GT(v->bitRate, 148000);
    EXPECT_EQ(a->codec, "ac3");
    expectNear(m.duration, kInputSeconds, 2.0 / 15 + 0.01, "MP4 duration");
}

void checkAvi(const fs::path& out) {
    const MediaInfo m = probe(out);
    ASSERT_TRUE(m.readable);
    EXPECT_EQ(m.format, "avi");
    EXPECT_EQ(m.count("video"), 1);
    EXPECT_EQ(m.count("audio"), 1);
    expectNear(m.duration, kInputSeconds, 2.0 / 25 + 0.01, "AVI duration");
}

void checkAmrWb(const StreamInfo* a, const std::string& what) {
    ASSERT_TRUE(a) << what;
    EXPECT_EQ(a->codec, "amr_wb");
    EXPECT_EQ(a->sampleRate, 16000);
    EXPECT_EQ(a->channels, 1);
    expectNear(a->packets * 0.020, kInputSeconds, 2 * 0.020 + 0.001, what + " audio duration");
}

void check3gp(const fs::path& out) {
    const MediaInfo m = probe(out);
    ASSERT_TRUE(m.readable);
    EXPECT_EQ(headOf(out, 11).substr(4), "ftyp3gp");
    const StreamInfo* v = m.stream("video");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->codec, "h263");
    EXPECT_EQ(v->width, 176);
    EXPECT_EQ(v->height, 144);
    EXPECT_EQ(m.count("audio"), 1);
    checkAmrWb(m.stream("audio"), "3GP");
    expectNear(m.duration, kInputSeconds, 2.0 / 25 + 0.01, "3GP duration");
}

void checkAc3(const fs::path& out) {
    const MediaInfo m = probe(out);
    ASSERT_TRUE(m.readable);
    EXPECT_EQ(m.format, "ac3");
    ASSERT_EQ(m.streams.size(), 1u);
    EXPECT_EQ(m.streams[0].codec, "ac3");
    expectNear(m.duration, kInputSeconds, 2 * 1536.0 / 44100 + 0.01, "AC3 duration");
}

void checkAmr(const fs::path& out) {
    const MediaInfo m = probe(out);
    ASSERT_TRUE(m.readable);
    EXPECT_EQ(m.format, "amr");
    ASSERT_EQ(m.streams.size(), 1u);
    checkAmrWb(&m.streams[0], "AMR");
    // The storage format, with every frame in mode 4 (15.85 kbit/s): 41 bytes.
    const std::string bytes = readFile(out);
    EXPECT_EQ(bytes.substr(0, 9), "#!AMR-WB\n");
    EXPECT_EQ(bytes.size(), 9 + 41 * static_cast<std::size_t>(m.streams[0].packets));
}

void checkOutput(Format f, const fs::path& out) {
    switch (f) {
        case Format::Mp4:
            return checkMp4(out);
        case Format::Avi:
            return checkAvi(out);
        case Format::Gp3:
            return check3gp(out);
        case Format::Ac3:
            return checkAc3(out);
        case Format::Amr:
            return checkAmr(out);
    }
}

}  // namespace

TEST_F(Conversions, EachFormatFromAClipWithAndWithoutExtension) {
    for (const Conversion& c : kConversions) {
        for (const std::string& ext : {std::string(c.extension), std::string()}) {
            SCOPED_TRACE(std::string(c.name) + (ext.empty() ? " without extension" : ""));
            const fs::path out = dir_ / (kUserName + ext);
            const RunResult r = convert(c, media_->video(), out);
            ASSERT_EQ(r.exitCode(), 0) << r.err;
            checkOutput(c.format, out);
            fs::remove(out);
        }
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
}

TEST_F(Conversions, AudioFormatsFromSoundAlone) {
    for (Format f : {Format::Ac3, Format::Amr, Format::Gp3}) {
        const Conversion& c = conversion(f);
        SCOPED_TRACE(c.name);
        const fs::path out = dir_ / ("song " + std::string(c.name));
        const RunResult r = convert(c, media_->audio(), out);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        if (f == Format::Gp3) {
            // Nothing to put in the video track: a 3GP file of sound.
            const MediaInfo m = probe(out);
            EXPECT_EQ(headOf(out, 11).substr(4), "ftyp3gp");
            EXPECT_EQ(m.count("video"), 0);
            checkAmrWb(m.stream("audio"), "3GP of sound");
        } else {
            checkOutput(f, out);
        }
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
}

TEST_F(Conversions, MissingInputFailsWithFfmpegsMessage) {
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir_ / "out";
        const RunResult r = convert(c, dir_ / "no such file.avi", out);
        EXPECT_NE(r.exitCode(), 0);
        EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
}

TEST_F(Conversions, OutputFolderThatCannotBeWrittenFails) {
    // A path through a regular file cannot be created, even by root.
    writeFile(dir_ / "plain file", "x");
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.name);
        const RunResult r =
            convert(c, media_->video(), dir_ / "plain file" / (std::string("out") + c.extension));
        EXPECT_NE(r.exitCode(), 0);
        EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
}

TEST_F(Conversions, AnExistingOutputIsOverwrittenOnlyWhenTheUserSaysSo) {
    // ffmpeg asks on the standard input it shares with the launcher, also
    // when the launcher encodes the AMR-WB audio itself.
    for (Format f : {Format::Amr, Format::Gp3}) {
        const Conversion& c = conversion(f);
        SCOPED_TRACE(c.name);
        const fs::path out = dir_ / ("kept" + std::string(c.extension));
        writeFile(out, "precious");

        options_.input = "n\n";
        RunResult r = convert(c, media_->video(), out);
        EXPECT_NE(r.exitCode(), 0);
        EXPECT_NE(r.err.find("Overwrite?"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(out), "precious");

        options_.input = "y\n";
        r = convert(c, media_->video(), out);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        checkOutput(f, out);
    }
    // -n and -y reach ffmpeg as given.
    const Conversion& amr = conversion(Format::Amr);
    const fs::path out = dir_ / "kept.amr";
    options_.input.clear();
    writeFile(out, "precious");
    Args never = trivaneArgs(amr, media_->audio(), out);
    never.insert(never.begin() + 1, "-n");
    RunResult r = run(never, options_);
    EXPECT_NE(r.exitCode(), 0);
    EXPECT_EQ(readFile(out), "precious");

    Args always = trivaneArgs(amr, media_->audio(), out);
    always.insert(always.begin() + 1, "-y");
    r = run(always, options_);
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    checkOutput(Format::Amr, out);
    EXPECT_TRUE(isEmptyDir(tmp()));
}

namespace {

// A WAV header for 16-bit mono 16 kHz sound of unknown length, as a pipe
// would carry it.
std::string streamingWavHeader() {
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    return "RIFF" + u32(0xffffffff) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(16000) +
           u32(32000) + u16(2) + u16(16) + "data" + u32(0xffffffff);
}

// Waits for a condition that a working program reaches in well under a
// second; gives up after a while so a broken one fails instead of hanging.
template <typename Condition>
bool eventually(Condition ready, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Ends a started launcher that a failed check left running.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The temporary outputs the launcher writes beside the output.
std::vector<fs::path> temporaryOutputs(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".trivane-") != std::string::npos)
            found.push_back(e.path());
    return found;
}

// Keeps a named pipe full from a thread of its own: a header, then silence,
// until stopped or its reader goes away.
class Feeder {
public:
    Feeder(const fs::path& fifo, std::string header) {
        signal(SIGPIPE, SIG_IGN);  // a reader that goes away shows as EPIPE
        thread_ = std::thread([this, fifo, header] {
            int fd = -1;
            while (!stop_ && (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (fd < 0) return;
            std::string data = header + std::string(64 * 1024 - header.size(), '\0');
            std::size_t at = 0;
            while (!stop_) {
                const ssize_t n = write(fd, data.data() + at, data.size() - at);
                if (n < 0 && errno == EPIPE) break;
                if (n < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                at += static_cast<std::size_t>(n);
                if (at == data.size()) {
                    data.assign(64 * 1024, '\0');
                    at = 0;
                }
            }
            close(fd);
        });
    }
    ~Feeder() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST_F(Conversions, SignalToTheLauncherAloneStopsAnAmrEncodeAtOnce) {
    // The input is a named pipe this test keeps full, so the decoder always
    // has data ready and the encode cannot end on its own before the signal.
    // A previous version of the output must survive the interrupted run.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        const fs::path input = dir_ / "live.wav";
        ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
        const fs::path out = dir_ / "live";
        writeFile(out, "previous version");
        fs::create_directory(dir_ / "logs");
        Args argv = trivaneArgs(conversion(Format::Amr), input, out);
        argv.insert(argv.begin() + 1, "-y");
        Reaper launcher{start(argv, options_, dir_ / "logs")};
        Feeder feeder(input, streamingWavHeader());

        // Mid-encode: the writer has started its output (a temporary one
        // beside it, or, were the old one given up early, the output itself).
        ASSERT_TRUE(eventually([&] {
            const auto temporary = temporaryOutputs(dir_.path());
            return (temporary.size() == 1 && fs::file_size(temporary[0]) > 0) ||
                   headOf(out, 9) == "#!AMR-WB\n";
        }));
        kill(launcher.pid, sig);
        const auto sent = std::chrono::steady_clock::now();
        // The launcher and both ffmpegs name the input (a zombie names nothing).
        const bool ended = eventually([&] { return processesMentioning(input.string()).empty(); },
                                      std::chrono::seconds(2));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        EXPECT_TRUE(ended) << "the launcher or a child still ran 2 s after the signal";
        const int status = waitOrKill(launcher.pid);
        launcher.pid = -1;
        feeder.stop();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << "status " << status << "\n"
            << readFile(dir_ / "logs" / "stderr");
        RecordProperty(std::string("stop_seconds_") + sigabbrev_np(sig), std::to_string(seconds));
        EXPECT_TRUE(readFile(out) == "previous version") << "the earlier output was lost";
        EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());
        EXPECT_TRUE(isEmptyDir(tmp()));
        fs::remove(input);
        fs::remove(out);
    }
}

TEST_F(Conversions, TerminateDuring3gpEncodeLeavesNothingBehind) {
    // Read at its own pace (-re), the 8 s clip keeps both ffmpegs busy.
    const fs::path out = dir_ / "clip";
    const fs::path input = media_->longVideo();
    fs::create_directory(dir_ / "logs");
    Args argv = trivaneArgs(conversion(Format::Gp3), input, out);
    argv.insert(argv.begin() + 1, "-re");
    Reaper launcher{start(argv, options_, dir_ / "logs")};
    ASSERT_TRUE(eventually([&] { return processesMentioning(input.string()).size() == 3; }))
        << "launcher, decoder, writer";
    ASSERT_EQ(temporaryOutputs(dir_.path()).size(), 1u);
    kill(launcher.pid, SIGTERM);
    const int status = waitOrKill(launcher.pid);
    launcher.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "status " << status << "\n"
        << readFile(dir_ / "logs" / "stderr");
    EXPECT_TRUE(isEmptyDir(tmp()));
    EXPECT_TRUE(processesMentioning(input.string()).empty()) << "a child was left running";
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());
}

TEST_F(Conversions, AnInputThatIsNoMediaIsReportedOnceAndNothingIsWritten) {
    // The launcher's AMR-WB formats run two ffmpegs on the input; only the
    // decoding one may open it before there is sound to write.
    writeFile(dir_ / "notes.avi", std::string(4096, 'x'));
    for (Format f : {Format::Amr, Format::Gp3}) {
        const Conversion& c = conversion(f);
        SCOPED_TRACE(c.name);
        const fs::path out = dir_ / (std::string("out") + c.extension);
        const RunResult r = convert(c, dir_ / "notes.avi", out);
        EXPECT_NE(r.exitCode(), 0);
        const std::string message = "Invalid data found when processing input";
        const std::size_t first = r.err.find(message);
        ASSERT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(message, first + 1), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("pipe:"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
}

TEST_F(Conversions, AmrWbWithVideoKeepsTheTitleAndChaptersOfTheInput) {
    // The writer reads the user's input as its second file: what ffmpeg
    // takes from the first input by default must still come from the
    // user's. (3GP files carry no title here; a QuickTime file does.)
    const fs::path input = dir_ / "titled.mkv";
    const fs::path chapters = dir_ / "chapters.txt";
    writeFile(chapters,
              ";FFMETADATA1\ntitle=Holiday \"at sea\"\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\n"
              "END=600\ntitle=Harbour\n");
    const RunResult made = run({kFfmpeg, "-v", "error", "-nostdin", "-y", "-i",
                                media_->video().string(), "-i", chapters.string(), "-map_metadata",
                                "1", "-map_chapters", "1", "-c", "copy", input.string()});
    ASSERT_EQ(made.exitCode(), 0) << made.err;
    const fs::path out = dir_ / "holiday.mov";
    const RunResult r = convert(conversion(Format::Gp3), input, out);
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    const MediaInfo m = probe(out);
    ASSERT_TRUE(m.stream("video"));
    EXPECT_EQ(m.stream("video")->codec, "h263");
    checkAmrWb(m.stream("audio"), "QuickTime");
    const RunResult tags =
        run({kFfprobe, "-v", "error", "-show_entries", "format_tags=title:chapter_tags=title",
             "-of", "default=noprint_wrappers=1", out.string()});
    EXPECT_NE(tags.out.find("TAG:title=Holiday \"at sea\"\n"), std::string::npos) << tags.out;
    EXPECT_NE(tags.out.find("TAG:title=Harbour\n"), std::string::npos) << tags.out;
}

TEST_F(Conversions, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
    // However the same file is named, no format may truncate the input it is
    // about to read, whatever the user answers or -y says.
    const fs::path input = dir_ / "song.wav";
    fs::copy_file(media_->audio(), input);
    const std::string original = readFile(input);
    fs::create_hard_link(input, dir_ / "hard.wav");
    fs::create_symlink(input, dir_ / "soft.wav");
    fs::create_directory(dir_ / "sub");
    options_.cwd = dir_.path().string();
    struct Case {
        std::string in, out;
    } names[] = {
        {"song.wav", "song.wav"},        {"song.wav", "./song.wav"}, {input.string(), "song.wav"},
        {"song.wav", "sub/../song.wav"}, {"song.wav", "hard.wav"},   {"song.wav", "soft.wav"},
        {"file:song.wav", "./song.wav"},
    };
    for (Format f : {Format::Amr, Format::Ac3}) {
        const Conversion& c = conversion(f);
        for (const Case& n : names) {
            for (bool dashY : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ": " + n.in + " -> " + n.out +
                             (dashY ? " with -y" : " answered y"));
                Args argv = trivaneArgs(c, n.in, n.out);
                if (dashY) argv.insert(argv.begin() + 1, "-y");
                options_.input = dashY ? "" : "y\n";
                const RunResult r = run(argv, options_);
                EXPECT_NE(r.exitCode(), 0);
                EXPECT_NE(r.err.find("same as Input"), std::string::npos) << r.err;
                EXPECT_TRUE(readFile(input) == original) << "the input was changed";
                EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());
            }
        }
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
}

TEST_F(Conversions, KilledLauncherLeavesNoChildAndTheNextRunClearsUp) {
    // SIGKILL gives the launcher no chance to clean up: its children must
    // end with it, and what it left is removed by the next run.
    for (Format f : {Format::Amr, Format::Gp3}) {
        const Conversion& c = conversion(f);
        SCOPED_TRACE(c.name);
        fs::create_directory(dir_ / "job");
        const fs::path out = dir_ / "job" / "out";
        fs::create_directory(dir_ / "logs");
        Args argv = trivaneArgs(c, media_->longVideo(), out);
        argv.insert(argv.begin() + 1, "-re");  // read at its own pace: still busy when killed
        Reaper launcher{start(argv, options_, dir_ / "logs")};
        // Mid-run: the writer has started the output (a temporary one beside
        // it, or, were the old one given up early, the output itself).
        ASSERT_TRUE(eventually([&] {
            const auto temporary = temporaryOutputs(dir_ / "job");
            return (temporary.size() == 1 && fs::file_size(temporary[0]) > 0) ||
                   (fs::exists(out) && fs::file_size(out) > 0);
        }));
        kill(launcher.pid, SIGKILL);
        waitOrKill(launcher.pid);
        launcher.pid = -1;
        // Every child names a path in the job folder or the input.
        EXPECT_TRUE(eventually(
            [&] {
                return processesMentioning((dir_ / "job").string()).empty() &&
                       processesMentioning(media_->longVideo().string()).empty();
            },
            std::chrono::seconds(2)))
            << "a child outlived the launcher";
        EXPECT_FALSE(isEmptyDir(tmp()));

        const RunResult amr = convert(conversion(Format::Amr), media_->audio(), dir_ / "next.amr");
        ASSERT_EQ(amr.exitCode(), 0) << amr.err;
        EXPECT_TRUE(isEmptyDir(tmp())) << "the dead launcher's folder is still there";
        EXPECT_TRUE(isEmptyDir(dir_ / "job")) << "its temporary output is still there";
        fs::remove_all(dir_ / "job");
        fs::remove(dir_ / "next.amr");
    }
}

namespace {

struct StatusLines {
    std::vector<std::pair<long long, long long>> progress;  // done, total
    std::vector<std::string> errors;
    std::string last;
};

StatusLines parseStatus(const std::string& text) {
    StatusLines s;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unfinished line: " << text.substr(at);
            break;
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        s.last = line;
        long long done = 0, total = 0;
        char tail = 0;
        if (std::sscanf(line.c_str(), "progress %lld %lld%c", &done, &total, &tail) == 2)
            s.progress.emplace_back(done, total);
        else if (line.rfind("error ", 0) == 0)
            s.errors.push_back(line.substr(6));
        else
            ADD_FAILURE() << "unknown line: " << line;
    }
    return s;
}

}  // namespace

TEST_F(Conversions, StatusChannelFollowsEachFormatToTheInputsEnd) {
    options_.statusChannel = true;
    const long long totalMs = std::llround(kInputSeconds * 1000);
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir_ / (kUserName + c.extension);
        const RunResult r = convert(c, media_->video(), out);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        checkOutput(c.format, out);
        const StatusLines s = parseStatus(r.status);
        EXPECT_TRUE(s.errors.empty());
        ASSERT_FALSE(s.progress.empty());
        long long before = 0;
        for (const auto& [done, total] : s.progress) {
            EXPECT_EQ(total, totalMs);
            EXPECT_GE(done, before);
            EXPECT_LE(done, total);
            before = done;
        }
        EXPECT_EQ(s.last, "progress " + std::to_string(totalMs) + " " + std::to_string(totalMs));
        fs::remove(out);
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
}

TEST_F(Conversions, StatusChannelSaysWhyEachFailureFailed) {
    options_.statusChannel = true;
    writeFile(dir_ / "notes.avi", "these are not moving pictures\n");
    fs::copy_file(media_->audio(), dir_ / "song.wav");
    writeFile(dir_ / "taken", "precious");
    struct Case {
        std::string what;
        fs::path input;
        fs::path output;
        std::string answer;  // on standard input
        std::string expect;  // the whole error text, or a part of it
        bool whole;
    } cases[] = {
        {"missing input", dir_ / "gone.avi", dir_ / "out", "", "No such file or directory", false},
        {"not media", dir_ / "notes.avi", dir_ / "out", "",
         "Invalid data found when processing input", false},
        {"overwrite declined", media_->audio(), dir_ / "taken", "n\n",
         (dir_ / "taken").string() + " already exists", true},
        {"overwrite not asked", media_->audio(), dir_ / "taken", "",
         (dir_ / "taken").string() + " already exists", true},
        {"output through a file", media_->audio(), dir_ / "taken" / "out", "", "Not a directory",
         false},
        {"output is the input", dir_ / "song.wav", dir_ / "song.wav", "y\n", "input file itself",
         false},
    };
    for (const Conversion& c : kConversions) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(c.name) + ": " + k.what);
            options_.input = k.answer;
            Args argv = trivaneArgs(c, k.input, k.output);
            // Without an answer to read, ffmpeg does not ask.
            if (k.what == "overwrite not asked") argv.insert(argv.begin() + 1, "-nostdin");
            const RunResult r = run(argv, options_);
            EXPECT_NE(r.exitCode(), 0);
            const StatusLines s = parseStatus(r.status);
            ASSERT_EQ(s.errors.size(), 1u) << r.status << r.err;
            EXPECT_EQ(s.last, "error " + s.errors[0]);
            if (k.whole)
                EXPECT_EQ(s.errors[0], k.expect);
            else
                EXPECT_NE(s.errors[0].find(k.expect), std::string::npos) << s.errors[0];
            EXPECT_EQ(readFile(dir_ / "taken"), "precious");
            EXPECT_FALSE(fs::exists(dir_ / "out")) << "a failed conversion left an output";
        }
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
    EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());
}

TEST_F(Conversions, StatusChannelNamesAFolderTheUserCannotWrite) {
    // Root writes anywhere: the launcher runs as another user for this case.
    Args prefix;
    if (geteuid() == 0) prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const fs::path pub = dir_ / "pub";
    fs::create_directories(pub / "tmp");
    fs::create_directories(pub / "locked");
    fs::copy_file(media_->video(), pub / "clip.mkv");
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(pub, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(pub / "tmp", fs::perms::all);
    fs::permissions(pub / "locked",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(pub / "clip.mkv", fs::perms::owner_all | fs::perms::others_read);
    options_.statusChannel = true;
    options_.env["TMPDIR"] = (pub / "tmp").string();
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.name);
        Args argv = prefix;
        const Args line = trivaneArgs(c, pub / "clip.mkv", pub / "locked" / "out");
        argv.insert(argv.end(), line.begin(), line.end());
        const RunResult r = run(argv, options_);
        EXPECT_NE(r.exitCode(), 0);
        const StatusLines s = parseStatus(r.status);
        ASSERT_EQ(s.errors.size(), 1u) << r.status << r.err;
        EXPECT_NE(s.errors[0].find("Permission denied"), std::string::npos) << s.errors[0];
        EXPECT_TRUE(isEmptyDir(pub / "locked"));
    }
    EXPECT_TRUE(isEmptyDir(pub / "tmp"));
}

TEST_F(Conversions, AnOutputThatIsNoRegularFileIsWrittenWhereItIs) {
    // A named pipe (as a device would be) is written into, never replaced.
    const fs::path out = dir_ / "stream.amr";
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    std::string got;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        const int fd = open(out.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return;
        bool connected = false;
        char buffer[4096];
        while (!stop) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, static_cast<std::size_t>(n));
                connected = true;
            } else if (n == 0 && connected) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        close(fd);
    });
    Args argv = trivaneArgs(conversion(Format::Amr), media_->audio(), out);
    argv.insert(argv.begin() + 1, "-y");
    const RunResult r = run(argv, options_);
    stop = true;
    reader.join();
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_TRUE(fs::is_fifo(out)) << "the pipe was replaced";
    EXPECT_EQ(got.substr(0, 9), "#!AMR-WB\n");
    EXPECT_GT(got.size(), 9u + 41 * 50);  // over a second of mode-4 frames
    EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());
}

TEST_F(Conversions, APlainAmrFileIsWrittenWithoutASecondFfmpeg) {
    // The system ffmpeg is a script that logs each start, then runs ffmpeg.
    const fs::path log = dir_ / "starts.log";
    const fs::path wrapper = dir_ / "bin" / "ffmpeg";
    fs::create_directories(wrapper.parent_path());
    const std::string real = run({"sh", "-c", "command -v ffmpeg"}).out;
    writeFile(wrapper,
              "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\nexec " +
                  real.substr(0, real.find('\n')) + " \"$@\"\n",
              true);
    options_.env["TRIVANE_SYSTEM_FFMPEG"] = wrapper.string();
    const Conversion& amr = conversion(Format::Amr);
    struct Case {
        std::string what;
        Args extra;  // in front of the output name
        bool writerExpected;
    } cases[] = {
        {"Trivane's AMR line", {}, false},
        {"cut with -ss and -t", {"-ss", "0.2", "-t", "0.5"}, false},
        {"forced -f amr, no video", {"-vn", "-f", "amr"}, false},
        {"a size limit only ffmpeg's writer keeps", {"-fs", "1000"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fs::remove(log);
        const fs::path out = dir_ / "speech.amr";
        Args argv = trivaneArgs(amr, media_->video(), out);
        argv.insert(argv.end() - 1, k.extra.begin(), k.extra.end());
        argv.insert(argv.begin() + 1, "-y");
        const RunResult r = run(argv, options_);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        const std::string starts = readFile(log);
        const bool writer = starts.find("pipe:3") != std::string::npos;
        EXPECT_EQ(writer, k.writerExpected) << starts;
        const MediaInfo m = probe(out);
        ASSERT_TRUE(m.readable);
        EXPECT_EQ(m.format, "amr");
        const std::string bytes = readFile(out);
        EXPECT_EQ(bytes.substr(0, 9), "#!AMR-WB\n");
        if (k.what == "cut with -ss and -t") {
            ASSERT_EQ(m.streams.size(), 1u);
            expectNear(m.streams[0].packets * 0.020, 0.5, 0.041, "cut length");
        }
        if (k.writerExpected) {
            // Stopped near the limit (ffmpeg finishes the packet it is in),
            // far from the 1.2 s whole: about 2.5 kB.
            EXPECT_LE(bytes.size(), 1200u);
        } else {
            ASSERT_EQ(m.streams.size(), 1u);
            EXPECT_EQ(bytes.size(), 9 + 41 * static_cast<std::size_t>(m.streams[0].packets));
        }
        fs::remove(out);
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
    EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());
}

TEST_F(Conversions, TheEncoderListingIsAskedOnceForTheSameFfmpeg) {
    // Each start of ffmpeg costs about as much as a short conversion: that
    // this ffmpeg has no AMR-WB encoder is asked once and remembered, until
    // the program file changes.
    const fs::path log = dir_ / "starts.log";
    const fs::path wrapper = dir_ / "bin" / "ffmpeg";
    fs::create_directories(wrapper.parent_path());
    std::string real = run({"sh", "-c", "command -v ffmpeg"}).out;
    real = real.substr(0, real.find('\n'));
    const std::string script =
        "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\nexec " + real + " \"$@\"\n";
    writeFile(wrapper, script, true);
    options_.env["TRIVANE_SYSTEM_FFMPEG"] = wrapper.string();
    auto probes = [&] {
        const std::string starts = readFile(log);
        int n = 0;
        for (std::size_t at = 0; (at = starts.find("-encoders", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    const Conversion& amr = conversion(Format::Amr);
    const fs::path out = dir_ / "speech.amr";
    struct Step {
        std::string what;
        bool replaceFfmpeg;
        int probesSoFar;
    } steps[] = {
        {"first run", false, 1},
        {"second run", false, 1},
        {"third run", false, 1},
        {"ffmpeg replaced", true, 2},
        {"after the replacement", false, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.replaceFfmpeg) {
            fs::remove(wrapper);
            writeFile(wrapper, script, true);
        }
        Args argv = trivaneArgs(amr, media_->audio(), out);
        argv.insert(argv.begin() + 1, "-y");
        const RunResult r = run(argv, options_);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        checkAmr(out);
        EXPECT_EQ(probes(), step.probesSoFar) << readFile(log);
    }
    // Another user's or a writable answer is not taken.
    const fs::path answer = dir_ / "cache" / "trivane-ffmpeg" / "no-amr-wb-encoder";
    ASSERT_TRUE(fs::exists(answer));
    fs::permissions(answer, fs::perms::others_write, fs::perm_options::add);
    Args argv = trivaneArgs(amr, media_->audio(), out);
    argv.insert(argv.begin() + 1, "-y");
    const RunResult r = run(argv, options_);
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(probes(), 3);
}

namespace {

Args concat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Makes a test input with ffmpeg (lavfi sources): args between "-y" and the
// output name.
fs::path makeMedia(const fs::path& file, Args args) {
    args.insert(args.begin(), {kFfmpeg, "-v", "error", "-nostdin", "-y"});
    args.push_back(file.string());
    const RunResult r = run(args);
    if (r.exitCode() != 0) throw std::runtime_error("cannot make test media: " + r.err);
    return file;
}

// The mean volume of a file's audio in dB, as ffmpeg's volumedetect
// measures it (about -91 for silence).
double meanVolume(const fs::path& file) {
    const RunResult r = run({kFfmpeg, "-nostdin", "-hide_banner", "-i", file.string(), "-vn", "-af",
                             "volumedetect", "-f", "null", "-"});
    const std::size_t at = r.err.find("mean_volume: ");
    if (at == std::string::npos) return -1000;
    return std::atof(r.err.c_str() + at + 13);
}

// The last line of a program's output that is not empty.
std::string lastLine(const std::string& text) {
    std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace

TEST_F(Conversions, ThreeGpTakesTheSoundFfmpegWouldTakeAndGoesWithoutWhenThereIsNone) {
    const Args video = {"-f", "lavfi", "-i", "testsrc=duration=1.2:size=320x240:rate=25"};
    const Args loud = {"-f", "lavfi", "-i",
                       "sine=frequency=440:duration=1.2,aformat=channel_layouts=stereo"};
    const Args silent = {"-f", "lavfi", "-i", "anullsrc=channel_layout=mono:duration=1.2"};
    const Args silentStereo = {"-f", "lavfi", "-i", "anullsrc=duration=1.2"};
    // No track marked as the default one: the number of channels decides.
    const Args noDefault = {"-disposition:a", "0", "-default_mode", "passthrough"};
    writeFile(dir_ / "words.srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    struct Case {
        std::string what;
        fs::path input;
        int videos;
        int audios;  // AMR-WB tracks, each loud
    } cases[] = {
        {"silent clip", makeMedia(dir_ / "silent.mkv", concat(video, {"-c:v", "mpeg4"})), 1, 0},
        {"still picture", makeMedia(dir_ / "still.png", concat(video, {"-frames:v", "1"})), 1, 0},
        {"sound alone", media_->audio(), 0, 1},
        // ffmpeg takes the track with the most channels, the second here...
        {"a mono track of silence before a stereo one of sound",
         makeMedia(
             dir_ / "two.mkv",
             concat(concat(concat(video, silent), loud),
                    concat({"-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4"}, noDefault))),
         1, 1},
        // ... and the first of tracks with as many.
        {"a stereo track of sound before one of silence",
         makeMedia(
             dir_ / "first.mkv",
             concat(concat(concat(video, loud), silentStereo),
                    concat({"-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4"}, noDefault))),
         1, 1},
        {"subtitles beside the sound",
         makeMedia(dir_ / "subtitled.mkv",
                   concat(concat(video, loud), {"-i", (dir_ / "words.srt").string(), "-map", "0",
                                                "-map", "1", "-map", "2", "-c:v", "mpeg4"})),
         1, 1},
        {"subtitles and no sound",
         makeMedia(dir_ / "quiet-subtitled.mkv",
                   concat(video, {"-i", (dir_ / "words.srt").string(), "-map", "0", "-map", "1",
                                  "-c:v", "mpeg4"})),
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir_ / "out.3gp";
        const RunResult r = convert(conversion(Format::Gp3), c.input, out);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        EXPECT_EQ(r.err.find("does not contain any stream"), std::string::npos) << r.err;
        const MediaInfo m = probe(out);
        ASSERT_TRUE(m.readable);
        EXPECT_EQ(headOf(out, 11).substr(4), "ftyp3gp");
        EXPECT_EQ(m.count("video"), c.videos);
        EXPECT_EQ(m.count("audio"), c.audios);
        EXPECT_EQ(m.streams.size(), static_cast<std::size_t>(c.videos + c.audios));
        if (c.videos) {
            EXPECT_EQ(m.stream("video")->codec, "h263");
        }
        if (c.audios) {
            EXPECT_EQ(m.stream("audio")->codec, "amr_wb");
            EXPECT_GT(meanVolume(out), -40) << "the silent track was taken";
        }
        fs::remove(out);
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
    EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());

    // Without sound there is no PCM to count: the progress on the status
    // channel comes from the writing ffmpeg itself (its last block, at the
    // end of the input, comes however fast the conversion).
    options_.statusChannel = true;
    const RunResult withChannel =
        convert(conversion(Format::Gp3), dir_ / "silent.mkv", dir_ / "silent.3gp");
    options_.statusChannel = false;
    ASSERT_EQ(withChannel.exitCode(), 0) << withChannel.err;
    const StatusLines s = parseStatus(withChannel.status);
    EXPECT_TRUE(s.errors.empty());
    EXPECT_GE(s.progress.size(), 2u) << withChannel.status;
    EXPECT_EQ(s.last, "progress 1200 1200");

    // An AMR file needs sound: refused in ffmpeg's words, nothing written.
    for (const fs::path& input : {dir_ / "silent.mkv", dir_ / "still.png"}) {
        SCOPED_TRACE(input.filename().string());
        const fs::path out = dir_ / "out.amr";
        options_.statusChannel = true;
        const RunResult r = convert(conversion(Format::Amr), input, out);
        options_.statusChannel = false;
        EXPECT_EQ(r.exitCode(), 1);
        EXPECT_EQ(lastLine(r.err), "Output file #0 does not contain any stream") << r.err;
        EXPECT_EQ(r.status, "error Output file #0 does not contain any stream\n");
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
    EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());
}

TEST_F(Conversions, AFailing3gpConversionEndsWithItsReason) {
    // Two ffmpegs run for a 3GP; whatever the second prints must not come
    // after the first one's error.
    writeFile(dir_ / "notes.avi", std::string(4096, 'x'));
    struct Case {
        fs::path input;
        std::string reason;
    } cases[] = {
        {dir_ / "gone.avi", "No such file or directory"},
        {dir_ / "notes.avi", "Invalid data found when processing input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.filename().string());
        const RunResult r = convert(conversion(Format::Gp3), c.input, dir_ / "out.3gp");
        EXPECT_NE(r.exitCode(), 0);
        EXPECT_NE(lastLine(r.err).find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("ffmpeg version"), std::string::npos) << r.err;
    }
}

TEST_F(Conversions, AParentsIgnoredOrBlockedSignalsChangeNoOutcome) {
    // A parent that ignores SIGCHLD (as some scripts start programs) would
    // have the kernel reap the launcher's children: no wait could tell how
    // they ended. Blocked signals would reach an exec'd ffmpeg blocked.
    options_.sigchldIgnored = true;
    options_.blockedSignals = {SIGCHLD, SIGINT, SIGTERM, SIGHUP};
    struct Case {
        Format format;
        bool statusChannel;
        bool inputExists;
    } cases[] = {
        {Format::Mp4, true, false}, {Format::Mp4, true, true},  {Format::Ac3, false, false},
        {Format::Amr, false, true}, {Format::Amr, true, false}, {Format::Gp3, false, true},
        {Format::Gp3, true, false},
    };
    for (const Case& c : cases) {
        const Conversion& conv = conversion(c.format);
        SCOPED_TRACE(std::string(conv.name) + (c.statusChannel ? " with the status channel" : "") +
                     (c.inputExists ? "" : ", missing input"));
        options_.statusChannel = c.statusChannel;
        const fs::path out = dir_ / (std::string("out") + conv.extension);
        const fs::path input = c.inputExists ? media_->video() : dir_ / "gone.mkv";
        const RunResult r = convert(conv, input, out);
        if (c.inputExists) {
            ASSERT_EQ(r.exitCode(), 0) << r.err;
            checkOutput(c.format, out);
        } else {
            EXPECT_NE(r.exitCode(), 0) << r.err;
            EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(out));
            if (c.statusChannel) {
                EXPECT_NE(r.status.find("error "), std::string::npos) << r.status;
            }
        }
        fs::remove(out);
    }
    EXPECT_TRUE(isEmptyDir(tmp()));

    // ffmpeg, run in the launcher's place, still hears a termination.
    options_.statusChannel = false;
    const fs::path input = dir_ / "live.wav";
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    fs::create_directory(dir_ / "logs");
    Args argv = trivaneArgs(conversion(Format::Ac3), input, dir_ / "live.ac3");
    Reaper launcher{start(argv, options_, dir_ / "logs")};
    Feeder feeder(input, streamingWavHeader());
    ASSERT_TRUE(eventually(
        [&] { return fs::exists(dir_ / "live.ac3") && fs::file_size(dir_ / "live.ac3") > 0; }));
    kill(launcher.pid, SIGTERM);
    const int status = waitOrKill(launcher.pid);
    launcher.pid = -1;
    feeder.stop();
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(Conversions, AWriteProtectedOutputIsRefusedAsFfmpegRefusesIt) {
    // ffmpeg opens an existing output for writing after the user has said
    // "y", and a write-protected one fails there; root may write anything,
    // so the launcher runs as another user for this.
    Args prefix;
    if (geteuid() == 0) prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const fs::path pub = dir_ / "pub";
    fs::create_directories(pub / "tmp");
    fs::copy_file(media_->video(), pub / "clip.mkv");
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(pub, fs::perms::all);  // the folder itself may be written
    fs::permissions(pub / "tmp", fs::perms::all);
    fs::permissions(pub / "clip.mkv", fs::perms::owner_all | fs::perms::others_read);
    options_.env["TMPDIR"] = (pub / "tmp").string();
    // The same for the formats ffmpeg writes itself and those it does not;
    // with the permission to replace (no question) for every format.
    struct Case {
        Format format;
        bool permission;
    } cases[] = {{Format::Ac3, false}, {Format::Amr, false}, {Format::Gp3, false},
                 {Format::Mp4, true},  {Format::Avi, true},  {Format::Gp3, true},
                 {Format::Ac3, true},  {Format::Amr, true}};
    for (const Case& k : cases) {
        const Conversion& c = conversion(k.format);
        SCOPED_TRACE(std::string(c.name) + (k.permission ? " with the permission" : ""));
        const fs::path out = pub / (std::string("kept") + c.extension);
        writeFile(out, "precious");
        if (geteuid() == 0) {
            ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
        }
        fs::permissions(out,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        Args argv = prefix;
        const Args line = trivaneArgs(c, pub / "clip.mkv", out);
        argv.insert(argv.end(), line.begin(), line.end());
        RunOptions options = options_;
        if (k.permission)
            options.env["TRIVANE_REPLACE_OUTPUT"] = "1";
        else
            options.input = "y\n";
        const RunResult r = run(argv, options);
        EXPECT_EQ(r.exitCode(), 1) << r.err;
        EXPECT_EQ(r.err.find("Overwrite?") != std::string::npos, !k.permission) << r.err;
        // After the question, on its line, as ffmpeg answers it.
        const std::string refusal = out.string() + ": Permission denied\n";
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), refusal.size())), refusal)
            << r.err;
        EXPECT_TRUE(readFile(out) == "precious") << "the output was replaced";
        EXPECT_EQ(fs::status(out).permissions(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EXPECT_TRUE(temporaryOutputs(pub).empty());
        fs::remove(out);
    }
    EXPECT_TRUE(isEmptyDir(pub / "tmp"));
}

TEST_F(Conversions, AReplacedOutputIsANewFileWithTheOldPermissions) {
    // The output is replaced by renaming a finished file onto it: its
    // permissions stay, but it is a new file, so another name (a hard link)
    // of the old one keeps the old content. Write-protected, it is still
    // replaced by root, as ffmpeg writes it. The same whether the user
    // answered the question or gave the permission beforehand, and on
    // failure the old file stays as it was.
    std::vector<fs::perms> modes = {fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::others_read};
    if (geteuid() == 0)
        modes.push_back(fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    options_.statusChannel = true;
    writeFile(dir_ / "notes.avi", "these are not moving pictures\n");
    for (const Conversion& c : kConversions) {
        for (const bool permission : {true, false}) {
            for (const bool fails : {false, true}) {
                for (const fs::perms mode : modes) {
                    SCOPED_TRACE(std::string(c.name) + (permission ? " permission" : " answer") +
                                 (fails ? " failing" : "") + " mode " +
                                 std::to_string(static_cast<unsigned>(mode)));
                    const fs::path out = dir_ / (std::string("kept") + c.extension);
                    const fs::path other = dir_ / "other name";
                    writeFile(out, "previous version");
                    fs::permissions(out, mode);
                    fs::create_hard_link(out, other);
                    struct stat before;
                    ASSERT_EQ(stat(out.c_str(), &before), 0);
                    RunOptions options = options_;
                    if (permission)
                        options.env["TRIVANE_REPLACE_OUTPUT"] = "1";
                    else
                        options.input = "y\n";
                    const RunResult r = run(
                        trivaneArgs(c, fails ? dir_ / "notes.avi" : media_->video(), out), options);
                    EXPECT_EQ(r.err.find("Overwrite?") != std::string::npos, !permission) << r.err;
                    struct stat after;
                    ASSERT_EQ(stat(out.c_str(), &after), 0);
                    if (fails) {
                        EXPECT_NE(r.exitCode(), 0);
                        EXPECT_TRUE(readFile(out) == "previous version");
                        EXPECT_EQ(after.st_ino, before.st_ino);
                    } else {
                        ASSERT_EQ(r.exitCode(), 0) << r.err;
                        checkOutput(c.format, out);
                        EXPECT_NE(after.st_ino, before.st_ino);
                        EXPECT_EQ(after.st_nlink, 1u);
                        EXPECT_EQ(after.st_uid, before.st_uid);
                        EXPECT_EQ(after.st_gid, before.st_gid);
                        EXPECT_TRUE(readFile(other) == "previous version")
                            << "the other name shares the new content";
                    }
                    EXPECT_EQ(fs::status(out).permissions(), mode);
                    EXPECT_TRUE(temporaryOutputs(dir_.path()).empty());
                    fs::remove(out);
                    fs::remove(other);
                }
            }
        }
    }
    EXPECT_TRUE(isEmptyDir(tmp()));
}

namespace {

// How a conversion is interrupted half-way.
enum class Interruption { TermLauncher, KillLauncher, KillParent };

const char* nameOf(Interruption i) {
    switch (i) {
        case Interruption::TermLauncher:
            return "SIGTERM to the launcher";
        case Interruption::KillLauncher:
            return "SIGKILL to the launcher";
        case Interruption::KillParent:
            return "SIGKILL to its parent";
    }
    return "";
}

// Alive: neither gone nor a zombie waiting for whoever adopted it.
bool running(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] != 'Z';
}

// The status lines written so far, up to the last whole one.
StatusLines statusSoFar(const fs::path& file) {
    const std::string text = readFile(file);
    return parseStatus(text.substr(0, text.rfind('\n') + 1));
}

}  // namespace

TEST_F(Conversions, AnInterruptedConversionLeavesNoOutputAndNoTemporary) {
    // Each format half-way (the input read at its own pace, so still busy),
    // run as Trivane runs it: from a parent, with the status channel open.
    // Whatever ends it, the output never appears; the temporary output goes
    // with the launcher, or, when the launcher was killed, with the next run.
    //
    // "Half-way" is what the status channel says: converted time past 0 and
    // short of the total. The temporary output's size cannot tell: ffmpeg
    // writes a file in blocks of 256 kB, more than the whole AC3 output of
    // this clip (94 kB), which so reaches the file only as ffmpeg ends, a
    // moment before the launcher renames it.
    for (const Conversion& c : kConversions) {
        for (Interruption how :
             {Interruption::TermLauncher, Interruption::KillLauncher, Interruption::KillParent}) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(how));
            const fs::path job = dir_ / "job";
            fs::create_directory(job);
            fs::create_directory(dir_ / "logs");
            const fs::path out = job / (std::string("out") + c.extension);
            const fs::path status = dir_ / "logs" / "status";
            Args line = trivaneArgs(c, media_->longVideo(), out);
            line.insert(line.begin() + 1, "-re");
            // The parent: a shell that gives the launcher a channel (a file
            // here), says its process id and waits for it.
            Args argv{"/bin/sh", "-c", "\"$@\" 7>>\"$STATUSFILE\" & echo $! > \"$PIDFILE\"; wait",
                      "sh"};
            argv.insert(argv.end(), line.begin(), line.end());
            RunOptions options = options_;
            options.env["TRIVANE_STATUS_FD"] = "7";
            options.env["STATUSFILE"] = status.string();
            options.env["PIDFILE"] = (dir_ / "logs" / "pid").string();
            Reaper parent{start(argv, options, dir_ / "logs")};
            pid_t launcher = -1;
            std::pair<long long, long long> seen{0, 0};
            ASSERT_TRUE(eventually([&] {
                const std::string pid = readFile(dir_ / "logs" / "pid");
                if (pid.empty() || pid.back() != '\n') return false;
                launcher = std::stoi(pid);
                const StatusLines s = statusSoFar(status);
                if (s.progress.empty()) return false;
                seen = s.progress.back();
                return seen.first > 0 && seen.second > 0;
            })) << "no progress with a total: "
                << readFile(status) << readFile(dir_ / "logs" / "stderr");
            ASSERT_LT(seen.first, seen.second) << "the conversion was over before it was seen busy";
            EXPECT_EQ(temporaryOutputs(job).size(), 1u) << "no temporary output while busy";
            switch (how) {
                case Interruption::TermLauncher:
                    kill(launcher, SIGTERM);
                    break;
                case Interruption::KillLauncher:
                    kill(launcher, SIGKILL);
                    break;
                case Interruption::KillParent:
                    kill(parent.pid, SIGKILL);
                    break;
            }
            waitOrKill(parent.pid);
            parent.pid = -1;
            // The launcher and every ffmpeg it ran (all name the job folder).
            EXPECT_TRUE(eventually([&] {
                return !running(launcher) && processesMentioning(job.string()).empty();
            })) << "a process outlived the interruption";
            EXPECT_FALSE(fs::exists(out)) << "an output appeared";
            // Interrupted indeed: no end of a finished run on the channel,
            // and the reason when the launcher lived to give it.
            const StatusLines s = statusSoFar(status);
            for (const auto& [done, total] : s.progress)
                EXPECT_LT(done, total) << "the conversion ran to its end";
            if (how == Interruption::KillLauncher)
                EXPECT_TRUE(s.errors.empty()) << s.last;
            else
                EXPECT_EQ(s.last, "error stopped by Terminated");
            if (how == Interruption::KillLauncher) {
                // Nothing could clean up after SIGKILL: the next run does.
                EXPECT_FALSE(isEmptyDir(tmp()));
                const RunResult next =
                    convert(conversion(Format::Amr), media_->audio(), dir_ / "next.amr");
                ASSERT_EQ(next.exitCode(), 0) << next.err;
                fs::remove(dir_ / "next.amr");
            }
            EXPECT_TRUE(isEmptyDir(job)) << "a temporary output is left";
            EXPECT_TRUE(isEmptyDir(tmp())) << "a temporary folder is left";
            fs::remove_all(job);
            fs::remove_all(dir_ / "logs");
        }
    }
}
