// What the launcher costs on each of Trivane's five conversions: its whole
// road, run as Trivane runs it (Trivane's argument vector exactly, the
// status channel open as a pipe read while it runs, and the permission to
// replace the output, which exists from the run before: the output is
// written as a temporary file beside it and renamed onto it; each run is
// checked to have gone that way), against the equivalent direct ffmpeg
// command line with today's option names, on the same input, interleaved
// run by run.
//
//   conversion_bench [runs]     (default 7 runs of each)
//
// MP4, AVI, AC3: the same conversion run by ffmpeg directly. 3GP: the video
// part alone run by ffmpeg directly (this ffmpeg has no AMR-WB encoder, so
// there is no direct command for the whole). AMR: the sum of ffmpeg decoding
// the input to 16 kHz mono PCM alone and the AMR-WB encoder alone on that PCM.
//
// Each on a ten-second clip, and 3GP on a sixty-second one too: on ten
// seconds the launcher's second ffmpeg start weighs as much as the work, so
// the 3GP goals are those of the long clip (wall time at most 1.1x the video
// part alone; processor time at most that of the video part and the AMR-WB
// encoder alone, plus 0.3 s); the short 3GP row is for information.
//
// Two lines per conversion, the wall time with its goal and the processor
// time of the same runs:
//   figure: NAME; value: V s; baseline: B s (WHAT); ratio: R; goal: ratio <= G
//   figure: NAME, processor time; value: V s; baseline: B s (WHAT); ratio: R
// with the medians of each, and R the median of the ratios of neighbouring
// runs. A goal of "plus 0.3 s" is given as the ratio it allows on the
// baseline's median.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramRuns.h"
#include "amr_wb.h"

namespace fs = std::filesystem;
using bench::Args;
using bench::concat;
using bench::median;
using bench::timed;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The AMR-WB encoder alone on a file of PCM, as the launcher runs it; its
// processor time in *cpuSeconds.
double encodeAlone(const fs::path& pcmFile, int mode, double* cpuSeconds) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const std::string pcm = readAll(pcmFile);
    trivane::launcher::AmrWbEncoder encoder(mode);
    std::string out;
    constexpr std::size_t kChunk = 16384;  // as the launcher reads its pipe
    for (std::size_t at = 0; at < pcm.size(); at += kChunk)
        encoder.feed(pcm.data() + at, std::min(kChunk, pcm.size() - at), out);
    encoder.finish(out);
    if (out.empty()) return -1;
    *cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The launcher as Trivane starts it: the status channel on descriptor 3, a
// pipe read as the lines come, and the user's permission to replace the
// existing output.
const bench::RunSetup kAsTrivane = {{"TRIVANE_STATUS_FD=3", "TRIVANE_REPLACE_OUTPUT=1"}, 3, true};

// A run through the launcher as Trivane starts it, checked to have taken the
// road Trivane's runs take: progress came on the status channel, and the
// output is a new file (the temporary renamed onto it), not the one of the
// run before written over. A run that went another way fails.
double timedAsTrivane(const Args& argv, double* cpuSeconds = nullptr) {
    const std::string& output = argv.back();
    struct stat before {};
    const bool existed = stat(output.c_str(), &before) == 0;
    std::string status;
    const double seconds = timed(argv, cpuSeconds, kAsTrivane, &status);
    struct stat after {};
    if (seconds < 0 || stat(output.c_str(), &after) != 0) return -1;
    if (status.find("progress ") == std::string::npos) {
        std::printf("%s: no progress on the status channel\n", output.c_str());
        return -1;
    }
    if (existed && after.st_dev == before.st_dev && after.st_ino == before.st_ino) {
        std::printf("%s: written in place, not renamed onto\n", output.c_str());
        return -1;
    }
    return seconds;
}

struct Figure {
    const char* name;
    Args measured;               // through the launcher, as Trivane runs it
    std::vector<Args> baseline;  // run one after another, times summed
    bool encodeToo;              // the baseline adds the encoder alone on the decoded PCM
    const char* baselineName;
    double goal;  // for the wall time; 0: none
    // The processor time's goal: at most the baseline's, with the encoder
    // alone added to it when cpuAddsEncode, plus this many seconds (< 0: none).
    double cpuAllowance = -1;
    bool cpuAddsEncode = false;
    const char* cpuBaselineName = nullptr;
};

bool measure(const Figure& f, int runs, const fs::path& pcmFile) {
    auto baseline = [&](double* cpu) {
        double sum = 0;
        *cpu = 0;
        for (const Args& a : f.baseline) {
            double c = 0;
            const double t = timed(a, &c);
            if (t < 0) return -1.0;
            sum += t;
            *cpu += c;
        }
        if (f.encodeToo || f.cpuAddsEncode) {
            double c = 0;
            const double t = encodeAlone(pcmFile, 4, &c);
            if (t < 0) return -1.0;
            if (f.encodeToo) sum += t;
            *cpu += c;
        }
        return sum;
    };
    // One warm-up of each, then alternate so that load changes hit both.
    double cpuA = 0, cpuB = 0;
    if (timedAsTrivane(f.measured) < 0 || baseline(&cpuB) < 0) {
        std::printf("figure: %s; failed\n", f.name);
        return false;
    }
    std::vector<double> measured, base, measuredCpu, baseCpu;
    for (int i = 0; i < runs; ++i) {
        const bool launcherFirst = i % 2 == 0;
        const double a = launcherFirst ? timedAsTrivane(f.measured, &cpuA) : baseline(&cpuB);
        const double b = launcherFirst ? baseline(&cpuB) : timedAsTrivane(f.measured, &cpuA);
        if (a < 0 || b < 0) {
            std::printf("figure: %s; failed\n", f.name);
            return false;
        }
        measured.push_back(launcherFirst ? a : b);
        base.push_back(launcherFirst ? b : a);
        measuredCpu.push_back(cpuA);
        baseCpu.push_back(cpuB);
    }
    // Each run against its neighbour: less drift from the load of others.
    auto pairedMedian = [](const std::vector<double>& x, const std::vector<double>& y) {
        std::vector<double> paired;
        for (std::size_t i = 0; i < x.size(); ++i) paired.push_back(x[i] / y[i]);
        return median(paired);
    };
    std::printf("figure: %s; value: %.3f s; baseline: %.3f s (%s); ratio: %.3f", f.name,
                median(measured), median(base), f.baselineName, pairedMedian(measured, base));
    if (f.goal > 0) std::printf("; goal: ratio <= %.2f", f.goal);
    // The processor time of the same runs (the programs and their
    // children): what the wall time comes to when the cores are busy.
    const double cpuBase = median(baseCpu);
    std::printf("\nfigure: %s, processor time; value: %.3f s; baseline: %.3f s (%s); ratio: %.3f",
                f.name, median(measuredCpu), cpuBase,
                f.cpuBaselineName ? f.cpuBaselineName : f.baselineName,
                pairedMedian(measuredCpu, baseCpu));
    if (f.cpuAllowance >= 0 && cpuBase > 0)
        std::printf("; goal: ratio <= %.3f", (cpuBase + f.cpuAllowance) / cpuBase);
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string launcher = TRIVANE_FFMPEG_LAUNCHER;
    std::string pattern = (fs::temp_directory_path() / "conversion-bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    const std::string clip = (dir / "clip.mkv").string();
    const std::string pcm = (dir / "decoded.pcm").string();
    const std::string out = (dir / "out").string();

    // The long clip: as the short one, for sixty seconds.
    const std::string longClip = (dir / "long.mkv").string();
    const std::string longPcm = (dir / "long.pcm").string();
    if (!bench::makeTestClip(clip) || !bench::makeTestClip(longClip, 60)) {
        std::printf("cannot make the test clips with ffmpeg\n");
        return 1;
    }
    auto decodeOf = [](const std::string& input, const std::string& output) {
        return Args{"ffmpeg", "-nostdin", "-y", "-i",    input,  "-vn",       "-ac", "1",
                    "-ar",    "16000",    "-f", "s16le", "-c:a", "pcm_s16le", output};
    };
    const Args decode = decodeOf(clip, pcm);
    if (timed(decode) < 0 || timed(decodeOf(longClip, longPcm)) < 0) {
        std::printf("cannot decode the test clips with ffmpeg\n");
        return 1;
    }
    std::printf(
        "runs per figure: %d; input: 10 s (and, where the name says so, 60 s) 320x240 25 fps "
        "video + 44.1 kHz stereo\n",
        runs);

    // Trivane's argument vectors, token for token (the output is replaced
    // each run under the replace permission).
    auto trivane = [&](const Args& fixed, const std::string& output) {
        return concat(concat(Args{launcher, "-i", clip}, fixed), {output});
    };
    auto direct = [&](const Args& modern, const std::string& output) {
        return concat(concat(Args{"ffmpeg", "-y", "-i", clip}, modern), {output});
    };
    const Figure figures[] = {
        {"conversion MP4",
         trivane({"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"},
                 out + ".mp4"),
         {direct({"-c:v", "mpeg4", "-s", "320x240", "-r", "15", "-b:v", "296k", "-c:a", "ac3"},
                 out + "-direct.mp4")},
         false,
         "ffmpeg direct",
         1.02},
        {"conversion AVI",
         trivane({"-f", "avi"}, out + ".avi"),
         {direct({"-f", "avi"}, out + "-direct.avi")},
         false,
         "ffmpeg direct",
         1.02},
        {"conversion AC3",
         trivane({"-acodec", "ac3"}, out + ".ac3"),
         {direct({"-c:a", "ac3"}, out + "-direct.ac3")},
         false,
         "ffmpeg direct",
         1.02},
        {"conversion 3GP",
         trivane({"-vcodec", "h263", "-s", "176x144", "-acodec", "libamr_wb", "-ar", "16000", "-ac",
                  "1", "-ab", "15.85k"},
                 out + ".3gp"),
         {direct({"-c:v", "h263", "-s", "176x144", "-an"}, out + "-direct.3gp")},
         false,
         "ffmpeg direct, video part alone",
         0},
        {"conversion AMR",
         trivane({"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"},
                 out + ".amr"),
         {decode},
         true,
         "ffmpeg decode-only + AMR-WB encoder alone",
         1.30},
    };
    bool ok = true;
    for (const Figure& f : figures) ok = measure(f, runs, pcm) && ok;

    const Args gp3 = {"-vcodec", "h263",  "-s",  "176x144", "-acodec", "libamr_wb",
                      "-ar",     "16000", "-ac", "1",       "-ab",     "15.85k"};
    Figure longGp3{"conversion 3GP 60 s",
                   concat(concat(Args{launcher, "-i", longClip}, gp3), {out + "-long.3gp"}),
                   {concat(Args{"ffmpeg", "-y", "-i", longClip},
                           {"-c:v", "h263", "-s", "176x144", "-an", out + "-long-direct.3gp"})},
                   false,
                   "ffmpeg direct, video part alone",
                   1.10};
    longGp3.cpuAllowance = 0.3;
    longGp3.cpuAddsEncode = true;
    longGp3.cpuBaselineName = "ffmpeg direct, video part alone + AMR-WB encoder alone";
    ok = measure(longGp3, runs, longPcm) && ok;
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
