// The terminal screen on a pseudo-terminal of its own: the test holds the
// terminal's side (what a terminal emulator would), the screen runs in a
// child process whose standard input and output are the other side.
#include "terminal/TerminalScreen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "ControlTexts.h"

using phonetk::InputEvent;
using phonetk::TerminalScreen;

namespace {

using Clock = std::chrono::steady_clock;

// A child process running body() with a new pseudo-terminal as its
// controlling terminal, standard input and output.
class PtyChild {
public:
    explicit PtyChild(const std::function<int()>& body, bool ignoreHangup = false) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const std::string slave = ptsname(master_);
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 24;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
            if (fd < 0) _exit(90);
            ioctl(fd, TIOCSWINSZ, &ws);
            dup2(fd, STDIN_FILENO);
            dup2(fd, STDOUT_FILENO);
            if (fd > STDOUT_FILENO) close(fd);
            close(master_);
            if (ignoreHangup) signal(SIGHUP, SIG_IGN);
            _exit(body());
        }
    }
    ~PtyChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        closeTerminal();
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the child wrote until text appears (true) or 5 s pass.
    bool readUntil(const std::string& text) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (output_.find(text) == std::string::npos) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return output_.find(text) != std::string::npos;
            output_.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    // Everything read so far from the position after the last forget().
    const std::string& output() const { return output_; }
    void forget() { output_.clear(); }
    void type(const std::string& bytes) {
        [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
    }
    // The terminal emulator goes away.
    void closeTerminal() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }
    // The child's exit status, -1 when it did not end normally within 5 s
    // (it is then killed), 1000 + signal when a signal ended it.
    int exitStatus() {
        const auto end = Clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string output_;
};

const char Entered[] = "\x1b[?1049h";
const char Left[] = "\x1b[?1049l";

// Opens the screen and waits for input until the screen reports a close;
// exits 0 then, with the terminal's settings as they were before (when the
// terminal is still there), else with a code saying what went wrong.
int runUntilClosed() {
    termios before{};
    const bool haveTerminal = tcgetattr(STDIN_FILENO, &before) == 0;
    auto opened = TerminalScreen::open(QSize(240, 320));
    if (!opened) return 20;
    auto screen = std::move(opened).value();
    for (;;) {
        std::vector<InputEvent> in;
        screen->waitForInput(-1, -1, in);
        bool closed = false;
        for (const auto& e : in) closed = closed || e.type == InputEvent::Close;
        if (closed) break;
    }
    screen.reset();
    termios after{};
    if (haveTerminal && tcgetattr(STDIN_FILENO, &after) == 0 &&
        (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag))
        return 30;
    return 0;
}

}  // namespace

TEST(TerminalScreenOnPty, ClosedTerminalEndsTheWaitWithAClose) {
    // Whether or not the hang-up signal is ignored (nohup, trap '' HUP), the
    // end of the terminal closes the screen instead of spinning on it.
    for (bool ignoreHangup : {true, false}) {
        PtyChild child(runUntilClosed, ignoreHangup);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.readUntil(Entered));
        child.closeTerminal();
        EXPECT_EQ(child.exitStatus(), 0) << "SIGHUP ignored: " << ignoreHangup;
    }
}

TEST(TerminalScreenOnPty, HangupSignalWithTheTerminalOpenGivesItBack) {
    PtyChild child(runUntilClosed);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil(Entered));
    child.forget();
    ASSERT_EQ(kill(child.pid(), SIGHUP), 0);
    EXPECT_TRUE(child.readUntil(Left)) << child.output();
    EXPECT_EQ(child.exitStatus(), 0);
}

namespace {

// What the child wrote between two of its markers.
std::string between(const std::string& out, const std::string& from, const std::string& to) {
    const size_t a = from.empty() ? 0 : out.find(from);
    const size_t b = out.find(to);
    if (a == std::string::npos || b == std::string::npos || b < a) return "<markers missing>";
    return out.substr(a, b - a);
}

void mark(const char* marker) {
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, marker, std::strlen(marker));
}

}  // namespace

TEST(TerminalScreenOnPty, StatusShowsOnlyWhileTheScreenIsShown) {
    PtyChild child([] {
        auto opened = TerminalScreen::open(QSize(240, 320));
        if (!opened) return 20;
        auto screen = std::move(opened).value();
        screen->setStatusText("Converting 5%");
        mark("<A>");
        screen->suspend();
        screen->setStatusText("Converting 50%");
        mark("<B>");
        screen->resume();
        mark("<C>");
        screen->setStatusText("");
        mark("<D>");
        return 0;
    });
    ASSERT_TRUE(child.readUntil("<D>")) << child.output();
    const std::string& out = child.output();
    EXPECT_NE(between(out, "", "<A>").find("Converting 5%"), std::string::npos);
    EXPECT_EQ(between(out, "<A>", "<B>").find("Converting"), std::string::npos);  // stepped aside
    EXPECT_NE(between(out, "<B>", "<C>").find("Converting 50%"), std::string::npos);
    const std::string cleared = between(out, "<C>", "<D>");
    EXPECT_NE(cleared.find("\x1b[2K"), std::string::npos);
    EXPECT_EQ(cleared.find("Converting"), std::string::npos);
    EXPECT_EQ(child.exitStatus(), 0);
}

TEST(TerminalScreenOnPty, HoldShowsTheMessageAndWaitsForOneUnseenKey) {
    PtyChild child([] {
        termios before{};
        tcgetattr(STDIN_FILENO, &before);
        auto opened = TerminalScreen::open(QSize(240, 320));
        if (!opened) return 20;
        auto screen = std::move(opened).value();
        screen->holdUntilKey("not while shown");  // returns at once
        screen->suspend();
        screen->holdUntilKey("Conversion failed.\nPress a key");
        termios during{};
        tcgetattr(STDIN_FILENO, &during);
        mark("<HELD>");
        screen->resume();
        screen.reset();
        return during.c_lflag == before.c_lflag ? 0 : 31;  // the normal mode again
    });
    ASSERT_TRUE(child.readUntil("Press a key")) << child.output();
    EXPECT_EQ(child.output().find("not while shown"), std::string::npos);
    // a line break in the message starts a new line at its left edge
    const std::string& out = child.output();
    const size_t first = out.find("Conversion failed."), second = out.find("Press a key");
    ASSERT_NE(first, std::string::npos);
    const std::string gap = out.substr(first + 18, second - first - 18);
    EXPECT_TRUE(gap.find('\r') != std::string::npos && gap.find('\n') != std::string::npos &&
                gap.find_first_not_of("\r\n") == std::string::npos)
        << gap;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    EXPECT_EQ(waitpid(child.pid(), &status, WNOHANG), 0);  // still waiting
    EXPECT_EQ(child.output().find("<HELD>"), std::string::npos);
    child.forget();
    child.type("\x1b[A");  // an arrow: one key, however many bytes
    ASSERT_TRUE(child.readUntil("<HELD>"));
    EXPECT_EQ(child.output().find("[A"), std::string::npos) << child.output();  // not echoed
    EXPECT_EQ(child.exitStatus(), 0);
}

TEST(TerminalScreenOnPty, CtrlLDrawsEverythingAgain) {
    PtyChild child(runUntilClosed);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil(Entered));
    ASSERT_TRUE(child.readUntil("Ctrl-C: quit"));  // the first drawing is done
    child.forget();
    child.type("\x0c");
    EXPECT_TRUE(child.readUntil("\x1b[2J"));
    EXPECT_TRUE(child.readUntil("Ctrl-C: quit"));
    ASSERT_EQ(kill(child.pid(), SIGHUP), 0);
    EXPECT_EQ(child.exitStatus(), 0);
}

// The held message (why the set-up failed, with its file names) goes
// through the terminal's one rule: each line printable text, nothing the
// terminal would act on.
TEST(TerminalScreenOnPty, HeldMessageWritesOnlyPrintableText) {
    std::string message;
    for (size_t i = 0; i < controlTexts().size(); ++i)
        message += (i ? "\n<" : "<") + std::to_string(i) + ">" + controlTexts()[i].text + "</" +
                   std::to_string(i) + ">";
    PtyChild child([&message] {
        auto opened = TerminalScreen::open(QSize(240, 320));
        if (!opened) return 20;
        auto screen = std::move(opened).value();
        screen->suspend();
        mark("<HOLD>");
        screen->holdUntilKey(QString::fromUtf8(message.c_str(), static_cast<int>(message.size())));
        mark("<HELD>");
        return 0;
    });
    const std::string last = "</" + std::to_string(controlTexts().size() - 1) + ">";
    ASSERT_TRUE(child.readUntil(last)) << child.output();
    child.type("x");
    ASSERT_TRUE(child.readUntil("<HELD>")) << child.output();
    const std::string held = between(child.output(), "<HOLD>", "<HELD>");
    for (size_t i = 0; i < controlTexts().size(); ++i) {
        const ControlText& c = controlTexts()[i];
        const std::string open = "<" + std::to_string(i) + ">";
        const size_t from = held.find(open);
        const size_t to = held.find("</" + std::to_string(i) + ">");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << c.what << held;
        EXPECT_EQ(held.substr(from + open.size(), to - from - open.size()), c.shown) << c.what;
    }
    // Between the lines only the line break.
    const std::string gap = between(held, "</0>", "<1>").substr(4);
    EXPECT_TRUE(!gap.empty() && gap.find_first_not_of("\r\n") == std::string::npos) << gap;
    EXPECT_EQ(child.exitStatus(), 0);
}
