// The set-up run on its own, without a window: the words a failure is
// reported in, and a set-up stopped by a quit.
#include "SetUp.h"

#include <gtest/gtest.h>

#include "QEventLoop.h"
#include "Sandbox.h"

TEST(SetUp, FailureSaysWhyInWords) {
    const struct {
        const char* name;
        const char* script;  // null: no ./install.sh
        int mode;
        const char* why;  // null: finished
    } cases[] = {
        {"error line",
         "#!/bin/sh\necho 'error no system ffmpeg found' >&$TRIVANE_STATUS_FD\nexit 1\n", 0755,
         "no system ffmpeg found"},
        {"error line in Latin-1",
         "#!/bin/sh\nprintf 'error m\\372sica\\n' >&$TRIVANE_STATUS_FD\n"
         "exit 1\n",
         0755, "m\xc3\xbasica"},
        {"silent failure", "#!/bin/sh\nexit 3\n", 0755, "./install.sh exited with status 3"},
        {"killed", "#!/bin/sh\nkill -KILL $$\n", 0755,
         "./install.sh was ended by signal 9 (Killed)"},
        {"missing", nullptr, 0, "./install.sh is missing"},
        {"not executable", "#!/bin/sh\nexit 0\n", 0644, "./install.sh cannot be run"},
        {"success", "#!/bin/sh\necho 'progress 1 1' >&$TRIVANE_STATUS_FD\nexit 0\n", 0755, nullptr},
        {"error line but success", "#!/bin/sh\necho 'error retried' >&$TRIVANE_STATUS_FD\n", 0755,
         nullptr},
    };
    for (const auto& c : cases) {
        Sandbox box;
        if (c.script) box.write("install.sh", c.script, c.mode);
        const auto r = SetUp::run();
        if (c.why) {
            ASSERT_FALSE(r) << c.name;
            EXPECT_EQ(r.failure().why(), c.why) << c.name;
        } else {
            ASSERT_TRUE(r) << c.name << ": " << r.failure().why();
            EXPECT_EQ(r.value(), SetUp::End::Finished) << c.name;
        }
    }
}

// A set-up the program was told to end during (SIGTERM here) is stopped,
// not done.
TEST(SetUp, QuitDuringTheRunStopsIt) {
    Sandbox box;
    box.write("install.sh", "#!/bin/sh\nkill -TERM $PPID\nexec sleep 20\n", 0755);
    QEventLoop::installSignalHandlers();
    const auto r = SetUp::run();
    QEventLoop::restoreSignalHandlers();
    ASSERT_TRUE(r) << r.failure().why();
    EXPECT_EQ(r.value(), SetUp::End::Stopped);
    EXPECT_TRUE(QEventLoop::quitRequested());
    QEventLoop::postCall([] { QEventLoop::quit(0); });
    QEventLoop::exec();
}
