// Configuration reading benchmark: the time one readEntry takes on a large
// file, and the peak resident memory of the process that did it, for files
// of short entries and of lines without '=', with INSTALLED at the end. Each
// case runs in a fresh process so that its peak memory is its own.
//
//   config_bench [KIB ...]     file sizes in KiB (default 256 1024 4096)
//
// The first line ("none") is the process without any file: the memory of
// reading a file is what a case's peak exceeds it by.
#include <fcntl.h>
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
    const std::string tail = "[CONFIG]\nINSTALLED = no\n";
    while (content.size() + line.size() + tail.size() <= bytes) content += line;
    content.resize(bytes - tail.size(), '\n');
    content += tail;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size()) std::exit(1);
    std::fclose(f);
    return path;
}

// In a fresh process (this program, run again): reads the file and writes
// "ms maxrss found" to fd.
int readAndReport(const char* path, int fd) {
    {
        const auto start = std::chrono::steady_clock::now();
        const QString v = ZConfig(QString::fromLatin1(path)).readEntry("CONFIG", "INSTALLED");
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // The peak of this program's memory (ru_maxrss would count the
        // parent's too, as it lasts through exec).
        long hwm = 0;
        if (FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "VmHWM: %ld", &hwm) == 1) break;
            std::fclose(f);
        }
        char buf[128];
        const int n = std::snprintf(buf, sizeof buf, "%.1f %ld %d\n", ms, hwm, v.isNull() ? 0 : 1);
        (void)!write(fd, buf, static_cast<size_t>(n));
    }
    return 0;
}

void runCase(const char* self, const std::string& path, const char* kind, size_t kib) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(self, self, "--read", path.c_str(), fd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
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
    std::printf("%-8s %8zu KiB: %10.1f ms  peak RSS %8ld KiB  %s\n", kind, kib, ms, rss,
                found ? "read" : "not set");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--read")
        return readAndReport(argv[2], std::atoi(argv[3]));
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {256, 1024, 4096};
    char dir[] = "/tmp/config_bench.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    // The process's own memory before any file is read.
    runCase(argv[0], "/nonexistent/Trivane.cfg", "none", 0);
    for (const char* kind : {"entries", "noequals"}) {
        for (size_t kib : sizes) {
            const std::string path = makeFile(dir, kind, kib * 1024);
            runCase(argv[0], path, kind, kib);
            unlink(path.c_str());
        }
    }
    rmdir(dir);
    return 0;
}
