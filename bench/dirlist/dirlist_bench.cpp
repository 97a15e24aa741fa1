// Directory listing speed and memory: the browser's two listings of one folder
// (directories with hidden ones, then files with hidden ones, each sorted by
// name ignoring case) through QDir::entryList, against a bare getdents64 +
// sort that does the same selection, on folders of 1k, 10k and 100k entries.
//
// Usage: dirlist_bench [folder for the test trees, default /tmp]
// Prints one line per figure.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "QDir.h"

// -- Heap accounting: every operator new goes through here. -------------------

namespace {
std::atomic<long long> heapNow{0};
std::atomic<long long> heapPeak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* countedAlloc(size_t n) {
    char* p = static_cast<char*>(std::malloc(n + kHeader));
    if (!p) std::abort();
    *reinterpret_cast<size_t*>(p) = n;
    const long long now = heapNow += static_cast<long long>(n);
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p + kHeader;
}

void countedFree(void* q) {
    if (!q) return;
    char* p = static_cast<char*>(q) - kHeader;
    heapNow -= static_cast<long long>(*reinterpret_cast<size_t*>(p));
    std::free(p);
}
}  // namespace

void* operator new(size_t n) { return countedAlloc(n); }
void* operator new[](size_t n) { return countedAlloc(n); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, size_t) noexcept { countedFree(p); }
void operator delete[](void* p, size_t) noexcept { countedFree(p); }

namespace {

// -- Test trees ----------------------------------------------------------------

// n entries: one in a hundred a directory, a few hidden, names in mixed case.
std::string makeTree(const std::string& base, int n) {
    std::string dir = base + "/dirlist_bench.XXXXXX";
    if (!::mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    char name[64];
    for (int i = 0; i < n; ++i) {
        const int k = (i * 7919) % n;  // not in creation order
        if (i % 100 == 0) {
            std::snprintf(name, sizeof name, "%s/%colder %05d", dir.c_str(), k % 2 ? 'F' : 'f', k);
            if (::mkdir(name, 0755) != 0) std::perror(name);
            continue;
        }
        const char* ext = k % 3 == 0 ? "mp4" : k % 3 == 1 ? "AVI" : "amr";
        std::snprintf(name, sizeof name, "%s/%s%clip_%06d.%s", dir.c_str(), i % 500 == 1 ? "." : "",
                      k % 2 ? 'C' : 'c', k, ext);
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(name);
            std::exit(1);
        }
        ::close(fd);
    }
    return dir;
}

void removeTree(const std::string& dir) {
    const std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

// -- Baseline: getdents64 straight from the kernel, names into one arena. ------

struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

struct RawList {
    std::string arena;            // names, each ending in NUL
    std::vector<uint32_t> names;  // offsets into the arena
};

// ASCII case folding inline: cheaper than the C library's locale-aware
// strcasecmp, so the baseline is not slowed by the comparison it happens to use.
inline bool lessIgnoringCase(const char* x, const char* y) {
    for (;; ++x, ++y) {
        unsigned char c = static_cast<unsigned char>(*x);
        unsigned char d = static_cast<unsigned char>(*y);
        if (static_cast<unsigned>(c - 'A') < 26u) c += 32;
        if (static_cast<unsigned>(d - 'A') < 26u) d += 32;
        if (c != d) return c < d;
        if (c == 0) return false;
    }
}

// One listing: directories (wantDirs) or regular files, links followed, every
// name (hidden ones too), sorted ignoring case.
size_t rawListing(const char* path, bool wantDirs, RawList& out) {
    out.arena.clear();
    out.names.clear();
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    alignas(8) static char buf[32768];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0) break;
        for (long pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const linux_dirent64*>(buf + pos);
            pos += d->d_reclen;
            bool isDir = d->d_type == DT_DIR;
            bool isFile = d->d_type == DT_REG;
            if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(fd, d->d_name, &st, 0) == 0) {
                    isDir = S_ISDIR(st.st_mode);
                    isFile = S_ISREG(st.st_mode);
                }
            }
            if (wantDirs ? !isDir : !isFile) continue;
            out.names.push_back(static_cast<uint32_t>(out.arena.size()));
            out.arena.append(d->d_name, std::strlen(d->d_name) + 1);
        }
    }
    ::close(fd);
    const char* a = out.arena.data();
    std::sort(out.names.begin(), out.names.end(),
              [a](uint32_t x, uint32_t y) { return lessIgnoringCase(a + x, a + y); });
    return out.names.size();
}

// -- Timing ---------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

template <typename F>
double bestMicros(int reps, F&& f) {
    double best = 1e300;
    for (int r = 0; r < reps; ++r) {
        const auto t0 = Clock::now();
        f();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        best = std::min(best, us);
    }
    return best;
}

void run(const std::string& base, int n, const char* label) {
    const std::string dir = makeTree(base, n);
    const QString qpath = QString::fromLatin1(dir.c_str());
    const int reps = n >= 100000 ? 7 : n >= 10000 ? 25 : 200;

    size_t rawCount = 0;
    RawList rawDirs, rawFiles;
    auto baseline = [&] {
        rawCount =
            rawListing(dir.c_str(), true, rawDirs) + rawListing(dir.c_str(), false, rawFiles);
    };
    size_t qCount = 0;
    QStringList dirs, files;
    auto qdir = [&] {
        QDir d(qpath, "*", 0x10, 0x007);
        d.setMatchAllDirs(true);
        d.setFilter(0x101);
        dirs = d.entryList();
        d.setFilter(0x102);
        files = d.entryList();
        qCount = dirs.size() + files.size();
    };
    baseline();  // warm the caches
    qdir();
    // Interleave the two so that drift in the machine's speed hits both.
    double tBase = 1e300;
    double tQDir = 1e300;
    for (int round = 0; round < 3; ++round) {
        tBase = std::min(tBase, bestMicros(reps, baseline));
        tQDir = std::min(tQDir, bestMicros(reps, qdir));
    }
    if (qCount != rawCount) {
        std::fprintf(stderr, "%s: QDir listed %zu entries, the baseline %zu\n", label, qCount,
                     rawCount);
    }

    // Memory: what the two results hold, and the peak while listing.
    RawList rd, rf;
    long long start = heapNow;
    heapPeak = start;
    rawListing(dir.c_str(), true, rd);
    rawListing(dir.c_str(), false, rf);
    const double baseHeld = double(heapNow - start) / double(rawCount);
    const double basePeak = double(heapPeak - start) / double(rawCount);
    QStringList qd, qf;
    start = heapNow;
    heapPeak = start;
    {
        QDir d(qpath, "*", 0x10, 0x007);
        d.setMatchAllDirs(true);
        d.setFilter(0x101);
        qd = d.entryList();
        d.setFilter(0x102);
        qf = d.entryList();
    }
    const double qHeld = double(heapNow - start) / double(qCount);
    const double qPeak = double(heapPeak - start) / double(qCount);

    std::printf("dirlist %s entries listed: %zu\n", label, qCount);
    std::printf("dirlist %s baseline getdents64+sort, both listings: %.0f us\n", label, tBase);
    std::printf("dirlist %s QDir::entryList, both listings: %.0f us\n", label, tQDir);
    std::printf("dirlist %s time ratio QDir/baseline: %.2f\n", label, tQDir / tBase);
    std::printf("dirlist %s baseline heap held per entry: %.1f bytes\n", label, baseHeld);
    std::printf("dirlist %s QDir heap held per entry: %.1f bytes\n", label, qHeld);
    std::printf("dirlist %s baseline heap peak per entry: %.1f bytes\n", label, basePeak);
    std::printf("dirlist %s QDir heap peak per entry: %.1f bytes\n", label, qPeak);
    std::fflush(stdout);
    removeTree(dir);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string base = argc > 1 ? argv[1] : "/tmp";
    run(base, 1000, "1k");
    run(base, 10000, "10k");
    run(base, 100000, "100k");
    return 0;
}
