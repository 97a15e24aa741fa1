#include "QEventLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <vector>

#include "QObject.h"

namespace {

struct DeferredDelete {
    QObject* object;
    int level;
};

struct LoopState {
    QEventLoop::Driver* driver = nullptr;
    int level = 0;
    bool quitNow = false;
    bool exitInnermost = false;
    int exitCode = 0;
    std::deque<std::function<void()>> posted;
    std::vector<DeferredDelete> deferred;
};

LoopState& state() {
    static LoopState s;
    return s;
}

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t pendingSignal = 0;
int lastQuitSignal = 0;
struct sigaction previousInt;
struct sigaction previousTerm;
struct sigaction previousHup;
bool handlersInstalled = false;

void ensurePipe() {
    if (wakePipe[0] >= 0) return;
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
}

void onQuitSignal(int sig) {
    pendingSignal = sig;
    const int saved = errno;
    if (wakePipe[1] >= 0) {
        const char b = 'q';
        [[maybe_unused]] const ssize_t n = write(wakePipe[1], &b, 1);
    }
    errno = saved;
}

}  // namespace

void QEventLoop::setDriver(Driver* driver) { state().driver = driver; }

int QEventLoop::exec() {
    auto& s = state();
    s.quitNow = false;
    s.exitCode = 0;
    lastQuitSignal = 0;
    enterLoop();
    // The program is past its loop: events may be processed again by hand.
    s.quitNow = false;
    return s.exitCode;
}

void QEventLoop::enterLoop() {
    auto& s = state();
    ++s.level;
    s.exitInnermost = false;
    while (!s.quitNow && !s.exitInnermost) turn(true);
    s.exitInnermost = false;
    --s.level;
}

void QEventLoop::exitLoop() {
    if (state().level > 0) state().exitInnermost = true;
    wake();
}

void QEventLoop::quit(int code) {
    auto& s = state();
    s.quitNow = true;
    s.exitCode = code;
    wake();
}

bool QEventLoop::quitRequested() { return state().quitNow; }

bool QEventLoop::exitPending() { return state().quitNow || state().exitInnermost; }

int QEventLoop::loopLevel() { return state().level; }

void QEventLoop::processEvents() { turn(false); }

void QEventLoop::postCall(std::function<void()> fn) {
    state().posted.push_back(std::move(fn));
    wake();
}

void QEventLoop::postDeferredDelete(QObject* object) {
    auto& s = state();
    for (const auto& d : s.deferred)
        if (d.object == object) return;
    s.deferred.push_back({object, s.level});
    wake();
}

void QEventLoop::forgetObject(QObject* object) {
    auto& d = state().deferred;
    d.erase(
        std::remove_if(d.begin(), d.end(), [object](const auto& x) { return x.object == object; }),
        d.end());
}

void QEventLoop::installSignalHandlers() {
    ensurePipe();
    if (handlersInstalled) return;
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocking wait returns early
    sigaction(SIGINT, &sa, &previousInt);
    sigaction(SIGTERM, &sa, &previousTerm);
    // A hang-up that was ignored when the process started (nohup) stays so.
    sigaction(SIGHUP, nullptr, &previousHup);
    if (previousHup.sa_handler != SIG_IGN) sigaction(SIGHUP, &sa, nullptr);
    handlersInstalled = true;
}

void QEventLoop::restoreSignalHandlers() {
    if (!handlersInstalled) return;
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGHUP, &previousHup, nullptr);
    handlersInstalled = false;
}

int QEventLoop::wakeFd() {
    ensurePipe();
    return wakePipe[0];
}

void QEventLoop::wake() {
    ensurePipe();
    if (wakePipe[1] >= 0) {
        const char b = 'w';
        [[maybe_unused]] const ssize_t n = write(wakePipe[1], &b, 1);
    }
}

bool QEventLoop::takeWakeUp() {
    ensurePipe();
    char buf[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], buf, sizeof buf) > 0) {
    }
    if (pendingSignal) {
        lastQuitSignal = pendingSignal;
        pendingSignal = 0;
        return true;
    }
    return false;
}

int QEventLoop::quitSignal() { return lastQuitSignal; }

void QEventLoop::busyTurn(const std::vector<int>& fds, int timeoutMs) {
    auto& s = state();
    if (takeWakeUp()) quit(0);
    if (s.driver) s.driver->processBusyTurn();
    std::vector<pollfd> p;
    p.push_back({wakeFd(), POLLIN, 0});
    for (int fd : fds)
        if (fd >= 0) p.push_back({fd, POLLIN, 0});
    poll(p.data(), p.size(), timeoutMs);
    if (takeWakeUp()) quit(0);
}

void QEventLoop::turn(bool mayBlock) {
    auto& s = state();
    if (takeWakeUp()) quit(0);

    // Calls posted before this turn; calls they post wait for the next one.
    for (size_t n = s.posted.size(); n > 0 && !s.posted.empty(); --n) {
        auto fn = std::move(s.posted.front());
        s.posted.pop_front();
        fn();
    }

    // Deferred deletions belong to the loop level they were asked in: an
    // object must not die under a handler that an outer loop is still running.
    for (size_t i = 0; i < s.deferred.size();) {
        if (s.deferred[i].level >= s.level) {
            QObject* doomed = s.deferred[i].object;
            s.deferred.erase(s.deferred.begin() + static_cast<long>(i));
            delete doomed;  // may defer or forget others: restart the scan
            i = 0;
        } else {
            ++i;
        }
    }

    if (s.quitNow || s.exitInnermost) return;
    const bool pending = !s.posted.empty();
    const int timeout = mayBlock && !pending ? -1 : 0;
    if (s.driver) {
        s.driver->processTurn(timeout);
    } else if (timeout != 0) {
        pollfd p{wakeFd(), POLLIN, 0};
        poll(&p, 1, -1);
    }
    if (takeWakeUp()) quit(0);
}
