// The private Wayland desktop the window tests use: up with the output they
// expect, as an unprivileged user when started by root, gone without a trace.
#include "WaylandSession.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "PixelProbes.h"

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
