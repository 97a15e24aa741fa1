// Start-up benchmark: time from starting the program to its first frame on
// the screen, and its resident memory then, for Trivane and for a bare SDL2
// window program, interleaved, on a private X server. Prints medians and the
// ratios (Trivane / bare window), one line per figure.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Sample {
    double ms;
    long rssKb;
};

bool runOnce(const char* program, const std::string& workDir, Sample& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (chdir(workDir.c_str()) != 0) _exit(126);
        setenv("PHONETK_FIRST_FRAME_FD", std::to_string(fds[1]).c_str(), 1);
        setenv("QWS_DISPLAY", "sdl", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[64] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    const auto end = std::chrono::steady_clock::now();
    close(fds[0]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (n <= 0) return false;
    out.ms = std::chrono::duration<double, std::milli>(end - start).count();
    out.rssKb = std::atol(buf);
    return true;
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string display = ":" + std::to_string(300 + getpid() % 300);
    const pid_t xvfb = fork();
    if (xvfb == 0) {
        [[maybe_unused]] FILE* f = freopen("/dev/null", "w", stderr);
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x800x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i) usleep(10000);
    setenv("DISPLAY", display.c_str(), 1);

    const std::string work =
        std::filesystem::temp_directory_path() / ("startup-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);

    std::vector<double> bareMs, appMs;
    std::vector<long> bareRss, appRss;
    Sample s{};
    for (int i = 0; i < rounds + 1; ++i) {  // the first round only warms the caches
        if (!runOnce(BARE_WINDOW, work, s)) {
            std::fprintf(stderr, "bare window failed\n");
            return 1;
        }
        if (i) bareMs.push_back(s.ms), bareRss.push_back(s.rssKb);
        if (!runOnce(TRIVANE, work, s)) {
            std::fprintf(stderr, "trivane failed\n");
            return 1;
        }
        if (i) appMs.push_back(s.ms), appRss.push_back(s.rssKb);
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    std::filesystem::remove_all(work);

    std::printf("startup first frame, bare SDL2 window (baseline): %.1f ms (median of %d)\n",
                median(bareMs), rounds);
    std::printf("startup first frame, trivane: %.1f ms\n", median(appMs));
    std::printf("startup first frame, ratio trivane/baseline: %.2f\n",
                median(appMs) / median(bareMs));
    std::printf("rss after first frame, bare SDL2 window (baseline): %ld kB\n", median(bareRss));
    std::printf("rss after first frame, trivane: %ld kB\n", median(appRss));
    std::printf("rss after first frame, ratio trivane/baseline: %.2f\n",
                static_cast<double>(median(appRss)) / static_cast<double>(median(bareRss)));
    return 0;
}
