// Listing big folders in the directory browser: FileBrowser::setDir on
// folders of 1k, 10k and 100k entries, against a raw getdents64 read of the
// same folder with a sort of the names (the least any listing must do), in
// the same run. Prints time per listing, the ratio, and heap bytes held per
// row, one line per figure.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QApplication.h"
#include "ZFileBrowser.h"

namespace fs = std::filesystem;

namespace {

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

size_t rawListing(const std::string& path) {
    std::vector<std::string> dirs, files;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    alignas(8) char buf[64 * 1024];
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0) break;
        for (long off = 0; off < n;) {
            auto* d = reinterpret_cast<LinuxDirent64*>(buf + off);
            (d->d_type == DT_DIR ? dirs : files).emplace_back(d->d_name);
            off += d->d_reclen;
        }
    }
    close(fd);
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    return dirs.size() + files.size();
}

long heapInUse() { return static_cast<long>(mallinfo2().uordblks); }

template <class F>
double medianMs(int rounds, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < rounds; ++i) {
        const auto a = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a)
                        .count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QWS_DISPLAY", "offscreen", 1);
    QApplication app(argc, argv);
    const fs::path base = fs::temp_directory_path() / ("browser-bench-" + std::to_string(getpid()));
    const fs::path emptyDir = base / "empty";
    fs::create_directories(emptyDir);
    for (int size : {1000, 10000, 100000}) {
        const fs::path dir = base / std::to_string(size);
        fs::create_directories(dir);
        for (int i = 0; i < size; ++i) {
            if (i % 50 == 0)
                fs::create_directory(dir / ("folder " + std::to_string(i)));
            else
                std::ofstream(dir / ("clip_" + std::to_string(i * 7919 % size) + ".mp4"));
        }
        auto* browser = new FileBrowser("*", "%I%M", nullptr, 0, ZSkinService::clsFileList);
        const QString path = QString::fromLatin1(dir.c_str());
        const int rounds = size >= 100000 ? 5 : 15;
        rawListing(dir);  // warm the directory cache for both
        browser->setDir(path);
        const double raw = medianMs(rounds, [&] { rawListing(dir); });
        const double list = medianMs(rounds, [&] { browser->setDir(path); });
        // Heap held by the listing: against the same browser showing an empty
        // folder (its own listing store then holds nothing).
        browser->setDir(QString::fromLatin1(emptyDir.c_str()));
        const long empty = heapInUse();
        browser->setDir(path);
        const long held = heapInUse() - empty;
        std::printf("setDir %d entries, getdents64 + sort baseline: %.2f ms\n", size, raw);
        std::printf("setDir %d entries, FileBrowser::setDir: %.2f ms\n", size, list);
        std::printf("setDir %d entries, ratio setDir/baseline: %.2f\n", size, list / raw);
        std::printf("setDir %d entries, heap held per row: %.0f bytes\n", size,
                    static_cast<double>(held) / browser->count());
        delete browser;
        fs::remove_all(dir);
    }
    fs::remove_all(base);
    return 0;
}
