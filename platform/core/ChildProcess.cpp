/*
 * Starts a program with fork and execve, then waits for it, signals it or ends it. Arguments,
 * environment and descriptors are prepared before the fork, and a pipe that closes on exec tells
 * the parent how the start went, so a failed start comes back as an errno and not as a child.
 * Polling, waiting and stopping all go through one reaping function, which marks the child as
 * ended; after that its pid is neither signalled nor waited for again, since the system may reuse
 * it.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace phonetk {

namespace {

// The pointers borrow the strings' storage, so the strings must outlive the result unchanged.
// execve finds the end of the array by the closing null.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Moves fd to a number above the child's own (0 to 3), close-on-exec, so
// that putting one descriptor in place never overwrites another still to be
// placed. Returns the new number, or -1.
int raised(int fd) {
    if (fd < 0) return -1;
    return fcntl(fd, F_DUPFD_CLOEXEC, ChildProcess::kChannelFd + 1);
}

// Monotonic, so that setting the system's clock cannot stretch or cut short the grace period in
// stop().
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

bool ChildProcess::Ending::exited() const { return WIFEXITED(waitStatus); }
int ChildProcess::Ending::exitCode() const { return WEXITSTATUS(waitStatus); }
bool ChildProcess::Ending::signalled() const { return WIFSIGNALED(waitStatus); }
int ChildProcess::Ending::signal() const { return WTERMSIG(waitStatus); }
// Exit code 3 gives 3 and death by SIGKILL (9) gives 137; a status that is neither gives 1, so it
// is not taken for success.
int ChildProcess::Ending::shellStatus() const {
    if (exited()) return exitCode();
    if (signalled()) return 128 + signal();
    return 1;
}

Result<ChildProcess> ChildProcess::start(const std::string& program,
                                         const std::vector<std::string>& args,
                                         const Options& options) {
    // Everything the child needs is made here: after fork it only calls
    // what is safe there.
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp;
    if (options.environment) envp = pointers(*options.environment);
    char** const env = options.environment ? envp.data() : environ;

    const int in = raised(options.stdinFd);
    const int out = raised(options.stdoutFd);
    const int err = raised(options.stderrFd);
    const int channel = raised(options.channelFd);
    auto closeRaised = [&] {
        for (int fd : {in, out, err, channel})
            if (fd >= 0) close(fd);
    };
    // raised() returns -1 both for a descriptor that was not asked for and for a failed copy; only
    // the option tells the two apart.
    if ((options.stdinFd >= 0 && in < 0) || (options.stdoutFd >= 0 && out < 0) ||
        (options.stderrFd >= 0 && err < 0) || (options.channelFd >= 0 && channel < 0)) {
        // Saved first, because the close calls may change errno.
        const int e = errno;
        closeRaised();
        return Failure(std::string("cannot start ") + program + ": " + std::strerror(e), e);
    }
    // The child reports a failure before exec here; the pipe closes on exec.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        closeRaised();
        return Failure(std::string("cannot start ") + program + ": " + std::strerror(e), e);
    }
    // Above the child's own numbers too, so that it survives until exec.
    const int reportFd = fcntl(report[1], F_DUPFD_CLOEXEC, kChannelFd + 1);
    close(report[1]);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        // _exit and not exit: fork copied this process's exit handlers and unflushed output, which
        // must not run or be written a second time.
        auto fail = [&] {
            const int e = errno;
            (void)!write(reportFd, &e, sizeof e);
            _exit(127);
        };
        if (options.dieWithParent) {
            // This covers only a death that comes later, so the parent's pid is compared right
            // after it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);  // the parent died already
        }
        // dup2 leaves close-on-exec off on the new number, so 0 to 3 survive the exec while the
        // raised copies do not.
        if (in >= 0 && dup2(in, 0) < 0) fail();
        if (out >= 0 && dup2(out, 1) < 0) fail();
        if (err >= 0 && dup2(err, 2) < 0) fail();
        if (channel >= 0 && dup2(channel, kChannelFd) < 0) fail();
        // Only what was asked for crosses over: the report pipe closes on
        // exec, everything else goes now.
        const int firstClosed = channel >= 0 ? kChannelFd + 1 : kChannelFd;
        for (int fd = firstClosed; fd < reportFd; ++fd) close(fd);
        closefrom(reportFd + 1);
        struct sigaction byDefault;
        std::memset(&byDefault, 0, sizeof byDefault);
        byDefault.sa_handler = SIG_DFL;
        // Done before the mask is cleared, so that a blocked signal let through there meets its
        // default action and not a handler copied from the parent.
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &byDefault, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(program.c_str(), argp.data(), env);
        fail();
    }
    const int forkErrno = errno;
    // While this process held a write end, the read below would never see the end of the pipe
    // after a successful exec.
    close(reportFd);
    closeRaised();
    if (pid < 0) {
        close(report[0]);
        return Failure(std::string("cannot start ") + program + ": " + std::strerror(forkErrno),
                       forkErrno);
    }
    int childErrno = 0;
    ssize_t got;
    while ((got = read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    // A whole int is the errno of a step that failed in the child, which is reaped here so that no
    // zombie stays. End of file without one counts as started.
    if (got == static_cast<ssize_t>(sizeof childErrno)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return Failure(std::string("cannot start ") + program + ": " + std::strerror(childErrno),
                       childErrno);
    }
    return ChildProcess(pid);
}

Result<std::optional<ChildProcess::Ending>> ChildProcess::reap(int flags) {
    if (ended_) return Failure("the child was waited for already", ECHILD);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, flags);
        if (r == pid_) {
            ended_ = true;
            return std::optional<Ending>(Ending{status});
        }
        if (r == 0) return std::optional<Ending>();
        if (errno == EINTR) continue;
        // Gone without a status (reaped by the system), or never ours.
        const int e = errno;
        // Marked as ended here too, so that signal() cannot hit a process that has taken over the
        // pid.
        ended_ = true;
        return Failure(std::string("could not be waited for: ") + std::strerror(e), e);
    }
}

Result<std::optional<ChildProcess::Ending>> ChildProcess::poll() { return reap(WNOHANG); }

Result<ChildProcess::Ending> ChildProcess::wait() {
    Result<std::optional<Ending>> r = reap(0);
    if (!r) return r.failure();
    // A success holds an Ending here, because waitpid returns 0 only under WNOHANG.
    return **r;
}

void ChildProcess::signal(int sig) const {
    if (!ended_) kill(pid_, sig);
}

// Looks every 10 ms until the deadline. The child is polled before the clock is read, so even a
// graceMs of 0 gives it one look before SIGKILL, which it cannot catch or ignore.
Result<ChildProcess::Ending> ChildProcess::stop(int sig, int graceMs) {
    signal(sig);
    const long long deadline = nowMs() + graceMs;
    for (;;) {
        Result<std::optional<Ending>> r = poll();
        if (!r) return r.failure();
        if (*r) return **r;
        if (nowMs() >= deadline) break;
        const timespec step = {0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    signal(SIGKILL);
    return wait();
}

}  // namespace phonetk
