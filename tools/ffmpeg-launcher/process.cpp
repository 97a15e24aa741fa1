/*
 * Finds the ffmpeg to run, builds the environment it gets and starts it: spawn() hands back a
 * running child on descriptors the caller chose, while runAndRead() stays until the child has
 * ended and collects its output. The path and the environment travel as arguments from one call to
 * the next, so nothing is remembered here between them. The marker childEnvironment() adds is the
 * one main() tests on entry: if the file found is another launcher after all, that one stops
 * instead of starting a further one.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "StatusLine.h"

extern char** environ;

namespace trivane::launcher {
namespace {

bool isExecutableFile(const std::string& path, struct stat* st) {
    return stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode) && access(path.c_str(), X_OK) == 0;
}

// Device and inode together identify a file, and stat() follows links, so the launcher is
// recognised through a symbolic or hard link of whatever name.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

phonetk::Result<std::string> findSystemFfmpeg(const char* argv0) {
    struct stat st;
    if (const char* named = std::getenv(kSystemFfmpegVariable); named && *named) {
        // A name that cannot be run is an error, not a reason to fall back on PATH; an empty value
        // counts as unset.
        if (isExecutableFile(named, &st)) return std::string(named);
        return phonetk::Failure(std::string("the system ffmpeg named by ") + kSystemFfmpegVariable +
                                ", " + named + ", is not an executable file");
    }
    // This program is usually installed as ./ffmpeg, so a PATH holding "." or
    // the run folder finds it first: skip it, whatever name it runs under.
    struct stat self;
    bool haveSelf = stat("/proc/self/exe", &self) == 0;
    struct stat started;
    // Only an argv[0] with a slash is a path. A bare "ffmpeg" came from a PATH search, and stat()
    // would wrongly look for it in the working directory.
    const bool haveStarted = argv0 && std::strchr(argv0, '/') && stat(argv0, &started) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // With <=, a trailing colon still yields its empty entry: for "/bin:" start becomes 5, the
    // size, and the last candidate is "./ffmpeg".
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
    return phonetk::Failure("no system ffmpeg found on PATH (install ffmpeg, or name it in " +
                            std::string(kSystemFfmpegVariable) + ")");
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    const std::string marker = std::string(kActiveVariable) + "=";
    const std::string channel = std::string(status::kFdVariable) + "=";
    auto startsWith = [](const char* entry, const std::string& prefix) {
        return std::strncmp(entry, prefix.c_str(), prefix.size()) == 0;
    };
    auto replaced = [&](const char* entry) {
        for (const std::string& e : extra) {
            const std::size_t eq = e.find('=');
            // eq + 1 takes in the '=', so an extra "A=1" displaces "A=0" but not "AB=0". Each
            // extra entry must hold an '=': npos + 1 is 0, and a comparison of no characters
            // matches everything.
            if (std::strncmp(entry, e.c_str(), eq + 1) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!startsWith(*e, marker) && !startsWith(*e, channel) && !replaced(*e))
            env.emplace_back(*e);
    env.push_back(marker + "1");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

phonetk::Result<phonetk::ChildProcess> spawn(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const std::vector<std::string>& env,
                                             const SpawnOptions& options) {
    phonetk::ChildProcess::Options o;
    o.environment = &env;
    o.stdinFd = options.stdinFd;
    o.stdoutFd = options.stdoutFd;
    o.channelFd = options.extraFd;
    o.dieWithParent = true;
    return phonetk::ChildProcess::start(program, args, o);
}

bool runAndRead(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env, std::string* output) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    phonetk::ChildProcess::Options o;
    o.environment = &env;
    o.stdinFd = devnull;
    o.stdoutFd = out[1];
    o.stderrFd = devnull;
    phonetk::Result<phonetk::ChildProcess> child = phonetk::ChildProcess::start(program, args, o);
    // The child must hold the only write end: with this copy open, read() below would never see
    // the end of the output.
    close(out[1]);
    if (devnull >= 0) close(devnull);
    if (!child) {
        close(out[0]);
        return false;
    }
    char buffer[4096];
    // Read to the end before waiting: a child that fills the pipe blocks in its write and would
    // never exit.
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            output->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    const phonetk::Result<phonetk::ChildProcess::Ending> ended = child->wait();
    return ended && ended->exited() && ended->exitCode() == 0;
}

void resetInheritedSignals() {
    signal(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // This would also undo the blocking SignalWatch::start() relies on, so it has to run before
    // that.
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

int exitCodeOf(int waitStatus) { return phonetk::ChildProcess::Ending{waitStatus}.shellStatus(); }

}  // namespace trivane::launcher
