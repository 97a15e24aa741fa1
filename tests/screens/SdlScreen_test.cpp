// The window screen on a private X server (Xvfb). Input is pushed into SDL's
// own queue, as the X server would deliver it.
#include "sdl/SdlScreen.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PrivateXServer.h"
#include "QApplication.h"
#include "QEventLoop.h"
#include "QImage.h"
#include "QWidget.h"
#include "Qt.h"
#include "TempDir.h"
#include "WindowOnX.h"
#include "XMessages.h"
#include "sdl/SurfaceCanvas.h"
#include "sdl/WaylandCanvas.h"

using phonetk::InputEvent;
using phonetk::Screen;
using phonetk::SdlScreen;

namespace {

// Waits once, for at most 200 ms and with no wake descriptor (-1), and hands back what the screen
// made of the queued SDL events. The vector is new in each call, so a caller that gathers several
// calls has to join the results itself.
std::vector<InputEvent> drain(SdlScreen& s) {
    std::vector<InputEvent> out;
    s.waitForInput(200, -1, out);
    return out;
}

}  // namespace

TEST(SdlScreen, OpensAWindowPresentsFramesAndTranslatesInput) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    const auto screen = openWindowOn(x, "2");
    ASSERT_NE(screen, nullptr);
    showColour(*screen, 0xff204080u);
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
    // Both variables have to go, since either one could lead to a display on the machine that runs
    // the test.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Asked for a window, and by default (the test's standard input is no
    // terminal either): one line that names the ways out.
    for (const char* choice : {"sdl", ""}) {
        if (!*choice && isatty(0) && isatty(1))
            continue;  // run by hand: the terminal would be taken
        setenv("QWS_DISPLAY", choice, 1);
        const auto screen = Screen::create(QSize(240, 320));
        ASSERT_FALSE(screen) << choice;
        const std::string& error = screen.failure().why();
        EXPECT_NE(error.find("QWS_DISPLAY=offscreen"), std::string::npos) << error;
        EXPECT_NE(error.find("QWS_DISPLAY=terminal"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }

    // A name that is no known choice is refused too, and the error has to repeat it so that a
    // typing mistake can be seen.
    setenv("QWS_DISPLAY", "vga", 1);
    const auto screen = Screen::create(QSize(240, 320));
    ASSERT_FALSE(screen);
    EXPECT_NE(screen.failure().why().find("vga"), std::string::npos) << screen.failure().why();
    unsetenv("QWS_DISPLAY");
}

// scaleFor needs no display, so the table covers its rules directly. Unset or empty means 2, or
// less where 2 does not fit: 2 x 320 = 640 is too high for 600, so 1. A usable number that is too
// large is lowered: 4 x 320 = 1280 exceeds 1024, 3 x 320 = 960 does not. Text that is no accepted
// number falls back to the default instead, which is why "9" gives 2 and not 3 on the same
// display.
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
        // Starts with text in it, so the rows without a note also prove that scaleFor empties the
        // string when it has nothing to say.
        std::string note = "stale";
        EXPECT_EQ(SdlScreen::scaleFor(c.setting, phone, c.usable, note), c.scale) << what;
        EXPECT_EQ(!note.empty(), c.noted) << what << ": " << note;
        if (c.noted) {
            // Rows that expect a note all have a setting, so the string here is never built from a
            // null pointer. The note must name both the refused setting and the scale used in its
            // place.
            EXPECT_NE(note.find("QWS_SCALE=" + std::string(c.setting)), std::string::npos) << note;
            EXPECT_NE(note.find("using " + std::to_string(c.scale)), std::string::npos) << note;
            EXPECT_EQ(note.find('\n'), std::string::npos);
        }
    }
}

// A window that holds the phone gets the largest whole multiple, centred: in 1000x700, 3x would
// need a height of 960, so it is 2x at ((1000 - 480) / 2, (700 - 640) / 2) = (260, 30). A smaller
// window gets a fraction with the proportions kept: 300x300 gives a width of 240 * 300 / 320 =
// 225, and (300 - 225) / 2 = 37.5 is cut to 37.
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

// Reads a pixel from the surface SDL keeps for the window, as drawn, without asking the X server.
// Rows are found by pitch, as they may be padded, and a pixel is taken to be four bytes wide.
// SDL_GetRGB undoes the surface's own channel order, so the result compares with qRgb whatever the
// format. Without a surface the result is 0.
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
    const auto screen = openWindowOn(x, nullptr);
    ASSERT_NE(screen, nullptr);
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);  // nothing to show yet
    std::vector<InputEvent> in;
    screen->waitForInput(100, -1, in);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);

    showColour(*screen, 0xff3070a0u);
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
    const auto screen = openWindowOn(x, nullptr);
    ASSERT_NE(screen, nullptr);
    SDL_Window* window = SDL_GetWindowFromID(1);
    showColour(*screen, 0xff808080u);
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

// ---- When the window cannot show pictures ----

namespace {

// The real window surface, except that one call of one kind fails.
class FailingCanvas : public phonetk::WindowCanvas {
public:
    // Orders for the canvas and its call counts in one place. The test owns it, not the canvas,
    // because the screen owns the canvas and the counts are still needed when the screen has
    // failed or is gone.
    struct Plan {
        int failPixelsAt = 0;  // the n-th pixels() call fails (0: none)
        int failShowAt = 0;    // the n-th show() call fails
        int pixelsCalls = 0;
        int showCalls = 0;
    };
    // Keeps a reference to the plan, so the plan must outlive the canvas and the screen that holds
    // it.
    FailingCanvas(SDL_Window* window, Plan& plan) : real_(window), plan_(plan) {}

    phonetk::Result<SDL_Surface*> pixels() override {
        // Counted before the comparison, so the first call is number 1 and a plan of 0 never
        // matches. Only that one call fails; the next would reach the real surface again. A screen
        // that stays stopped therefore does so by its own decision.
        if (++plan_.pixelsCalls == plan_.failPixelsAt)
            return phonetk::Failure("no pixels from the test");
        return real_.pixels();
    }
    phonetk::Result<> show(const SDL_Rect* rects, int count) override {
        if (++plan_.showCalls == plan_.failShowAt)
            return phonetk::Failure("the test's display refused the picture");
        return real_.show(rects, count);
    }

private:
    phonetk::SurfaceCanvas real_;
    Plan& plan_;
};

// Options that make SdlScreen::open build a FailingCanvas around its new window. The lambda holds
// the plan by reference, so the plan has to be declared before the screen and live longer.
SdlScreen::Options failingAt(FailingCanvas::Plan& plan) {
    SdlScreen::Options options;
    options.canvas =
        [&plan](SDL_Window* w) -> phonetk::Result<std::unique_ptr<phonetk::WindowCanvas>> {
        return std::unique_ptr<phonetk::WindowCanvas>(new FailingCanvas(w, plan));
    };
    return options;
}

QImage plainFrame(QRgb colour) {
    QImage frame(240, 320, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

}  // namespace

TEST(SdlScreen, ACanvasThatFailsAtOpenGivesNoScreenAndSaysWhy) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    // The check at open: the window's pixels, then a black frame shown.
    const struct {
        int failPixelsAt, failShowAt;
        const char* reason;
    } cases[] = {
        {1, 0, "no pixels from the test"},
        {0, 1, "the test's display refused the picture"},
    };
    for (const auto& c : cases) {
        // A new plan for each row, since the call numbers count from the opening of the window.
        FailingCanvas::Plan plan;
        plan.failPixelsAt = c.failPixelsAt;
        plan.failShowAt = c.failShowAt;
        const auto screen = SdlScreen::open(QSize(240, 320), failingAt(plan));
        ASSERT_FALSE(screen) << c.reason;
        const std::string& error = screen.failure().why();
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The canvas's own reason must arrive wrapped in the screen's message, with both parts on
        // one line.
        EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(SdlScreen, APresentThatFailsStopsTheScreenForGood) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    // Calls at open: pixels 1, show 1. The first present (whole window):
    // pixels 2, show 2; the next one (the dirty part): pixels 3, show 3.
    const struct {
        int failPixelsAt, failShowAt;
        int failingPresent;  // 1: the first present fails, 2: the second
        const char* reason;
    } cases[] = {
        {2, 0, 1, "no pixels from the test"},
        {0, 2, 1, "the test's display refused the picture"},
        {3, 0, 2, "no pixels from the test"},
        {0, 3, 2, "the test's display refused the picture"},
    };
    for (const auto& c : cases) {
        FailingCanvas::Plan plan;
        plan.failPixelsAt = c.failPixelsAt;
        plan.failShowAt = c.failShowAt;
        auto opened = SdlScreen::open(QSize(240, 320), failingAt(plan));
        ASSERT_TRUE(opened) << opened.failure().why();
        auto screen = std::move(opened).value();
        // Two presents in every row. The failure has to be empty before the failing present and
        // set from then on: where the first one fails, it must still be there after the second.
        for (int i = 1; i <= 2; ++i) {
            screen->present(plainFrame(0xff102030u + i), QRect(0, 0, 10, 10));
            EXPECT_EQ(screen->failure().isEmpty(), i < c.failingPresent) << c.reason << " " << i;
        }
        EXPECT_TRUE(screen->failure().contains(c.reason)) << screen->failure().latin1();
        EXPECT_EQ(screen->failure().find('\n'), -1);
        // Nothing more is drawn, and waiting does not hold the program up.
        const int pixelsCalls = plan.pixelsCalls, showCalls = plan.showCalls;
        screen->present(plainFrame(0xff000000u), QRect(0, 0, 240, 320));
        std::vector<InputEvent> in;
        // No time limit and no wake descriptor: a screen that still waited for events would hang
        // here, so returning at all is part of the check.
        screen->waitForInput(-1, -1, in);
        screen->setStatusText("Converting 5%");
        // Had the screen tried to draw again, the call would have been counted even though the
        // plan lets it succeed.
        EXPECT_EQ(plan.pixelsCalls, pixelsCalls);
        EXPECT_EQ(plan.showCalls, showCalls);
    }
}

TEST(SdlScreen, AFailedScreenEndsTheApplicationWithOneLineAndStatus1) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    // The application runs in a child process, because what is tested is how a process ends: its
    // exit status and everything it writes to standard error. The child leaves through _exit, so
    // it never goes on to run the rest of the test program.
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);  // a hang ends the child, not the test run
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        setenv("DISPLAY", x.display().c_str(), 1);
        // Static, so it lasts until the child process ends and outlives the screen that refers to
        // it.
        static FailingCanvas::Plan plan;
        plan.failShowAt = 3;  // the second present
        auto screen = SdlScreen::open(QSize(240, 320), failingAt(plan));
        // A status of its own, so a window that did not open is not taken for the expected 1.
        if (!screen) _exit(20);
        int argc = 1;
        char name[] = "phone";
        char* argv[] = {name, nullptr};
        int status = 0;
        {
            // The application takes over the screen. The block around it ends both before _exit,
            // which runs no destructors.
            QApplication app(argc, argv, std::move(screen).value());
            QWidget window;
            window.setGeometry(0, 0, 240, 320);
            window.show();
            // a second frame, once the first is on the screen
            QApplication::whenFirstFramePresented([&window] { window.update(); });
            // The show at open was call 1 and the first frame call 2, so the update asked for
            // above makes the failing call 3. Nothing else ends this loop, which must then return
            // by itself.
            status = app.exec();
        }
        _exit(status);
    }
    // The parent has to give up its copy of the write end, or the read loop below would never see
    // the end of the output.
    close(err[1]);
    std::string said;
    char buf[512];
    // Reads until the child has closed its end, and before waitpid, so that a child with much to
    // say cannot block on a full pipe.
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, n);
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    // Compared whole, so a second message or a stray warning on standard error fails the test as
    // well. The line starts with the program's name as given in argv.
    EXPECT_EQ(said,
              "phone: the window stopped showing pictures: the test's display refused the "
              "picture\n");
}

// SDL opens windows on these two drivers without complaint, though nobody would see them.
// Screen::create must turn them down by name instead of running unseen.
TEST(SdlScreen, ADriverThatShowsNothingIsRefused) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QWS_DISPLAY", "sdl", 1);
    for (const char* driver : {"dummy", "offscreen"}) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        const auto screen = Screen::create(QSize(240, 320));
        ASSERT_FALSE(screen) << driver;
        const std::string& error = screen.failure().why();
        EXPECT_NE(error.find(std::string("SDL's ") + driver + " video driver shows nothing"),
                  std::string::npos)
            << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // Taken back so that a test run later in the same process chooses its driver afresh.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("QWS_DISPLAY");
}

namespace {

// A socket that takes connections and never answers: a display server that
// hangs.
class SilentServer {
public:
    explicit SilentServer(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // bind fails on a path that exists, so a socket file left by an earlier run is removed
        // first.
        unlink(path.c_str());
        // Listening is enough for a client to connect, as the kernel completes up to the backlog
        // of connections without an accept. The client then waits for a reply that never comes. If
        // a step fails, the later ones are skipped and ready() says false.
        ready_ = fd_ >= 0 &&
                 bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 8) == 0;
    }
    ~SilentServer() {
        if (fd_ >= 0) close(fd_);
        // Closing a Unix socket leaves its file behind, so the path is kept to remove it here.
        unlink(path_.c_str());
    }
    bool ready() const { return ready_; }

private:
    std::string path_;
    int fd_ = -1;
    bool ready_ = false;
};

}  // namespace

TEST(SdlScreen, ASilentWaylandCompositorIsAskedBrieflyAndX11TakesOver) {
    TempDir dir("silent-wayland");
    SilentServer wayland(dir.file("wayland-0"));
    ASSERT_TRUE(wayland.ready());
    // The question is first put on its own, without a screen, to pin down the wording that the
    // errors below pass on.
    const phonetk::Result<> answered =
        phonetk::WaylandCanvas::answers(dir.file("wayland-0").c_str(), 200);
    ASSERT_FALSE(answered);
    EXPECT_NE(answered.failure().why().find("does not answer"), std::string::npos)
        << answered.failure().why();

    // An absolute path, which Wayland clients take as it is instead of looking in XDG_RUNTIME_DIR.
    setenv("WAYLAND_DISPLAY", dir.file("wayland-0").c_str(), 1);
    unsetenv("QWS_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // Nothing else to show on: the reason, at once.
    unsetenv("DISPLAY");
    // Asks for a window outright, so that a run by hand does not fall back to the terminal.
    setenv("QWS_DISPLAY", "sdl", 1);
    {
        const auto screen = Screen::create(QSize(240, 320));
        ASSERT_FALSE(screen);
        EXPECT_NE(screen.failure().why().find("does not answer"), std::string::npos)
            << screen.failure().why();
    }
    unsetenv("QWS_DISPLAY");

    // With X11 there too: one line says so, and the window is on X11.
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    testing::internal::CaptureStderr();
    auto screen = Screen::create(QSize(240, 320));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(screen) << screen.failure().why();
    // SDL itself confirms the driver, so the message alone is not taken as proof of the change to
    // X11.
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    EXPECT_NE(said.find("does not answer): using a window on X11 instead\n"), std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    screen.value().reset();
    unsetenv("WAYLAND_DISPLAY");
}

TEST(SdlScreen, ASilentXServerEndsTheStartWithOneLineAndStatus1) {
    // SDL waits for an X server's answer for ever; the start gives up.
    mkdir("/tmp/.X11-unix", 01777);
    // Display :N is reached through the socket file XN in this directory. The process id spreads
    // parallel runs over 600 to 899: process 1234 gets 600 + 34 = 634.
    const int number = 600 + getpid() % 300;
    SilentServer x("/tmp/.X11-unix/X" + std::to_string(number));
    ASSERT_TRUE(x.ready());
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QWS_DISPLAY", "sdl", 1);
        // Screen::create is expected not to return at all here but to end the process with status
        // 1. Were it to return, the child would leave with 0 or 20, and either fails the status
        // check below.
        _exit(Screen::create(QSize(240, 320)) ? 0 : 20);
    }
    close(err[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, n);
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("the display server did not answer within 4 seconds"), std::string::npos)
        << said;
    // Just one line end in all that was written, so neither SDL nor the screen may add a message
    // of its own.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}
