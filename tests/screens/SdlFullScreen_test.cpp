// The window screen full screen, on a private 800x600 X server: what reaches
// the display is read back from the X server and compared with a reference
// picture (references/, see tests/support/PictureCompare.h), and the setting
// is read as the program reads it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "PictureCompare.h"
#include "PrivateXServer.h"
#include "QColor.h"
#include "QFont.h"
#include "QImage.h"
#include "QPainter.h"
#include "Qt.h"
#include "TempDir.h"
#include "WindowOnX.h"
#include "XScreenshot.h"
#include "ZApplication.h"
#include "sdl/SdlScreen.h"

using phonetk::InputEvent;
using phonetk::SdlScreen;

namespace {

// A phone picture with edges, colours and text, so scaling and placing show.
QImage phonePicture() {
    QImage frame(240, 320, QImage::Format_RGB32);
    frame.fill(0xffffffffu);
    QPainter p(&frame);
    p.fillRect(0, 0, 240, 32, QColor(0x20, 0x40, 0x90));
    p.setFont(QFont(16, true));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(8, 0, 224, 32), Qt::AlignLeft | Qt::AlignVCenter, "Phone");
    p.fillRect(20, 60, 80, 80, QColor(0xd0, 0x30, 0x30));
    p.fillRect(0, 290, 240, 30, QColor(0x30, 0x30, 0x38));
    p.setPen(QColor(0, 0, 0));
    p.drawRect(0, 0, 240, 320);
    return frame;
}

void settle(SdlScreen& screen) {
    std::vector<InputEvent> in;
    for (int i = 0; i < 5; ++i) screen.waitForInput(20, -1, in);
}

}  // namespace

TEST(SdlFullScreen, ThePhoneAsLargeAsFitsCentredWithTheStatusLineBelow) {
    PrivateXServer x("800x600x24");
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    const auto screen = openWindowOn(x, nullptr, true);
    ASSERT_NE(screen, nullptr);
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    screen->setTitle("Phone");
    screen->present(phonePicture(), QRect(0, 0, 240, 320));
    screen->setStatusText("Converting 42%");
    settle(*screen);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // The title is out of sight: the status is only on its line.
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), "Phone");
    // 800x600 holds the phone once (640 would not leave room for the line):
    // at (280, 140), the status line under it.
    EXPECT_TRUE(matchesReference(xScreenshot(window), "sdl-fullscreen-800x600", 0));

    // A click lands on the phone pixel under it; one beside the phone on none.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 280 + 120;
    e.button.y = 140 + 160;
    SDL_PushEvent(&e);
    e.button.x = 100;
    SDL_PushEvent(&e);
    std::vector<InputEvent> in;
    screen->waitForInput(200, -1, in);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].pos, QPoint(120, 160));

    // The status line goes with its text, and the picture stays.
    screen->setStatusText("");
    QImage shown = xScreenshot(window);
    for (int y = 461; y < 490; ++y)
        for (int x = 0; x < 800; ++x) ASSERT_EQ(shown.pixel(x, y), 0xff000000u) << x << "," << y;
    EXPECT_EQ(shown.pixel(280 + 40, 140 + 80), qRgb(0xd0, 0x30, 0x30));

    // Back to a window: the status in the title again.
    screen->setStatusText("Converting 50%");
    screen->setFullScreen(false);
    settle(*screen);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), "Phone - Converting 50%");
}

TEST(SdlFullScreen, StatusLineRoomAndPlacementOnCommonDisplays) {
    const QSize phone(240, 320);
    const struct {
        QSize display;
        QRect placed;
    } cases[] = {
        {{800, 600}, {280, 140, 240, 320}},
        {{1024, 768}, {272, 64, 480, 640}},       // 2x leaves 64 above and below
        {{1280, 720}, {400, 40, 480, 640}},       // 2x: 40 above and below
        {{1920, 1080}, {600, 60, 720, 960}},      // 3x, 60 below for the line of 54
        {{3840, 2160}, {1200, 120, 1440, 1920}},  // 6x
    };
    for (const auto& c : cases) {
        const int line = SdlScreen::statusLineHeight(c.display.height());
        const QRect placed = SdlScreen::placement(phone, c.display, line);
        EXPECT_EQ(placed, c.placed) << c.display.width() << "x" << c.display.height();
        EXPECT_GE(c.display.height() - (placed.y() + placed.height()), line)
            << c.display.width() << "x" << c.display.height();
    }
}

TEST(SdlFullScreen, TheSettingComesFromTheProgramsSettingsFileUnlessTheEnvironmentSays) {
    PrivateXServer x("800x600x24");
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QWS_DISPLAY", "sdl", 1);
    TempDir dir("fullscreen-setting");
    const std::string program = dir.file("phone");
    std::ofstream(program) << "";
    const struct {
        const char* file;  // the settings file's content; null: none
        const char* variable;
        bool fullScreen;
    } cases[] = {
        {"[SCREEN]\nFULLSCREEN = yes\n", nullptr, true},
        {"[SCREEN]\nFULLSCREEN = no\n", nullptr, false},
        {"[CONFIG]\nINSTALLED = yes\n", nullptr, false},
        {nullptr, nullptr, false},
        {"[SCREEN]\nFULLSCREEN = yes\n", "0", false},  // the environment wins
        {"[SCREEN]\nFULLSCREEN = no\n", "1", true},
        {nullptr, "1", true},
    };
    for (const auto& c : cases) {
        std::remove(dir.file("Phone.cfg").c_str());
        if (c.file) std::ofstream(dir.file("Phone.cfg")) << c.file;
        if (c.variable)
            setenv("QWS_FULLSCREEN", c.variable, 1);
        else
            unsetenv("QWS_FULLSCREEN");
        int argc = 1;
        std::string name = program;
        char* argv[] = {name.data(), nullptr};
        bool fullScreen;
        {
            ZApplication app(argc, argv);
            // the application's window, hidden until its first frame
            fullScreen = SDL_GetWindowFlags(SDL_GetWindowFromID(1)) & SDL_WINDOW_FULLSCREEN;
        }
        EXPECT_EQ(fullScreen, c.fullScreen) << (c.file ? c.file : "(no file)")
                                            << " QWS_FULLSCREEN=" << (c.variable ? c.variable : "");
    }
    unsetenv("QWS_FULLSCREEN");
    unsetenv("QWS_DISPLAY");
}

TEST(SdlFullScreen, TheSettingsFileIsTheProgramsNameWithCfgBesideIt) {
    const struct {
        std::vector<const char*> files;
        const char* expected;  // beside the program; "" for none
    } cases[] = {
        {{"Phone.cfg"}, "Phone.cfg"},
        {{"phone.cfg"}, "phone.cfg"},
        {{"PHONE.CFG", "phone.cfg"}, "phone.cfg"},  // the exact name first
        {{"phone.conf", "phone"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        TempDir folder("settings-file");
        for (const char* f : c.files) std::ofstream(folder.file(f)) << "";
        const QString found =
            ZApplication::settingsFile(QString::fromUtf8(folder.file("phone").c_str()));
        const std::string expected = *c.expected ? folder.file(c.expected) : "";
        EXPECT_EQ(found.utf8(), expected);
    }
}
