#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Result.h"

namespace phonetk {

// A child process started with an argument vector, and the ways to wait for
// it and to end it. The low-level part shared by every program here that
// runs another (ChildProgram builds on it); it knows nothing of event loops.
//
// The child gets the standard streams (or the descriptors given for them)
// and, when asked for, one more descriptor as its descriptor 3; every other
// descriptor is closed in it, close-on-exec or not. Every signal starts at
// its default action in the child and none is blocked, whatever this process
// ignores, catches or blocks.
class ChildProcess {
public:
    // The number the child finds Options::channelFd at.
    static constexpr int kChannelFd = 3;

    struct Options {
        // The child's environment, "NAME=value" each; null: this process's.
        const std::vector<std::string>* environment = nullptr;
        int stdinFd = -1;    // -1: this process's standard input
        int stdoutFd = -1;   // -1: this process's standard output
        int stderrFd = -1;   // -1: this process's standard error
        int channelFd = -1;  // when set, the child's descriptor 3
        // The child is killed (SIGKILL) when this process dies, however it
        // dies; a child started as this process is dying does not run.
        bool dieWithParent = false;
    };

    // How a child ended: its wait status.
    struct Ending {
        int waitStatus = 0;
        bool exited() const;
        int exitCode() const;  // exited()
        bool signalled() const;
        int signal() const;  // signalled()
        // The status a shell reports: the exit code, or 128 + the signal.
        int shellStatus() const;
    };

    // Starts program (a path, taken as it is: never searched for on PATH)
    // with argv {program, args...}. The Failure's error() is the errno of
    // the failed start (ENOENT: no such file, EACCES or ENOEXEC: not a
    // program that can be run).
    static Result<ChildProcess> start(const std::string& program,
                                      const std::vector<std::string>& args, const Options& options);

    pid_t pid() const { return pid_; }
    // Until it has been waited for.
    bool running() const { return !ended_; }

    // How it ended, without waiting: nothing while it runs. A Failure when
    // it cannot be waited for (the system reaped it, as it does when SIGCHLD
    // is ignored): how it ended is then unknown, never a success.
    Result<std::optional<Ending>> poll();
    // Waits until it ends (an interrupted wait goes on); Failure as poll().
    Result<Ending> wait();
    // Sends sig while it runs.
    void signal(int sig) const;
    // Sends sig, then SIGKILL when it has not ended after graceMs, and waits.
    Result<Ending> stop(int sig, int graceMs);

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    Result<std::optional<Ending>> reap(int flags);

    pid_t pid_;
    bool ended_ = false;
};

}  // namespace phonetk
