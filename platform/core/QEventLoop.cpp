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

// Work handed to the loop, whichever state is in use.
struct Queues {
    std::deque<std::function<void()>> posted;
    std::vector<DeferredDelete> deferred;
};

Queues& queues() {
    static Queues q;
    return q;
}

QEventLoop::State* current = nullptr;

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

QEventLoop::State::State(Driver* driver) : driver_(driver), previous_(current) { current = this; }

QEventLoop::State::~State() {
    // States end in the reverse order of their making.
    if (current == this) current = previous_;
}

QEventLoop::State& QEventLoop::state() {
    if (!current) {
        // No application: the loop's own state, made once and kept (it
        // installs itself, under any made later).
        static State own;
    }
    return *current;
}

int QEventLoop::exec() {
    auto& s = state();
    s.quitNow_ = false;
    s.exitCode_ = 0;
    lastQuitSignal = 0;
    enterLoop();
    // The program is past its loop: events may be processed again by hand.
    s.quitNow_ = false;
    return s.exitCode_;
}

void QEventLoop::enterLoop() {
    auto& s = state();
    ++s.level_;
    s.exitInnermost_ = false;
    while (!s.quitNow_ && !s.exitInnermost_) turn(true);
    s.exitInnermost_ = false;
    --s.level_;
}

void QEventLoop::exitLoop() {
    if (state().level_ > 0) state().exitInnermost_ = true;
    wake();
}

void QEventLoop::quit(int code) {
    auto& s = state();
    s.quitNow_ = true;
    s.exitCode_ = code;
    wake();
}

bool QEventLoop::quitRequested() { return state().quitNow_; }

bool QEventLoop::exitPending() { return state().quitNow_ || state().exitInnermost_; }

int QEventLoop::loopLevel() { return state().level_; }

void QEventLoop::processEvents() { turn(false); }

void QEventLoop::postCall(std::function<void()> fn) {
    queues().posted.push_back(std::move(fn));
    wake();
}

void QEventLoop::postDeferredDelete(QObject* object) {
    auto& s = state();
    auto& q = queues();
    for (const auto& d : q.deferred)
        if (d.object == object) return;
    q.deferred.push_back({object, s.level_});
    wake();
}

void QEventLoop::forgetObject(QObject* object) {
    auto& d = queues().deferred;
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
    if (s.driver_) s.driver_->processBusyTurn();
    std::vector<pollfd> p;
    p.push_back({wakeFd(), POLLIN, 0});
    for (int fd : fds)
        if (fd >= 0) p.push_back({fd, POLLIN, 0});
    poll(p.data(), p.size(), timeoutMs);
    if (takeWakeUp()) quit(0);
}

void QEventLoop::turn(bool mayBlock) {
    auto& s = state();
    auto& q = queues();
    if (takeWakeUp()) quit(0);

    // Calls posted before this turn; calls they post wait for the next one.
    for (size_t n = q.posted.size(); n > 0 && !q.posted.empty(); --n) {
        auto fn = std::move(q.posted.front());
        q.posted.pop_front();
        fn();
    }

    // Deferred deletions belong to the loop level they were asked in: an
    // object must not die under a handler that an outer loop is still running.
    for (size_t i = 0; i < q.deferred.size();) {
        if (q.deferred[i].level >= s.level_) {
            QObject* doomed = q.deferred[i].object;
            q.deferred.erase(q.deferred.begin() + static_cast<long>(i));
            delete doomed;  // may defer or forget others: restart the scan
            i = 0;
        } else {
            ++i;
        }
    }

    if (s.quitNow_ || s.exitInnermost_) return;
    const bool pending = !q.posted.empty();
    const int timeout = mayBlock && !pending ? -1 : 0;
    if (s.driver_) {
        s.driver_->processTurn(timeout);
    } else if (timeout != 0) {
        pollfd p{wakeFd(), POLLIN, 0};
        poll(&p, 1, -1);
    }
    if (takeWakeUp()) quit(0);
}
