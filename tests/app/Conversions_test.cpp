#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "Formats.h"
#include "InputEvent.h"
#include "OffscreenApp.h"
#include "QEventLoop.h"
#include "Sandbox.h"
#include "ZMessageDlg.h"
#include "zgui.h"

using phonetk::InputEvent;

namespace {

using Args = std::vector<std::string>;

// A main window whose ./ffmpeg is the recording converter.
class Conversions : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(RECORDING_CONVERTER, box.file("ffmpeg"));
        setenv("RECORD_FILE", box.file("runs").c_str(), 1);
        unsetenv("EXIT_WITH");
        unsetenv("KILL_SELF");
        harness = std::make_unique<OffscreenApp>(box.file("trivane"));
        gui = new ZGui(nullptr, nullptr, 0);
    }
    void TearDown() override {
        delete gui;
        harness.reset();
        unsetenv("RECORD_FILE");
    }
    std::vector<ConverterRun> runs() const { return readConverterRuns(box.file("runs")); }
    // Queues a step for the next idle moment: notes the text of the message
    // box on top ("" when none) and closes it.
    void noteBox() {
        harness->screen().whenIdle([this] {
            QWidget* w = harness->app().activeWindow();
            if (w && w->inherits("ZMessageDlg")) {
                boxes.push_back(static_cast<ZMessageDlg*>(w)->text().utf8());
                harness->screen().postKey(Qt::Key_Return);
            } else {
                boxes.push_back("");
            }
        });
    }
    // Lets the main loop take the steps still queued, then returns.
    void settle() {
        harness->screen().whenIdle([this] { harness->app().quit(); });
        harness->app().exec();
    }

    Sandbox box;
    std::unique_ptr<OffscreenApp> harness;
    ZGui* gui = nullptr;
    std::vector<std::string> boxes;
};

Args withPaths(const std::string& in, Args fixed, const std::string& out) {
    Args a{"-i", in};
    a.insert(a.end(), fixed.begin(), fixed.end());
    a.push_back(out);
    return a;
}

const Args mp4Args{"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"};
const Args aviArgs{"-f", "avi"};
const Args gp3Args{"-vcodec", "h263",  "-s",  "176x144", "-acodec", "libamr_wb",
                   "-ar",     "16000", "-ac", "1",       "-ab",     "15.85k"};
const Args ac3Args{"-acodec", "ac3"};
const Args amrArgs{"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"};

}  // namespace

TEST_F(Conversions, EachFormatRunsTheConverterWithItsArgumentVector) {
    gui->forTests().inputFile = "/media/in.avi";
    gui->forTests().outputFile = "/media//out";
    const struct {
        const char* format;
        const Args* fixed;
    } cases[] = {{"MP4", &mp4Args},
                 {"AVI", &aviArgs},
                 {"3GP", &gp3Args},
                 {"AC3", &ac3Args},
                 {"AMR", &amrArgs}};
    gui->mp4();
    gui->avi();
    gui->gp3();
    gui->ac3();
    gui->amr();
    const auto r = runs();
    ASSERT_EQ(r.size(), 5u);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].args, withPaths("/media/in.avi", *cases[i].fixed, "/media//out"))
            << cases[i].format;
        // Only the standard streams and the status channel reach the converter.
        EXPECT_EQ(r[i].fds, " 0 1 2 3") << cases[i].format;
    }
}

// Each row of the format table names a slot of the window's slot table that
// runs that row's arguments (the menus connect to the rows' slot names).
TEST_F(Conversions, SlotsAreReachableByNameFromTheSlotTable) {
    gui->forTests().inputFile = "in";
    gui->forTests().outputFile = "out";
    struct Emitter : QObject {
        void fire() { destroyed(); }
    } e;
    std::vector<Args> expected;
    for (const Format& f : formats()) {
        const std::string slot = std::string("1") + f.slot;
        ASSERT_TRUE(QObject::connect(&e, "2destroyed()", gui, slot.c_str())) << slot;
        expected.push_back(withPaths("in", Args(f.arguments.begin(), f.arguments.end()), "out"));
    }
    e.fire();
    const auto r = runs();
    ASSERT_EQ(r.size(), expected.size());
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].args, expected[i]) << formats()[i].name;
    EXPECT_EQ(r[0].args, withPaths("in", mp4Args, "out"));
    EXPECT_EQ(r[4].args, withPaths("in", amrArgs, "out"));
    EXPECT_STREQ(gui->className(), "ZGui");
    EXPECT_STREQ(gui->metaObject()->superClassName(), "ZKbMainWidget");
}

TEST_F(Conversions, HostilePathsArriveAsOneLiteralArgumentEach) {
    const std::string longName = "/tmp/" + std::string(255, 'n');
    const std::vector<std::string> paths = {
        "/media/my clip.avi",
        "/media/\"quoted\" 'single'.avi",
        "/media/a;rm -rf x;.avi",
        "/media/$(touch pwned).avi",
        "/media/`touch pwned`.avi",
        "/media/line\nbreak.avi",
        "-y",
        "--help",
        "/media/caf\xE9 \xFF\xFE.avi",  // Latin-1 bytes, not UTF-8
        "/media/*?[x].avi",
        longName,
    };
    for (const auto& p : paths) {
        gui->forTests().inputFile = QString::fromLatin1(p.c_str());
        gui->forTests().outputFile = QString::fromLatin1((p + ".out").c_str());
        gui->ac3();
    }
    const auto r = runs();
    ASSERT_EQ(r.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(r[i].args, withPaths(paths[i], ac3Args, paths[i] + ".out")) << paths[i];
    EXPECT_FALSE(box.exists("pwned"));
}

TEST_F(Conversions, NothingChosenYetStillRunsWithEmptyArguments) {
    gui->avi();
    gui->avi();  // a format chosen twice runs twice
    const auto r = runs();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].args, (Args{"-i", "", "-f", "avi", ""}));
    EXPECT_EQ(r[1].args, r[0].args);
}

// Each way a conversion can fail ends in one box saying why; a success, with
// or without status lines, in none. Converters here are shell scripts.
TEST_F(Conversions, FailureIsReportedInOneBoxSayingWhy) {
    gui->forTests().inputFile = "in";
    gui->forTests().outputFile = "out";
    const QString title = gui->getMainWidgetTitle();
    const std::string status = ">&$TRIVANE_STATUS_FD";
    const struct {
        const char* name;
        std::string script;  // "": no ./ffmpeg at all
        int mode;
        const char* box;  // "": none
    } cases[] = {
        {"missing", "", 0, "Conversion failed: ./ffmpeg is missing; run ./install.sh"},
        {"not executable", "#!/bin/sh\nexit 0\n", 0644,
         "Conversion failed: ./ffmpeg is not a program that can be run; run ./install.sh"},
        {"fails silently", "#!/bin/sh\nexit 1\n", 0755,
         "Conversion failed: ./ffmpeg exited with status 1"},
        {"killed", "#!/bin/sh\nkill -KILL $$\n", 0755,
         "Conversion failed: ./ffmpeg was ended by signal 9 (Killed)"},
        {"error line", "#!/bin/sh\necho 'error /m/out.mp4 already exists' " + status + "\nexit 1\n",
         0755, "Conversion failed: /m/out.mp4 already exists"},
        {"last error line wins",
         "#!/bin/sh\necho 'error first' " + status + "\necho 'error second' " + status +
             "\nexit 2\n",
         0755, "Conversion failed: second"},
        {"error line, then killed",
         "#!/bin/sh\necho 'error out of memory' " + status + "\nkill -KILL $$\n", 0755,
         "Conversion failed: out of memory"},
        {"unknown lines are ignored", "#!/bin/sh\necho 'warning x' " + status + "\nexit 4\n", 0755,
         "Conversion failed: ./ffmpeg exited with status 4"},
        {"success with progress",
         "#!/bin/sh\necho 'progress 500 1000' " + status + "\necho 'progress 1000 1000' " + status +
             "\nexit 0\n",
         0755, ""},
        {"success after an error line", "#!/bin/sh\necho 'error retried' " + status + "\nexit 0\n",
         0755, ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(box.file("ffmpeg"));
        if (!c.script.empty()) box.write("ffmpeg", c.script, c.mode);
        boxes.clear();
        noteBox();
        gui->mp4();
        settle();
        EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << c.name;
        // The box is built like every other box of the window.
        EXPECT_EQ(gui->forTests().inputFile, "in") << c.name;
        EXPECT_EQ(gui->forTests().outputFile, "out") << c.name;
        EXPECT_EQ(gui->getMainWidgetTitle(), title) << c.name;
        EXPECT_TRUE(gui->isVisible()) << c.name;
        // Every child was waited for: none is left as a zombie.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << c.name;
        EXPECT_EQ(errno, ECHILD) << c.name;
    }
}

// The converter's error line names files in whatever encoding they have:
// valid UTF-8 shows as the text it encodes, any other byte as its Latin-1
// character, as the path rows show file names.
TEST_F(Conversions, ErrorLineShowsAsTextWhateverItsEncoding) {
    const struct {
        const char* name;
        const char* line;  // printf's format: octal escapes for the bytes
        const char* box;   // UTF-8
    } cases[] = {
        {"UTF-8", "error /m/m\\303\\272sica.mp4 already exists",
         "Conversion failed: /m/m\xc3\xbasica.mp4 already exists"},
        {"Latin-1", "error /m/m\\372sica.mp4 already exists",
         "Conversion failed: /m/m\xc3\xbasica.mp4 already exists"},
        {"both in one line", "error /m/m\\372sica/m\\303\\272sica.mp4: invalid",
         "Conversion failed: /m/m\xc3\xbasica/m\xc3\xbasica.mp4: invalid"},
        {"a cut sequence", "error /m/caf\\303", "Conversion failed: /m/caf\xc3\x83"},
        {"a euro sign", "error \\342\\202\\254 5", "Conversion failed: \xe2\x82\xac 5"},
    };
    for (const auto& c : cases) {
        box.write(
            "ffmpeg",
            std::string("#!/bin/sh\nprintf '") + c.line + "\\n' >&$TRIVANE_STATUS_FD\nexit 1\n",
            0755);
        boxes.clear();
        noteBox();
        gui->mp4();
        settle();
        EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << c.name;
    }
}

namespace {

// SIGCHLD ignored in this process while the object lives, as some parents
// start programs.
struct ChildSignalIgnored {
    ChildSignalIgnored() {
        struct sigaction sa {};
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGCHLD, &sa, &previous);
    }
    ~ChildSignalIgnored() { sigaction(SIGCHLD, &previous, nullptr); }
    struct sigaction previous {};
};

}  // namespace

// The system reaps the converter unasked, so its status is lost: that is a
// failure, said in the box, never a silent success. (The program resets
// SIGCHLD when it starts; ConverterChild tests that on the real program.)
TEST_F(Conversions, ConverterWhoseEndCannotBeKnownIsAFailure) {
    const ChildSignalIgnored ignored;
    for (const char* script : {"#!/bin/sh\nexit 1\n", "#!/bin/sh\nkill -KILL $$\n"}) {
        box.write("ffmpeg", script, 0755);
        boxes.clear();
        noteBox();
        gui->ac3();
        settle();
        EXPECT_EQ(boxes,
                  std::vector<std::string>{
                      "Conversion failed: ./ffmpeg could not be waited for: No child "
                      "processes"})
            << script;
    }
}

// The box is the window's usual one: title "Title", type 2, over the window.
TEST_F(Conversions, FailureBoxIsTheWindowsUsualMessageBox) {
    box.write("ffmpeg", "#!/bin/sh\nexit 1\n", 0755);
    std::string title;
    int type = -1;
    QWidget* parent = nullptr;
    harness->screen().whenIdle([&] {
        auto* dlg = static_cast<ZMessageDlg*>(harness->app().activeWindow());
        ASSERT_TRUE(dlg->inherits("ZMessageDlg"));
        title = dlg->title().utf8();
        type = dlg->type();
        parent = dlg->parentWidget();
        harness->screen().postKey(Qt::Key_Return);
    });
    gui->ac3();
    EXPECT_EQ(title, "Title");
    EXPECT_EQ(type, 2);
    EXPECT_EQ(parent, gui);
}

// Keys pressed while the converter runs go to the progress view, which
// takes only Cancel: the menu key and select pressed meanwhile open nothing,
// then or afterwards, and the conversion runs to its end.
TEST_F(Conversions, KeysPressedDuringAConversionAreDropped) {
    box.write("ffmpeg", "#!/bin/sh\nsleep 0.3\ntouch finished\n", 0755);
    for (int k : {Qt::Key_F1, Qt::Key_Return, Qt::Key_Down}) harness->screen().postKey(k);
    gui->avi();
    EXPECT_TRUE(box.exists("finished"));
    std::string active;
    harness->screen().whenIdle([&] {
        active = harness->app().activeWindow()->className();
        harness->app().exit(7);
    });
    EXPECT_EQ(harness->app().exec(), 7);
    EXPECT_EQ(active, "ZGui");
}

// Closing the window during a long conversion stops the converter (it is
// gone within 5 s, waited for), shows nothing and lets the loop end.
TEST_F(Conversions, ClosingTheWindowStopsALongConversion) {
    box.write("ffmpeg", "#!/bin/sh\nexec sleep 30\n", 0755);
    harness->screen().post(InputEvent::of(InputEvent::Close));
    const auto start = std::chrono::steady_clock::now();
    gui->mp4();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(QEventLoop::quitRequested());
    // Waited for: no child of this process is left, running or zombie.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    noteBox();
    settle();
    EXPECT_EQ(boxes, std::vector<std::string>{""});
}

TEST_F(Conversions, ConverterIsFoundInTheWorkingDirectoryNotTheProgramDirectory) {
    // Started as bin/trivane: the program directory is bin/, the converter
    // still ./ffmpeg.
    TearDown();
    std::filesystem::create_directories(box.file("bin"));
    std::filesystem::copy_file(RECORDING_CONVERTER, box.file("bin/ffmpeg"));
    setenv("RECORD_FILE", box.file("runs").c_str(), 1);
    harness = std::make_unique<OffscreenApp>("bin/trivane");
    gui = new ZGui(nullptr, nullptr, 0);
    EXPECT_EQ(gui->forTests().programDir, "bin/");
    std::filesystem::remove(box.file("ffmpeg"));
    noteBox();
    gui->avi();
    EXPECT_TRUE(runs().empty());
    EXPECT_EQ(boxes,
              std::vector<std::string>{"Conversion failed: ./ffmpeg is missing; run ./install.sh"});
    std::filesystem::copy_file(RECORDING_CONVERTER, box.file("ffmpeg"));
    gui->avi();
    EXPECT_EQ(runs().size(), 1u);
}
