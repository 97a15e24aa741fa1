/*
 * Types into and reads a terminal program by running tmux commands through the shell. SetUp()
 * makes the folder and the server that later calls reach by socket name. keys() and type() do not
 * wait for an effect, so a test follows them with waitFor(). TearDown() ends the server before
 * removing its folder.
 */
#include "TmuxSession.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "BrowserRows.h"

namespace fs = std::filesystem;

// A failed popen() also gives an empty string, and the command's exit status is dropped.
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

std::string quote(const std::string& text) {
    std::string q = "'";
    // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void TmuxSession::SetUp() {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    // In the build folder: the file browser walks there from "/", and the
    // system's temporary folder changes under it while other tests run.
    {
        const FolderWalkLock lock;
        std::string tmpl = std::string(TEST_BINARY_DIR) + "/trivane-term-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        box = fs::canonical(tmpl).string();
    }
    // Process id and test name keep the servers of tests running side by side apart.
    socket = "trivane-term-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directory_symlink(std::string(ART_DIR) + "/img", box + "/img");
    // A plain shell with a known prompt; the program is started in it.
    tmux("new-session -d -x 100 -y 40 -c " + quote(box) +
         " 'env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=" + quote(box) +
         " PS1=READY$\\  sh'");
    ASSERT_TRUE(waitFor("READY$")) << screen();
}

void TmuxSession::TearDown() {
    // A skipped test comes here too, with both strings empty: nothing is ended or removed.
    if (!socket.empty()) tmux("kill-server");
    std::error_code ec;
    if (!box.empty()) {
        const FolderWalkLock lock;
        fs::remove_all(box, ec);
    }
}

std::string TmuxSession::tmux(const std::string& args) {
    return run("tmux -L " + socket + " " + args + " 2>&1");
}

std::string TmuxSession::screen() { return tmux("capture-pane -p -J -t 0"); }

void TmuxSession::keys(const std::string& names) { tmux("send-keys -t 0 " + names); }

// With -l, "Enter" is typed as five letters, not pressed as a key.
void TmuxSession::type(const std::string& text) { tmux("send-keys -t 0 -l " + quote(text)); }

bool TmuxSession::waitFor(const std::vector<std::string>& texts) {
    for (int i = 0; i < 200; ++i) {
        const std::string s = screen();
        // All texts must stand in the same capture.
        if (std::all_of(texts.begin(), texts.end(),
                        [&](const std::string& t) { return s.find(t) != std::string::npos; }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
