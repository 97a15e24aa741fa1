/*
 * Starts the programs of a desktop session, collecting their standard error in one log, and
 * handles the environment they and the test see. spawn() returns a pid at once and leaves the
 * waiting to its caller; run() builds on it, reading the output through a pipe and then waiting
 * for the exit under one deadline. change() and leave() share a process-wide list of earlier
 * values, so leave() undoes whatever was changed since the previous leave().
 */
#include "Desktop.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// What change() changed, and the values before it (null: unset).
std::vector<std::pair<std::string, std::unique_ptr<std::string>>> before;

}  // namespace

Desktop::Desktop() = default;
Desktop::~Desktop() = default;

// Polls for about ten seconds (500 tries, 20 ms apart) and gives an empty rectangle when no window
// turned up.
QRect Desktop::windowRect(pid_t pid) const {
    for (int i = 0; i < 500; ++i) {
        const QRect r = windowRectNow(pid);
        if (!r.isEmpty()) return r;
        pause(20);
    }
    return QRect();
}

std::string Desktop::log() const {
    std::ifstream in(logs_.file("session.log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Desktop::onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

void Desktop::change(const std::vector<std::pair<const char*, const char*>>& variables) {
    for (const auto& [name, value] : variables) {
        bool noted = false;
        for (const auto& b : before) noted = noted || b.first == name;
        // Only the first change of a name is noted: after A is changed to B and then to C, leave()
        // still restores A.
        if (!noted) {
            const char* was = std::getenv(name);
            before.emplace_back(name, was ? std::make_unique<std::string>(was) : nullptr);
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
}

void Desktop::leave() {
    for (const auto& [name, value] : before) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    before.clear();
}

// The prefixes are compared with whole "NAME=value" entries: "DISPLAY" would also drop
// "DISPLAY_X=1", while "DISPLAY=" drops just that variable. The entries in extra come first and
// are not filtered.
std::vector<std::string> Desktop::environmentWithout(const std::vector<std::string>& prefixes,
                                                     std::vector<std::string> extra) {
    std::vector<std::string> env = std::move(extra);
    for (char** e = environ; *e; ++e) {
        bool dropped = false;
        for (const std::string& p : prefixes)
            dropped = dropped || std::strncmp(*e, p.c_str(), p.size()) == 0;
        if (!dropped) env.push_back(*e);
    }
    return env;
}

pid_t Desktop::spawn(const std::vector<std::string>& argv, std::vector<std::string> env,
                     bool asNobody, int output) const {
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls.
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not change from here until the exec.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    const std::string logFile = logs_.file("session.log");
    // Appending lets several programs share the log without overwriting each other. Close-on-exec
    // drops this descriptor in the program, while the dup2 copy on 2 stays open.
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);

    // Taken before the fork so that the child can tell if its parent died before prctl took
    // effect, in which case no signal would come.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(null, 0);
        dup2(output >= 0 ? output : null, 1);
        dup2(log, 2);
        // The user goes last, because without root's rights the groups could no longer be changed.
        if (asNobody && (setgroups(0, nullptr) != 0 || setgid(NoGroup) != 0 || setuid(Nobody) != 0))
            _exit(126);
        // A test program that dies without its destructors (a crash, the
        // time limit's SIGKILL) takes the session's programs with it. Set
        // after the change of user, which clears it.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(125);
        // A program name without a slash is looked up in this process's PATH, not in the one in
        // envp.
        execvpe(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    if (log >= 0) close(log);
    if (null >= 0) close(null);
    return pid;
}

bool Desktop::run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  std::string* out) const {
    int fds[2] = {-1, -1};
    if (out && pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t pid = spawn(argv, env, false, out ? fds[1] : -1);
    // With this write end still open here, read() would never report the end of the output.
    if (out) close(fds[1]);
    if (pid < 0) {
        if (out) close(fds[0]);
        return false;
    }
    // At most twenty seconds: a tool that hangs is ended, and has failed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    if (out) {
        out->clear();
        char buf[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{fds[0], POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out->append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
    }
    // The output can end before the program does, so the exit is awaited separately, under what is
    // left of the same twenty seconds.
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        pause(2);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
