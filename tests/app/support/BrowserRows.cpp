/*
 * Works out file browser rows from the file system, so a walk can be turned into key presses
 * beforehand; the lock keeps those counts true across test processes.
 */
#include "BrowserRows.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

namespace fs = std::filesystem;

std::vector<std::string> browserRows(const fs::path& dir) {
    // The iterator skips "..", so it is added by hand.
    std::vector<std::string> folders{".."}, files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::error_code kind;
        if (fs::is_directory(e.path(), kind))
            folders.push_back(e.path().filename().string());
        else if (fs::is_regular_file(e.path(), kind))
            files.push_back(e.path().filename().string());
    }
    // ".." is sorted with the rest: a folder "-a" comes before it, as '-' is below '.'.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

int browserRow(const fs::path& dir, const std::string& name) {
    const std::vector<std::string> rows = browserRows(dir);
    const auto it = std::find(rows.begin(), rows.end(), name);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

std::vector<int> rowsFromRoot(const fs::path& dir) {
    std::vector<int> rows;
    fs::path at = "/";
    for (const auto& part : dir.relative_path()) {
        rows.push_back(browserRow(at, part.string()));
        at /= part;
    }
    return rows;
}

FolderWalkLock::FolderWalkLock()
    : fd_(open((std::string(TEST_BINARY_DIR) + "/.folder-walk.lock").c_str(),
               O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    // Waits until the lock is free. Each object opens the file anew, so a second one in the same
    // thread would wait for ever.
    if (fd_ >= 0) flock(fd_, LOCK_EX);
}

FolderWalkLock::~FolderWalkLock() {
    if (fd_ >= 0) close(fd_);
}
