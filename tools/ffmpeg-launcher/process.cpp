#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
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
        // An empty entry is the working directory. (Built by appending to
        // the entry: assigning "." to an empty string here makes gcc 12
        // warn, wrongly, of overlapping copies at -O2 and above.)
        std::string candidate(dirs, start, end - start);
        start = end + 1;
        candidate.append(candidate.empty() ? "./ffmpeg" : "/ffmpeg");
        if (!isExecutableFile(candidate, &st)) continue;
        if ((haveSelf && sameFile(st, self)) || (haveStarted && sameFile(st, started))) continue;
        return candidate;
    }
    *error = "no system ffmpeg found on PATH (install ffmpeg, or name it in " +
             std::string(kSystemFfmpegVariable) + ")";
    return {};
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    const std::string marker = std::string(kActiveVariable) + "=";
    const std::string status = std::string(kStatusFdVariable) + "=";
    auto startsWith = [](const char* entry, const std::string& prefix) {
        return std::strncmp(entry, prefix.c_str(), prefix.size()) == 0;
    };
    auto replaced = [&](const char* entry) {
        for (const std::string& e : extra) {
            const std::size_t eq = e.find('=');
            if (std::strncmp(entry, e.c_str(), eq + 1) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!startsWith(*e, marker) && !startsWith(*e, status) && !replaced(*e))
            env.emplace_back(*e);
    env.push_back(marker + "1");
    env.insert(env.end(), extra.begin(), extra.end());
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
    const pid_t parent = getpid();
    // Reports a failure before exec to the parent: the pipe closes on exec.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;

    const pid_t pid = fork();
    if (pid < 0) {
        const int e = errno;
        close(report[0]);
        close(report[1]);
        errno = e;
        return -1;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the launcher died already
        auto fail = [&]() {
            const int e = errno;
            (void)!write(report[1], &e, sizeof e);
            _exit(127);
        };
        if (options.stdinFd >= 0 && dup2(options.stdinFd, 0) < 0) fail();
        if (options.stdoutFd >= 0 && dup2(options.stdoutFd, 1) < 0) fail();
        if (options.extraFd >= 0) {
            if (options.extraFd == kChildExtraFd) {
                // dup2 onto itself keeps close-on-exec: clear it instead.
                if (fcntl(kChildExtraFd, F_SETFD, 0) < 0) fail();
            } else if (dup2(options.extraFd, kChildExtraFd) < 0) {
                fail();
            }
        }
        // Caught signals are back to their defaults in the child anyway; the
        // one the launcher ignores for itself is not ignored there.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(program.c_str(), argp.data(), envp.data());
        fail();
    }
    close(report[1]);
    int childErrno = 0;
    ssize_t got;
    while ((got = read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childErrno)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = childErrno;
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
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void resetInheritedSignals() {
    signal(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

int exitCodeOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 1;
}

}  // namespace trivane::launcher
