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
#include <cstring>
#include <string>

#include "QImage.h"
#include "Qt.h"
#include "XMessages.h"

using phonetk::InputEvent;
using phonetk::Screen;
using phonetk::SdlScreen;

namespace {

class PrivateXServer {
public:
    PrivateXServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        display_ = ":" + std::to_string(70 + getpid() % 500);
        pid_ = fork();
        if (pid_ == 0) {
            freopen("/dev/null", "w", stderr);
            execl("/usr/bin/Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "640x800x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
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
        if (!*choice && isatty(0) && isatty(1))
            continue;  // run by hand: the terminal would be taken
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

TEST(SdlScreen, ScaleIsTheSettingWithinWhatTheDisplayHolds) {
    const QSize phone(240, 320);
    const struct {
        const char* setting;
        QSize usable;
        int scale;
        bool noted;
    } cases[] = {
        {nullptr, {1920, 1080}, 2, false},  // 2 where it fits
        {nullptr, {3840, 2160}, 2, false},
        {nullptr, {1024, 600}, 1, false},  // a small laptop: the largest that fits
        {"", {1280, 1024}, 2, false},
        {"1", {1280, 1024}, 1, false},
        {"3", {1280, 1024}, 3, false},
        {"4", {1280, 1024}, 3, true},  // would put the soft keys off-screen
        {"4", {3840, 2160}, 4, false},
        {"2", {1024, 600}, 1, true},
        {"abc", {1280, 1024}, 2, true},
        {"0", {1280, 1024}, 2, true},
        {"9", {1280, 1024}, 2, true},
        {"2x", {1280, 1024}, 2, true},
        {"-1", {1024, 600}, 1, true},
    };
    for (const auto& c : cases) {
        const std::string what = c.setting ? c.setting : "(unset)";
        std::string note = "stale";
        EXPECT_EQ(SdlScreen::scaleFor(c.setting, phone, c.usable, note), c.scale) << what;
        EXPECT_EQ(!note.empty(), c.noted) << what << ": " << note;
        if (c.noted) {
            EXPECT_NE(note.find("QWS_SCALE=" + std::string(c.setting)), std::string::npos) << note;
            EXPECT_NE(note.find("using " + std::to_string(c.scale)), std::string::npos) << note;
            EXPECT_EQ(note.find('\n'), std::string::npos);
        }
    }
}

TEST(SdlScreen, PhoneIsScaledToFitTheWindowAndCentred) {
    const QSize phone(240, 320);
    const struct {
        QSize window;
        QRect placed;
    } cases[] = {
        {{480, 640}, {0, 0, 480, 640}},
        {{500, 700}, {10, 30, 480, 640}},  // a little larger: centred at 2x
        {{1000, 700}, {260, 30, 480, 640}},
        {{300, 300}, {37, 0, 225, 300}},   // smaller: shrunk to the height
        {{120, 400}, {0, 120, 120, 160}},  // narrow: shrunk to the width
        {{240, 320}, {0, 0, 240, 320}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SdlScreen::placement(phone, c.window), c.placed)
            << c.window.width() << "x" << c.window.height();
}

namespace {

QRgb surfacePixel(SDL_Window* w, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (!s) return 0;
    Uint32 p = 0;
    SDL_LockSurface(s);
    std::memcpy(&p, static_cast<const char*>(s->pixels) + y * s->pitch + x * 4, 4);
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return qRgb(r, g, b);
}

}  // namespace

TEST(SdlScreen, HiddenUntilTheFirstFrameThenRedrawnWhenResized) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    unsetenv("QWS_SCALE");
    QString error;
    auto screen = SdlScreen::open(QSize(240, 320), error);
    ASSERT_TRUE(screen) << error.latin1();
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);  // nothing to show yet
    std::vector<InputEvent> in;
    screen->waitForInput(100, -1, in);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);

    QImage frame(240, 320, QImage::Format_RGB32);
    frame.fill(0xff3070a0u);
    screen->present(frame, QRect(0, 0, 240, 320));
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(QSize(w, h), QSize(480, 640));  // the default scale fits the 640x800 display

    // Made smaller from outside: the whole phone shrunk and centred.
    SDL_SetWindowSize(window, 300, 300);
    for (int i = 0; i < 20; ++i) {
        screen->waitForInput(50, -1, in);
        SDL_GetWindowSize(window, &w, &h);
        if (w == 300 && h == 300) break;
    }
    ASSERT_EQ(QSize(w, h), QSize(300, 300));
    screen->waitForInput(100, -1, in);
    EXPECT_EQ(surfacePixel(window, 150, 150), qRgb(0x30, 0x70, 0xa0));
    EXPECT_EQ(surfacePixel(window, 40, 299), qRgb(0x30, 0x70, 0xa0));  // bottom-left corner
    EXPECT_EQ(surfacePixel(window, 10, 150), qRgb(0, 0, 0));           // beside it

    // A click lands on the phone pixel it shows.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 150;  // (150 - 37) * 240 / 225 = 120.5
    e.button.y = 150;
    SDL_PushEvent(&e);
    in.clear();
    screen->waitForInput(200, -1, in);
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.back().pos, QPoint(120, 160));

    // The status in the title, after the main window's title; a status set
    // before the title keeps showing after it.
    screen->setStatusText("Converting 5%");
    screen->setTitle("Phone");
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), "Phone - Converting 5%");
    screen->setStatusText("");
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), "Phone");
}

TEST(SdlScreen, WaitingSendsNoMessagesToTheWindow) {
    // A message still on its way to the window when the program ends and
    // destroys it makes SDL_Quit fail with an X error (BadWindow, X_SendEvent)
    // and the program exit with status 1; waiting must not send any, also
    // when the window is resized from outside meanwhile.
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    unsetenv("QWS_SCALE");
    QString error;
    auto screen = SdlScreen::open(QSize(240, 320), error);
    ASSERT_TRUE(screen) << error.latin1();
    SDL_Window* window = SDL_GetWindowFromID(1);
    QImage frame(240, 320, QImage::Format_RGB32);
    frame.fill(0xff808080u);
    screen->present(frame, QRect(0, 0, 240, 320));
    XMessages messages;
    const std::string id = std::to_string(XMessages::xWindow(window));
    for (const char* size : {"300 300", "500 700"}) {
        // resized by another program while the screen waits
        ASSERT_EQ(system(("(sleep 0.1; xdotool windowsize " + id + " " + size + ") &").c_str()), 0);
        std::vector<InputEvent> in;
        for (int i = 0; i < 10; ++i) screen->waitForInput(50, -1, in);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(QSize(w, h), QSize(500, 700));  // the resizes did happen
    EXPECT_EQ(messages.count(), 0);
}
