// Wall time of conversions through the launcher against the system ffmpeg
// run directly, interleaved run by run, on media made here.
//
//   launcher_bench [runs]     (default 7 runs of each)
//
// MP4, AVI and AC3: the launcher only rewrites the command line and becomes
// ffmpeg, so the direct run with the same (already current) arguments is the
// baseline. AMR: the launcher decodes with ffmpeg and encodes AMR-WB itself;
// the baseline is ffmpeg decoding the same input to 16 kHz mono PCM alone.
// One line per figure ("figure: NAME; value: ...; baseline: ..."); the ratios
// are the result. Also: the same MP4 run with
// Trivane's status channel open, and how soon a signal stops an AMR-WB run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRuns.h"
#include "amr_wb.h"

namespace fs = std::filesystem;
extern char** environ;

using bench::Args;
using bench::concat;
using bench::median;
using bench::timed;

namespace {

struct Pair {
    const char* name;
    Args measured;  // through the launcher
    Args baseline;  // the system ffmpeg directly
    const char* baselineName;
};

bool compare(const Pair& p, int runs) {
    std::vector<double> measured, baseline;
    // One warm-up of each, then alternate so that load changes hit both.
    if (timed(p.measured) < 0 || timed(p.baseline) < 0) {
        std::printf("%s: a run failed; skipped\n", p.name);
        return false;
    }
    for (int i = 0; i < runs; ++i) {
        const bool launcherFirst = i % 2 == 0;
        const double a = timed(launcherFirst ? p.measured : p.baseline);
        const double b = timed(launcherFirst ? p.baseline : p.measured);
        if (a < 0 || b < 0) {
            std::printf("%s: a run failed; skipped\n", p.name);
            return false;
        }
        measured.push_back(launcherFirst ? a : b);
        baseline.push_back(launcherFirst ? b : a);
    }
    const double m = median(measured);
    const double base = median(baseline);
    std::vector<double> paired;  // each run against its neighbour: less load drift
    for (std::size_t i = 0; i < measured.size(); ++i) paired.push_back(measured[i] / baseline[i]);
    std::printf("figure: launcher %s; value: %.3f s; baseline: %.3f s (%s); ratio: %.3f\n", p.name,
                m, base, p.baselineName, median(paired));
    return true;
}

// Processes whose command line names text (the launcher's children).
int processesNaming(const std::string& text) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cmdline.find(text) != std::string::npos) ++n;
    }
    return n;
}

// How long after a SIGTERM sent to the launcher alone an AMR-WB conversion
// is over (launcher and children gone), while its input never runs dry: a
// named pipe kept full by a thread. Seconds, negative on a failure.
double stopLatency(const std::string& launcher, const fs::path& dir) {
    const fs::path fifo = dir / "live.wav";
    const fs::path out = dir / "live.amr";
    fs::remove(fifo);
    fs::remove(out);
    if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
    signal(SIGPIPE, SIG_IGN);  // the feeder sees EPIPE when its reader is gone
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        int fd = -1;
        while (!stop && (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (fd < 0) return;
        // A WAV header for 16-bit mono 16 kHz of unknown length, then silence.
        const unsigned char header[44] = {
            'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0xff, 'W', 'A',  'V',  'E',  'f',  'm', 't',
            ' ', 16,  0,   0,   0,    1,    0,    1,    0,   0x80, 0x3e, 0,    0,    0,   0x7d,
            0,   0,   2,   0,   16,   0,    'd',  'a',  't', 'a',  0xff, 0xff, 0xff, 0xff};
        std::string data(reinterpret_cast<const char*>(header), sizeof header);
        data.resize(65536, '\0');
        std::size_t at = 0;
        while (!stop) {
            const ssize_t n = write(fd, data.data() + at, data.size() - at);
            if (n < 0 && errno == EPIPE) break;
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            at = (at + static_cast<std::size_t>(n)) % data.size();
        }
        close(fd);
    });
    const Args argv{launcher, "-i",  fifo.string(), "-acodec", "libamr_wb", "-ar",
                    "16000",  "-ac", "1",           "-ab",     "15.85k",    out.string()};
    std::vector<char*> argp;
    for (const std::string& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    double seconds = -1;
    if (rc == 0) {
        // Busy for a second first: both ffmpegs running, audio flowing.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        int status = 0;
        const auto giveUp = sent + std::chrono::seconds(30);
        while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        while (processesNaming(fifo.string()) > 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (std::chrono::steady_clock::now() < giveUp)
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    stop = true;
    feeder.join();
    fs::remove(fifo);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string launcher = TRIVANE_FFMPEG_LAUNCHER;
    std::string pattern = (fs::temp_directory_path() / "launcher-bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    const std::string clip = (dir / "clip.mkv").string();
    const std::string out = (dir / "out").string();

    if (!bench::makeTestClip(clip)) {
        std::printf("cannot make the test clip with ffmpeg\n");
        return 1;
    }
    std::printf("runs per figure: %d, input: 10 s 320x240 25 fps video + 44.1 kHz stereo\n", runs);

    const Args head{"-y", "-i", clip};
    const Args mp4{"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"};
    const Args mp4Today{"-vcodec", "mpeg4", "-s",   "320x240", "-r",
                        "15",      "-b",    "296k", "-acodec", "ac3"};
    const Args amr{"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"};
    const Pair pairs[] = {
        {"MP4", concat(concat(concat({launcher}, head), mp4), {out + ".mp4"}),
         concat(concat(concat({"ffmpeg"}, head), mp4Today), {out + ".mp4"}), "ffmpeg direct"},
        {"AVI", concat(concat({launcher}, head), {"-f", "avi", out + ".avi"}),
         concat(concat({"ffmpeg"}, head), {"-f", "avi", out + ".avi"}), "ffmpeg direct"},
        {"AC3", concat(concat({launcher}, head), {"-acodec", "ac3", out + ".ac3"}),
         concat(concat({"ffmpeg"}, head), {"-acodec", "ac3", out + ".ac3"}), "ffmpeg direct"},
        {"AMR", concat(concat(concat({launcher}, head), amr), {out + ".amr"}),
         concat(concat({"ffmpeg"}, head),
                {"-vn", "-ac", "1", "-ar", "16000", "-f", "s16le", "-y", "/dev/null"}),
         "ffmpeg decode-only"},
    };
    bool ok = true;
    for (const Pair& p : pairs) ok = compare(p, runs) && ok;

    // With Trivane's status channel open the launcher stays as ffmpeg's
    // parent, reading its progress and report.
    const int channel = open("/dev/null", O_WRONLY);
    setenv("TRIVANE_STATUS_FD", std::to_string(channel).c_str(), 1);
    const Pair watched{"MP4 with status channel", pairs[0].measured, pairs[0].baseline,
                       "ffmpeg direct"};
    ok = compare(watched, runs) && ok;
    unsetenv("TRIVANE_STATUS_FD");
    close(channel);

    // From SIGTERM to the launcher alone to an AMR-WB conversion over.
    std::vector<double> stops;
    for (int i = 0; i < runs; ++i) {
        const double s = stopLatency(launcher, dir);
        if (s < 0) {
            std::printf("AMR stop after SIGTERM: a run failed\n");
            ok = false;
            break;
        }
        stops.push_back(s);
    }
    if (!stops.empty())
        std::printf("AMR stop after SIGTERM, input never dry: median %.0f ms, worst %.0f ms\n",
                    median(stops) * 1000, *std::max_element(stops.begin(), stops.end()) * 1000);

    // What the launcher itself adds before ffmpeg starts, apart from the
    // noise of whole conversions: the launcher running /bin/true as its
    // "system ffmpeg" against /bin/true started directly, many times.
    const std::string truePath = fs::exists("/bin/true") ? "/bin/true" : "/usr/bin/true";
    setenv("TRIVANE_SYSTEM_FFMPEG", truePath.c_str(), 1);
    std::vector<double> direct, through;
    const Args trivaneMp4 = concat(concat(head, mp4), {out + ".mp4"});
    for (int i = 0; i < 20 * runs; ++i) {
        direct.push_back(timed(concat({truePath}, trivaneMp4)));
        through.push_back(timed(concat({launcher}, trivaneMp4)));
    }
    unsetenv("TRIVANE_SYSTEM_FFMPEG");
    const double added = median(through) - median(direct);
    std::printf(
        "figure: launcher start of /bin/true; value: %.2f ms; baseline: %.2f ms (/bin/true "
        "direct)\n",
        median(through) * 1000, median(direct) * 1000);
    std::printf("launcher's own time per conversion: %.2f ms\n", added * 1000);

    // The launcher's own share of the AMR path: encoding 10 s of 16 kHz
    // PCM in process, against the same input's decode above.
    std::string pcm(10 * 16000 * 2, '\0');
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 0.0863));
        pcm[i] = static_cast<char>(v & 0xff);
        pcm[i + 1] = static_cast<char>((v >> 8) & 0xff);
    }
    std::vector<double> encodes;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        trivane::launcher::AmrWbEncoder encoder(4);
        std::string out;
        encoder.feed(pcm.data(), pcm.size(), out);
        encoder.finish(out);
        encodes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("AMR-WB encoding of 10 s in the launcher (mode 4) median: %.3f s\n",
                median(encodes));
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
