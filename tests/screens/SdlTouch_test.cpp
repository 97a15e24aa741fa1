// Fingers on the window screen, on a private X server: SDL's finger events,
// pushed into its queue as a touch screen would deliver them (0 to 1 across
// the window), land on the phone pixel under them at any scale and place,
// full screen too; one finger at a time; and the mouse events SDL makes up
// from touches (and the touches it makes up from the mouse) are not read a
// second time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Fingers.h"
#include "PointerInput.h"
#include "PrivateXServer.h"
#include "QApplication.h"
#include "QImage.h"
#include "SignalSpy.h"
#include "WindowOnX.h"
#include "XScreenshot.h"
#include "ZKbMainWidget.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZStyle.h"
#include "sdl/SdlScreen.h"

using phonetk::InputEvent;
using phonetk::SdlScreen;

namespace {

void mouseButton(Uint32 type, int x, int y, Uint32 which) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// Everything the screen reads from what was pushed.
std::vector<std::string> read(SdlScreen& screen) {
    std::vector<std::string> out;
    for (int quiet = 0; quiet < 3;) {
        std::vector<InputEvent> in;
        screen.waitForInput(50, -1, in);
        quiet = in.empty() ? quiet + 1 : 0;
        for (const InputEvent& e : in) out.push_back(describePointer(e));
    }
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(SdlTouch, FingersLandOnThePhonePixelUnderThemOneFingerAtATime) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    const auto screen = openWindowOn(x, "2");
    ASSERT_NE(screen, nullptr);
    showColour(*screen, 0xff204080u);
    read(*screen);
    const Fingers at2x{QSize(480, 640)};

    at2x.down(21, 41);
    at2x.move(101, 201);
    at2x.move(100, 200);     // the same phone pixel: no move
    at2x.down(300, 300, 2);  // a second finger, and its moves and lift: not read
    at2x.move(310, 300, 2);
    at2x.up(310, 300, 2);
    // What SDL makes up from the finger, and from the mouse: not read again.
    mouseButton(SDL_MOUSEBUTTONDOWN, 101, 201, SDL_TOUCH_MOUSEID);
    mouseButton(SDL_MOUSEBUTTONUP, 101, 201, SDL_TOUCH_MOUSEID);
    at2x.push(SDL_FINGERDOWN, 0, 50, 50, SDL_MOUSE_TOUCHID);
    // Out past the right edge and the bottom while down: held to the edge.
    at2x.move(700, 900);
    at2x.up(700, 900);
    EXPECT_EQ(read(*screen), (Lines{"touch press 10,20", "touch move 50,100", "touch move 239,319",
                                    "touch release 239,319"}));

    // The second finger is the one down now: it is read.
    at2x.down(479, 0, 2);
    at2x.up(479, 0, 2);
    // A finger down beside the phone is not, nor what it does afterwards,
    // even on the phone.
    at2x.down(-5, 100, 3);
    at2x.move(100, 100, 3);
    at2x.up(100, 100, 3);
    // The mouse itself still clicks.
    mouseButton(SDL_MOUSEBUTTONDOWN, 21, 41, 0);
    mouseButton(SDL_MOUSEBUTTONUP, 21, 41, 0);
    EXPECT_EQ(read(*screen), (Lines{"touch press 239,0", "touch release 239,0", "mouse press 10,20",
                                    "mouse release 10,20"}));
    unsetenv("QWS_SCALE");
}

TEST(SdlTouch, FullScreenFingersGoThroughThePhonesScaleAndPlace) {
    PrivateXServer x("1024x768x24");
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    const auto screen = openWindowOn(x, nullptr, true);
    ASSERT_NE(screen, nullptr);
    showColour(*screen, 0xffffffffu);
    read(*screen);
    // 1024x768 holds the phone twice over with the status line: at 272,64.
    ASSERT_EQ(
        SdlScreen::placement(QSize(240, 320), QSize(1024, 768), SdlScreen::statusLineHeight(768)),
        QRect(272, 64, 480, 640));
    const Fingers display{QSize(1024, 768)};
    display.down(100, 100);  // beside the phone
    display.up(100, 100);
    display.down(272 + 21, 64 + 41);
    display.move(272 + 479, 64 + 639);
    display.move(1000, 10);  // out of the phone: held to its edge
    display.up(1000, 10);
    EXPECT_EQ(read(*screen), (Lines{"touch press 10,20", "touch move 239,319", "touch move 239,0",
                                    "touch release 239,0"}));
}

namespace {

// A phone window whose content is a list of 30 rows.
struct ListWindow {
    ZKbMainWidget window{ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0};
    ZListBox* list = new ZListBox("%I%M", &window, 0, ZSkinService::clsListBox);
    ListWindow() {
        window.setMainWidgetTitle("Folders");
        for (int i = 0; i < 30; ++i) {
            auto* row = new ZListBoxItem(list, "%I%M");
            row->appendSubItem(1, QString("Folder ") + QString::number(i), true, nullptr);
            list->insertItem(row, -1, true);
        }
        window.setContentWidget(list);
        window.show();
    }
};

}  // namespace

TEST(SdlTouch, AFingerScrollsAListInAWindowAndATapChoosesOnce) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QWS_DISPLAY", "sdl", 1);
    setenv("QWS_SCALE", "2", 1);
    int argc = 1;
    char name[] = "phone";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_NE(app.screen(), nullptr);
    ListWindow w;
    SignalSpy selected(w.list, ZListBox::selectedSignal);
    SignalSpy clicked(w.list, ZListBox::clickedSignal);
    const auto settle = [&] {
        for (int i = 0; i < 5; ++i) app.processEvents();
    };
    app.flush();
    settle();
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    const Fingers at2x{QSize(480, 640)};
    // A window point over a phone point.
    const auto on = [](const QPoint& phone) {
        return QPoint(2 * phone.x() + 1, 2 * phone.y() + 1);
    };

    // Up by four rows, in small steps, from the middle of the list.
    const int h = ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight);
    const QPoint start = on(w.list->mapToGlobal(w.list->itemRect(5).center()));
    at2x.down(start.x(), start.y());
    for (int dy = 6; dy <= 8 * h; dy += 6) at2x.move(start.x(), start.y() - dy);
    at2x.up(start.x(), start.y() - 8 * h);
    settle();
    EXPECT_EQ(w.list->topItem(), 4);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(w.list->currentItem(), -1);

    // A tap on a row, with the mouse events SDL makes up from it: chosen once.
    const QPoint row = on(w.list->mapToGlobal(w.list->itemRect(7).center()));
    at2x.down(row.x(), row.y());
    mouseButton(SDL_MOUSEBUTTONDOWN, row.x(), row.y(), SDL_TOUCH_MOUSEID);
    at2x.up(row.x(), row.y());
    mouseButton(SDL_MOUSEBUTTONUP, row.x(), row.y(), SDL_TOUCH_MOUSEID);
    settle();
    EXPECT_EQ(selected.ints(), std::vector<int>{7});
    EXPECT_EQ(clicked.count(), 0);

    // On the display: the phone as the application drew it, scrolled, each
    // phone pixel a 2x2 block (kept in the build folder to look at).
    app.flush();
    settle();
    const QImage shot = xScreenshot(window);
    shot.save(QString(TEST_BINARY_DIR "/sdl-touch-scrolled-list.png"));
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    const QImage& drawn = app.frame();
    int differ = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x)
            if (shot.pixel(wx + 2 * x, wy + 2 * y) != drawn.pixel(x, y)) ++differ;
    EXPECT_EQ(differ, 0);
    unsetenv("QWS_SCALE");
    unsetenv("QWS_DISPLAY");
}
