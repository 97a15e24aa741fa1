/*
 * Starts external programs with posix_spawnp, waits for them and turns each run into a wall time,
 * with -1 standing for any failure. A run goes through fixed stages: descriptor actions, argument
 * and environment arrays, spawn, draining the optional pipe, then reaping the child. The clip
 * maker is built on the same runner, so it succeeds exactly when ffmpeg exits with 0. The
 * remaining helpers work on plain values and share no state.
 */
#include "ProgramRuns.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

extern char** environ;

namespace bench {

double timed(const Args& argv, double* cpuSeconds, const RunSetup& setup, std::string* written) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    // The pipe's ends above the child's descriptor, so that the write end is
    // duplicated onto it (and loses its close-on-exec there).
    int pipeEnds[2] = {-1, -1};
    if (setup.writableFd > 2 && setup.readWhileRunning) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return -1;
        for (int i = 0; i < 2; ++i) {
            // F_DUPFD_CLOEXEC takes the lowest free descriptor from the given number up: with
            // writableFd 3, both ends land on 4 or higher, so neither can equal the target of the
            // dup2.
            pipeEnds[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, setup.writableFd + 1);
            close(fds[i]);
        }
        if (pipeEnds[0] < 0 || pipeEnds[1] < 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], setup.writableFd);
    } else if (setup.writableFd > 2) {
        posix_spawn_file_actions_addopen(&actions, setup.writableFd, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argp;
    // The arrays borrow the strings' storage, so argv and setup.env must stay unchanged until the
    // spawn returns.
    for (const std::string& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
    argp.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (const std::string& e : setup.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before the read loop, or the pipe would never
    // report its end.
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    if (rc != 0) {
        if (pipeEnds[0] >= 0) close(pipeEnds[0]);
        return -1;
    }
    // Read as it comes, to its end: when the program and its children are
    // done with it.
    if (pipeEnds[0] >= 0) {
        char buf[4096];
        ssize_t n;
        // Bytes are taken out even when written is null, so the child can't block on a full pipe;
        // an interrupted read is tried again.
        while ((n = read(pipeEnds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0 && written) written->append(buf, static_cast<std::size_t>(n));
        close(pipeEnds[0]);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (cpuSeconds) {
        auto secondsOf = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        *cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Death by a signal counts as failure, just like a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // An even count averages the middle two: 1, 2, 4, 10 gives 3. The vector must hold at least
    // one value.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Args concat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool makeTestClip(const std::string& path, int seconds) {
    const std::string length = std::to_string(seconds);
    return timed({"ffmpeg",
                  "-nostdin",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  "testsrc=duration=" + length + ":size=320x240:rate=25",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=frequency=440:duration=" + length + ":sample_rate=44100",
                  "-ac",
                  "2",
                  "-c:v",
                  "mpeg4",
                  "-q:v",
                  "4",
                  "-c:a",
                  "pcm_s16le",
                  path}) >= 0;
}

}  // namespace bench
