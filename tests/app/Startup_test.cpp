#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "OffscreenApp.h"
#include "Sandbox.h"
#include "zgui.h"

namespace {

// Trivane started from the sandbox: the program directory is the sandbox, so
// Trivane.cfg is read there, and ./install.sh is the sandbox's too.
struct Start {
    Sandbox box;
    std::string program() const { return box.file("trivane"); }
    // Constructs and destroys the main window once, as a start does.
    void once() {
        // The application comes first because the window needs it; the explicit delete below ends
        // the window while h is still alive.
        OffscreenApp h(program());
        auto* gui = new ZGui(nullptr, nullptr, 0);
        delete gui;
    }
    // Each run of a script below appends one line, so the newlines in ran.log are the number of
    // runs. With no run there is no log, and the tests expect 0.
    int scriptRuns() const {
        const std::string log = box.read("ran.log");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }
};

// Appending with >> lets runs from several starts add up. The relative name lands in the sandbox,
// which is the working directory.
const char* const scriptExit0 = "#!/bin/sh\necho ran >> ran.log\n";
const char* const scriptExit3 = "#!/bin/sh\necho ran >> ran.log\nexit 3\n";

}  // namespace

TEST(FirstRun, SetUpRunsOnlyForExactlyNo) {
    struct Case {
        const char* name;
        const char* config;  // null: no file
        bool runs;
    } cases[] = {
        {"no", "[CONFIG]\nINSTALLED = no\n", true},
        {"yes", "[CONFIG]\nINSTALLED = yes\n", false},
        {"capital No", "[CONFIG]\nINSTALLED = No\n", false},
        {"trailing blank", "[CONFIG]\nINSTALLED = \"no \"\n", false},
        {"empty value", "[CONFIG]\nINSTALLED =\n", false},
        {"other group", "[SETUP]\nINSTALLED = no\n", false},
        {"other key", "[CONFIG]\nINSTALL = no\n", false},
        {"no file", nullptr, false},
    };
    for (const auto& c : cases) {
        Start s;
        s.box.write("install.sh", scriptExit0, 0755);
        if (c.config) s.box.write("Trivane.cfg", c.config);
        s.once();
        EXPECT_EQ(s.scriptRuns(), c.runs ? 1 : 0) << c.name;
        if (c.runs) {
            // A run must turn the value into yes; in the other cases the file has to stay byte for
            // byte as it was, or stay absent.
            EXPECT_EQ(s.box.read("Trivane.cfg"), "[CONFIG]\nINSTALLED = yes\n") << c.name;
        } else if (c.config) {
            EXPECT_EQ(s.box.read("Trivane.cfg"), c.config) << c.name << ": file changed";
        } else {
            EXPECT_FALSE(s.box.exists("Trivane.cfg")) << "reading created the file";
        }
    }
}

TEST(FirstRun, RunsOnceAndKeepsTheRestOfTheFile) {
    Start s;
    s.box.write("install.sh", scriptExit0, 0755);
    // Mode 0640 and the extra comment, key and group are there to be lost: a rewrite that built
    // the file afresh would drop them or reset the permissions.
    s.box.write("Trivane.cfg",
                "# settings\n[CONFIG]\nINSTALLED = no\nLANG = es\n\n[OTHER]\nX = 1\n", 0640);
    s.once();
    // The second start reads the yes left by the first, so the count stays at 1.
    s.once();
    EXPECT_EQ(s.scriptRuns(), 1);
    EXPECT_EQ(s.box.read("Trivane.cfg"),
              "# settings\n[CONFIG]\nINSTALLED = yes\nLANG = es\n\n[OTHER]\nX = 1\n");
    EXPECT_EQ(std::filesystem::status(s.box.file("Trivane.cfg")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms(0640));
}

TEST(FirstRun, FailedMissingOrUnrunnableScriptStillRecordsYes) {
    struct Case {
        const char* name;
        const char* script;  // null: none
        int mode;
    } cases[] = {
        {"exits 3", scriptExit3, 0755},
        {"missing", nullptr, 0},
        {"not executable", scriptExit0, 0644},
    };
    for (const auto& c : cases) {
        Start s;
        if (c.script) s.box.write("install.sh", c.script, c.mode);
        s.box.write("Trivane.cfg", "[CONFIG]\nINSTALLED = no\n");
        s.once();
        EXPECT_EQ(s.box.read("Trivane.cfg"), "[CONFIG]\nINSTALLED = yes\n") << c.name;
        s.once();  // and it is not tried again
        // "exits 3" logs its line before failing, so it counts 1 over both starts; the missing
        // script and the one with mode 0644 never get to log, so they count 0.
        EXPECT_EQ(s.scriptRuns(), c.script && c.mode == 0755 ? 1 : 0) << c.name;
    }
}

TEST(FirstRun, ScriptFinishesBeforeTheWindowIsShown) {
    Start s;
    // The script records whether the config still says "no" while it runs.
    s.box.write("install.sh", "#!/bin/sh\ngrep -c 'INSTALLED = no' Trivane.cfg > seen.log\n", 0755);
    s.box.write("Trivane.cfg", "[CONFIG]\nINSTALLED = no\n");
    OffscreenApp h(s.program());
    auto* gui = new ZGui(nullptr, nullptr, 0);
    // grep -c prints the number of matching lines. "1" means the config still said no during the
    // script, so yes is written afterwards; finding the log here also shows that the constructor
    // waited for the script.
    EXPECT_EQ(s.box.read("seen.log"), "1\n");
    EXPECT_TRUE(gui->isVisible());
    EXPECT_EQ(h.app().mainWidget(), gui);
    delete gui;
}

TEST(ProgramDir, DirectoryPartOfThePathAsStarted) {
    Sandbox box;  // a working directory with no config in it
    struct Case {
        const char* argv0;
        const char* dir;
    } cases[] = {
        {"/a/b/prog", "/a/b/"}, {"./prog", "./"},   {"/prog", "/"},
        {"prog", ""},           {"/a/b/", "/a/b/"}, {"../x/trivane", "../x/"},
    };
    for (const auto& c : cases) {
        OffscreenApp h(c.argv0);
        auto* gui = new ZGui(nullptr, nullptr, 0);
        EXPECT_EQ(gui->forTests().programDir, c.dir) << c.argv0;
        // QString tells null from empty: for "prog", which has no slash, the directory must be an
        // empty string and not a null one.
        EXPECT_FALSE(gui->forTests().programDir.isNull()) << c.argv0;
        EXPECT_EQ(gui->getProgramDir(), c.dir) << c.argv0;
        EXPECT_TRUE(gui->forTests().inputFile.isNull());
        EXPECT_TRUE(gui->forTests().outputFile.isNull());
        delete gui;
    }
}

TEST(ProgramDir, ConfigFollowsTheProgramDirectoryNotTheWorkingDirectory) {
    Start s;
    s.box.write("install.sh", scriptExit0, 0755);
    s.box.write("bin/Trivane.cfg", "[CONFIG]\nINSTALLED = no\n");
    s.box.write("Trivane.cfg", "[CONFIG]\nINSTALLED = yes\n");
    // Started through a symbolic link: the link's folder is the program directory.
    std::filesystem::create_directories(s.box.file("links"));
    // The link's target is never created; just the path as started matters. If the link were
    // resolved, bin/Trivane.cfg with its no would be read and the count below would be 1, not 0.
    std::filesystem::create_symlink(s.box.file("bin/trivane"), s.box.file("links/trivane"));
    s.box.write("links/Trivane.cfg", "[CONFIG]\nINSTALLED = yes\n");
    {
        OffscreenApp h(s.box.file("links/trivane"));
        delete new ZGui(nullptr, nullptr, 0);
    }
    EXPECT_EQ(s.scriptRuns(), 0);
    {
        // A relative start gives "bin/" as program directory, so the config there triggers the
        // set-up, while ./install.sh is still taken from the working directory.
        OffscreenApp h("bin/trivane");
        delete new ZGui(nullptr, nullptr, 0);
    }
    EXPECT_EQ(s.scriptRuns(), 1);
    EXPECT_EQ(s.box.read("bin/Trivane.cfg"), "[CONFIG]\nINSTALLED = yes\n");
    EXPECT_EQ(s.box.read("Trivane.cfg"), "[CONFIG]\nINSTALLED = yes\n");
}

TEST(Lifecycle, QuitEndsTheLoopWithItsCodeAndTheWindowGoesBeforeTheApplication) {
    Sandbox box;
    OffscreenApp h(box.file("trivane"));
    auto* gui = new ZGui(nullptr, nullptr, 0);
    // Queued before exec(), because the exit has to happen inside the running loop for exec() to
    // return its code.
    h.screen().whenIdle([&] { h.app().exit(5); });
    EXPECT_EQ(h.app().exec(), 5);
    delete gui;
    EXPECT_EQ(h.app().mainWidget(), nullptr);
    EXPECT_TRUE(h.app().windows().empty());
}

// The real program: first frame on the offscreen screen, then SIGTERM makes
// it quit through its normal path with status 0.
TEST(Lifecycle, RealProgramQuitsOnSigtermAndOnWindowClose) {
    for (const char* how : {"sigterm", "close"}) {
        Sandbox box;
        box.write("script",
                  std::string("shot up.png\n") + (std::string(how) == "close" ? "close\n" : ""));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("QWS_DISPLAY", "offscreen", 1);
            setenv("QWS_OFFSCREEN_SCRIPT", "script", 1);
            execl(TRIVANE_EXECUTABLE, "trivane", static_cast<char*>(nullptr));
            // Reached when execl fails. _exit keeps the forked copy from running the test
            // process's exit handlers or flushing its buffers a second time.
            _exit(127);
        }
        // Waits up to 10 s (1000 times 10 ms) for the first frame. A SIGTERM sent before the
        // program handles it would kill the child, and WIFEXITED below would be false.
        for (int i = 0; i < 1000 && !box.exists("up.png"); ++i) usleep(10000);
        ASSERT_TRUE(box.exists("up.png")) << how;
        if (std::string(how) == "sigterm") kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << how;
        EXPECT_EQ(WEXITSTATUS(status), 0) << how;
    }
}

// Without a screen the program says why in one line and ends with status 1,
// and nothing else happens in between: no set-up runs, no setting changes.
TEST(Lifecycle, RealProgramWithoutAScreenSaysWhyInOneLineAndEnds1) {
    const struct {
        const char* display;
        const char* script;  // QWS_OFFSCREEN_SCRIPT, or null
        const char* said;
    } cases[] = {
        {"vga", nullptr,
         "trivane: QWS_DISPLAY=vga is not a screen: use sdl, kmsdrm, terminal or offscreen\n"},
        {"offscreen", "missing-script", "trivane: cannot read the input script missing-script\n"},
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.write("install.sh", scriptExit0, 0755);
        box.write("Trivane.cfg", "[CONFIG]\nINSTALLED = no\n");
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The alarm survives execl; if it fires, the child dies by signal, the pipe closes and
            // the WIFEXITED check fails.
            alarm(30);  // a hang ends the child, not the test run
            dup2(err[1], STDERR_FILENO);
            close(err[0]);
            setenv("QWS_DISPLAY", c.display, 1);
            if (c.script) setenv("QWS_OFFSCREEN_SCRIPT", c.script, 1);
            execl(TRIVANE_EXECUTABLE, "trivane", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent's copy of the write end must go, or the read loop below would never see end
        // of file.
        close(err[1]);
        std::string said;
        char buf[512];
        // Reads to end of file before waitpid, so a child with much to say cannot block on a full
        // pipe while the parent waits for it.
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, n);
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << c.display << ": " << said;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.display;
        EXPECT_EQ(said, c.said);
        EXPECT_FALSE(box.exists("ran.log")) << c.display;
        EXPECT_EQ(box.read("Trivane.cfg"), "[CONFIG]\nINSTALLED = no\n") << c.display;
    }
}
