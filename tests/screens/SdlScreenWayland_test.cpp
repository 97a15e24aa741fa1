// The window screen on a private headless Wayland desktop (sway): what the
// compositor shows is read back with grim, keys and text come from a virtual
// keyboard (wtype), closing and resizing are asked of the compositor.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PixelProbes.h"
#include "QImage.h"
#include "Qt.h"
#include "WaylandSession.h"
#include "sdl/SdlScreen.h"

using phonetk::InputEvent;
using phonetk::SdlScreen;

namespace {

// Set once SDL has had a window on Wayland in this process (ctest runs each
// test as a process of its own).
bool waylandWindowOpened = false;

}  // namespace

// The leak checker's check at exit is off in a process that had a window on
// Wayland: SDL 2.26 gives every such window OpenGL (Mesa, in software here)
// and unloads it at SDL_Quit, leaving Mesa's process-wide allocations behind
// with no library left to name them by (so no suppression can match), and
// it keeps xkbcommon's state for every keymap the keyboard sends. The
// address checks stay on.
extern "C" int __lsan_is_turned_off() { return waylandWindowOpened ? 1 : 0; }

namespace {

constexpr QRgb Red = 0xffd02010u, Green = 0xff20c040u, Blue = 0xff2040d0u, Yellow = 0xffe0d020u;

// A phone frame in four coloured quarters, so that a picture turned,
// mirrored or shifted is told from the right one.
QImage quarters() {
    QImage frame(240, 320, QImage::Format_RGB32);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x)
            frame.setPixel(x, y, y < 160 ? (x < 120 ? Red : Green) : (x < 120 ? Blue : Yellow));
    return frame;
}

QRgb rgb(QRgb c) { return c & 0xffffffu; }

// One compositor for the whole program; every test opens its own window.
class SdlScreenOnWayland : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session_ = new WaylandSession; }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }
    void SetUp() override {
        if (session_->missingTools()) GTEST_SKIP() << session_->unavailable();
        ASSERT_TRUE(session_->ready()) << session_->unavailable();
        session_->enter();
        unsetenv("QWS_SCALE");
        waylandWindowOpened = true;
        auto opened = SdlScreen::open(QSize(240, 320));
        ASSERT_TRUE(opened) << opened.failure().why();
        screen_ = std::move(opened).value();
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "wayland");
    }
    void TearDown() override {
        screen_.reset();
        WaylandSession::leave();
    }

    WaylandSession& session() { return *session_; }
    SdlScreen& screen() { return *screen_; }

    // Presents the frame and waits until the compositor has mapped the
    // window; its place on the output.
    QRect show(const QImage& frame) {
        screen_->present(frame, frame.rect());
        QRect placed;
        for (int i = 0; i < 250 && placed.isEmpty(); ++i) {
            pump(20);
            placed = session_->windowRectNow(getpid());
        }
        return placed;
    }
    // Lets the screen take what the compositor sent for ms milliseconds.
    std::vector<InputEvent> pump(int ms) {
        std::vector<InputEvent> in;
        screen_->waitForInput(ms, -1, in);
        return in;
    }
    // Screenshots, answering the compositor in between, until done says the
    // picture is what it should be (about ten seconds at most); the last one.
    QImage shotUntil(const std::function<bool(const QImage&)>& done) {
        QImage shot;
        for (int i = 0; i < 50; ++i) {
            pump(20);
            shot = session_->screenshot();
            if (!shot.isNull() && done(shot)) break;
            pump(180);
        }
        return shot;
    }
    // Input events until pred holds for one of them (about ten seconds at
    // most); all of them.
    std::vector<InputEvent> inputUntil(const std::function<bool(const InputEvent&)>& pred) {
        std::vector<InputEvent> got;
        for (int i = 0; i < 100; ++i) {
            for (const InputEvent& e : pump(100)) {
                got.push_back(e);
                if (pred(e)) return got;
            }
        }
        return got;
    }

private:
    static WaylandSession* session_;
    std::unique_ptr<SdlScreen> screen_;
};

WaylandSession* SdlScreenOnWayland::session_ = nullptr;

}  // namespace

TEST_F(SdlScreenOnWayland, TheCompositorShowsEachFrameAtTwiceTheSize) {
    const QRect window = show(quarters());
    ASSERT_EQ(window.size(), QSize(480, 640)) << session().log();
    // Every window floats centred on the 640x800 output.
    EXPECT_EQ(window.topLeft(), QPoint(80, 80));

    // Each quarter whole, at 2x, and nothing of the phone outside the window.
    const QRect quarter[4] = {
        {80, 80, 240, 320}, {320, 80, 240, 320}, {80, 400, 240, 320}, {320, 400, 240, 320}};
    const QRgb colour[4] = {Red, Green, Blue, Yellow};
    const QImage shot =
        shotUntil([&](const QImage& s) { return countColor(s, quarter[0], Red) == 240 * 320; });
    ASSERT_FALSE(shot.isNull()) << session().log();
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(countColor(shot, quarter[q], colour[q]), 240 * 320) << "quarter " << q;
    for (QRgb c : colour) EXPECT_EQ(countColor(shot, QRect(0, 0, 640, 80), c), 0);

    // A later frame that changes a small part: only that part is new, at its
    // place (phone (10,20)-(19,29) is window (20,40)-(39,59)).
    QImage next = quarters();
    for (int y = 20; y < 30; ++y)
        for (int x = 10; x < 20; ++x) next.setPixel(x, y, Blue);
    screen().present(next, QRect(10, 20, 10, 10));
    const QRect changed(80 + 20, 80 + 40, 20, 20);
    const QImage after =
        shotUntil([&](const QImage& s) { return countColor(s, changed, Blue) == 20 * 20; });
    EXPECT_EQ(countColor(after, changed, Blue), 20 * 20);
    EXPECT_EQ(countColor(after, quarter[0], Red), 240 * 320 - 20 * 20);
    EXPECT_EQ(countColor(after, quarter[3], Yellow), 240 * 320);
}

TEST_F(SdlScreenOnWayland, KeysAndTextFromTheKeyboardArriveInOrder) {
    ASSERT_FALSE(show(quarters()).isEmpty()) << session().log();
    ASSERT_TRUE(session().keys({"F1", "Return", "Down"}));
    ASSERT_TRUE(session().type("m\xC3\xBAg"));  // "múg": a letter outside ASCII too
    ASSERT_TRUE(session().keys({"BackSpace"}));
    std::vector<InputEvent> presses;
    for (const InputEvent& e : inputUntil([](const InputEvent& e) {
             return e.type == InputEvent::KeyRelease && e.key == Qt::Key_Backspace;
         }))
        if (e.type == InputEvent::KeyPress) presses.push_back(e);
    ASSERT_EQ(presses.size(), 7u);
    EXPECT_EQ(presses[0].key, Qt::Key_F1);
    EXPECT_EQ(presses[1].key, Qt::Key_Return);
    EXPECT_EQ(presses[2].key, Qt::Key_Down);
    EXPECT_EQ(presses[3].text, "m");
    EXPECT_EQ(presses[3].key, 'M');
    EXPECT_EQ(presses[4].text.utf16(), std::u16string(u"\u00FA"));
    EXPECT_EQ(presses[5].text, "g");
    EXPECT_EQ(presses[6].key, Qt::Key_Backspace);
    for (int i : {0, 1, 2, 6}) EXPECT_TRUE(presses[i].text.isEmpty()) << i;
}

TEST_F(SdlScreenOnWayland, TheCompositorHasTheTitleWithTheStatus) {
    ASSERT_FALSE(show(quarters()).isEmpty()) << session().log();
    const auto titleBecomes = [&](const std::string& want) {
        std::string title;
        for (int i = 0; i < 100 && (title = session().windowTitle(getpid())) != want; ++i) pump(50);
        return title;
    };
    screen().setStatusText("MP4 5%");
    screen().setTitle("Trivane");
    EXPECT_EQ(titleBecomes("Trivane - MP4 5%"), "Trivane - MP4 5%");
    screen().setStatusText("");
    EXPECT_EQ(titleBecomes("Trivane"), "Trivane");
}

TEST_F(SdlScreenOnWayland, ClosedByTheCompositorTheScreenSaysClose) {
    ASSERT_FALSE(show(quarters()).isEmpty()) << session().log();
    ASSERT_TRUE(session().command("[pid=" + std::to_string(getpid()) + "] kill"));
    const auto got = inputUntil([](const InputEvent& e) { return e.type == InputEvent::Close; });
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().type, InputEvent::Close);
}

TEST_F(SdlScreenOnWayland, ResizedByTheCompositorThePhoneIsShrunkAndCentred) {
    ASSERT_FALSE(show(quarters()).isEmpty()) << session().log();
    ASSERT_TRUE(session().command("[pid=" + std::to_string(getpid()) + "] resize set 300 300"));
    QRect window;
    for (int i = 0; i < 100 && window.size() != QSize(300, 300); ++i) {
        pump(50);
        window = session().windowRectNow(getpid());
    }
    ASSERT_EQ(window.size(), QSize(300, 300));
    // The phone at 225x300, 37 pixels in from the window's left edge; black
    // beside it. The compositor may still place the window after its size
    // changed: wait until the output shows the settled window, read again
    // with each picture (a timeout keeps every check below failing when it
    // never settles).
    QRect phone;
    const QImage shot = shotUntil([&](const QImage& s) {
        window = session().windowRectNow(getpid());
        phone = QRect(window.x() + 37, window.y(), 225, 300);
        return window.size() == QSize(300, 300) &&
               rgb(s.pixel(phone.x() + 2, phone.y() + 2)) == rgb(Red) &&
               rgb(s.pixel(phone.right() - 2, phone.bottom() - 2)) == rgb(Yellow) &&
               countColor(s, QRect(window.x(), window.y(), 30, 300), 0xff000000u) == 30 * 300 &&
               countColor(s, QRect(0, window.bottom() + 1, 640, 800), Blue) == 0;
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(rgb(shot.pixel(phone.x() + 2, phone.y() + 2)), rgb(Red));
    EXPECT_EQ(rgb(shot.pixel(phone.right() - 2, phone.y() + 2)), rgb(Green));
    EXPECT_EQ(rgb(shot.pixel(phone.x() + 2, phone.bottom() - 2)), rgb(Blue));
    EXPECT_EQ(rgb(shot.pixel(phone.right() - 2, phone.bottom() - 2)), rgb(Yellow));
    EXPECT_EQ(countColor(shot, QRect(window.x(), window.y(), 30, 300), 0xff000000u), 30 * 300);
    EXPECT_EQ(countColor(shot, QRect(phone.right() + 6, window.y(), 30, 300), 0xff000000u),
              30 * 300);
    // Nothing of the window at its former size is left on the output.
    EXPECT_EQ(countColor(shot, QRect(0, window.bottom() + 1, 640, 800), Blue), 0);
}
