/*
 * Makes, locks and clears the launcher's folder, sharing the cleanup after dead launchers with
 * launcher_folders. create() has to come first: while path_ is empty, recordOutput() fails and
 * forgetOutputs() and remove() do nothing. remove() empties path_ again, so the destructor can
 * safely follow an explicit call.
 */
#include "temp_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "LauncherFolders.h"

namespace trivane::launcher {

namespace folders = launcher_folders;

std::string TempFolder::base() { return folders::base(); }

void TempFolder::removeAbandoned(const std::string& base) { folders::removeAbandoned(base); }

phonetk::Result<> TempFolder::create() {
    const std::string where = base();
    removeAbandoned(where);
    std::string pattern = where + "/" + folders::kPrefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        return phonetk::Failure(
            "cannot make a temporary folder in " + where + ": " + std::strerror(errno), errno);
    }
    path_ = pattern;
    // A flock belongs to the open file description, so without O_CLOEXEC a child could inherit it
    // and keep the folder looking alive after the launcher died.
    lockFd_ = open(file(folders::kLock).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || flock(lockFd_, LOCK_EX) != 0) {
        // Kept for the message, since the calls in remove() may change errno.
        const int error = errno;
        remove();
        return phonetk::Failure(
            "cannot lock a temporary folder in " + where + ": " + std::strerror(error), error);
    }
    return {};
}

bool TempFolder::recordOutput(const std::string& tempOutput) {
    if (path_.empty()) return false;
    const int fd =
        open(file(folders::kRecord).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string entry = tempOutput;
    entry.push_back('\0');
    const bool written =
        write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    return close(fd) == 0 && written;
}

void TempFolder::forgetOutputs() {
    if (!path_.empty()) unlink(file(folders::kRecord).c_str());
}

void TempFolder::remove() {
    if (path_.empty()) return;
    folders::detail::removeContents(path_);
    rmdir(path_.c_str());
    path_.clear();
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
}

}  // namespace trivane::launcher
