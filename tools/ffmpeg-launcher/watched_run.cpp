/*
 * Runs one ffmpeg as a child and turns what it reports into status lines. A single poll loop
 * serves two descriptors: the signal watch, which also wakes it when the child ends, and the
 * progress pipe, whose closed blocks supply the time done while ffmpeg's report file supplies the
 * total. After the loop, the wait status and any signal received decide whether the outputs are
 * committed or discarded. The temporary folder goes last, and the launcher then ends as the child
 * did.
 */
#include "watched_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "ffmpeg_report.h"
#include "process.h"
#include "progress_parser.h"
#include "signal_watch.h"
#include "temp_folder.h"

namespace trivane::launcher {
namespace {

bool hasGlobal(const CommandLine& cl, std::string_view name) {
    for (const Option& o : cl.globals)
        if (o.name == name) return true;
    return false;
}

// Ends the launcher the way waitStatus says. The signals were blocked for the watch, so the
// default action is restored and everything unblocked before raise(); if the launcher survives
// that, it exits with 128 + the signal number. _exit runs no destructors, so callers must clean up
// first.
[[noreturn]] void endLike(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        const int sig = WTERMSIG(waitStatus);
        signal(sig, SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        raise(sig);
    }
    _exit(exitCodeOf(waitStatus));
}

}  // namespace

int runWatched(const CommandLine& cl, const std::string& ffmpeg, const EncoderSupport& support,
               StatusChannel& channel, TemporaryOutputs& outputs) {
    SignalWatch signals;
    TempFolder temp;
    std::string error;
    // Comes before any file is made, so that a terminating signal from here on waits on the
    // descriptor instead of killing the launcher with temporary files in place.
    if (!signals.start()) {
        channel.error("cannot watch signals");
        return 1;
    }
    if (const phonetk::Result<> made = temp.create(); !made) {
        std::fprintf(stderr, "trivane-ffmpeg: %s\n", made.failure().why().c_str());
        channel.error(made.failure().why());
        return 1;
    }
    if (auto refusal = outputs.create(temp)) {
        std::fputs(refusal->message.c_str(), stderr);
        channel.error(refusal->plain);
        return 1;
    }
    const std::vector<std::string> args = modernize(outputs.commandLine(), support);
    std::optional<FfmpegReport> report;
    report.emplace(temp.file("ffmpeg.log"));

    // Progress comes on a pipe of its own, unless the line asks for it itself.
    int progress[2] = {-1, -1};
    std::vector<std::string> full;
    // If the pipe cannot be made, both ends stay -1 and the conversion runs without progress.
    if (!hasGlobal(cl, "progress") && pipe2(progress, O_CLOEXEC) == 0)
        full = {"-progress", "pipe:" + std::to_string(kChildExtraFd)};
    full.insert(full.end(), args.begin(), args.end());
    SpawnOptions options;
    options.extraFd = progress[1];
    phonetk::Result<phonetk::ChildProcess> started =
        spawn(ffmpeg, full, childEnvironment({report->environmentEntry()}), options);
    // While the launcher held this end too, read() would never report the end of the pipe.
    if (progress[1] >= 0) close(progress[1]);
    if (!started) {
        const int spawnErrno = started.failure().error();
        if (progress[0] >= 0) close(progress[0]);
        error = "cannot run " + ffmpeg + ": " + std::strerror(spawnErrno);
        std::fprintf(stderr, "trivane-ffmpeg: %s\n", error.c_str());
        channel.error(error);
        // The shell's convention: 127 for a program that is not found, 126 for one that cannot be
        // run.
        return spawnErrno == ENOENT ? 127 : 126;
    }
    phonetk::ChildProcess& child = *started;

    ProgressParser parser;
    int progressFd = progress[0];
    int waitStatus = 0;
    int waitErrno = 0;
    bool done = false;
    // How ffmpeg ended, once known; a wait that fails leaves it unknown.
    auto reaped = [&](const phonetk::Result<std::optional<phonetk::ChildProcess::Ending>>& r) {
        // A result holding no Ending changes nothing, so the loop goes on.
        if (!r) {
            waitErrno = r.failure().error();
            done = true;
        } else if (r.value()) {
            waitStatus = r.value()->waitStatus;
            done = true;
        }
    };
    char buffer[4096];
    while (!done || progressFd >= 0) {
        pollfd fds[2] = {{signals.fd(), POLLIN, 0}, {progressFd, POLLIN, 0}};
        // Waits without limit while ffmpeg runs, as SIGCHLD ends the wait; afterwards 100 ms of
        // silence is enough to give up on the pipe.
        const int r = poll(fds, progressFd >= 0 ? 2 : 1, done ? 100 : -1);
        if (r < 0 && errno != EINTR) break;
        if (r == 0 && done) break;  // ended, but someone else holds the pipe
        if (r > 0 && fds[0].revents) {
            signals.drain();
            if (signals.takeToForward()) child.signal(signals.received());
        }
        if (r > 0 && progressFd >= 0 && fds[1].revents) {
            const ssize_t n = read(progressFd, buffer, sizeof buffer);
            if (n > 0) {
                if (parser.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
                    report->update();
                    channel.progress(parser.doneMs(), report->durationMs());
                }
            } else if (n == 0 || errno != EINTR) {
                // End of pipe or a real error: with progressFd at -1, later polls cover the
                // signals alone.
                close(progressFd);
                progressFd = -1;
            }
        }
        if (!done) reaped(child.poll());
    }
    if (progressFd >= 0) close(progressFd);
    // Reached only when poll() itself failed; this wait blocks until ffmpeg ends.
    if (!done) {
        const phonetk::Result<phonetk::ChildProcess::Ending> ended = child.wait();
        if (ended)
            waitStatus = ended->waitStatus;
        else
            waitErrno = ended.failure().error();
    }

    report->update();
    const std::string outputName = cl.outputs.empty() ? "" : cl.file(cl.outputs.front());
    // A signal that came as ffmpeg ended still wins: nothing gets its name.
    signals.drain();
    if (signals.received() != 0 && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) {
        // The files go before the folder whose record names them, so if the launcher is killed in
        // between, a later cleanup still finds them.
        outputs.discard();
        temp.remove();
        channel.error(std::string("stopped by ") + strsignal(signals.received()));
        signals.endBySignal();
    }
    // Must be tested before the success branch: after a failed wait waitStatus is still 0, which
    // reads as a normal exit with status 0.
    if (waitErrno != 0) {
        outputs.discard();
        // Nothing says how ffmpeg ended: never a success.
        error = std::string("cannot learn how ffmpeg ended: ") + std::strerror(waitErrno);
        std::fprintf(stderr, "trivane-ffmpeg: %s\n", error.c_str());
        channel.error(error);
        temp.remove();
        return 1;
    }
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) {
        if (const phonetk::Result<> committed = outputs.commit(); !committed) {
            std::fprintf(stderr, "%s\n", committed.failure().why().c_str());
            channel.error(committed.failure().why());
            temp.remove();
            return 1;
        }
        const long long total = report->durationMs();
        // Closes the count at the full total: with a total of 60000 and a last block at 59960 it
        // sends 60000 of 60000; with the total unknown (0) it sends 59960 of 0.
        channel.progress(total > 0 ? total : parser.doneMs(), total);
    } else if (signals.received() != 0 || WIFSIGNALED(waitStatus)) {
        // The launcher's signal, passed on, is why ffmpeg ended (with status
        // 255 after SIGINT or SIGTERM): its last words are no reason.
        outputs.discard();
        const int sig = signals.received() != 0 ? signals.received() : WTERMSIG(waitStatus);
        channel.error(std::string("stopped by ") + strsignal(sig));
    } else {
        outputs.discard();
        // ffmpeg knew only the temporary names, so its message is put back into the user's names.
        error = outputs.userNames(report->lastError(outputName));
        channel.error(error.empty()
                          ? "ffmpeg failed (status " + std::to_string(exitCodeOf(waitStatus)) + ")"
                          : error);
    }
    // Explicit because endLike() never returns and the destructor of temp would not run.
    temp.remove();
    endLike(waitStatus);
}

}  // namespace trivane::launcher
