#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace trivane::launcher {
namespace {

bool isExecutableFile(const std::string& path, struct stat* st) {
    return stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode) && access(path.c_str(), X_OK) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::string findSystemFfmpeg(const char* argv0, std::string* error) {
    struct stat st;
    if (const char* named = std::getenv(kSystemFfmpegVariable); named && *named) {
        if (isExecutableFile(named, &st)) return named;
        *error = std::string("the system ffmpeg named by ") + kSystemFfmpegVariable + ", " + named +
                 ", is not an executable file";
        return {};
    }
    // This program is usually installed as ./ffmpeg, so a PATH holding "." or
    // the run folder finds it first: skip it, whatever name it runs under.
    struct stat self;
    bool haveSelf = stat("/proc/self/exe", &self) == 0;
    struct stat started;
    const bool haveStarted = argv0 && std::strchr(argv0, '/') && stat(argv0, &started) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/ffmpeg";
        if (!isExecutableFile(candidate, &st)) continue;
        if ((haveSelf && sameFile(st, self)) || (haveStarted && sameFile(st, started))) continue;
        return candidate;
    }
    *error = "no system ffmpeg found on PATH (install ffmpeg, or name it in " +
             std::string(kSystemFfmpegVariable) + ")";
    return {};
}

std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    const std::string marker = std::string(kActiveVariable) + "=";
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, marker.c_str(), marker.size()) != 0) env.emplace_back(*e);
    env.push_back(marker + "1");
    return env;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const SpawnOptions& options) {
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdinFd, 0);
    if (options.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Caught signals are back to their defaults in the child anyway; the one
    // the launcher ignores for itself is not ignored there.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

bool runAndRead(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env, std::string* output) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (devnull >= 0) {
        posix_spawn_file_actions_adddup2(&actions, devnull, 0);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (devnull >= 0) close(devnull);
    if (rc != 0) {
        close(out[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            output->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int exitCodeOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 1;
}

}  // namespace trivane::launcher
