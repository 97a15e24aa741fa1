#include "amr_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "amr_plan.h"
#include "amr_wb.h"
#include "process.h"

namespace trivane::launcher {
namespace {

volatile sig_atomic_t gSignal = 0;     // the first terminating signal received
volatile sig_atomic_t gToForward = 0;  // how many of them the children did not get too

// A terminal's interrupt reaches the whole process group, ffmpeg included;
// a signal sent to the launcher alone has to be passed on.
void onTerminate(int sig, siginfo_t* info, void*) {
    if (gSignal == 0) gSignal = sig;
    if (info == nullptr || info->si_code != SI_KERNEL) gToForward = gToForward + 1;
}

void onChild(int) {}

constexpr int kTerminating[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// How long children get to end after a forwarded signal before SIGKILL.
constexpr int kGraceMs = 10000;
// AMR-WB bytes held back while the writing ffmpeg is slow to read.
constexpr std::size_t kMaxPending = 64 * 1024;

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void report(const char* what, const std::string& detail) {
    std::fprintf(stderr, "trivane-ffmpeg: %s%s\n", what, detail.c_str());
}

struct Child {
    pid_t pid = -1;
    bool done = false;
    int status = 0;

    bool running() const { return pid > 0 && !done; }
    bool failed() const { return pid > 0 && done && status != 0; }
    void reap() {
        if (!running()) return;
        int ws = 0;
        const pid_t r = waitpid(pid, &ws, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            done = true;
            status = r == pid ? exitCodeOf(ws) : 1;
        }
    }
    void signal(int sig) const {
        if (running()) kill(pid, sig);
    }
};

class Run {
public:
    Run(const CommandLine& cl, const std::string& ffmpeg) : cl_(cl), ffmpeg_(ffmpeg) {}
    int run();

private:
    bool setUp();
    void tearDown();
    bool startWriter();
    bool startDecoder();
    bool tryOpenAmrPipe();
    bool openAmrPipe();
    bool pump();
    bool waitTicks(int timeoutMs);
    bool waitFor(Child& child);
    void forwardSignals();
    void stopChildren(int sig);
    void waitForChildren();
    [[noreturn]] void endBySignal();

    const CommandLine& cl_;
    const std::string& ffmpeg_;
    AmrPlan plan_;
    std::vector<std::string> env_;
    std::string dir_;
    std::string fifo_;
    sigset_t waitMask_;  // the mask ppoll waits with: terminating signals let through
    Child decoder_;
    Child writer_;
    int pcmFd_ = -1;               // our end of the decoder's standard output
    int amrFd_ = -1;               // our end of the named pipe the writer reads
    bool pipeOpened_ = false;      // the writer has had the named pipe open
    bool writerGone_ = false;      // the writer ended before taking all the audio
    bool decodedNothing_ = false;  // the decoder failed before any audio
    bool aborting_ = false;
    sig_atomic_t forwarded_ = 0;
    long long killAt_ = 0;
};

bool Run::setUp() {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : kTerminating) sigaddset(&block, sig);
    sigaddset(&block, SIGCHLD);
    sigprocmask(SIG_BLOCK, &block, &waitMask_);
    for (int sig : kTerminating) sigdelset(&waitMask_, sig);
    sigdelset(&waitMask_, SIGCHLD);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = onTerminate;
    sa.sa_flags = SA_SIGINFO;  // no SA_RESTART: waits end with EINTR
    for (int sig : kTerminating) {
        // A signal ignored from the start (a background job's SIGINT) stays
        // ignored, for the children too.
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    sa.sa_flags = 0;
    sa.sa_handler = onChild;
    sigaction(SIGCHLD, &sa, nullptr);
    sa.sa_handler = SIG_IGN;  // a writer that goes away shows as EPIPE
    sigaction(SIGPIPE, &sa, nullptr);

    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + "/trivane-ffmpeg.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        report("cannot make a temporary folder in ", base + ": " + std::strerror(errno));
        return false;
    }
    dir_ = pattern;
    fifo_ = dir_ + "/audio.amr";
    if (mkfifo(fifo_.c_str(), 0600) != 0) {
        report("cannot make a pipe in ", dir_ + ": " + std::strerror(errno));
        fifo_.clear();
        return false;
    }
    return true;
}

void Run::tearDown() {
    if (pcmFd_ >= 0) close(pcmFd_);
    if (amrFd_ >= 0) close(amrFd_);
    pcmFd_ = amrFd_ = -1;
    if (!fifo_.empty()) unlink(fifo_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
    fifo_.clear();
    dir_.clear();
}

bool Run::startWriter() {
    writer_.pid = spawn(ffmpeg_, plan_.mux, env_, {});
    if (writer_.pid < 0) report("cannot run ", ffmpeg_ + ": " + std::strerror(errno));
    return writer_.pid > 0;
}

bool Run::startDecoder() {
    int pcm[2];
    if (pipe2(pcm, O_CLOEXEC) != 0) {
        report("cannot make a pipe: ", std::strerror(errno));
        return false;
    }
    SpawnOptions options;
    options.stdoutFd = pcm[1];
    int devnull = -1;
    if (!plan_.decodeReadsStdin) {
        devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        options.stdinFd = devnull;
    }
    decoder_.pid = spawn(ffmpeg_, plan_.decode, env_, options);
    const int spawnErrno = errno;
    close(pcm[1]);
    if (devnull >= 0) close(devnull);
    pcmFd_ = pcm[0];
    fcntl(pcmFd_, F_SETFL, fcntl(pcmFd_, F_GETFL) | O_NONBLOCK);
    if (decoder_.pid < 0) report("cannot run ", ffmpeg_ + ": " + std::strerror(spawnErrno));
    return decoder_.pid > 0;
}

// Sleeps up to timeoutMs (-1: until a signal) with the terminating signals
// and SIGCHLD let through. False when a terminating signal has come.
bool Run::waitTicks(int timeoutMs) {
    timespec ts{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    ppoll(nullptr, 0, timeoutMs < 0 ? nullptr : &ts, &waitMask_);
    return gSignal == 0;
}

bool Run::waitFor(Child& child) {
    for (;;) {
        child.reap();
        if (!child.running()) return true;
        if (!waitTicks(-1)) return false;
    }
}

// Tries to open our end of the named pipe: it opens only once the writer has
// opened its end, which it does after its other inputs. False on an error or
// when the writer has ended without opening it (it could not read an input).
bool Run::tryOpenAmrPipe() {
    amrFd_ = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (amrFd_ >= 0) {
        pipeOpened_ = true;
        return true;
    }
    if (errno != ENXIO && errno != EINTR) {
        report("cannot open the pipe to ffmpeg: ", std::strerror(errno));
        return false;
    }
    writer_.reap();
    if (!writer_.running()) writerGone_ = true;
    return !writerGone_;
}

// Waits until the writer has the named pipe open. False on a signal, an
// error, or the writer's end.
bool Run::openAmrPipe() {
    int delayMs = 1;
    while (tryOpenAmrPipe()) {
        if (amrFd_ >= 0) return true;
        if (!waitTicks(delayMs)) return false;
        if (delayMs < 16) delayMs *= 2;
    }
    return false;
}

// Moves the decoder's PCM through the encoder into the named pipe until the
// decoder's output ends or the writer stops reading. False on a signal or on
// a failure of the launcher's own.
bool Run::pump() {
    AmrWbEncoder encoder(plan_.mode);
    if (!encoder.ok()) {
        report("cannot start the AMR-WB encoder", "");
        return false;
    }
    // Nothing reaches the writer before the decoder has produced audio: a
    // writer that never read anything can be ended unheard.
    std::string pending;
    bool started = false;
    bool pcmEnd = false;
    int retryMs = 1;
    char buffer[16384];
    while (!(pcmEnd && pending.empty())) {
        if (amrFd_ < 0) {
            if (!tryOpenAmrPipe()) return writerGone_ && !gSignal;
        }
        pollfd fds[2];
        nfds_t n = 0;
        const bool waitDecoder = !pcmEnd && pending.size() < kMaxPending;
        if (waitDecoder) fds[n++] = {pcmFd_, POLLIN, 0};
        const bool waitWriter = amrFd_ >= 0 && !pending.empty();
        if (waitWriter) fds[n++] = {amrFd_, POLLOUT, 0};
        // Until the writer opens the pipe, look again now and then.
        timespec retry{0, retryMs * 1000000L};
        if (amrFd_ < 0 && retryMs < 16) retryMs *= 2;
        if (ppoll(fds, n, amrFd_ < 0 ? &retry : nullptr, &waitMask_) < 0) {
            if (errno != EINTR || gSignal) return false;
            continue;
        }
        if (waitDecoder && fds[0].revents) {
            const ssize_t got = read(pcmFd_, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                report("cannot read the decoded audio: ", std::strerror(errno));
                return false;
            }
            if (!started && got == 0) {
                // No audio at all: an input that cannot be read or has no
                // audio. The decoder has said why; its status tells.
                if (!waitFor(decoder_)) return false;
                if (decoder_.failed()) {
                    decodedNothing_ = true;
                    return true;
                }
            }
            if (!started) {
                started = true;
                pending.assign(kAmrWbMagic);
            }
            if (got > 0) {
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
                writerGone_ = true;  // EPIPE: it has all it wants, or it failed
                return true;
            }
        }
    }
    return true;
}

void Run::stopChildren(int sig) {
    decoder_.signal(sig);
    writer_.signal(sig);
    if (!aborting_) {
        aborting_ = true;
        killAt_ = nowMs() + kGraceMs;
    }
}

void Run::forwardSignals() {
    if (gSignal == 0) return;
    if (gToForward != forwarded_) {
        forwarded_ = gToForward;
        decoder_.signal(gSignal);
        writer_.signal(gSignal);
    }
    if (!aborting_) {
        aborting_ = true;
        killAt_ = nowMs() + kGraceMs;
    }
}

void Run::waitForChildren() {
    for (;;) {
        decoder_.reap();
        writer_.reap();
        if (!decoder_.running() && !writer_.running()) return;
        forwardSignals();
        if (aborting_) {
            // A writer still on its way to open the named pipe would wait
            // there forever: open and close our end so it reads an empty input.
            if (!pipeOpened_ && writer_.running()) {
                const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    pipeOpened_ = true;
                    close(fd);
                }
            }
            if (nowMs() >= killAt_) {
                decoder_.signal(SIGKILL);
                writer_.signal(SIGKILL);
            }
        }
        waitTicks(aborting_ ? 50 : -1);
    }
}

void Run::endBySignal() {
    const int sig = gSignal;
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + sig);
}

int Run::run() {
    if (!setUp()) {
        tearDown();
        return 1;
    }
    std::string error;
    auto plan = planOwnAmrWb(cl_, fifo_, &error);
    if (!plan) {
        report("", error);
        tearDown();
        return 1;
    }
    plan_ = std::move(*plan);
    env_ = childEnvironment();

    // The writer starts first. With video it reads the inputs before the
    // named pipe: the decoder starts once it has got that far, so an input
    // it cannot read is reported once, by it alone.
    bool ok = startWriter();
    if (ok && plan_.withVideo && !openAmrPipe()) ok = writerGone_ && !gSignal;
    if (ok && !writerGone_ && !gSignal) ok = startDecoder() && pump();

    if (gSignal) {
        forwardSignals();
    } else if (!ok) {
        stopChildren(SIGTERM);
    } else if (decodedNothing_) {
        // The writer waits for the AMR-WB stream and has not touched the
        // output: end it before it reads an empty input and complains.
        writer_.signal(SIGKILL);
    }
    // The writer sees the end of its input; the decoder, if the writer
    // stopped early, the end of its reader.
    if (pcmFd_ >= 0) close(pcmFd_);
    if (amrFd_ >= 0) close(amrFd_);
    pcmFd_ = amrFd_ = -1;
    waitForChildren();
    tearDown();
    if (gSignal) endBySignal();
    if (!ok) return 1;
    if (decodedNothing_) return decoder_.status;
    if (writer_.failed()) return writer_.status;
    if (decoder_.failed() && !writerGone_) return decoder_.status;
    return 0;
}

}  // namespace

int runOwnAmrWb(const CommandLine& cl, const std::string& ffmpeg) {
    Run run(cl, ffmpeg);
    return run.run();
}

}  // namespace trivane::launcher
