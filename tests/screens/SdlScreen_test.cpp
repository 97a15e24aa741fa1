// The window screen on a private X server (Xvfb). Input is pushed into SDL's
// own queue, as the X server would deliver it.
#include "sdl/SdlScreen.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "QImage.h"
#include "Qt.h"

namespace {

class PrivateXServer {
public:
    PrivateXServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        display_ = ":" + std::to_string(70 + getpid() % 500);
        pid_ = fork();
        if (pid_ == 0) {
            freopen("/dev/null", "w", stderr);
            execl("/usr/bin/Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "640x800x24", "-nolisten",
                  "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        for (int i = 0; i < 500; ++i) {
            struct stat st;
            if (stat(socket.c_str(), &st) == 0) {
                ready_ = true;
                break;
            }
            usleep(10000);
        }
    }
    ~PrivateXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

std::vector<InputEvent> drain(SdlScreen& s) {
    std::vector<InputEvent> out;
    s.waitForInput(200, -1, out);
    return out;
}

}  // namespace

TEST(SdlScreen, OpensAWindowPresentsFramesAndTranslatesInput) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QWS_SCALE", "2", 1);
    QString error;
    auto screen = SdlScreen::open(QSize(240, 320), error);
    ASSERT_TRUE(screen) << error.latin1();

    QImage frame(240, 320, QImage::Format_RGB32);
    frame.fill(0xff204080u);
    screen->present(frame, QRect(0, 0, 240, 320));
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(1));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 480);
    EXPECT_EQ(surface->h, 640);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F1;
    SDL_PushEvent(&e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "a\xC3\xA9");
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 21;
    e.button.y = 41;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);

    std::vector<InputEvent> got;
    for (int i = 0; i < 20 && got.size() < 8; ++i) {
        auto more = drain(*screen);
        got.insert(got.end(), more.begin(), more.end());
    }
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0].key, Qt::Key_F1);
    EXPECT_EQ(got[1].key, Qt::Key_Return);
    EXPECT_EQ(got[2].type, InputEvent::KeyPress);
    EXPECT_EQ(got[2].key, 'A');
    EXPECT_EQ(got[2].text, "a");
    EXPECT_EQ(got[3].type, InputEvent::KeyRelease);
    EXPECT_EQ(got[4].text.utf16(), std::u16string(u"\u00E9"));
    EXPECT_EQ(got[6].type, InputEvent::MousePress);
    EXPECT_EQ(got[6].pos, QPoint(10, 20));
    EXPECT_EQ(got[7].type, InputEvent::Close);

    // A readable wake descriptor cuts a wait short.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    std::vector<InputEvent> none;
    screen->waitForInput(-1, fds[0], none);
    EXPECT_TRUE(none.empty());
    close(fds[0]);
    close(fds[1]);
}

TEST(SdlScreen, WithoutADisplayTheErrorSaysWhatToDo) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    QString error;
    // Asked for a window, and by default (the test's standard input is no
    // terminal either): one line that names the ways out.
    for (const char* choice : {"sdl", ""}) {
        if (!*choice && isatty(0) && isatty(1)) continue;  // run by hand: the terminal would be taken
        setenv("QWS_DISPLAY", choice, 1);
        error = QString();
        EXPECT_EQ(Screen::create(QSize(240, 320), error), nullptr) << choice;
        EXPECT_TRUE(error.contains("QWS_DISPLAY=offscreen")) << error.latin1();
        EXPECT_TRUE(error.contains("QWS_DISPLAY=terminal")) << error.latin1();
        EXPECT_EQ(error.find('\n'), -1);
    }

    setenv("QWS_DISPLAY", "vga", 1);
    EXPECT_EQ(Screen::create(QSize(240, 320), error), nullptr);
    EXPECT_TRUE(error.contains("vga")) << error.latin1();
    unsetenv("QWS_DISPLAY");
}
