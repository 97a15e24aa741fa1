// Linked into the program the start-up benchmark starts (Trivane's own main
// and library, plus this file): when PHONETK_FIRST_FRAME_FD names a
// descriptor, the resident set size (kB) is written to it once the first
// frame has reached the screen, and the descriptor is closed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "QApplication.h"

namespace {

void reportResidentSize(int fd) {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    const std::string line = std::to_string(resident * (sysconf(_SC_PAGESIZE) / 1024)) + "\n";
    [[maybe_unused]] const ssize_t n = write(fd, line.data(), line.size());
    close(fd);
}

// Installed before main() runs, so the application the program makes is the
// one observed.
[[maybe_unused]] const bool installed = [] {
    const char* fd = std::getenv("PHONETK_FIRST_FRAME_FD");
    if (!fd) return false;
    const int descriptor = std::atoi(fd);
    unsetenv("PHONETK_FIRST_FRAME_FD");
    QApplication::whenFirstFramePresented([descriptor] { reportResidentSize(descriptor); });
    return true;
}();

}  // namespace
