// The private Wayland desktop the window tests use: up with the output they
// expect, as an unprivileged user when started by root, gone without a trace.
#include "WaylandSession.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "PixelProbes.h"
#include "TempDir.h"

namespace {

// Whether something listens on the Unix socket at path.
bool listening(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return up;
}

}  // namespace

TEST(WaylandSession, UpWithOneBareOutputAndGoneAfterwards) {
    std::string display;
    {
        WaylandSession session;
        if (session.missingTools()) GTEST_SKIP() << session.unavailable();
        ASSERT_TRUE(session.ready()) << session.unavailable();
        display = session.display();
        ASSERT_EQ(display.front(), '/');
        EXPECT_TRUE(listening(display));
        struct stat st;
        ASSERT_EQ(stat(display.c_str(), &st), 0);
        // sway will not run as root: then it runs as nobody.
        EXPECT_EQ(st.st_uid, geteuid() == 0 ? 65534u : geteuid());

        // The output at its fixed size, nothing on it but the background.
        const QImage shot = session.screenshot();
        ASSERT_EQ(shot.size(), QSize(WaylandSession::Width, WaylandSession::Height))
            << session.log();
        const QRgb background = shot.pixel(0, 0);
        EXPECT_EQ(countColor(shot, shot.rect(), background),
                  WaylandSession::Width * WaylandSession::Height);
        // No window of this process, and commands are answered.
        EXPECT_TRUE(session.windowRectNow(getpid()).isEmpty());
        EXPECT_TRUE(session.command("output HEADLESS-1 scale 1"));
        EXPECT_FALSE(session.command("no-such-command"));
    }
    EXPECT_FALSE(listening(display));
    EXPECT_NE(access(display.c_str(), F_OK), 0);  // its runtime folder went too
}

TEST(WaylandSession, GoesWhenTheProgramThatMadeItIsKilled) {
    // A program killed outright runs no destructors: the compositor must not
    // outlive it. The session's folders go in a folder of the test's own
    // (open to nobody, who runs the compositor when the test is root).
    TempDir base("wayland-killed");
    ASSERT_EQ(chmod(base.path.c_str(), 0755), 0);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // the compositor must not hold it open
    const pid_t maker = fork();
    ASSERT_GE(maker, 0);
    if (maker == 0) {
        close(fds[0]);
        setenv("TMPDIR", base.path.c_str(), 1);
        WaylandSession session;
        const std::string said = session.missingTools() ? "skip:" + session.unavailable()
                                 : session.ready()      ? session.display()
                                                        : "fail:" + session.unavailable();
        if (write(fds[1], said.data(), said.size()) < 0) _exit(1);
        close(fds[1]);
        pause();  // until killed
        _exit(0);
    }
    close(fds[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    kill(maker, SIGKILL);
    waitpid(maker, nullptr, 0);
    if (said.rfind("skip:", 0) == 0) GTEST_SKIP() << said.substr(5);
    ASSERT_EQ(said.rfind("fail:", 0), std::string::npos) << said;
    const std::string& display = said;
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = !listening(display);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the compositor outlived the program that started it";
}
