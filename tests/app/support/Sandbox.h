#pragma once

#include <string>
#include <vector>

#include "TempDir.h"

// A private temporary folder that is the working directory while the object
// lives, with helpers to lay files out in it.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& path() const { return dir_.path; }
    std::string file(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const std::string& content, int mode = 0644) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string previous_;
    TempDir dir_{"trivane-test"};
};

// One record of the recording converter: its arguments and open descriptors.
struct ConverterRun {
    std::vector<std::string> args;
    std::string fds;
};
std::vector<ConverterRun> readConverterRuns(const std::string& recordFile);
