#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh empty folder in the system's temporary folder ($TMPDIR or /tmp),
// removed with everything in it when the object goes. path is empty when the
// folder could not be made.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "trivane-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path;

    // path + "/" + name.
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Writes bytes to a file, replacing it; false when that fails.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
