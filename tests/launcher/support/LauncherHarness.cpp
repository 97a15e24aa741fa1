/*
 * Starts programs with a chosen environment, signal state and standard streams, and gathers what
 * they leave for the tests to check. run() keeps the streams in files of a Scratch folder, starts
 * the child through spawnWith(), reads the status pipe while the child runs and then reaps it with
 * waitOrKill(). start() only launches, so its caller must pass the pid to waitOrKill() later.
 * spawnWith() turns to a hand-written fork and exec when the signal options ask for it. probe()
 * runs ffprobe through run() and parses its text. A child that cannot be launched raises an
 * exception, while one that hangs is killed and fails the test.
 */
#include "LauncherHarness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace launcher_test {

// The choice is made at the first call and kept, so changing the variable later in the process has
// no effect.
const std::string& launcherPath() {
    // LAUNCHER_UNDER_TEST runs the tests against another build of it.
    static const std::string path = std::getenv("LAUNCHER_UNDER_TEST")
                                        ? std::getenv("LAUNCHER_UNDER_TEST")
                                        : TRIVANE_FFMPEG_LAUNCHER;
    return path;
}

bool RunResult::exited() const { return WIFEXITED(waitStatus); }
int RunResult::exitCode() const { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }
bool RunResult::killedBy(int sig) const {
    return WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == sig;
}

namespace {

// Begins with the test's environment as it is at the call and lays the options over it, so an
// option wins over an inherited value. Each entry is split at its first equals sign, which leaves
// later ones in the value: A=b=c is A with b=c. The map also ensures that no name appears twice.
std::vector<std::string> environmentWith(const RunOptions& options) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : options.env) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the exec; do
// not pass a temporary. The closing null is how exec finds the end of the list.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Starts argv as spawnWith does, from a child that first ignores SIGCHLD and
// blocks the signals the options name (posix_spawn cannot ignore a signal).
pid_t forkWithSignals(const std::vector<std::string>& argv, const RunOptions& options,
                      const std::string& stdinPath, const std::string& outPath,
                      const std::string& errPath, int statusFd) {
    // All of this is built before the fork, because allocating memory in the child could deadlock
    // on a lock that another thread held.
    const std::vector<std::string> env = environmentWith(options);
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : options.blockedSignals) sigaddset(&blocked, sig);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) return pid;
    // Only async-signal-safe calls from here to exec.
    auto onto = [](const char* path, int flags, int fd) {
        const int opened = open(path, flags, 0644);
        if (opened < 0 || dup2(opened, fd) < 0) _exit(126);
        close(opened);
    };
    // dup2 onto itself would keep close-on-exec: clear it instead.
    if (statusFd == kStatusFd && fcntl(kStatusFd, F_SETFD, 0) < 0) _exit(126);
    // The copy made by dup2 has no close-on-exec flag, so it survives execve while the original
    // descriptor closes there.
    if (statusFd >= 0 && statusFd != kStatusFd && dup2(statusFd, kStatusFd) < 0) _exit(126);
    // This comes before the files are opened, so relative paths are resolved against the new
    // folder, as on the posix_spawn route.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    onto(stdinPath.c_str(), O_RDONLY, 0);
    onto(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
    onto(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to match the other
    // route; the same rule carries the ignored SIGCHLD into the program.
    signal(SIGPIPE, SIG_DFL);
    if (options.sigchldIgnored) signal(SIGCHLD, SIG_IGN);
    // SIG_SETMASK replaces the whole mask, so signals blocked in the test process do not leak into
    // the child unless the options name them.
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    execve(argp[0], argp.data(), envp.data());
    // execve returns only on failure. 127 therefore means the program could not be started, and
    // 126 that a step before it failed.
    _exit(127);
}

pid_t spawnWith(const std::vector<std::string>& argv, const RunOptions& options,
                const std::string& stdinPath, const std::string& outPath,
                const std::string& errPath, int statusFd = -1) {
    if (options.sigchldIgnored || !options.blockedSignals.empty())
        return forkWithSignals(argv, options, stdinPath, outPath, errPath, statusFd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added. The status pipe is copied first because
    // opening 0, 1 and 2 would replace a pipe end that happened to have one of those numbers, and
    // the folder changes before the opens so that relative paths follow it.
    if (statusFd >= 0) posix_spawn_file_actions_adddup2(&actions, statusFd, kStatusFd);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const std::vector<std::string> env = environmentWith(options);
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    // The child starts with every signal at its default, whatever the test
    // process ignores.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    // SIGPIPE is the one signal reset here. Caught signals return to their default at exec anyway,
    // but an ignored one would stay ignored.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // A bare name is looked up on the test's PATH, a path is taken as it is.
    const bool bare = argv[0].find('/') == std::string::npos;
    const int rc =
        bare ? posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, argp.data(), envp.data())
             : posix_spawn(&pid, argv[0].c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno. The attributes and actions
    // are already destroyed here, so the throw leaks nothing.
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
    Scratch io;
    // Input comes from a file, so the child can read it at its own pace and then meets the end; no
    // writer is needed beside it.
    writeFile(io / "stdin", options.input);
    int status[2] = {-1, -1};
    RunOptions withChannel = options;
    if (options.statusChannel) {
        // Close-on-exec keeps both original ends out of the program, which receives just the copy
        // on kStatusFd.
        if (pipe2(status, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        withChannel.env["TRIVANE_STATUS_FD"] = std::to_string(kStatusFd);
        if (options.statusFull) {
            // Non-blocking lets the filling loop end with a failed write instead of hanging when a
            // block no longer fits.
            fcntl(status[1], F_SETFL, O_NONBLOCK);
            const std::string block(4096, 'x');
            while (write(status[1], block.data(), block.size()) > 0) {
            }
            // The flag belongs to the open pipe and is shared by copies of the descriptor.
            // Clearing it hands the child a blocking end, so the child has to avoid blocking by
            // itself.
            fcntl(status[1], F_SETFL, 0);
        }
        if (options.statusClosed) {
            close(status[0]);
            status[0] = -1;
        }
    }
    const pid_t pid =
        spawnWith(argv, withChannel, io / "stdin", io / "stdout", io / "stderr", status[1]);
    // The read below sees the end only when no write end is left open; keeping this one would hold
    // the loop until its two-minute limit.
    if (status[1] >= 0) close(status[1]);
    RunResult result;
    // Read while it runs: a reader that keeps up is what the channel expects.
    if (status[0] >= 0 && !options.statusFull) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < giveUp) {
            pollfd p{status[0], POLLIN, 0};
            // A timeout or an interrupted poll goes round again, which also checks the time limit
            // at least about every 100 ms.
            if (poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = read(status[0], buffer, sizeof buffer);
            if (n > 0) result.status.append(buffer, static_cast<std::size_t>(n));
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
    }
    result.waitStatus = waitOrKill(pid);
    // Closed only after the child has ended: with statusFull, an earlier close would turn the full
    // pipe into one without a reader.
    if (status[0] >= 0) close(status[0]);
    result.out = readFile(io / "stdout");
    result.err = readFile(io / "stderr");
    return result;
}

// The input and status channel options have no effect here: standard input is /dev/null and no
// pipe is made.
pid_t start(const std::vector<std::string>& argv, const RunOptions& options,
            const fs::path& logDir) {
    return spawnWith(argv, options, "/dev/null", logDir / "stdout", logDir / "stderr");
}

int waitOrKill(pid_t pid) {
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + minutes(2);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child still runs, which leads to the sleep below; -1 means
        // there is no such child left to wait for.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0) throw std::runtime_error("waitpid failed");
        if (steady_clock::now() > giveUp) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait soon returns. It reaps the child and
            // fills the status that the caller gets.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "process " << pid << " hung and was killed";
            return status;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
}

// path_ is copied from dir_, so dir_ must stay declared first in the class.
Scratch::Scratch() : dir_("launcher-test"), path_(dir_.path) {
    if (dir_.path.empty()) throw std::runtime_error("mkdtemp failed");
}

void writeFile(const fs::path& path, const std::string& content, bool executable) {
    // The unnamed stream closes at the end of this statement, so the content is written out before
    // the mode changes or anyone runs the file.
    std::ofstream(path, std::ios::binary) << content;
    if (executable)
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
}

// A file that cannot be opened gives an empty string. Reading to the end without asking for the
// size also suits /proc, whose files report a size of 0.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns the first stream of that type, or null. The pointer leads into this object's vector, so
// it must not outlive the object or a change to its streams.
const StreamInfo* MediaInfo::stream(const std::string& type) const {
    for (const StreamInfo& s : streams)
        if (s.type == type) return &s;
    return nullptr;
}

int MediaInfo::count(const std::string& type) const {
    int n = 0;
    for (const StreamInfo& s : streams) n += s.type == type;
    return n;
}

namespace {

// Reads plain numbers and fractions: 30000/1001 gives about 29.97, since atof stops at the slash.
// An empty value, N/A and a zero denominator such as 0/0 all give 0.
double number(const std::string& text) {
    if (text.empty() || text == "N/A") return 0;
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        const double den = std::atof(text.c_str() + slash + 1);
        return den == 0 ? 0 : std::atof(text.c_str()) / den;
    }
    return std::atof(text.c_str());
}

}  // namespace

MediaInfo probe(const fs::path& file) {
    const RunResult r = run({kFfprobe, "-v", "error", "-count_packets", "-show_entries",
                             "stream=codec_type,codec_name,width,height,avg_frame_rate,"
                             "sample_rate,channels,bit_rate,nb_read_packets,duration:"
                             "format=format_name,duration",
                             "-of", "default", file.string()});
    MediaInfo info;
    // A failed ffprobe leaves readable false and no streams, so callers should check readable
    // before the rest.
    if (r.exitCode() != 0) return info;
    info.readable = true;
    std::istringstream lines(r.out);
    std::string line;
    StreamInfo* current = nullptr;
    bool inFormat = false;
    while (std::getline(lines, line)) {
        if (line == "[STREAM]") {
            info.streams.emplace_back();
            // Adding a stream may move the earlier ones in memory, so the pointer is taken afresh
            // for each section and dropped when the section closes.
            current = &info.streams.back();
            continue;
        }
        if (line == "[FORMAT]") {
            inFormat = true;
            current = nullptr;
            continue;
        }
        if (line.rfind("[/", 0) == 0) {
            current = nullptr;
            inFormat = false;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        // The key duration occurs in both kinds of section, so the section decides which field it
        // fills. Lines outside both are ignored.
        if (inFormat) {
            if (key == "format_name") info.format = value;
            if (key == "duration") info.duration = number(value);
        } else if (current) {
            if (key == "codec_type") current->type = value;
            if (key == "codec_name") current->codec = value;
            if (key == "width") current->width = static_cast<int>(number(value));
            if (key == "height") current->height = static_cast<int>(number(value));
            if (key == "avg_frame_rate") current->frameRate = number(value);
            if (key == "sample_rate") current->sampleRate = static_cast<int>(number(value));
            if (key == "channels") current->channels = static_cast<int>(number(value));
            if (key == "bit_rate") current->bitRate = number(value);
            if (key == "nb_read_packets") current->packets = static_cast<long>(number(value));
            if (key == "duration") current->duration = number(value);
        }
    }
    return info;
}

std::vector<pid_t> processesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only names made entirely of digits are processes; /proc holds other entries too.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = readFile(entry.path() / "cmdline");
        // The kernel separates arguments with null bytes. As spaces, they let the text span
        // several arguments. A process that has gone since the listing reads as empty and does not
        // match a non-empty text.
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        if (cmdline.find(text) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

}  // namespace launcher_test
