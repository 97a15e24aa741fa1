// Wall time of conversions through the launcher against the system ffmpeg
// run directly, interleaved run by run, on media made here.
//
//   launcher_bench [runs]     (default 7 runs of each)
//
// MP4, AVI and AC3: the launcher only rewrites the command line and becomes
// ffmpeg, so the direct run with the same (already current) arguments is the
// baseline. AMR: the launcher decodes with ffmpeg and encodes AMR-WB itself;
// the baseline is ffmpeg decoding the same input to 16 kHz mono PCM alone.
// One line per figure; the ratios are the result.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "amr_wb.h"

extern char** environ;

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// Runs argv to its end with all standard streams on /dev/null; returns the
// wall time in seconds, or a negative number when it failed.
double timed(const Args& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    std::vector<char*> argp;
    for (const std::string& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
    argp.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Args concat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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
    std::printf("%s %s median: %.3f s\n", p.name, p.baselineName, base);
    std::printf("%s through the launcher median: %.3f s\n", p.name, m);
    std::printf("%s launcher / %s, ratio of medians: %.3f (%+.1f %%)\n", p.name, p.baselineName,
                m / base, (m / base - 1) * 100);
    std::printf("%s launcher / %s, median of paired ratios: %.3f (%+.1f %%)\n", p.name,
                p.baselineName, median(paired), (median(paired) - 1) * 100);
    return true;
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

    // Ten seconds of 320x240 video with sound, as a phone might record.
    if (timed({"ffmpeg",
               "-nostdin",
               "-y",
               "-f",
               "lavfi",
               "-i",
               "testsrc=duration=10:size=320x240:rate=25",
               "-f",
               "lavfi",
               "-i",
               "sine=frequency=440:duration=10:sample_rate=44100",
               "-ac",
               "2",
               "-c:v",
               "mpeg4",
               "-q:v",
               "4",
               "-c:a",
               "pcm_s16le",
               clip}) < 0) {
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
    std::printf("start of /bin/true direct median: %.2f ms\n", median(direct) * 1000);
    std::printf("start of /bin/true through the launcher median: %.2f ms\n",
                median(through) * 1000);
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
