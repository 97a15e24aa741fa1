// The converter run on its own, without a window: what reaches the progress
// callback, the words a failure is reported in, and cancelling.
#include "Conversion.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "QEventLoop.h"
#include "Sandbox.h"

namespace {

// Runs ./ffmpeg (laid out by the caller) with arguments "a b".
phonetk::Result<Conversion::End> convert(std::vector<Conversion::Progress>* progress = nullptr) {
    Conversion c(QStringList{"a", "b"});
    if (progress)
        c.onProgress([progress](const Conversion::Progress& p) { progress->push_back(p); });
    return c.run();
}

bool noChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace

TEST(Conversion, ProgressArrivesAsNumbersWithTheTimeTaken) {
    Sandbox box;
    box.write("ffmpeg",
              "#!/bin/sh\n[ \"$1 $2\" = 'a b' ] || exit 9\n"
              "echo 'progress 0 60000' >&$TRIVANE_STATUS_FD\n"
              "echo 'noise' >&$TRIVANE_STATUS_FD\n"
              "echo 'progress 1500 x' >&$TRIVANE_STATUS_FD\n"
              "sleep 0.1\n"
              "echo 'progress 30000 60000' >&$TRIVANE_STATUS_FD\n"
              "printf 'progress 7000 0' >&$TRIVANE_STATUS_FD\n",
              0755);
    std::vector<Conversion::Progress> got;
    const auto r = convert(&got);
    ASSERT_TRUE(r) << r.failure().why();
    EXPECT_EQ(r.value(), Conversion::End::Finished);
    ASSERT_EQ(got.size(), 3u);
    const long long expected[][2] = {{0, 60000}, {30000, 60000}, {7000, 0}};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].doneMs, expected[i][0]) << i;
        EXPECT_EQ(got[i].totalMs, expected[i][1]) << i;
    }
    // The time taken counts from the start and goes forward: the second
    // line was written after a sleep of 0.1 s (how late the first one was
    // read says nothing of the second).
    EXPECT_GE(got[0].elapsedMs, 0);
    EXPECT_GE(got[1].elapsedMs, 100);
    EXPECT_GE(got[1].elapsedMs, got[0].elapsedMs);
    EXPECT_GE(got[2].elapsedMs, got[1].elapsedMs);
}

TEST(Conversion, FailureSaysWhyInWords) {
    const struct {
        const char* name;
        const char* script;  // null: no ./ffmpeg
        int mode;
        const char* why;
        int error;
    } cases[] = {
        {"error line",
         "#!/bin/sh\necho 'error first' >&$TRIVANE_STATUS_FD\n"
         "echo 'error  out.mp4 already exists ' >&$TRIVANE_STATUS_FD\nexit 1\n",
         0755, "out.mp4 already exists", 0},
        {"error line in Latin-1",
         "#!/bin/sh\nprintf 'error m\\372sica\\n' >&$TRIVANE_STATUS_FD\n"
         "exit 1\n",
         0755, "m\xc3\xbasica", 0},
        {"blank error line", "#!/bin/sh\necho 'error   ' >&$TRIVANE_STATUS_FD\nexit 2\n", 0755,
         "./ffmpeg exited with status 2", 0},
        {"silent failure", "#!/bin/sh\nexit 3\n", 0755, "./ffmpeg exited with status 3", 0},
        {"killed", "#!/bin/sh\nkill -KILL $$\n", 0755, "./ffmpeg was ended by signal 9 (Killed)",
         0},
        {"missing", nullptr, 0, "./ffmpeg is missing; run ./install.sh", ENOENT},
        {"not executable", "#!/bin/sh\nexit 0\n", 0644,
         "./ffmpeg is not a program that can be run; run ./install.sh", EACCES},
        {"not a program", "just words\n", 0755,
         "./ffmpeg is not a program that can be run; run ./install.sh", ENOEXEC},
    };
    for (const auto& c : cases) {
        Sandbox box;
        if (c.script) box.write("ffmpeg", c.script, c.mode);
        const auto r = convert();
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.failure().why(), c.why) << c.name;
        EXPECT_EQ(r.failure().error(), c.error) << c.name;
    }
}

// An error line from a converter that then succeeds (it retried) is no
// failure.
TEST(Conversion, SuccessAfterAnErrorLineIsASuccess) {
    Sandbox box;
    box.write("ffmpeg", "#!/bin/sh\necho 'error retried' >&$TRIVANE_STATUS_FD\n", 0755);
    const auto r = convert();
    ASSERT_TRUE(r) << r.failure().why();
    EXPECT_EQ(r.value(), Conversion::End::Finished);
}

// With SIGCHLD ignored the system reaps the converter unasked: how it ended
// is unknown, a failure, never a success.
TEST(Conversion, LostWaitIsAFailure) {
    Sandbox box;
    box.write("ffmpeg", "#!/bin/sh\nexit 0\n", 0755);
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &previous);
    const auto r = convert();
    sigaction(SIGCHLD, &previous, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.failure().why(), "./ffmpeg could not be waited for: No child processes");
    EXPECT_EQ(r.failure().error(), ECHILD);
}

// cancel() from code that runs during the wait (here the progress callback,
// as a Cancel key's slot would) stops the converter, SIGTERM first and
// SIGKILL once the grace period is over, and the program goes on.
TEST(Conversion, CancelStopsTheConverterAndNotTheProgram) {
    const std::string wait20 = "for i in $(seq 200); do sleep 0.1; done\n";
    const struct {
        const char* name;
        std::string script;
        const char* got;
    } cases[] = {
        {"takes SIGTERM",
         "#!/bin/sh\ntrap 'echo TERM > got; exit 255' TERM\n"
         "echo 'progress 10 100' >&$TRIVANE_STATUS_FD\n" +
             wait20,
         "TERM\n"},
        {"ignores SIGTERM",
         "#!/bin/sh\ntrap '' TERM\necho 'progress 10 100' >&$TRIVANE_STATUS_FD\nexec sleep 20\n",
         nullptr},
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.write("ffmpeg", c.script, 0755);
        Conversion conversion(QStringList{});
        conversion.setGracePeriod(300);
        int calls = 0;
        conversion.onProgress([&](const Conversion::Progress&) {
            ++calls;
            conversion.cancel();
        });
        const auto r = conversion.run();
        ASSERT_TRUE(r) << c.name << ": " << r.failure().why();
        EXPECT_EQ(r.value(), Conversion::End::Cancelled) << c.name;
        EXPECT_EQ(calls, 1) << c.name;
        if (c.got) {
            EXPECT_EQ(box.read("got"), c.got) << c.name;
        } else {
            EXPECT_FALSE(box.exists("got")) << c.name;
        }
        EXPECT_FALSE(QEventLoop::quitRequested()) << c.name;
        EXPECT_TRUE(noChildLeft()) << c.name;

        // The same conversion runs again, to its end.
        box.write("ffmpeg", "#!/bin/sh\nexit 0\n", 0755);
        const auto again = conversion.run();
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(again.value(), Conversion::End::Finished) << c.name;
    }
}

// Told to quit meanwhile (a closed window, SIGTERM): the converter is
// stopped and the run says so, with no failure to report, even though the
// converter said "error" and then failed.
TEST(Conversion, QuitDuringTheRunStopsIt) {
    Sandbox box;
    box.write("ffmpeg",
              "#!/bin/sh\ntrap 'exit 1' TERM\necho 'error broken' >&$TRIVANE_STATUS_FD\n"
              "echo 'progress 1 2' >&$TRIVANE_STATUS_FD\nfor i in $(seq 200); do sleep 0.1; done\n",
              0755);
    Conversion conversion(QStringList{});
    conversion.onProgress([](const Conversion::Progress&) { QEventLoop::quit(0); });
    const auto r = conversion.run();
    ASSERT_TRUE(r) << r.failure().why();
    EXPECT_EQ(r.value(), Conversion::End::Stopped);
    EXPECT_TRUE(noChildLeft());
    // Clear the quit for the tests after this one.
    QEventLoop::postCall([] { QEventLoop::quit(0); });
    QEventLoop::exec();
    EXPECT_FALSE(QEventLoop::quitRequested());
}
