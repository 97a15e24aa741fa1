/*
 * Keeps one folder per launcher and uses an flock on a file inside it as the sign of life: the
 * kernel drops the lock when its holder dies, so whoever can take it knows that the folder is
 * abandoned. create() sweeps such folders first, then makes and locks its own. recordOutput() and
 * forgetOutputs() keep the list that a later sweep would act on. An empty path_ means no folder,
 * and those methods and remove() then do nothing.
 */
#include "temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace trivane::launcher {
namespace {

constexpr const char kPrefix[] = "trivane-ffmpeg.";
constexpr const char kLock[] = "lock";
constexpr const char kRecord[] = "output";
// Temporary outputs carry this in their name; nothing else is removed on the
// word of a record.
constexpr const char kTempOutputMark[] = ".trivane-";
constexpr time_t kUnlockedGraceSeconds = 60;

void removeContents(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // unlink leaves a subdirectory in place, and the caller's rmdir would then fail, so the
        // folder has to stay flat.
        unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
}

std::string readRecord(const std::string& dir) {
    const int fd = open((dir + "/" + kRecord).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// The record holds absolute paths, each ended by a NUL (a file name may hold
// any other byte).
void removeRecordedOutputs(const std::string& dir) {
    const std::string record = readRecord(dir);
    std::size_t start = 0;
    while (start < record.size()) {
        std::size_t end = record.find('\0', start);
        // A last entry without its NUL runs to the end of the text. With two 14-byte paths, the
        // first ends at 14, the second starts at 15 and ends at 29, and start becomes 30, the
        // size, which ends the loop.
        if (end == std::string::npos) end = record.size();
        const std::string output = record.substr(start, end - start);
        start = end + 1;
        const std::size_t slash = output.rfind('/');
        const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
        // The mark counts only in the last path component; a directory that carries it does not
        // qualify the files inside.
        if (name.find(kTempOutputMark) != std::string::npos) unlink(output.c_str());
    }
}

}  // namespace

std::string TempFolder::base() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

void TempFolder::removeAbandoned(const std::string& base) {
    DIR* d = opendir(base.c_str());
    if (!d) return;
    const uid_t me = geteuid();
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, kPrefix, sizeof kPrefix - 1) != 0) continue;
        const std::string dir = base + "/" + e->d_name;
        struct stat st;
        // lstat does not follow a link, so a symbolic link with the prefix is skipped, as is
        // another user's folder.
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) continue;
        const int lock = open((dir + "/" + kLock).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0) {
            // Without a lock file, age decides: a folder changed 20 seconds ago stays, one changed
            // 75 seconds ago goes.
            if (time(nullptr) - st.st_mtime < kUnlockedGraceSeconds) continue;
        } else if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
            close(lock);  // its launcher is alive
            continue;
        }
        // The record lies inside the folder, so it must be read before the contents go. The lock
        // is held until the folder is gone, which keeps a second sweeper out.
        removeRecordedOutputs(dir);
        removeContents(dir);
        rmdir(dir.c_str());
        if (lock >= 0) close(lock);
    }
    closedir(d);
}

phonetk::Result<> TempFolder::create() {
    const std::string where = base();
    removeAbandoned(where);
    std::string pattern = where + "/" + kPrefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        return phonetk::Failure(
            "cannot make a temporary folder in " + where + ": " + std::strerror(errno), errno);
    }
    path_ = pattern;
    // Close-on-exec matters here: an flock is shared with inherited descriptors, so a surviving
    // ffmpeg would otherwise keep a dead launcher's folder locked.
    lockFd_ = open(file(kLock).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || flock(lockFd_, LOCK_EX) != 0) {
        // remove() makes system calls that may change errno, so it is saved first.
        const int error = errno;
        remove();
        return phonetk::Failure(
            "cannot lock a temporary folder in " + where + ": " + std::strerror(error), error);
    }
    return {};
}

bool TempFolder::recordOutput(const std::string& tempOutput) {
    if (path_.empty()) return false;
    const int fd = open(file(kRecord).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string entry = tempOutput;
    entry.push_back('\0');
    const bool written =
        write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    return close(fd) == 0 && written;
}

void TempFolder::forgetOutputs() {
    if (!path_.empty()) unlink(file(kRecord).c_str());
}

void TempFolder::remove() {
    if (path_.empty()) return;
    removeContents(path_);
    rmdir(path_.c_str());
    // Makes a second call, such as the destructor's, do nothing.
    path_.clear();
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
}

}  // namespace trivane::launcher
