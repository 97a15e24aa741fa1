#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "Sandbox.h"
#include "zgui.h"

namespace {

using Args = std::vector<std::string>;

// A main window whose ./ffmpeg is the recording converter.
class Conversions : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(RECORDING_CONVERTER, box.file("ffmpeg"));
        setenv("RECORD_FILE", box.file("runs").c_str(), 1);
        // Left over from the caller's shell or a test that stopped early, either variable would
        // change how the converter ends here.
        unsetenv("EXIT_WITH");
        unsetenv("KILL_SELF");
        harness = std::make_unique<AppHarness>(box.file("trivane"));
        gui = new ZGui(nullptr, nullptr, 0);
    }
    void TearDown() override {
        // The window goes before the application it was created under; SetUp builds them in the
        // opposite order.
        delete gui;
        harness.reset();
        unsetenv("RECORD_FILE");
    }
    std::vector<ConverterRun> runs() const { return readConverterRuns(box.file("runs")); }

    Sandbox box;
    std::unique_ptr<AppHarness> harness;
    ZGui* gui = nullptr;
};

// The expected arguments without the program name: "in", {"-f", "avi"} and "out" give -i in -f avi
// out.
Args withPaths(const std::string& in, Args fixed, const std::string& out) {
    Args a{"-i", in};
    a.insert(a.end(), fixed.begin(), fixed.end());
    a.push_back(out);
    return a;
}

// Whole vectors are compared, so the order of the options counts as well as their values.
const Args mp4Args{"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"};
const Args aviArgs{"-f", "avi"};
const Args gp3Args{"-vcodec", "h263", "-s", "176x144", "-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"};
const Args ac3Args{"-acodec", "ac3"};
const Args amrArgs{"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"};

}  // namespace

TEST_F(Conversions, EachFormatRunsTheConverterWithItsArgumentVector) {
    gui->inputFile = "/media/in.avi";
    // The double slash must arrive as it is: a path tidied on the way would fail the comparison.
    gui->outputFile = "/media//out";
    const struct {
        const char* format;
        const Args* fixed;
    } cases[] = {{"MP4", &mp4Args}, {"AVI", &aviArgs}, {"3GP", &gp3Args}, {"AC3", &ac3Args}, {"AMR", &amrArgs}};
    // Called in the order of the cases table, because run i is checked against row i.
    gui->mp4();
    gui->avi();
    gui->gp3();
    gui->ac3();
    gui->amr();
    const auto r = runs();
    // Must stop the test on a mismatch: with more than five runs the loop would index past the end
    // of cases.
    ASSERT_EQ(r.size(), 5u);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].args, withPaths("/media/in.avi", *cases[i].fixed, "/media//out")) << cases[i].format;
        // Only the standard streams reach the converter.
        EXPECT_EQ(r[i].fds, " 0 1 2") << cases[i].format;
    }
}

TEST_F(Conversions, SlotsAreReachableByNameFromTheSlotTable) {
    gui->inputFile = "in";
    gui->outputFile = "out";
    // Borrows the destroyed() signal that QObject already has, so this local class needs no signal
    // of its own.
    struct Emitter : QObject {
        void fire() { activate_signal("destroyed()"); }
    } e;
    // The leading 1 and 2 are what Qt's SLOT and SIGNAL macros put before a name. The slots are
    // connected in the order in which the runs are checked below.
    for (const char* slot : {"1mp4()", "1avi()", "1gp3()", "1ac3()", "1amr()"})
        ASSERT_TRUE(QObject::connect(&e, "2destroyed()", gui, slot)) << slot;
    e.fire();
    const auto r = runs();
    ASSERT_EQ(r.size(), 5u);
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
        // Latin-1 turns each byte into one character, so bytes that are not valid UTF-8, such as
        // FF FE, can be compared unchanged at the other end.
        gui->inputFile = QString::fromLatin1(p.c_str());
        gui->outputFile = QString::fromLatin1((p + ".out").c_str());
        gui->ac3();
    }
    const auto r = runs();
    ASSERT_EQ(r.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(r[i].args, withPaths(paths[i], ac3Args, paths[i] + ".out")) << paths[i];
    // Two of the paths hold a touch command that would create this file if a shell expanded them.
    EXPECT_FALSE(box.exists("pwned"));
}

TEST_F(Conversions, NothingChosenYetStillRunsWithEmptyArguments) {
    gui->avi();
    gui->avi();  // a format chosen twice runs twice
    const auto r = runs();
    ASSERT_EQ(r.size(), 2u);
    // An empty path keeps its place as an empty argument, which makes five in all; dropped, it
    // would let -f be taken as the input name.
    EXPECT_EQ(r[0].args, (Args{"-i", "", "-f", "avi", ""}));
    EXPECT_EQ(r[1].args, r[0].args);
}

TEST_F(Conversions, FailingKilledOrMissingConverterChangesNothing) {
    gui->inputFile = "in";
    gui->outputFile = "out";
    const QString title = gui->getMainWidgetTitle();
    setenv("EXIT_WITH", "1", 1);
    gui->mp4();
    unsetenv("EXIT_WITH");
    setenv("KILL_SELF", "1", 1);
    gui->amr();
    unsetenv("KILL_SELF");
    EXPECT_EQ(runs().size(), 2u);
    std::filesystem::remove(box.file("ffmpeg"));
    gui->ac3();
    // Still two: with ./ffmpeg removed, nothing could add a record.
    EXPECT_EQ(runs().size(), 2u);
    EXPECT_EQ(gui->inputFile, "in");
    EXPECT_EQ(gui->outputFile, "out");
    EXPECT_EQ(gui->getMainWidgetTitle(), title);
    EXPECT_TRUE(gui->isVisible());
    // Every child was waited for: none is left as a zombie.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Conversions, ConverterIsFoundInTheWorkingDirectoryNotTheProgramDirectory) {
    // Started as bin/trivane: the program directory is bin/, the converter
    // still ./ffmpeg.
    TearDown();
    std::filesystem::create_directories(box.file("bin"));
    std::filesystem::copy_file(RECORDING_CONVERTER, box.file("bin/ffmpeg"));
    // The TearDown above cleared this variable, so it is set again before the second window runs
    // anything.
    setenv("RECORD_FILE", box.file("runs").c_str(), 1);
    harness = std::make_unique<AppHarness>("bin/trivane");
    gui = new ZGui(nullptr, nullptr, 0);
    EXPECT_EQ(gui->programDir, "bin/");
    // Only bin/ffmpeg is left now, so a lookup in the program directory would show up as a
    // recorded run. Putting ./ffmpeg back then shows that its absence was the reason for the empty
    // record.
    std::filesystem::remove(box.file("ffmpeg"));
    gui->avi();
    EXPECT_TRUE(runs().empty());
    std::filesystem::copy_file(RECORDING_CONVERTER, box.file("ffmpeg"));
    gui->avi();
    EXPECT_EQ(runs().size(), 1u);
}
