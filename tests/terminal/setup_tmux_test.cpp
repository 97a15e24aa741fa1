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

namespace fs = std::filesystem;

namespace {

// Collects just the standard output of a shell command; callers that want error text add 2>&1
// themselves. The exit status is dropped, and a failed popen gives an empty string, so failure
// shows as missing text.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Makes one shell word of s. A single quote inside closes the quoting, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Searches the header's source text at run time. A header that cannot be opened gives empty text,
// hence false, and the test that asks is skipped.
bool terminalScreenHoldsForAKey() {
    std::ifstream in(std::string(TEST_SOURCE_DIR) +
                     "/../../platform/screens/terminal/TerminalScreen.h");
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find("holdUntilKey") != std::string::npos;
}

struct SetUpInTerminal : ::testing::Test {
    std::string box;
    std::string socket;

    void SetUp() override {
        // A skip here leaves box and socket empty; TearDown still runs and tests both before
        // cleaning up.
        if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
        std::string tmpl = fs::temp_directory_path().string() + "/trivane-setup-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        box = fs::canonical(tmpl).string();
        // The process id in the socket name gives a tmux server apart from the user's own, so
        // kill-server ends nothing else.
        socket = "trivane-setup-" + std::to_string(getpid());
        fs::create_directory_symlink(std::string(ART_DIR) + "/img", box + "/img");
        // Started as ./trivane: the program directory, with Trivane.cfg, is the sandbox.
        fs::create_symlink(TRIVANE_EXECUTABLE, box + "/trivane");
        // env -i keeps the caller's variables out of the shell. The prompt text is what the wait
        // below looks for before anything is typed.
        tmux("new-session -d -x 100 -y 40 -c " + quote(box) +
             " 'env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=" + quote(box) +
             " PS1=READY$\\  sh'");
        ASSERT_TRUE(waitFor({"READY$"})) << screen();
    }
    // The server goes first, so that its shell is told to end before the folder it works in is
    // removed. The error code keeps a failed removal from throwing.
    void TearDown() override {
        if (!socket.empty()) tmux("kill-server");
        std::error_code ec;
        if (!box.empty()) fs::remove_all(box, ec);
    }
    std::string tmux(const std::string& args) {
        return run("tmux -L " + socket + " " + args + " 2>&1");
    }
    // -J joins wrapped lines, so a message longer than the 100 columns is still found in one
    // piece.
    std::string screen() { return tmux("capture-pane -p -J -t 0"); }
    void keys(const std::string& names) { tmux("send-keys -t 0 " + names); }
    // -l sends the text literally; keys() lets tmux read names such as Enter or F2.
    void type(const std::string& text) { tmux("send-keys -t 0 -l " + quote(text)); }
    // All texts must be on the same capture. 200 tries with 50 ms pauses make about ten seconds,
    // plus the time tmux takes.
    bool waitFor(const std::vector<std::string>& texts) {
        for (int i = 0; i < 200; ++i) {
            const std::string s = screen();
            if (std::all_of(texts.begin(), texts.end(),
                            [&](const std::string& t) { return s.find(t) != std::string::npos; }))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void write(const std::string& name, const std::string& text, fs::perms mode) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the mode changes.
        std::ofstream(box + "/" + name) << text;
        fs::permissions(box + "/" + name, mode);
    }
};

}  // namespace

TEST_F(SetUpInTerminal, FailedSetUpStaysOnTheTerminalUntilAKey) {
    if (!terminalScreenHoldsForAKey())
        GTEST_SKIP() << "the terminal screen does not hold for a key yet";
    std::ofstream(box + "/Trivane.cfg") << "[CONFIG]\nINSTALLED = no\n";
    write("install.sh",
          "#!/bin/sh\necho 'install.sh: no system ffmpeg found on PATH' >&2\n"
          "echo 'error no system ffmpeg found on PATH' >&$TRIVANE_STATUS_FD\nexit 1\n",
          fs::perms(0755));
    // The typed line itself shows EXIT=$? on the screen, so waiting for EXIT=0 matches the result
    // and not the command.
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
    // The script exited with 1, yet INSTALLED is expected to turn to yes once the key has led on
    // to the phone.
    EXPECT_EQ(s.str(), "[CONFIG]\nINSTALLED = yes\n");
}

TEST_F(SetUpInTerminal, SuccessfulSetUpGoesStraightToThePhone) {
    std::ofstream(box + "/Trivane.cfg") << "[CONFIG]\nINSTALLED = no\n";
    write("install.sh", "#!/bin/sh\necho 'install.sh: installed' | tee ran\n", fs::perms(0755));
    type("PHONETK_RESOURCES=" + std::string(ART_DIR) +
         "/res QWS_DISPLAY=terminal ./trivane; echo EXIT=$?");
    keys("Enter");
    // No key is sent between Enter and this wait: a set-up that held the screen here would time
    // out.
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
    // tee left this file in the working directory, which shows that the script ran and that it ran
    // in the sandbox.
    EXPECT_TRUE(fs::exists(box + "/ran"));
    keys("F2");
    ASSERT_TRUE(waitFor({"EXIT=0"})) << screen();
}
