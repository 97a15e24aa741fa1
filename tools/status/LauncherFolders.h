// The converter launcher's private temporary folders, as both sides know
// them: the launcher makes and removes its own, and removes those of
// launchers that were killed before each run; Trivane removes those at its
// start, so that what a launcher killed together with Trivane left behind
// (a SIGKILL to the whole process group) is gone with the next start, not
// only with the next conversion.
//
// A folder is $TMPDIR/trivane-ffmpeg.XXXXXX (TMPDIR unset or empty: /tmp).
// Its launcher holds a lock (flock) on the file "lock" in it while it runs.
// The file "output" records the temporary outputs the launcher writes beside
// the outputs, each as an absolute path ended by a NUL, each recorded before
// the file is made. Only names of the form ".NAME.trivane-XXXXXX[.EXT]" are
// ever removed on the word of a record.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace trivane::launcher_folders {

inline constexpr const char kPrefix[] = "trivane-ffmpeg.";
inline constexpr const char kLock[] = "lock";
inline constexpr const char kRecord[] = "output";
// Temporary outputs carry this in their name.
inline constexpr const char kTempOutputMark[] = ".trivane-";
// A folder without its lock file may be one whose launcher is making it.
inline constexpr time_t kUnlockedGraceSeconds = 60;

// The folder the launchers make their folders in.
inline std::string base() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

namespace detail {

inline void removeContents(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
}

inline std::string readRecord(const std::string& dir) {
    const int fd = open((dir + "/" + kRecord).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

inline void removeRecordedOutputs(const std::string& dir) {
    const std::string record = readRecord(dir);
    std::size_t start = 0;
    while (start < record.size()) {
        std::size_t end = record.find('\0', start);
        if (end == std::string::npos) end = record.size();
        const std::string output = record.substr(start, end - start);
        start = end + 1;
        const std::size_t slash = output.rfind('/');
        const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
        if (name.find(kTempOutputMark) != std::string::npos) unlink(output.c_str());
    }
}

}  // namespace detail

// Removes the folders in base that no live launcher holds (this user's
// only), with the temporary outputs they record. A folder without a lock
// file is left alone for kUnlockedGraceSeconds after its last change. Costs
// a listing of base and a look at each launcher folder in it.
inline void removeAbandoned(const std::string& base) {
    DIR* d = opendir(base.c_str());
    if (!d) return;
    const uid_t me = geteuid();
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, kPrefix, sizeof kPrefix - 1) != 0) continue;
        const std::string dir = base + "/" + e->d_name;
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) continue;
        const int lock = open((dir + "/" + kLock).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0) {
            if (time(nullptr) - st.st_mtime < kUnlockedGraceSeconds) continue;
        } else if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
            close(lock);  // its launcher is alive
            continue;
        }
        detail::removeRecordedOutputs(dir);
        detail::removeContents(dir);
        rmdir(dir.c_str());
        if (lock >= 0) close(lock);
    }
    closedir(d);
}

}  // namespace trivane::launcher_folders
