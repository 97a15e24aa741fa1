#include "ChildProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

#include "QEventLoop.h"

extern char** environ;

namespace phonetk {

namespace {

// The descriptor number the child finds its status channel at.
constexpr int statusFdInChild = 3;
// How long one turn waits for the child, its status or the screen.
constexpr int turnMs = 50;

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

    std::vector<std::string> bytes;
    bytes.reserve(args_.size() + 1);
    bytes.push_back(program_.latin1());
    for (const QString& a : args_) bytes.push_back(a.latin1());
    std::vector<char*> argv;
    for (auto& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);

    // The status channel: the read end stays here (non-blocking), the write
    // end becomes the child's descriptor 3 and is closed here once it runs.
    int status[2] = {-1, -1};
    const bool withStatus = !statusVariable_.empty();
    if (withStatus) {
        if (pipe2(status, O_CLOEXEC) != 0) {
            result.error = errno;
            return result;
        }
        fcntl(status[0], F_SETFL, fcntl(status[0], F_GETFL) | O_NONBLOCK);
        // Above the child's own numbers, so that moving it into place
        // never overwrites another action's descriptor.
        const int high = fcntl(status[1], F_DUPFD_CLOEXEC, 10);
        close(status[1]);
        status[1] = high;
    }

    std::vector<std::string> envBytes;
    std::vector<char*> envp;
    if (withStatus) {
        const std::string prefix = statusVariable_ + "=";
        for (char** e = environ; e && *e; ++e)
            if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) envp.push_back(*e);
        envBytes.push_back(prefix + std::to_string(statusFdInChild));
        envp.push_back(envBytes.back().data());
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the standard streams (and the status channel) cross over:
    // window-system sockets, pipes and files this process holds stay here.
    int firstClosed = 3;
    if (withStatus && status[1] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, status[1], statusFdInChild);
        firstClosed = statusFdInChild + 1;
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);

    // Every signal starts out at its default in the child, whatever this
    // process ignores or catches (or was started ignoring), and none is
    // blocked: the child does not inherit this process's signal state.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int err = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(),
                                withStatus ? envp.data() : environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (status[1] >= 0) close(status[1]);
    if (err != 0) {
        if (status[0] >= 0) close(status[0]);
        result.error = err;
        return result;
    }

    using Clock = std::chrono::steady_clock;
    const int pidFd = openPidFd(pid);
    bool statusOpen = status[0] >= 0;
    bool killed = false;
    Clock::time_point deadline;
    int waitStatus = 0;
    // Whether waitStatus tells how the child ended.
    bool waited = false;
    for (;;) {
        const pid_t r = waitpid(pid, &waitStatus, WNOHANG);
        if (r == pid) {
            waited = true;
            break;
        }
        if (r < 0 && errno != EINTR) {
            // The child is gone without a status (reaped by the system), or
            // was never ours to wait for: how it ended is unknown.
            result.error = errno;
            break;
        }
        if (!result.stopped && QEventLoop::quitRequested()) {
            const int sig = QEventLoop::quitSignal();
            kill(pid, sig == SIGINT || sig == SIGHUP ? sig : SIGTERM);
            result.stopped = true;
            deadline = Clock::now() + std::chrono::milliseconds(graceMs_);
        }
        if (result.stopped && !killed && Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            killed = true;
        }
        std::vector<int> fds;
        if (pidFd >= 0) fds.push_back(pidFd);
        if (statusOpen) fds.push_back(status[0]);
        QEventLoop::busyTurn(fds, turnMs);
        if (statusOpen) readStatus(status[0], statusOpen);
    }
    if (statusOpen) readStatus(status[0], statusOpen);
    if (!partial_.empty() && onLine_) onLine_(lineOf(partial_));
    partial_.clear();
    if (status[0] >= 0) close(status[0]);
    if (pidFd >= 0) close(pidFd);

    if (!waited) {
        result.outcome = Outcome::Lost;
    } else if (WIFEXITED(waitStatus)) {
        result.outcome = Outcome::Exited;
        result.exitCode = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.outcome = Outcome::Signalled;
        result.signal = WTERMSIG(waitStatus);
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
