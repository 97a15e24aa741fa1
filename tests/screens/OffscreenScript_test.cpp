// The off-screen screen's script, for the touch commands: what input each
// line gives, one line per wait, and which lines cannot be run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "PointerInput.h"
#include "TempDir.h"
#include "offscreen/OffscreenScreen.h"

using phonetk::InputEvent;
using phonetk::OffscreenScreen;

namespace {

// The input of each of the script's lines, a line per wait.
std::vector<std::vector<std::string>> play(const std::string& script, std::string& errors) {
    TempDir dir("offscreen-script");
    std::ofstream(dir.file("script")) << script;
    OffscreenScreen screen(QSize(240, 320));
    EXPECT_TRUE(screen.loadScript(QString::fromUtf8(dir.file("script").c_str())));
    std::vector<std::vector<std::string>> out;
    testing::internal::CaptureStderr();
    while (screen.hasPendingSteps()) {
        std::vector<InputEvent> in;
        screen.waitForInput(-1, -1, in);
        std::vector<std::string> line;
        for (const InputEvent& e : in) line.push_back(describePointer(e));
        out.push_back(line);
    }
    errors = testing::internal::GetCapturedStderr();
    return out;
}

using Lines = std::vector<std::vector<std::string>>;

}  // namespace

TEST(OffscreenScript, TapIsAFingerDownAndUpAndDragMovesItInStepsOfAtMostFour) {
    std::string errors;
    const Lines got = play(
        "tap 10 20\n"
        "drag 100 200 100 190\n"  // 10 up, in three steps
        "drag 0 0 12 -3\n"        // the longer way in three steps, the shorter along
        "drag 5 5 5 5\n"          // no way: one move, where it is
        "click 7 8\n",
        errors);
    EXPECT_EQ(got, (Lines{
                       {"touch press 10,20", "touch release 10,20"},
                       {"touch press 100,200", "touch move 100,197", "touch move 100,194",
                        "touch move 100,190", "touch release 100,190"},
                       {"touch press 0,0", "touch move 4,-1", "touch move 8,-2", "touch move 12,-3",
                        "touch release 12,-3"},
                       {"touch press 5,5", "touch move 5,5", "touch release 5,5"},
                       {"mouse press 7,8", "mouse release 7,8"},  // a click stays the mouse's
                   }));
    EXPECT_EQ(errors, "");
}

TEST(OffscreenScript, TouchLinesThatCannotBeRunAreNamedAndSkipped) {
    std::string errors;
    const Lines got = play(
        "tap 10\n"
        "tap 10 20 30\n"
        "tap x y\n"
        "drag 1 2 3\n"
        "drag 1 2 3 4 5\n"
        "tap 1 2\n",
        errors);
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(got[i].empty()) << i;
    EXPECT_EQ(got[5], (std::vector<std::string>{"touch press 1,2", "touch release 1,2"}));
    EXPECT_EQ(errors,
              "offscreen script: cannot run \"tap 10\"\n"
              "offscreen script: cannot run \"tap 10 20 30\"\n"
              "offscreen script: cannot run \"tap x y\"\n"
              "offscreen script: cannot run \"drag 1 2 3\"\n"
              "offscreen script: cannot run \"drag 1 2 3 4 5\"\n");
}
