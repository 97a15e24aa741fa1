// The set-up script and the converter as child programs of Trivane: what the
// user sees when they fail, which descriptors they get, and how Trivane ends
// when told to while one runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InputEvent.h"
#include "OffscreenApp.h"
#include "PictureCompare.h"
#include "QEventLoop.h"
#include "QImage.h"
#include "Sandbox.h"
#include "ZMessageDlg.h"
#include "zgui.h"

namespace {

const std::string shippedInstallScript = std::string(TEST_SOURCE_DIR) + "/../../data/install.sh";

// One start of Trivane on the offscreen screen with Trivane.cfg saying "no":
// returns the texts of the message boxes shown in the main loop's first idle
// moments ("" for an idle moment without a box), each box closed again.
std::vector<std::string> boxesAtFirstStart(Sandbox& box, bool* windowUnder = nullptr) {
    box.write("Trivane.cfg", "[CONFIG]\nINSTALLED = no\n");
    OffscreenApp h(box.file("trivane"));
    auto* gui = new ZGui(nullptr, nullptr, 0);
    std::vector<std::string> boxes;
    h.screen().whenIdle([&] {
        QWidget* w = h.app().activeWindow();
        if (w && w->inherits("ZMessageDlg")) {
            boxes.push_back(static_cast<ZMessageDlg*>(w)->text().utf8());
            if (windowUnder) *windowUnder = gui->isVisible() && w->parentWidget() == gui;
            h.screen().postKey(Qt::Key_Return);
        } else {
            boxes.push_back("");
        }
    });
    h.screen().whenIdle([&] { h.app().quit(); });
    h.app().exec();
    delete gui;
    EXPECT_EQ(box.read("Trivane.cfg"), "[CONFIG]\nINSTALLED = yes\n");
    return boxes;
}

pid_t startTrivane(const Sandbox& box, const std::string& script) {
    box.write("script", script);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QWS_DISPLAY", "offscreen", 1);
        setenv("QWS_OFFSCREEN_SCRIPT", "script", 1);
        execl(TRIVANE_EXECUTABLE, "trivane", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool waitForFile(const Sandbox& box, const std::string& name) {
    for (int i = 0; i < 1000 && !box.exists(name); ++i) usleep(10000);
    return box.exists(name);
}

// Waits up to 5 s for pid; its wait status, or -1 when it is still running
// (it is then killed).
int reap(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace

TEST(SetUpFailure, ShownInABoxOnceTheWindowIsUp) {
    const struct {
        const char* name;
        const char* script;  // null: no ./install.sh
        int mode;
        const char* reason;  // null: no box
    } cases[] = {
        {"error line",
         "#!/bin/sh\necho 'error no system ffmpeg found' >&$TRIVANE_STATUS_FD\nexit 1\n", 0755,
         "no system ffmpeg found"},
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
        bool windowUnder = false;
        const auto boxes = boxesAtFirstStart(box, &windowUnder);
        const std::string expected = c.reason ? "Set-up failed: " + std::string(c.reason) +
                                                    ". To set up again, run ./install.sh in " +
                                                    box.path()
                                              : "";
        EXPECT_EQ(boxes, std::vector<std::string>{expected}) << c.name;
        if (c.reason) {
            EXPECT_TRUE(windowUnder) << c.name << ": the box is not over the shown main window";
        }
    }
}

// The run folder's name and the script's error line show by one rule: valid
// UTF-8 as the text it encodes, any other byte as its Latin-1 character.
TEST(SetUpFailure, FolderAndReasonShowAsTextWhateverTheirEncoding) {
    const struct {
        const char* name;
        const char* folder;  // bytes
        const char* line;    // printf's format
        const char* shown;   // UTF-8: the folder's name and the reason
    } cases[] = {
        {"UTF-8", "m\xc3\xbasica", "error no ffmpeg in m\\303\\272sica", "m\xc3\xbasica"},
        {"Latin-1", "m\xfasica", "error no ffmpeg in m\\372sica", "m\xc3\xbasica"},
        {"Latin-1 bytes that look like UTF-8 lead bytes", "\xc3\xc3",
         "error no ffmpeg in \\303\\303", "\xc3\x83\xc3\x83"},
    };
    for (const auto& c : cases) {
        Sandbox box;
        const std::string folder = box.file(c.folder);
        std::filesystem::create_directories(folder);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        std::ofstream(folder + "/Trivane.cfg") << "[CONFIG]\nINSTALLED = no\n";
        std::ofstream(folder + "/install.sh")
            << "#!/bin/sh\nprintf '" << c.line << "\\n' >&$TRIVANE_STATUS_FD\nexit 1\n";
        std::filesystem::permissions(folder + "/install.sh", std::filesystem::perms(0755));
        std::string text;
        {
            OffscreenApp h(folder + "/trivane");
            auto* gui = new ZGui(nullptr, nullptr, 0);
            h.screen().whenIdle([&] {
                if (QWidget* w = h.app().activeWindow(); w && w->inherits("ZMessageDlg"))
                    text = static_cast<ZMessageDlg*>(w)->text().utf8();
                h.app().quit();
            });
            h.app().exec();
            delete gui;
        }
        EXPECT_EQ(text, "Set-up failed: no ffmpeg in " + std::string(c.shown) +
                            ". To set up again, run ./install.sh in " + box.path() + "/" + c.shown)
            << c.name;
    }
}

// The shipped script tells its reason on the status channel.
TEST(SetUpFailure, ShippedScriptTellsWhyItFailed) {
    Sandbox box;
    std::filesystem::copy_file(shippedInstallScript, box.file("install.sh"));
    // No launcher beside it.
    const auto boxes = boxesAtFirstStart(box);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Set-up failed: the converter launcher ./trivane-ffmpeg is missing; "
                         "reinstall Trivane. To set up again, run ./install.sh in " +
                         box.path()});
}

// The set-up gets the standard streams and its status channel, nothing else
// this process holds; it runs with no arguments, as "./install.sh" would.
TEST(SetUpChild, InheritsOnlyTheStandardStreamsAndTheStatusChannel) {
    Sandbox box;
    std::filesystem::copy_file(RECORDING_CONVERTER, box.file("install.sh"));
    setenv("RECORD_FILE", box.file("runs").c_str(), 1);
    const int leaked = open("/dev/null", O_RDONLY);  // not close-on-exec
    ASSERT_GE(leaked, 3);
    box.write("Trivane.cfg", "[CONFIG]\nINSTALLED = no\n");
    {
        OffscreenApp h(box.file("trivane"));
        delete new ZGui(nullptr, nullptr, 0);
    }
    close(leaked);
    unsetenv("RECORD_FILE");
    const auto runs = readConverterRuns(box.file("runs"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].args.empty());
    EXPECT_EQ(runs[0].fds, " 0 1 2 3");
}

// The real program, told to end while its set-up hangs: the signal reaches
// the script, Trivane ends with status 0 within 5 s and leaves nothing behind.
TEST(SetUpChild, SignalDuringAHangingSetUpEndsBoth) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        Sandbox box;
        box.write("Trivane.cfg", "[CONFIG]\nINSTALLED = no\n");
        box.write("install.sh", "#!/bin/sh\necho $$ > pid\nexec sleep 60\n", 0755);
        const pid_t trivane = startTrivane(box, "shot up.png\n");
        ASSERT_TRUE(waitForFile(box, "pid")) << strsignal(sig);
        usleep(100000);  // the script has become sleep
        const pid_t script = std::stoi(box.read("pid"));
        kill(trivane, sig);
        const int status = reap(trivane);
        ASSERT_NE(status, -1) << strsignal(sig) << ": Trivane still running after 5 s";
        EXPECT_TRUE(WIFEXITED(status)) << strsignal(sig);
        EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(sig);
        EXPECT_NE(kill(script, 0), 0) << strsignal(sig) << ": the set-up still runs";
        EXPECT_FALSE(box.exists("up.png")) << strsignal(sig) << ": the window came up after all";
        // Not done: the next start runs it again.
        EXPECT_EQ(box.read("Trivane.cfg"), "[CONFIG]\nINSTALLED = no\n") << strsignal(sig);
    }
}

// A set-up ended because the program was told to end (the window closed,
// SIGTERM) is not recorded as done; the next start runs it, and records it
// once it runs to its end, even failing.
TEST(SetUpChild, SetUpEndedByAQuitIsRunAgainAtTheNextStart) {
    for (const bool close : {true, false}) {
        const char* how = close ? "window closed" : "SIGTERM";
        Sandbox box;
        box.write("Trivane.cfg", "[CONFIG]\nINSTALLED = no\n");
        box.write("install.sh",
                  close ? "#!/bin/sh\nexec sleep 30\n"
                        : "#!/bin/sh\necho ran > ran.log\nkill -TERM $PPID\nexec sleep 30\n",
                  0755);
        {
            OffscreenApp h(box.file("trivane"));
            if (close) h.screen().post(InputEvent::of(InputEvent::Close));
            delete new ZGui(nullptr, nullptr, 0);
            EXPECT_TRUE(QEventLoop::quitRequested()) << how;
        }
        if (!close) {
            EXPECT_EQ(box.read("ran.log"), "ran\n") << how;
        }
        EXPECT_EQ(box.read("Trivane.cfg"), "[CONFIG]\nINSTALLED = no\n") << how;
        box.write("install.sh", "#!/bin/sh\necho again > again.log\nexit 2\n", 0755);
        {
            OffscreenApp h(box.file("trivane"));
            delete new ZGui(nullptr, nullptr, 0);
        }
        EXPECT_EQ(box.read("again.log"), "again\n") << how;
        EXPECT_EQ(box.read("Trivane.cfg"), "[CONFIG]\nINSTALLED = yes\n") << how;
    }
}

// Whether process pid runs Trivane (it has left the fork for the program)
// and has the folder dir open (as the settings lock does).
bool holdsFolderOpen(pid_t pid, const std::string& dir) {
    std::error_code ec;
    const std::string proc = "/proc/" + std::to_string(pid);
    if (std::filesystem::read_symlink(proc + "/exe", ec) !=
        std::filesystem::canonical(TRIVANE_EXECUTABLE, ec))
        return false;
    const std::string fds = proc + "/fd";
    for (const auto& e : std::filesystem::directory_iterator(fds, ec))
        if (std::filesystem::read_symlink(e.path(), ec) == dir) return true;
    return false;
}

// The real program started while another start holds the settings folder
// (its set-up running), then told to end while it waits: it ends with status
// 0 within 5 s, runs no set-up of its own and leaves the settings alone.
TEST(SetUpChild, SignalWhileWaitingForAnotherStartsSetUpEndsIt) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        Sandbox box;
        box.write("Trivane.cfg", "[CONFIG]\nINSTALLED = no\n");
        box.write("install.sh", "#!/bin/sh\necho ran >> ran.log\n", 0755);
        const int held = open(box.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        const pid_t trivane = startTrivane(box, "shot up.png\n");
        bool waiting = false;
        for (int i = 0; i < 500 && !(waiting = holdsFolderOpen(trivane, box.path())); ++i)
            usleep(10000);
        ASSERT_TRUE(waiting) << strsignal(sig) << ": never came to the lock";
        usleep(100000);  // in the wait itself
        kill(trivane, sig);
        const int status = reap(trivane);
        close(held);
        ASSERT_NE(status, -1) << strsignal(sig) << ": Trivane still waiting after 5 s";
        EXPECT_TRUE(WIFEXITED(status)) << strsignal(sig);
        EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(sig);
        EXPECT_FALSE(box.exists("ran.log")) << strsignal(sig) << ": ran a set-up";
        EXPECT_EQ(box.read("Trivane.cfg"), "[CONFIG]\nINSTALLED = no\n") << strsignal(sig);
        EXPECT_FALSE(box.exists("up.png")) << strsignal(sig) << ": the window came up after all";
    }
}

// The real program, told to end during a long conversion: the converter is
// stopped, Trivane ends with status 0 within 5 s, no box.
TEST(ConverterChild, SignalDuringALongConversionEndsBoth) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        Sandbox box;
        box.write("ffmpeg", "#!/bin/sh\necho $$ > pid\nexec sleep 60\n", 0755);
        // Menu, Encode, MP4.
        const pid_t trivane = startTrivane(box, "key F1\nkey Enter\nkey Enter\nshot after.png\n");
        ASSERT_TRUE(waitForFile(box, "pid")) << strsignal(sig);
        usleep(100000);
        const pid_t converter = std::stoi(box.read("pid"));
        kill(trivane, sig);
        const int status = reap(trivane);
        ASSERT_NE(status, -1) << strsignal(sig) << ": Trivane still running after 5 s";
        EXPECT_TRUE(WIFEXITED(status)) << strsignal(sig);
        EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(sig);
        EXPECT_NE(kill(converter, 0), 0) << strsignal(sig) << ": the converter still runs";
        // The loop ended right away: the next step of the script never ran.
        EXPECT_FALSE(box.exists("after.png")) << strsignal(sig);
    }
}

namespace {

// Starts the real program the way some parents do: SIGCHLD ignored (the
// system would reap its children unasked) and the quit signals blocked.
pid_t startTrivaneWithSignalsIgnoredAndBlocked(const Sandbox& box, const std::string& script) {
    box.write("script", script);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGCHLD, SIG_IGN);
        signal(SIGUSR1, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGWINCH}) sigaddset(&blocked, s);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        setenv("QWS_DISPLAY", "offscreen", 1);
        setenv("QWS_OFFSCREEN_SCRIPT", "script", 1);
        execl(TRIVANE_EXECUTABLE, "trivane", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

}  // namespace

// Started that way, Trivane starts from known signals: a failing conversion
// shows its box with the converter's own status (the same box this process
// draws for it), the converter inherits no ignored or blocked signal, and
// SIGTERM still ends Trivane the normal way.
TEST(ConverterChild, FailureShowsWhenStartedWithSignalsIgnoredAndBlocked) {
    Sandbox box;
    setenv("PHONETK_RESOURCES", (std::string(ART_DIR) + "/res").c_str(), 1);
    // grep shows what the shell passed on: what it was started with.
    box.write("ffmpeg", "#!/bin/sh\ngrep -E '^Sig(Blk|Ign)' /proc/self/status > sigs\nexit 3\n",
              0755);
    // The box as it should look, drawn here.
    std::string shown;
    {
        OffscreenApp h(box.file("trivane"));
        auto* gui = new ZGui(nullptr, nullptr, 0);
        h.screen().whenIdle([&] {
            if (QWidget* w = h.app().activeWindow(); w && w->inherits("ZMessageDlg"))
                shown = static_cast<ZMessageDlg*>(w)->text().utf8();
            h.frame().save(QString::fromLatin1(box.file("expected.png").c_str()));
            h.app().quit();
        });
        gui->mp4();
        delete gui;
    }
    ASSERT_EQ(shown, "Conversion failed: ./ffmpeg exited with status 3");
    std::filesystem::remove(box.file("sigs"));

    // Menu, Encode, MP4; the box; closed again.
    const pid_t trivane = startTrivaneWithSignalsIgnoredAndBlocked(
        box,
        "shot before.png\nkey F1\nkey Enter\nkey Enter\nshot box.png\nkey Enter\nshot after.png\n");
    const bool closed = waitForFile(box, "after.png");
    usleep(100000);  // written in full
    kill(trivane, SIGTERM);
    const int status = reap(trivane);
    unsetenv("PHONETK_RESOURCES");
    ASSERT_TRUE(closed) << "the script did not run to its end";
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "SIGTERM did not end Trivane the normal way within 5 s";

    QImage before, withBox, after;
    ASSERT_TRUE(before.load(QString::fromLatin1(box.file("before.png").c_str())));
    ASSERT_TRUE(withBox.load(QString::fromLatin1(box.file("box.png").c_str())));
    ASSERT_TRUE(after.load(QString::fromLatin1(box.file("after.png").c_str())));
    EXPECT_FALSE(withBox == before) << "no box came";
    EXPECT_TRUE(after == before) << "the box did not go";
    EXPECT_TRUE((PictureCompare{box.file("expected.png"), TEST_BINARY_DIR,
                                "failure_box_with_signals_ignored", 0}(withBox)));
    // The converter's masks (signal n as bit n - 1): nothing blocked, none of
    // signals 1-31 ignored (32 and 33 are the C library's own).
    unsigned long long blockedMask = ~0ull, ignoredMask = ~0ull;
    ASSERT_EQ(std::sscanf(box.read("sigs").c_str(), "SigBlk: %llx SigIgn: %llx", &blockedMask,
                          &ignoredMask),
              2)
        << box.read("sigs");
    EXPECT_EQ(blockedMask, 0u);
    EXPECT_EQ(ignoredMask & 0x7fffffffu, 0u);
}
