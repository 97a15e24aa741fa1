/*
 * Runs a program to its end while the event loop keeps turning. The setters only store settings;
 * run() turns them into arguments, environment and descriptors and starts the child through
 * ChildProcess. Each turn then looks whether the child has ended, passes on a request to stop,
 * waits briefly on the pid descriptor and the status pipe, and hands finished lines to the
 * callback. stop() only sets a flag, which the next turn picks up, so it can be called from that
 * callback.
 */
#include "ChildProgram.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

#include "ChildProcess.h"
#include "QEventLoop.h"

extern char** environ;

namespace phonetk {

namespace {

// How long one turn waits for the child, its status or the screen.
constexpr int turnMs = 50;

// A pid descriptor becomes readable when the process ends, which lets a turn's wait notice it
// early. With -1 the loop still works, but finds the end by polling once a turn.
int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    (void)pid;
    return -1;
}

// A status line as its bytes, one character each.
QString lineOf(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

ChildProgram::ChildProgram(const QString& program, const QStringList& args)
    : program_(program), args_(args) {}

void ChildProgram::setStatusChannel(const char* variable,
                                    std::function<void(const QString& line)> onLine) {
    statusVariable_ = variable ? variable : "";
    onLine_ = std::move(onLine);
}

// Keeps one entry per name, so a later call replaces an earlier one. An empty optional records a
// removal, which differs from setting the variable to an empty string.
void ChildProgram::setEnvironmentVariable(const char* name, const char* value) {
    if (!name || !*name) return;
    std::optional<std::string> v;
    if (value) v = value;
    for (auto& change : environmentChanges_) {
        if (change.first == name) {
            change.second = v;
            return;
        }
    }
    environmentChanges_.emplace_back(name, v);
}

// Reads until the pipe is empty for now, so one call takes everything that has arrived. Bytes
// without a newline wait in partial_: "ab\ncd" followed by "e\n" gives the lines "ab" and "cde".
void ChildProgram::readStatus(int fd, bool& open) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            partial_.append(buf, static_cast<size_t>(n));
            for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
                const std::string line = partial_.substr(0, nl);
                partial_.erase(0, nl + 1);
                if (onLine_) onLine_(lineOf(line));
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // End of file: every copy of the write end is closed. Such a pipe counts as readable from
        // then on, so open is cleared to make run() leave it out of its waits.
        if (n == 0) {
            open = false;
            // A last line without its newline still counts.
            if (!partial_.empty() && onLine_) onLine_(lineOf(partial_));
            partial_.clear();
        }
        return;
    }
}

ChildProgram::Result ChildProgram::run() {
    Result result;
    std::string path = program_.latin1();
    if (path.find('/') == std::string::npos) path = "./" + path;
    std::vector<std::string> args;
    args.reserve(args_.size());
    for (const QString& a : args_) args.push_back(a.latin1());

    // The status channel: the read end stays here (non-blocking), the write
    // end becomes the child's descriptor 3 and is closed here once it runs.
    int status[2] = {-1, -1};
    const bool withStatus = !statusVariable_.empty();
    std::vector<std::string> environment;
    ChildProcess::Options options;
    if (withStatus) {
        if (pipe2(status, O_CLOEXEC) != 0) {
            result.error = errno;
            return result;
        }
        // With a blocking read end, readStatus() would hold up the event loop until the child
        // wrote again or closed the pipe.
        fcntl(status[0], F_SETFL, fcntl(status[0], F_GETFL) | O_NONBLOCK);
        options.channelFd = status[1];
    }
    if (withStatus || !environmentChanges_.empty()) {
        // This process's environment less the variables the child gets
        // otherwise, then those.
        std::vector<std::string> replaced;
        // The "=" makes the comparison cover whole names: a change to HOME drops "HOME=/x" but
        // keeps "HOMEDIR=/y".
        for (const auto& change : environmentChanges_) replaced.push_back(change.first + "=");
        if (withStatus) replaced.push_back(statusVariable_ + "=");
        for (char** e = environ; e && *e; ++e) {
            bool keep = true;
            for (const std::string& prefix : replaced)
                if (std::strncmp(*e, prefix.c_str(), prefix.size()) == 0) keep = false;
            if (keep) environment.emplace_back(*e);
        }
        for (const auto& change : environmentChanges_)
            if (change.second) environment.push_back(change.first + "=" + *change.second);
        if (withStatus)
            environment.push_back(statusVariable_ + "=" + std::to_string(ChildProcess::kChannelFd));
        options.environment = &environment;
    }
    // Opened for both reading and writing, so that one descriptor can serve as input and as
    // output.
    const int null = nullInput_ || nullOutput_ ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
    if (nullInput_) options.stdinFd = null;
    if (nullOutput_) options.stdoutFd = options.stderrFd = null;
    phonetk::Result<ChildProcess> started = ChildProcess::start(path, args, options);
    // Needed for end of file: while this process kept its copy, the read end would never report
    // that the child had closed the channel.
    if (status[1] >= 0) close(status[1]);
    if (null >= 0) close(null);
    if (!started) {
        if (status[0] >= 0) close(status[0]);
        // The outcome stays NotStarted, its default, and describe() turns this errno into words.
        result.error = started.failure().error();
        return result;
    }
    ChildProcess& child = *started;

    using Clock = std::chrono::steady_clock;
    const int pidFd = openPidFd(child.pid());
    running_ = true;
    stopRequested_ = false;
    bool statusOpen = status[0] >= 0;
    bool killed = false;
    Clock::time_point deadline;
    std::optional<ChildProcess::Ending> ending;
    for (;;) {
        // The end is looked for before any stop request, so a child that has already finished is
        // reported by its own ending and not marked as stopped.
        auto r = child.poll();
        if (!r) {
            // How the child ended is unknown.
            result.error = r.failure().error();
            break;
        }
        if (*r) {
            ending = *r;
            break;
        }
        // result.stopped lets this happen once: later turns neither repeat the signal nor push the
        // deadline back.
        if (!result.stopped && (stopRequested_ || QEventLoop::quitRequested())) {
            // stop() takes precedence over a quit and yields 0, which becomes SIGTERM below. A
            // quit by SIGINT or SIGHUP passes that same signal on.
            const int sig = stopRequested_ ? 0 : QEventLoop::quitSignal();
            child.signal(sig == SIGINT || sig == SIGHUP ? sig : SIGTERM);
            result.stopped = true;
            deadline = Clock::now() + std::chrono::milliseconds(graceMs_);
        }
        // deadline has a meaning only once stopped is set, so that is tested first; killed keeps
        // SIGKILL from being sent again each turn.
        if (result.stopped && !killed && Clock::now() >= deadline) {
            child.signal(SIGKILL);
            killed = true;
        }
        std::vector<int> fds;
        if (pidFd >= 0) fds.push_back(pidFd);
        if (statusOpen) fds.push_back(status[0]);
        // The limit of turnMs brings the loop back to the stop flag and the deadline even when
        // neither descriptor has anything to say.
        QEventLoop::busyTurn(fds, turnMs);
        if (statusOpen) readStatus(status[0], statusOpen);
    }
    running_ = false;
    stopRequested_ = false;
    // The child may have written just before it ended, after the last turn's read, so the pipe is
    // drained once more.
    if (statusOpen) readStatus(status[0], statusOpen);
    // A process the child started may still hold the write end, in which case end of file never
    // came and readStatus() has kept the unfinished line.
    if (!partial_.empty() && onLine_) onLine_(lineOf(partial_));
    partial_.clear();
    if (status[0] >= 0) close(status[0]);
    if (pidFd >= 0) close(pidFd);

    // No ending means that poll() failed, and result.error already holds the reason.
    if (!ending) {
        result.outcome = Outcome::Lost;
    } else if (ending->exited()) {
        result.outcome = Outcome::Exited;
        result.exitCode = ending->exitCode();
    } else if (ending->signalled()) {
        result.outcome = Outcome::Signalled;
        result.signal = ending->signal();
    }
    return result;
}

QString ChildProgram::describe(const Result& r) {
    switch (r.outcome) {
        case Outcome::Exited:
            if (r.exitCode == 0) return QString();
            return QString("exited with status ") + QString::number(r.exitCode);
        case Outcome::Signalled:
            return QString("was ended by signal ") + QString::number(r.signal) + " (" +
                   strsignal(r.signal) + ")";
        case Outcome::Lost:
            return QString("could not be waited for: ") + std::strerror(r.error);
        case Outcome::NotStarted:
            break;
    }
    return QString("could not be started: ") + std::strerror(r.error);
}

}  // namespace phonetk
