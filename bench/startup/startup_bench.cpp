// Start-up benchmark: time from starting the program to its first frame on
// the screen, and its resident memory then, for Trivane and for a bare SDL2
// window program, interleaved, on a private X server and then on a private
// headless Wayland desktop (sway; skipped with a note when it is missing).
// Prints medians and the ratios (Trivane / bare window), one line per figure.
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
#include <functional>
#include <string>
#include <vector>

#include "WaylandSession.h"

namespace {

struct Sample {
    double ms;
    long rssKb;
};

// Whether the program, still running, shows its window (checked after the
// time is taken); null: not checked.
using Shown = std::function<bool(pid_t)>;

bool runOnce(const char* program, const std::string& workDir, const Shown& shown, Sample& out) {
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
    const bool seen = n > 0 && (!shown || shown(pid));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (n <= 0) return false;
    if (!seen) {
        std::fprintf(stderr, "%s reported its first frame but shows no window\n", program);
        return false;
    }
    out.ms = std::chrono::duration<double, std::milli>(end - start).count();
    out.rssKb = std::atol(buf);
    return true;
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs both programs rounds times, interleaved, after a round that only
// warms the caches, and prints the figures; their names end in where.
bool measure(int rounds, const std::string& where, const Shown& shown) {
    const std::string work =
        std::filesystem::temp_directory_path() / ("startup-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    std::vector<double> bareMs, appMs;
    std::vector<long> bareRss, appRss;
    Sample s{};
    bool ok = true;
    for (int i = 0; ok && i < rounds + 1; ++i) {
        if (!runOnce(BARE_WINDOW, work, shown, s)) {
            std::fprintf(stderr, "bare window failed%s\n", where.c_str());
            ok = false;
            break;
        }
        if (i) bareMs.push_back(s.ms), bareRss.push_back(s.rssKb);
        if (!runOnce(TRIVANE, work, shown, s)) {
            std::fprintf(stderr, "trivane failed%s\n", where.c_str());
            ok = false;
            break;
        }
        if (i) appMs.push_back(s.ms), appRss.push_back(s.rssKb);
    }
    std::filesystem::remove_all(work);
    if (!ok) return false;

    const char* at = where.c_str();
    std::printf("startup first frame%s, bare SDL2 window (baseline): %.1f ms (median of %d)\n", at,
                median(bareMs), rounds);
    std::printf("startup first frame%s, trivane: %.1f ms\n", at, median(appMs));
    std::printf("startup first frame%s, ratio trivane/baseline: %.2f\n", at,
                median(appMs) / median(bareMs));
    std::printf("rss after first frame%s, bare SDL2 window (baseline): %ld kB\n", at,
                median(bareRss));
    std::printf("rss after first frame%s, trivane: %ld kB\n", at, median(appRss));
    std::printf("rss after first frame%s, ratio trivane/baseline: %.2f\n", at,
                static_cast<double>(median(appRss)) / static_cast<double>(median(bareRss)));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    // X11: a private X server.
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
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    const bool x11 = measure(rounds, "", nullptr);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

    // Wayland: the same programs as clients of a headless compositor.
    bool wayland = true;
    {
        WaylandSession session;
        if (session.ready()) {
            session.enter();
            // A window is mapped once a frame is on it.
            wayland = measure(rounds, " on Wayland",
                              [&](pid_t pid) { return !session.windowRect(pid).isEmpty(); });
            WaylandSession::leave();
        } else {
            std::printf("startup on Wayland: not measured (%s)\n", session.unavailable().c_str());
            wayland = session.missingTools();
        }
    }
    return x11 && wayland ? 0 : 1;
}
