#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QString.h"
#include "QStringList.h"

namespace phonetk {

// Runs another program and waits for it while the event loop stays alive.
//
// The program is started directly with an argument vector: no shell sees the
// arguments, so no character in them has a special meaning. Each argument
// reaches the program as its Latin-1 bytes. The child inherits the standard
// input, output and error and the environment, and no other descriptor but
// the optional status channel. It starts with every signal at its default
// action and none blocked, whatever this process ignores, catches or blocks.
//
// While the child runs, each turn of the loop paints and reads the screen's
// input (keys and clicks are dropped, nothing is dispatched, no posted call
// runs). When the loop is told to quit meanwhile (a closed window, SIGINT,
// SIGTERM or SIGHUP), the child gets that signal (SIGTERM for anything but a
// signal), SIGKILL when it is still there after the grace period, and is
// waited for; the caller then returns and lets the loop end.
class ChildProgram {
public:
    // Lost: the child ran, but how it ended cannot be known because waiting
    // for it failed (SIGCHLD ignored in this process lets the system reap
    // children unasked); counted as a failure.
    enum class Outcome { Exited, Signalled, NotStarted, Lost };
    struct Result {
        Outcome outcome = Outcome::NotStarted;
        int exitCode = 0;  // Exited
        int signal = 0;    // Signalled
        int error = 0;     // NotStarted, Lost: the errno of the failed start or wait
        // The child was told to stop: the loop was told to quit, or stop()
        // was called while it ran.
        bool stopped = false;
        bool succeeded() const { return outcome == Outcome::Exited && exitCode == 0; }
    };

    // program: a path; with no "/" it is still taken relative to the working
    // directory, never searched for.
    ChildProgram(const QString& program, const QStringList& args);

    // Gives the child a status channel: the write end of a pipe as its
    // descriptor 3, whose number the environment variable named variable
    // holds. Each line the child writes there (without its "\n") reaches
    // onLine, on this thread, while the child runs or right after it ended,
    // as its bytes: one character per byte, as file names are kept (a line
    // may hold a file name in any encoding; QString::bytesToText() reads it
    // as text).
    void setStatusChannel(const char* variable, std::function<void(const QString& line)> onLine);

    // The child's environment differs from this process's in the variable
    // name: set to value, or removed when value is null (a later call for
    // the same name wins). This process's own environment is not touched.
    void setEnvironmentVariable(const char* name, const char* value);
    // The child's standard input reads nothing (/dev/null) instead of this
    // process's.
    void setNullInput(bool on) { nullInput_ = on; }
    // Its standard output and error go to /dev/null instead of this
    // process's: for a child that must not write over a screen drawn in the
    // terminal.
    void setNullOutput(bool on) { nullOutput_ = on; }

    // How long a child told to stop may take before SIGKILL (default 3 s).
    void setGracePeriod(int ms) { graceMs_ = ms; }

    Result run();

    // Stops the running child the way a quit does (SIGTERM, then SIGKILL
    // once the grace period is over) without quitting the loop; run() then
    // returns with Result::stopped set, once the child has been waited for.
    // Meant for code that runs during run() (a status line's callback, or a
    // handler the wait lets through); nothing happens when no child runs.
    void stop() { stopRequested_ = running_; }

    // A description of how a run went, in plain words ("exited with status
    // 2", "was ended by signal 9 (Killed)", "could not be started: No such
    // file or directory", "could not be waited for: No child processes");
    // empty for a success.
    static QString describe(const Result& r);

private:
    void readStatus(int fd, bool& open);

    QString program_;
    QStringList args_;
    std::string statusVariable_;
    std::function<void(const QString&)> onLine_;
    std::string partial_;
    int graceMs_ = 3000;
    bool running_ = false;
    bool stopRequested_ = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> environmentChanges_;
    bool nullInput_ = false;
    bool nullOutput_ = false;
};

}  // namespace phonetk
