// Configuration reading benchmark: the time one readEntry takes on a large
// file, and the peak resident memory of the process that did it, for files
// of short entries and of lines without '='. Each case runs in a child of
// its own so that its peak memory is its own.
//
//   config_bench [KIB ...]     file sizes in KiB (default 256 1024 4096)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZConfig.h"

namespace {

std::string makeFile(const std::string& dir, const char* kind, size_t bytes) {
    const std::string path = dir + "/" + kind + ".cfg";
    std::string content = "[CONFIG]\n";
    const std::string line = std::string(kind) == "entries" ? "k=v\n" : "xyz\n";
    while (content.size() + line.size() <= bytes) content += line;
    content.resize(bytes, '\n');
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size()) std::exit(1);
    std::fclose(f);
    return path;
}

void runCase(const std::string& path, const char* kind, size_t kib) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto start = std::chrono::steady_clock::now();
        const QString v =
            ZConfig(QString::fromLatin1(path.c_str())).readEntry("CONFIG", "INSTALLED");
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        struct rusage ru {};
        getrusage(RUSAGE_SELF, &ru);
        char buf[128];
        const int n =
            std::snprintf(buf, sizeof buf, "%.1f %ld %d\n", ms, ru.ru_maxrss, v.isNull() ? 0 : 1);
        (void)!write(fds[1], buf, static_cast<size_t>(n));
        _exit(0);
    }
    close(fds[1]);
    char buf[128] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    double ms = 0;
    long rss = 0;
    int found = 0;
    if (n <= 0 || std::sscanf(buf, "%lf %ld %d", &ms, &rss, &found) != 3) {
        std::printf("%-8s %8zu KiB: failed\n", kind, kib);
        return;
    }
    std::printf("%-8s %8zu KiB: %10.1f ms  peak RSS %8ld KiB (%.1fx the file)\n", kind, kib, ms,
                rss, double(rss) / double(kib));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {256, 1024, 4096};
    char dir[] = "/tmp/config_bench.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    // The process's own memory before any file is read.
    runCase("/nonexistent/Trivane.cfg", "none", 0);
    for (const char* kind : {"entries", "noequals"}) {
        for (size_t kib : sizes) {
            const std::string path = makeFile(dir, kind, kib * 1024);
            runCase(path, kind, kib);
            unlink(path.c_str());
        }
    }
    rmdir(dir);
    return 0;
}
