// The modal dialog base: exec() runs a nested loop until done(), whatever
// ends it, and dialogs stack.
#include "QDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ExpectedConnectionFailures.h"
#include "OffscreenApp.h"
#include "QEventLoop.h"

namespace {

// Records the done() calls that reach it, also those made by accept/reject.
class LoggingDialog : public QDialog {
public:
    using QDialog::QDialog;
    std::vector<int> doneCalls;
    // Stored before the base call, so the value is logged even when it ends a running loop.
    void done(int r) override {
        doneCalls.push_back(r);
        QDialog::done(r);
    }
};

}  // namespace

TEST(QDialog, ExecReturnsWhatFinishedIt) {
    OffscreenApp phone;
    struct Case {
        const char* name;
        std::function<void(QDialog&)> finish;
        bool direct;  // finished inside the step (not by a key delivered after it)
        int result;
    } cases[] = {
        {"accept", [](QDialog& d) { d.accept(); }, true, QDialog::Accepted},
        {"reject", [](QDialog& d) { d.reject(); }, true, QDialog::Rejected},
        {"done(7)", [](QDialog& d) { d.done(7); }, true, 7},
        {"done(-1)", [](QDialog& d) { d.done(-1); }, true, -1},
        {"escape key", [&](QDialog&) { phone.screen().postKey(Qt::Key_Escape); }, false,
         QDialog::Rejected},
    };
    for (const auto& c : cases) {
        QDialog d(nullptr, "dialog", true);
        // A stale value that no case finishes with. The step below expects result() to be 0, so
        // exec() has to reset it before the loop starts.
        d.setResult(99);
        bool sawItRunning = false;
        // Queued before exec(), because exec() does not return until the dialog is finished. The
        // step then runs inside the dialog's own loop.
        phone.screen().whenIdle([&] {
            // Kept in a flag and checked after exec(), so a step that never ran fails the case
            // too.
            sawItRunning =
                d.isVisible() && d.isRunning() && qApp->activeWindow() == &d && d.result() == 0;
            // For the escape case this only queues the key. The dialog is still visible when the
            // step goes on, which is why direct is false there.
            c.finish(d);
            // Hidden at once, while the loop is still running this step.
            if (c.direct) {
                EXPECT_FALSE(d.isVisible()) << c.name;
            }
        });
        EXPECT_EQ(d.exec(), c.result) << c.name;
        EXPECT_TRUE(sawItRunning) << c.name;
        EXPECT_EQ(d.result(), c.result) << c.name;
        EXPECT_FALSE(d.isVisible()) << c.name;
        EXPECT_FALSE(d.isRunning()) << c.name;
    }
}

TEST(QDialog, SlotsAreReachableBySignalsAndOverridesSeeAcceptAndReject) {
    OffscreenApp phone;
    LoggingDialog d;
    auto* app = &phone.app();
    {
        // finish() is no slot: the connection is refused, and said so.
        phonetk::ExpectedConnectionFailures expected;
        // The leading 2 marks a signal and the leading 1 a slot, the same codes the SIGNAL and
        // SLOT macros put in front of a signature.
        EXPECT_FALSE(QObject::connect(app, "2signalRaise()", &d, "1finish()"));
        // Must be fatal: the next check reads lines()[0].
        ASSERT_EQ(expected.lines().size(), 1u);
        EXPECT_NE(expected.lines()[0].find("slot finish(): unknown slot"), std::string::npos)
            << expected.lines()[0];
    }
    // The signal's int becomes the argument of done(), so raising it with 3 makes exec() return 3.
    ASSERT_TRUE(QObject::connect(app, "2askReturnToIdle(int)", &d, "1done(int)"));
    phone.screen().whenIdle([&] { app->askReturnToIdle(3); });
    EXPECT_EQ(d.exec(), 3);
    QObject::disconnect(app, nullptr, &d, nullptr);

    ASSERT_TRUE(QObject::connect(app, "2signalRaise()", &d, SLOT(accept())));
    phone.screen().whenIdle([&] { app->signalRaise(); });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    // Without this, the next signalRaise() would still call accept() as well and add another entry
    // to doneCalls.
    QObject::disconnect(app, nullptr, &d, nullptr);

    ASSERT_TRUE(QObject::connect(app, "2signalRaise()", &d, "1reject()"));
    phone.screen().whenIdle([&] { app->signalRaise(); });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    // 3 came straight through the done(int) slot. 1 and 0 are Accepted and Rejected, showing that
    // accept() and reject() go through the virtual done().
    EXPECT_EQ(d.doneCalls, (std::vector<int>{3, 1, 0}));
}

TEST(QDialog, QuitEndsExecAsRejectedAndLaterExecsReturnAtOnce) {
    OffscreenApp phone;
    QDialog d;
    phone.screen().whenIdle([&] {
        // Leaves Accepted behind on purpose, so exec() must store Rejected itself when a quit ends
        // the loop.
        d.setResult(1);
        qApp->quit();
    });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    // While quitting, a dialog cannot hold the program up.
    QDialog late;
    // No step is queued to finish this dialog, so the call can only return because the quit is
    // still pending.
    EXPECT_EQ(late.exec(), QDialog::Rejected);
    EXPECT_FALSE(late.isVisible());
}

TEST(QDialog, DoneWithoutExecOnlyHidesAndStores) {
    OffscreenApp phone;
    QDialog outer;
    QDialog idle;
    // Shown without exec(), so this dialog has no loop that done() could end.
    idle.show();
    phone.screen().whenIdle([&] {
        idle.done(5);
        EXPECT_FALSE(idle.isVisible());
        EXPECT_EQ(idle.result(), 5);
    });
    // The outer dialog's loop is not the one that ended.
    phone.screen().whenIdle([&] {
        EXPECT_TRUE(outer.isRunning());
        outer.accept();
    });
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
}

TEST(QDialog, StackedDialogsReturnInnermostFirst) {
    OffscreenApp phone;
    QDialog lower;
    QDialog upper;
    std::vector<std::string> log;
    // Runs in the lower dialog's loop and blocks in upper.exec(). The two steps below therefore
    // run in the upper loop, and the log entry is added only once that loop has returned.
    phone.screen().whenIdle([&] { log.push_back("upper " + std::to_string(upper.exec())); });
    // Finish the lower dialog while the upper one is the innermost.
    phone.screen().whenIdle([&] {
        EXPECT_EQ(qApp->activeWindow(), &upper);
        // Stores 1 for the lower dialog, but its exec() cannot return until the upper loop above
        // it on the stack has unwound.
        lower.done(1);
    });
    phone.screen().whenIdle([&] {
        EXPECT_TRUE(upper.isRunning()) << "finishing the lower dialog ended the upper one's loop";
        EXPECT_TRUE(upper.isVisible());
        upper.reject();
    });
    log.push_back("lower " + std::to_string(lower.exec()));
    EXPECT_EQ(log, (std::vector<std::string>{"upper 0", "lower 1"}));
    EXPECT_FALSE(phone.screen().hasPendingSteps());
}

TEST(QDialog, DeletedWhileRunningEndsItsLoop) {
    OffscreenApp phone;
    auto* d = new QDialog;
    // Deletes the dialog while its exec() is still on the stack, so that call has to report
    // Rejected for an object that no longer exists.
    phone.screen().whenIdle([&] { delete d; });
    EXPECT_EQ(d->exec(), QDialog::Rejected);
    // A dialog below a deleted one carries on and returns normally.
    QDialog lower;
    auto* upper = new QDialog;
    phone.screen().whenIdle([&] { EXPECT_EQ(upper->exec(), QDialog::Rejected); });
    phone.screen().whenIdle([&] { delete upper; });
    phone.screen().whenIdle([&] {
        EXPECT_TRUE(lower.isRunning());
        lower.accept();
    });
    EXPECT_EQ(lower.exec(), QDialog::Accepted);
}

TEST(QDialog, IsAWindowOfItsOwnCentredWhenNotPlaced) {
    OffscreenApp phone;
    auto* parent = new QWidget;
    auto* d = new QDialog(parent, "child dialog", true);
    EXPECT_TRUE(d->isTopLevel());
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->parent(), parent);
    parent->show();
    d->show();
    // 200 x 120 centred on the 240 x 320 screen: (240 - 200) / 2 = 20 and (320 - 120) / 2 = 100.
    EXPECT_EQ(d->geometry(), QRect(20, 100, 200, 120));
    EXPECT_EQ(qApp->activeWindow(), d);
    d->hide();
    d->setGeometry(QRect(5, 6, 70, 80));
    d->show();
    EXPECT_EQ(d->geometry(), QRect(5, 6, 70, 80));
    // Owned by the parent.
    const QPointer<QObject> alive(d);
    delete parent;
    EXPECT_TRUE(alive.isNull());
}
