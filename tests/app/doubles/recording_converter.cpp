// Stands in for ./ffmpeg in tests. Appends one record to the file named by
// RECORD_FILE: the number of arguments on a line, the arguments (argv[1..])
// each followed by a NUL byte, then a line "fds:" with every open descriptor.
// EXIT_WITH=N makes it exit with N; KILL_SELF=1 makes it die by SIGKILL.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("RECORD_FILE");
    if (!record) return 99;
    std::string fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        const int own = dirfd(d);
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            if (std::atoi(e->d_name) == own) continue;
            fds += std::string(" ") + e->d_name;
        }
        closedir(d);
    }
    FILE* out = std::fopen(record, "ab");
    if (!out) return 98;
    std::fprintf(out, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, out);
    std::fprintf(out, "fds:%s\n", fds.c_str());
    std::fclose(out);
    if (std::getenv("KILL_SELF")) kill(getpid(), SIGKILL);
    if (const char* code = std::getenv("EXIT_WITH")) return std::atoi(code);
    return 0;
}
