#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The rows of the file browser's listing of dir, as it lists them: the
// folders (".." among them, as the system lists it), then the files, each
// group in byte order; links count as what they lead to, "." is left out.
std::vector<std::string> browserRows(const std::filesystem::path& dir);
// The row of name in that listing, -1 when it is not listed.
int browserRow(const std::filesystem::path& dir, const std::string& name);
// Walking a file browser from "/" into dir, folder by folder: the row of
// each folder on the way in the listing of the one above it (-1 for one
// that is not listed).
std::vector<int> rowsFromRoot(const std::filesystem::path& dir);

// The tests that walk a file browser into a folder of theirs in the test's
// build folder make and remove such folders only while holding this lock,
// and hold it while they walk: the rows a walk counted stay where they were
// while tests run side by side. (The system's temporary folder gets folders
// from every test at any moment; none of these walks go through it.) Held
// for the life of the object.
class FolderWalkLock {
public:
    FolderWalkLock();
    ~FolderWalkLock();
    FolderWalkLock(const FolderWalkLock&) = delete;
    FolderWalkLock& operator=(const FolderWalkLock&) = delete;

private:
    int fd_;
};
