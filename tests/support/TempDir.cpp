/*
 * Makes a uniquely named folder for a test and deletes it with the object, and writes test files.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

TempDir::TempDir(const std::string& tag) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = (ec ? std::string("/tmp") : base.string()) + "/" + tag + "-XXXXXX";
    // mkdtemp replaces the six X in pattern itself; on failure path stays empty and the destructor
    // removes nothing.
    if (const char* made = ::mkdtemp(pattern.data())) path = made;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failure instead of throwing from the destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends up here as false.
    return static_cast<bool>(f);
}
