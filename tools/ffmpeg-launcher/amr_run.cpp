#include "amr_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "amr_plan.h"
#include "amr_wb.h"
#include "ffmpeg_report.h"
#include "output_file.h"
#include "process.h"
#include "progress_parser.h"
#include "signal_watch.h"
#include "temp_folder.h"

namespace trivane::launcher {
namespace {

// After a signal, how long the children get to end before SIGKILL: their
// output is thrown away, so there is nothing for them to finish.
constexpr int kStopGraceMs = 200;
// AMR-WB bytes held back while the writing ffmpeg is slow to read.
constexpr std::size_t kMaxPending = 64 * 1024;
// At most this many progress lines a second.
constexpr int kProgressIntervalMs = 250;
constexpr long long kPcmBytesPerSecond = kAmrWbSampleRate * 2;

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void report(const std::string& text) { std::fprintf(stderr, "trivane-ffmpeg: %s\n", text.c_str()); }

struct Child {
    std::optional<phonetk::ChildProcess> process;
    bool done = false;
    int status = 0;
    int waitErrno = 0;   // the wait failed: how it ended is not known
    int startErrno = 0;  // it could not be started

    // Takes the started child; false (and startErrno) when it did not start.
    bool start(phonetk::Result<phonetk::ChildProcess> started) {
        if (!started) {
            startErrno = started.failure().error();
            return false;
        }
        process = std::move(started).value();
        return true;
    }
    bool running() const { return process && !done; }
    bool failed() const { return process && done && status != 0; }
    void reap() {
        if (!running()) return;
        auto r = process->poll();
        if (!r) {
            // Never read as a success.
            done = true;
            status = 1;
            waitErrno = r.failure().error();
        } else if (*r) {
            done = true;
            status = (*r)->shellStatus();
        }
    }
    std::string waitError() const {
        return std::string("cannot learn how ffmpeg ended: ") + std::strerror(waitErrno);
    }
    void signal(int sig) const {
        if (running()) process->signal(sig);
    }
};

class Run {
public:
    Run(const CommandLine& cl, const std::string& ffmpeg, StatusChannel& channel,
        bool replaceAllowed)
        : cl_(cl),
          ffmpeg_(ffmpeg),
          channel_(channel),
          output_(cl, cl.outputs.front(), replaceAllowed) {}
    int run();

private:
    int fail(const std::string& plain, int status);
    bool startDecoder();
    bool startWriter();
    bool startWriterWithoutSound(int* progressFd);
    void followWriterProgress(int fd);
    void endIfSignalled();
    bool openOwnOutput();
    bool pump();
    bool poll(pollfd* fds, nfds_t n, int timeoutMs);
    void sendProgress(bool force);
    void closePipes();
    void stopChildren();
    void waitForChildren();
    int finish();
    std::string lastError(std::optional<FfmpegReport>& report) const;

    const CommandLine& cl_;
    const std::string& ffmpeg_;
    StatusChannel& channel_;
    OutputFile output_;
    SignalWatch signals_;
    TempFolder temp_;
    std::optional<FfmpegReport> decoderReport_;
    std::optional<FfmpegReport> writerReport_;
    AmrPlan plan_;
    Child decoder_;
    Child writer_;
    int pcmFd_ = -1;               // our end of the decoder's standard output
    int amrFd_ = -1;               // our end of the pipe the writer reads, or the output file
    bool ownOutput_ = false;       // the launcher writes the output file itself
    bool writerGone_ = false;      // the writer ended before taking all the audio
    bool decodedNothing_ = false;  // the decoder failed before any audio
    bool noSound_ = false;         // the decoder succeeded: the inputs have no audio
    std::string ownError_;         // a failure of the launcher's own
    long long pcmBytes_ = 0;
    long long lastProgressAt_ = -kProgressIntervalMs;
};

int Run::fail(const std::string& plain, int status) {
    channel_.error(plain);
    return status;
}

// Waits for the descriptors or the signals; false once a terminating signal
// has come. Other children's ends are reaped on the way.
bool Run::poll(pollfd* fds, nfds_t n, int timeoutMs) {
    pollfd all[4];
    all[0] = {signals_.fd(), POLLIN, 0};
    for (nfds_t i = 0; i < n; ++i) all[i + 1] = fds[i];
    const int r = ::poll(all, n + 1, timeoutMs);
    for (nfds_t i = 0; i < n; ++i) fds[i].revents = r > 0 ? all[i + 1].revents : 0;
    if (r > 0 && all[0].revents) signals_.drain();
    decoder_.reap();
    writer_.reap();
    return signals_.received() == 0;
}

bool Run::startDecoder() {
    int pcm[2];
    if (pipe2(pcm, O_CLOEXEC) != 0) {
        ownError_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    SpawnOptions options;
    options.stdoutFd = pcm[1];
    int devnull = -1;
    if (!plan_.decodeReadsStdin) {
        devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        options.stdinFd = devnull;
    }
    std::vector<std::string> extra;
    if (decoderReport_) extra.push_back(decoderReport_->environmentEntry());
    const bool started =
        decoder_.start(spawn(ffmpeg_, plan_.decode, childEnvironment(extra), options));
    close(pcm[1]);
    if (devnull >= 0) close(devnull);
    pcmFd_ = pcm[0];
    fcntl(pcmFd_, F_SETFL, fcntl(pcmFd_, F_GETFL) | O_NONBLOCK);
    if (!started) ownError_ = "cannot run " + ffmpeg_ + ": " + std::strerror(decoder_.startErrno);
    return started;
}

// The writer either starts with the decoder and waits on the pipe, which
// gets its first byte once the decoder has produced audio, or starts only
// then (see AmrPlan::writerStartsAtOnce). Either way an input that cannot be
// read is reported once, by the decoder alone, and the output is not touched.
bool Run::startWriter() {
    int amr[2];
    if (pipe2(amr, O_CLOEXEC) != 0) {
        ownError_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    SpawnOptions options;
    options.extraFd = amr[0];
    std::vector<std::string> extra;
    if (writerReport_) extra.push_back(writerReport_->environmentEntry());
    const bool started = writer_.start(spawn(ffmpeg_, plan_.mux, childEnvironment(extra), options));
    close(amr[0]);
    amrFd_ = amr[1];
    fcntl(amrFd_, F_SETFL, fcntl(amrFd_, F_GETFL) | O_NONBLOCK);
    if (!started) ownError_ = "cannot run " + ffmpeg_ + ": " + std::strerror(writer_.startErrno);
    return started;
}

// The inputs have no sound and the output has video: it is written as
// ffmpeg writes it with an AMR-WB encoder of its own, without audio. With
// no PCM to count, the progress comes from the writer's -progress on a pipe
// (*progressFd), unless the line asks for -progress itself.
bool Run::startWriterWithoutSound(int* progressFd) {
    std::vector<std::string> extra;
    if (writerReport_) extra.push_back(writerReport_->environmentEntry());
    std::vector<std::string> args = plan_.videoOnly;
    SpawnOptions options;
    int progress[2] = {-1, -1};
    bool ownProgress = false;
    for (const Option& o : cl_.globals)
        if (o.name == "progress") ownProgress = true;
    if (channel_.active() && !ownProgress && pipe2(progress, O_CLOEXEC) == 0) {
        args.insert(args.begin(), {"-progress", "pipe:" + std::to_string(kChildExtraFd)});
        options.extraFd = progress[1];
    }
    const bool started = writer_.start(spawn(ffmpeg_, args, childEnvironment(extra), options));
    if (progress[1] >= 0) close(progress[1]);
    *progressFd = progress[0];
    if (!started) ownError_ = "cannot run " + ffmpeg_ + ": " + std::strerror(writer_.startErrno);
    return started;
}

// Passes on the writer's progress until its pipe ends (or a signal comes).
void Run::followWriterProgress(int fd) {
    ProgressParser parser;
    char buffer[4096];
    while (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        if (!poll(&p, 1, -1)) break;
        if (!p.revents) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (parser.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
            decoderReport_->update();
            channel_.progress(parser.doneMs(), decoderReport_->durationMs());
        }
    }
    if (fd >= 0) close(fd);
}

// After a terminating signal: the children stopped, nothing left behind, and
// the launcher ends by that same signal.
void Run::endIfSignalled() {
    if (signals_.received() == 0) return;
    stopChildren();
    output_.discard();
    temp_.remove();
    channel_.error(std::string("stopped by ") + strsignal(signals_.received()));
    signals_.endBySignal();
}

// A plain AMR-WB output: the launcher writes the storage format into the
// temporary output itself, and no second ffmpeg starts.
bool Run::openOwnOutput() {
    amrFd_ = open(output_.temporaryPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (amrFd_ < 0) ownError_ = cl_.file(cl_.outputs.front()) + ": " + std::strerror(errno);
    return amrFd_ >= 0;
}

void Run::sendProgress(bool force) {
    // The decoder has described its input (the duration) before any audio.
    if (!channel_.active() || pcmBytes_ == 0) return;
    const long long now = nowMs();
    if (!force && now - lastProgressAt_ < kProgressIntervalMs) return;
    lastProgressAt_ = now;
    decoderReport_->update();
    channel_.progress(pcmBytes_ * 1000 / kPcmBytesPerSecond, decoderReport_->durationMs());
}

// Moves the decoder's PCM through the encoder into the writer's pipe until
// the decoder's output ends or the writer stops reading. False on a signal or
// on a failure of the launcher's own.
bool Run::pump() {
    AmrWbEncoder encoder(plan_.mode);
    if (!encoder.ok()) {
        ownError_ = "cannot start the AMR-WB encoder";
        return false;
    }
    std::string pending;
    bool started = false;
    bool pcmEnd = false;
    char buffer[16384];
    while (!(pcmEnd && pending.empty())) {
        pollfd fds[2];
        nfds_t n = 0;
        const bool waitDecoder = !pcmEnd && pending.size() < kMaxPending;
        if (waitDecoder) fds[n++] = {pcmFd_, POLLIN, 0};
        const bool waitWriter = amrFd_ >= 0 && !pending.empty();
        if (waitWriter) fds[n++] = {amrFd_, POLLOUT, 0};
        if (!poll(fds, n, channel_.active() ? kProgressIntervalMs : -1)) return false;
        sendProgress(false);
        if (waitDecoder && fds[0].revents) {
            const ssize_t got = read(pcmFd_, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                ownError_ = std::string("cannot read the decoded audio: ") + std::strerror(errno);
                return false;
            }
            if (!started && got == 0) {
                // No audio at all: an input that cannot be read (the
                // decoder has said why and failed) or one without sound
                // (the decoder succeeded). Either way a writer waiting on
                // the pipe ends without a word about a pipe that ended empty.
                while (decoder_.running())
                    if (!poll(nullptr, 0, -1)) return false;
                writer_.signal(SIGKILL);
                if (decoder_.failed())
                    decodedNothing_ = true;
                else
                    noSound_ = true;
                return true;
            }
            if (!started) {
                started = true;
                pending.assign(kAmrWbMagic);
                if (!(ownOutput_ ? openOwnOutput() : amrFd_ >= 0 || startWriter())) return false;
            }
            if (got > 0) {
                pcmBytes_ += got;
                encoder.feed(buffer, static_cast<std::size_t>(got), pending);
            } else {
                pcmEnd = true;
                encoder.finish(pending);
            }
        }
        if (waitWriter && fds[n - 1].revents) {
            const ssize_t put = write(amrFd_, pending.data(), pending.size());
            if (put > 0) {
                pending.erase(0, static_cast<std::size_t>(put));
            } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
                if (ownOutput_) {
                    ownError_ = cl_.file(cl_.outputs.front()) + ": " + std::strerror(errno);
                    return false;
                }
                writerGone_ = true;  // EPIPE: it has all it wants, or it failed
                return true;
            }
        }
    }
    return true;
}

void Run::closePipes() {
    if (pcmFd_ >= 0) close(pcmFd_);
    if (amrFd_ >= 0 && close(amrFd_) != 0 && ownOutput_ && ownError_.empty())
        ownError_ = cl_.file(cl_.outputs.front()) + ": " + std::strerror(errno);
    pcmFd_ = amrFd_ = -1;
}

// A signal: the children get it too (unless the terminal gave it to them
// already) and are killed if they have not ended shortly after.
void Run::stopChildren() {
    closePipes();
    if (signals_.takeToForward()) {
        decoder_.signal(signals_.received());
        writer_.signal(signals_.received());
    }
    const long long killAt = nowMs() + kStopGraceMs;
    while (decoder_.running() || writer_.running()) {
        const long long left = killAt - nowMs();
        if (left <= 0) {
            decoder_.signal(SIGKILL);
            writer_.signal(SIGKILL);
        }
        poll(nullptr, 0, left > 0 ? static_cast<int>(left) : 20);
    }
}

// The pipes are closed: the writer sees the end of its input, the decoder,
// if the writer stopped early, the end of its reader.
void Run::waitForChildren() {
    while (decoder_.running() || writer_.running()) {
        if (!poll(nullptr, 0, -1)) return stopChildren();
    }
}

std::string Run::lastError(std::optional<FfmpegReport>& report) const {
    if (!report) return {};
    report->update();
    return report->lastError(cl_.file(cl_.outputs.front()));
}

int Run::finish() {
    std::string error;
    int status = 0;
    const Child* failed = nullptr;
    if (decodedNothing_) {
        failed = &decoder_;
        error = lastError(decoderReport_);
    } else if (writer_.failed()) {
        failed = &writer_;
        error = lastError(writerReport_);
    } else if (decoder_.failed() && !writerGone_) {
        failed = &decoder_;
        error = lastError(decoderReport_);
    }
    if (failed) {
        status = failed->status;
        if (failed->waitErrno) {
            // ffmpeg said nothing about it: the launcher does.
            error = failed->waitError();
            report(error);
        }
    }
    if (status != 0) {
        output_.discard();
        return fail(error.empty() ? "ffmpeg failed (status " + std::to_string(status) + ")" : error,
                    status);
    }
    // A signal that came as the children ended still wins: the output is
    // not given its name after an interruption.
    signals_.drain();
    endIfSignalled();
    if (const phonetk::Result<> committed = output_.commit(); !committed) {
        const std::string& why = committed.failure().why();
        std::fprintf(stderr, "%s\n", why.c_str());
        return fail(why, 1);
    }
    temp_.forgetOutputs();
    if (channel_.active()) {
        decoderReport_->update();
        const long long total = decoderReport_->durationMs();
        const long long done = pcmBytes_ * 1000 / kPcmBytesPerSecond;
        channel_.progress(total > 0 ? total : done, total);
    }
    return 0;
}

int Run::run() {
    if (cl_.outputs.size() != 1) {
        const std::string why = planOwnAmrWb(cl_, "", "").failure().why();
        report(why);
        return fail(why, 1);
    }
    if (auto refusal = sameFileAsInput(cl_)) {
        std::fputs(refusal->message.c_str(), stderr);
        return fail(refusal->plain, 1);
    }
    // Asked before the signals are caught: an interrupt at the question
    // ends the launcher at once, as it ends ffmpeg.
    if (auto refusal = output_.mayWrite()) {
        std::fputs(refusal->message.c_str(), stderr);
        return fail(refusal->plain, 1);
    }
    if (!signals_.start()) {
        report(std::string("cannot watch signals: ") + std::strerror(errno));
        return fail("cannot watch signals", 1);
    }
    signal(SIGPIPE, SIG_IGN);  // a writer that goes away shows as EPIPE
    if (const phonetk::Result<> made = temp_.create(); !made) {
        report(made.failure().why());
        return fail(made.failure().why(), 1);
    }
    if (auto refusal = output_.createTemporary(temp_)) {
        std::fputs(refusal->message.c_str(), stderr);
        return fail(refusal->plain, 1);
    }
    phonetk::Result<AmrPlan> plan =
        planOwnAmrWb(cl_, "pipe:" + std::to_string(kChildExtraFd), output_.writeName());
    if (!plan) {
        report(plan.failure().why());
        return fail(plan.failure().why(), 1);
    }
    plan_ = std::move(plan).value();
    ownOutput_ = plan_.amrStorage && !output_.temporaryPath().empty();
    if (channel_.active()) {
        decoderReport_.emplace(temp_.file("decoder.log"));
        writerReport_.emplace(temp_.file("writer.log"));
    }

    const bool startsAtOnce = plan_.writerStartsAtOnce && !ownOutput_;
    const bool ok = startDecoder() && (!startsAtOnce || startWriter()) && pump();
    endIfSignalled();
    if (!ok) {
        report(ownError_);
        closePipes();
        decoder_.signal(SIGTERM);
        writer_.signal(SIGTERM);
        waitForChildren();
        return fail(ownError_, 1);
    }
    closePipes();
    waitForChildren();
    if (!ownError_.empty()) {  // the output file could not be finished
        report(ownError_);
        output_.discard();
        return fail(ownError_, 1);
    }
    endIfSignalled();
    if (noSound_) {
        // An audio-only output cannot be made without sound: ffmpeg's words.
        if (!plan_.withVideo) {
            const std::string text = "Output file #0 does not contain any stream";
            std::fprintf(stderr, "%s\n", text.c_str());
            output_.discard();
            return fail(text, 1);
        }
        writer_ = Child{};
        int progressFd = -1;
        const bool started = startWriterWithoutSound(&progressFd);
        followWriterProgress(progressFd);
        if (!started) {
            report(ownError_);
            return fail(ownError_, 1);
        }
        waitForChildren();
        endIfSignalled();
    }
    return finish();
}

}  // namespace

int runOwnAmrWb(const CommandLine& cl, const std::string& ffmpeg, StatusChannel& channel,
                bool replaceAllowed) {
    Run run(cl, ffmpeg, channel, replaceAllowed);
    return run.run();
}

}  // namespace trivane::launcher
