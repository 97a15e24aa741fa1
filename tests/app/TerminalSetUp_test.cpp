// The first-run set-up in a terminal (tmux): when it fails, what it printed
// stays on the terminal until a key is pressed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TmuxSession.h"

namespace fs = std::filesystem;

namespace {

// A sandbox started as ./trivane: the program directory, with Trivane.cfg,
// is the sandbox.
struct SetUpInTerminal : TmuxSession {
    void SetUp() override {
        TmuxSession::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_symlink(TRIVANE_EXECUTABLE, box + "/trivane");
    }
    void write(const std::string& name, const std::string& text, fs::perms mode) {
        std::ofstream(box + "/" + name) << text;
        fs::permissions(box + "/" + name, mode);
    }
};

}  // namespace

TEST_F(SetUpInTerminal, FailedSetUpStaysOnTheTerminalUntilAKey) {
    std::ofstream(box + "/Trivane.cfg") << "[CONFIG]\nINSTALLED = no\n";
    write("install.sh",
          "#!/bin/sh\necho 'install.sh: no system ffmpeg found on PATH' >&2\n"
          "echo 'error no system ffmpeg found on PATH' >&$TRIVANE_STATUS_FD\nexit 1\n",
          fs::perms(0755));
    type("PHONETK_RESOURCES=" + std::string(ART_DIR) +
         "/res QWS_DISPLAY=terminal ./trivane; echo EXIT=$?");
    keys("Enter");
    ASSERT_TRUE(waitFor({"install.sh: no system ffmpeg found on PATH", "set-up failed"}))
        << screen();
    // Held: the phone does not cover the message.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NE(screen().find("install.sh: no system ffmpeg found on PATH"), std::string::npos)
        << screen();
    EXPECT_EQ(screen().find("Input file"), std::string::npos) << screen();
    keys("Space");
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
    // No box over the window on this screen: the terminal already said why.
    EXPECT_EQ(screen().find("Set-up failed"), std::string::npos) << screen();
    keys("F2");
    ASSERT_TRUE(waitFor({"EXIT=0"})) << screen();
    std::ifstream cfg(box + "/Trivane.cfg");
    std::stringstream s;
    s << cfg.rdbuf();
    EXPECT_EQ(s.str(), "[CONFIG]\nINSTALLED = yes\n");
}

TEST_F(SetUpInTerminal, SuccessfulSetUpGoesStraightToThePhone) {
    std::ofstream(box + "/Trivane.cfg") << "[CONFIG]\nINSTALLED = no\n";
    write("install.sh", "#!/bin/sh\necho 'install.sh: installed' | tee ran\n", fs::perms(0755));
    type("PHONETK_RESOURCES=" + std::string(ART_DIR) +
         "/res QWS_DISPLAY=terminal ./trivane; echo EXIT=$?");
    keys("Enter");
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
    EXPECT_TRUE(fs::exists(box + "/ran"));
    keys("F2");
    ASSERT_TRUE(waitFor({"EXIT=0"})) << screen();
}
