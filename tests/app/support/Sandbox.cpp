/*
 * Moves the process into a private folder and back, reads and writes files there, and parses the
 * converter's record file. The working directory belongs to the whole process, so sandboxes that
 * overlap must end in reverse order.
 */
#include "Sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

Sandbox::Sandbox() {
    char cwd[4096];
    previous_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    if (!dir_.path.empty()) [[maybe_unused]]
        int r = chdir(dir_.path.c_str());
}

// The body runs before dir_ is destroyed, so the process has left the folder by then.
Sandbox::~Sandbox() { [[maybe_unused]] int r = chdir(previous_.c_str()); }

void Sandbox::write(const std::string& name, const std::string& content, int mode) const {
    const std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << content;
    chmod(p.c_str(), static_cast<mode_t>(mode));
}

std::string Sandbox::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Sandbox::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

// A record is a count line, that many NUL-ended arguments, then an "fds:" line: "2\n-i\0a b\0fds:0
// 1\n" gives {"-i", "a b"} and "0 1". An unopenable file gives no runs.
std::vector<ConverterRun> readConverterRuns(const std::string& recordFile) {
    std::ifstream in(recordFile, std::ios::binary);
    std::vector<ConverterRun> runs;
    std::string line;
    while (std::getline(in, line)) {
        ConverterRun run;
        const int count = std::atoi(line.c_str());
        for (int i = 0; i < count; ++i) {
            std::string arg;
            std::getline(in, arg, '\0');
            run.args.push_back(arg);
        }
        std::getline(in, line);
        run.fds = line.rfind("fds:", 0) == 0 ? line.substr(4) : "?";
        runs.push_back(run);
    }
    return runs;
}
