/*
 * Runs the event loop through nesting, quitting, deferred deletion and Unix signals. Calls posted
 * before exec() run inside the loop, where they post further calls, enter nested loops or quit.
 * The loop is reached through static functions and serves the whole process, so a test must leave
 * it unwound, and the signal tests put back the handlers they replaced.
 */
#include "QEventLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "QObject.h"

// The loop without a GUI driver: posted calls stand in for input.

TEST(EventLoop, NestedLoopsExitInnermostOnly) {
    std::vector<std::string> log;
    QEventLoop::postCall([&] {
        log.push_back("outer turn, level " + std::to_string(QEventLoop::loopLevel()));
        // Posted before enterLoop() blocks, so it is the nested loop that runs it, at level 2.
        QEventLoop::postCall([&] {
            log.push_back("inner turn, level " + std::to_string(QEventLoop::loopLevel()));
            // Only asks the innermost loop to end: this handler still runs to its last line, and
            // enterLoop() returns after that.
            QEventLoop::exitLoop();
            log.push_back("handler finishes after exitLoop");
        });
        QEventLoop::enterLoop();
        log.push_back("nested loop returned");
        QEventLoop::quit(7);
    });
    EXPECT_EQ(QEventLoop::exec(), 7);
    EXPECT_EQ(
        log, (std::vector<std::string>{"outer turn, level 1", "inner turn, level 2",
                                       "handler finishes after exitLoop", "nested loop returned"}));
    EXPECT_EQ(QEventLoop::loopLevel(), 0);
}

TEST(EventLoop, QuitUnwindsEveryLevelAndLaterLoopsReturnAtOnce) {
    // Records which level came back: 3 and 2 for the loops that quit() unwinds, innermost first,
    // and 22 for the one entered at level 2 afterwards.
    std::vector<int> returned;
    QEventLoop::postCall([&] {
        QEventLoop::postCall([&] {
            QEventLoop::postCall([&] { QEventLoop::quit(3); });
            QEventLoop::enterLoop();
            returned.push_back(3);
        });
        QEventLoop::enterLoop();
        returned.push_back(2);
        // A dialog opened after quit does not block.
        QEventLoop::enterLoop();
        returned.push_back(22);
    });
    EXPECT_EQ(QEventLoop::exec(), 3);
    EXPECT_EQ(returned, (std::vector<int>{3, 2, 22}));
    // exec() starts afresh after a quit.
    QEventLoop::postCall([] { QEventLoop::quit(0); });
    EXPECT_EQ(QEventLoop::exec(), 0);
}

TEST(EventLoop, DeferredDeleteWaitsForItsLoopLevel) {
    auto* object = new QObject;
    QPointer<QObject> alive(object);
    bool aliveInNestedLoop = false;
    QEventLoop::postCall([&] {
        object->deleteLater();  // asked at level 1
        // Posting twice puts the check one turn further on, so the nested loop has had a chance to
        // delete the object wrongly before aliveInNestedLoop is set.
        QEventLoop::postCall([&] {
            QEventLoop::postCall([&] {
                aliveInNestedLoop = !alive.isNull();
                QEventLoop::exitLoop();
            });
        });
        QEventLoop::enterLoop();  // level 2 runs turns, must not delete it
        // Posted and not called, so that level 1 goes on turning after this handler returns.
        QEventLoop::postCall([] { QEventLoop::quit(0); });
    });
    QEventLoop::exec();
    EXPECT_TRUE(aliveInNestedLoop);
    EXPECT_TRUE(alive.isNull());

    // An object deleted by hand before its turn is forgotten, not deleted twice.
    auto* early = new QObject;
    early->deleteLater();
    delete early;
    QEventLoop::processEvents();
}

TEST(EventLoop, SigtermQuitsThroughTheLoop) {
    QEventLoop::installSignalHandlers();
    QEventLoop::postCall([] { kill(getpid(), SIGTERM); });
    EXPECT_EQ(QEventLoop::exec(), 0);
    QEventLoop::restoreSignalHandlers();
}

TEST(EventLoop, EachQuitSignalQuitsAndIsRemembered) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        QEventLoop::installSignalHandlers();
        QEventLoop::postCall([sig] { kill(getpid(), sig); });
        EXPECT_EQ(QEventLoop::exec(), 0) << sig;
        // exec() returns 0 for all three signals, so this is what tells them apart.
        EXPECT_EQ(QEventLoop::quitSignal(), sig);
        QEventLoop::restoreSignalHandlers();
    }
}

// Started under nohup: a hang-up stays ignored, and is ignored again after.
TEST(EventLoop, IgnoredHangupStaysIgnored) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before;
    // Keeps the previous action, which the last line of the test puts back for the tests that
    // follow.
    sigaction(SIGHUP, &ignore, &before);
    QEventLoop::installSignalHandlers();
    struct sigaction during;
    sigaction(SIGHUP, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    kill(getpid(), SIGHUP);
    // The ignored signal must not have left a wake-up behind for the loop.
    EXPECT_FALSE(QEventLoop::takeWakeUp());
    QEventLoop::restoreSignalHandlers();
    struct sigaction after;
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGHUP, &before, nullptr);
}
