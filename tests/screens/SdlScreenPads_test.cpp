// Game pads on the window screen, on a private X server, with SDL's virtual
// joysticks for pads (the machine needs none of its own): the keys each
// button makes under either confirm setting, held directions repeating, the
// left stick's dead zone, pads plugged in and out, the names the soft keys
// show, and waiting: a wait with a pad attached sleeps until the pad (or a
// pad plugged in) wakes it.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXServer.h"
#include "QImage.h"
#include "Qt.h"
#include "TempDir.h"
#include "VirtualPad.h"
#include "XFocus.h"
#include "XScreenshot.h"
#include "ZApplication.h"
#include "ZKbMainWidget.h"
#include "ZSoftKey.h"
#include "ZStyle.h"
#include "sdl/GamePads.h"
#include "sdl/PadMapping.h"
#include "sdl/SdlScreen.h"

using phonetk::InputEvent;
using phonetk::PadMapping;
using phonetk::Screen;
using phonetk::SdlScreen;
using Settings = phonetk::Screen::PadSettings;

namespace {

const char* keyName(int key) {
    switch (key) {
        case Qt::Key_Up:
            return "Up";
        case Qt::Key_Down:
            return "Down";
        case Qt::Key_Left:
            return "Left";
        case Qt::Key_Right:
            return "Right";
        case Qt::Key_Return:
            return "Return";
        case Qt::Key_F1:
            return "F1";
        case Qt::Key_F2:
            return "F2";
        case Qt::Key_Escape:
            return "Escape";
        default:
            return "?";
    }
}

// The keys among events: "+Up" a press, "*Up" a repeat, "-Up" a release,
// each followed by "(not the pad's)" unless a pad made it.
std::string keys(const std::vector<InputEvent>& events) {
    std::string s;
    for (const InputEvent& e : events) {
        if (e.type != InputEvent::KeyPress && e.type != InputEvent::KeyRelease) continue;
        if (!s.empty()) s += " ";
        s += e.type == InputEvent::KeyRelease ? "-" : e.autoRepeat ? "*" : "+";
        s += keyName(e.key);
        if (e.device != InputEvent::Pad) s += "(not the pad's)";
    }
    return s;
}

int exposes(const std::vector<InputEvent>& events) {
    int n = 0;
    for (const InputEvent& e : events) n += e.type == InputEvent::Expose;
    return n;
}

// This thread's processor time in milliseconds.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

class SdlScreenPads : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
        setenv("DISPLAY", x.display().c_str(), 1);
        unsetenv("QWS_SCALE");
    }
    void TearDown() override {
        pads.clear();  // while SDL is up
        screen.reset();
    }

    // Opens the screen, its pads' devices watched in devices/input, and
    // shows a frame: pads count once the window has the input focus.
    void open(const Settings& settings = Settings()) {
        SdlScreen::Options options;
        options.padDevices = devices.file("input");
        auto opened = SdlScreen::open(QSize(240, 320), options);
        ASSERT_TRUE(opened) << opened.failure().why();
        screen = std::move(opened).value();
        screen->setPadSettings(settings);
        QImage frame(240, 320, QImage::Format_RGB32);
        frame.fill(0xff405060u);
        screen->present(frame, QRect(0, 0, 240, 320));
        for (int i = 0; i < 100 && !SDL_GetKeyboardFocus(); ++i) input(20);
        ASSERT_NE(SDL_GetKeyboardFocus(), nullptr) << "the window never got the input focus";
    }
    // What one wait of at most ms brings.
    std::vector<InputEvent> input(int ms) {
        std::vector<InputEvent> out;
        screen->waitForInput(ms, -1, out);
        return out;
    }
    // A pad plugged in, and seen by the screen.
    VirtualPad& plug(Uint16 vendor = 0x045e, Uint16 product = 0x028e) {
        pads.push_back(std::make_unique<VirtualPad>(vendor, product));
        EXPECT_TRUE(pads.back()->attached()) << SDL_GetError();
        input(0);
        return *pads.back();
    }
    size_t padsOpen() { return screen->padsForTests().count(); }
    std::string names() {
        return screen->padButtonName(Screen::LeftSoftKey).utf8() + "/" +
               screen->padButtonName(Screen::RightSoftKey).utf8();
    }

    PrivateXServer x;
    TempDir devices{"pad-devices"};
    std::unique_ptr<SdlScreen> screen;
    std::vector<std::unique_ptr<VirtualPad>> pads;
};

}  // namespace

TEST_F(SdlScreenPads, EachButtonMakesItsKeyAndTheConfirmSettingSwapsSouthAndEast) {
    open();
    VirtualPad& pad = plug();
    const struct {
        Settings::Confirm confirm;
        SDL_GameControllerButton button;
        const char* keys;  // pressed, then released
    } cases[] = {
        {Settings::South, SDL_CONTROLLER_BUTTON_A, "+Return -Return"},
        {Settings::South, SDL_CONTROLLER_BUTTON_B, "+F2 -F2"},
        {Settings::South, SDL_CONTROLLER_BUTTON_START, "+F1 -F1"},
        {Settings::South, SDL_CONTROLLER_BUTTON_BACK, "+F2 -F2"},
        {Settings::South, SDL_CONTROLLER_BUTTON_DPAD_UP, "+Up -Up"},
        {Settings::South, SDL_CONTROLLER_BUTTON_DPAD_DOWN, "+Down -Down"},
        {Settings::South, SDL_CONTROLLER_BUTTON_DPAD_LEFT, "+Left -Left"},
        {Settings::South, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "+Right -Right"},
        // the buttons that mean nothing here (none of them is Escape)
        {Settings::South, SDL_CONTROLLER_BUTTON_X, ""},
        {Settings::South, SDL_CONTROLLER_BUTTON_Y, ""},
        {Settings::South, SDL_CONTROLLER_BUTTON_GUIDE, ""},
        {Settings::South, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ""},
        {Settings::South, SDL_CONTROLLER_BUTTON_RIGHTSTICK, ""},
        // the east button confirms: south and east swap, nothing else moves
        {Settings::East, SDL_CONTROLLER_BUTTON_A, "+F2 -F2"},
        {Settings::East, SDL_CONTROLLER_BUTTON_B, "+Return -Return"},
        {Settings::East, SDL_CONTROLLER_BUTTON_START, "+F1 -F1"},
        {Settings::East, SDL_CONTROLLER_BUTTON_BACK, "+F2 -F2"},
        {Settings::East, SDL_CONTROLLER_BUTTON_DPAD_UP, "+Up -Up"},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.confirm = c.confirm;
        screen->setPadSettings(settings);
        pad.button(c.button, true);
        std::vector<InputEvent> got = input(100);
        pad.button(c.button, false);
        const std::vector<InputEvent> released = input(100);
        got.insert(got.end(), released.begin(), released.end());
        EXPECT_EQ(keys(got), c.keys) << SDL_GameControllerGetStringForButton(c.button)
                                     << (c.confirm == Settings::East ? " (east confirms)" : "");
    }
}

TEST_F(SdlScreenPads, AHeldDirectionRepeatsLikeAKeyboardsKeyUntilLetGo) {
    open();
    VirtualPad& pad = plug();
    const struct {
        const char* name;
        std::function<void(bool)> hold;
        const char* key;
    } ways[] = {
        {"d-pad down", [&](bool on) { pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, on); }, "Down"},
        {"left stick right", [&](bool on) { pad.axis(SDL_CONTROLLER_AXIS_LEFTX, on ? 30000 : 0); },
         "Right"},
    };
    for (const auto& way : ways) {
        way.hold(true);
        const Uint64 pressed = SDL_GetTicks64();
        Uint64 firstRepeat = 0;
        std::vector<InputEvent> held;
        while (SDL_GetTicks64() - pressed < 1000) {
            for (const InputEvent& e : input(50)) {
                if (e.autoRepeat && !firstRepeat) firstRepeat = SDL_GetTicks64();
                held.push_back(e);
            }
        }
        way.hold(false);
        const std::string released = keys(input(100));
        const std::string after = keys(input(300));

        // the press, then only repeats of it, marked as such
        const std::string all = keys(held);
        const std::string press = std::string("+") + way.key;
        const std::string repeat = std::string(" *") + way.key;
        ASSERT_EQ(all.rfind(press, 0), 0u) << way.name << ": " << all;
        std::string rest = all.substr(press.size());
        int repeats = 0;
        for (; rest.rfind(repeat, 0) == 0; rest = rest.substr(repeat.size())) ++repeats;
        EXPECT_EQ(rest, "") << way.name << ": " << all;
        // first after the delay, then at the rate: 7 in the second held,
        // fewer on a busy machine, never a burst of them
        EXPECT_GE(repeats, 3) << way.name << ": " << all;
        EXPECT_LE(repeats, (1000 - PadMapping::RepeatDelayMs) / PadMapping::RepeatIntervalMs + 1)
            << way.name << ": " << all;
        EXPECT_GE(firstRepeat - pressed, static_cast<Uint64>(PadMapping::RepeatDelayMs))
            << way.name;
        // let go: its release, and no more repeats
        EXPECT_EQ(released, std::string("-") + way.key) << way.name;
        EXPECT_EQ(after, "") << way.name;
    }

    // A window that loses the input focus lets go of the direction too.
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(keys(input(100)), "+Up");
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = 1;
    SDL_PushEvent(&focus);
    EXPECT_EQ(keys(input(100)), "-Up");
    EXPECT_EQ(keys(input(600)), "");
}

// Like the keyboard, the pad counts in a desktop window only while the
// window has the input focus; full screen (a handheld's only window, which
// may never get the keyboard focus where there is no keyboard) always.
TEST_F(SdlScreenPads, WithoutTheInputFocusThePadCountsOnlyFullScreen) {
    for (bool fullScreen : {false, true}) {
        open();
        screen->setFullScreen(fullScreen);
        VirtualPad& pad = plug();
        ASSERT_TRUE(xDropFocus(SDL_GetWindowFromID(1)));
        for (int i = 0; i < 100 && SDL_GetKeyboardFocus(); ++i) input(20);
        ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr) << "the window kept the input focus";
        pad.button(SDL_CONTROLLER_BUTTON_A, true);
        EXPECT_EQ(keys(input(100)), fullScreen ? "+Return" : "") << "full screen: " << fullScreen;
        pad.button(SDL_CONTROLLER_BUTTON_A, false);
        input(100);
        pads.clear();
        screen.reset();
    }
}

TEST_F(SdlScreenPads, TheLeftStickIsOneDirectionPastItsDeadZoneThatOfItsDominantAxis) {
    open();
    VirtualPad& pad = plug();
    const struct {
        int x, y;
        const char* keys;
    } moves[] = {
        {8000, 0, ""},            // inside the dead zone
        {15000, -9000, ""},       // still short of it
        {20000, 5000, "+Right"},  // past it, along x
        {20000, 18000, ""},       // down is not clearly further: still right
        {12000, 25000, "-Right +Down"},
        {0, 12000, ""},  // on its way back, still down
        {0, 9000, "-Down"},
        {-9000, -30000, "+Up"},
        {-30000, 0, "-Up +Left"},
        {0, 0, "-Left"},
        {0, 32767, "+Down"},
        {0, -32768, "-Down +Up"},  // flicked through the middle in one step
        {0, 0, "-Up"},
    };
    for (const auto& m : moves) {
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, m.x);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, m.y);
        EXPECT_EQ(keys(input(60)), m.keys) << m.x << "," << m.y;
    }
    // The right stick and the triggers mean nothing.
    for (SDL_GameControllerAxis a :
         {SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT,
          SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) {
        pad.axis(a, 32767);
        EXPECT_EQ(keys(input(60)), "") << SDL_GameControllerGetStringForAxis(a);
        pad.axis(a, 0);
        input(0);
    }
}

TEST_F(SdlScreenPads, PadsPresentAtTheStartOrPluggedInLaterWorkAtOnceAndUnpluggedOnesLetGo) {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);  // so that the pad is there before the screen
    pads.push_back(std::make_unique<VirtualPad>());
    VirtualPad& early = *pads.back();
    ASSERT_TRUE(early.attached()) << SDL_GetError();
    open();
    EXPECT_EQ(padsOpen(), 1u);
    early.button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(keys(input(100)), "+Return");
    early.button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(keys(input(100)), "-Return");

    VirtualPad& later = plug(0x054c, 0x05c4);
    EXPECT_EQ(padsOpen(), 2u);
    later.button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(keys(input(100)), "+F2");
    later.button(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_EQ(keys(input(100)), "-F2");

    // Unplugged while a direction is held: its release, then nothing.
    later.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(keys(input(100)), "+Left");
    later.detach();
    EXPECT_EQ(keys(input(100)), "-Left");
    EXPECT_EQ(padsOpen(), 1u);
    EXPECT_EQ(keys(input(600)), "");
    // The other one goes on.
    early.button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(keys(input(100)), "+F1");
}

TEST_F(SdlScreenPads, TheSoftKeysShowTheNamesPrintedOnThePadInUse) {
    open();
    const struct {
        Uint16 vendor, product;
        const char* pad;
        Settings::Confirm confirm;
        const char* names;  // left soft key / right soft key
    } cases[] = {
        {0x045e, 0x028e, "Xbox 360", Settings::South, "Start/B"},
        {0x045e, 0x028e, "Xbox 360", Settings::East, "Start/A"},
        {0x045e, 0x02ea, "Xbox One", Settings::South, "Menu/B"},
        {0x054c, 0x0268, "PlayStation 3", Settings::South, "Start/\u25CB"},
        {0x054c, 0x05c4, "PlayStation 4", Settings::South, "Options/\u25CB"},
        {0x054c, 0x05c4, "PlayStation 4", Settings::East, "Options/\u2715"},
        {0x054c, 0x0ce6, "PlayStation 5", Settings::South, "Options/\u25CB"},
        // Nintendo prints A on the east button, B on the south one
        {0x057e, 0x2009, "Switch Pro", Settings::South, "+/A"},
        {0x057e, 0x2009, "Switch Pro", Settings::East, "+/B"},
        {0x1234, 0x5678, "unknown", Settings::South, "Start/B"},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.confirm = c.confirm;
        settings.names = Settings::Always;
        screen->setPadSettings(settings);
        plug(c.vendor, c.product);
        EXPECT_EQ(names(), c.names) << c.pad;
        pads.clear();
        input(0);
        EXPECT_EQ(names(), "/") << c.pad << " unplugged";
    }

    // Two pads: the names of the one pressed last.
    VirtualPad& xbox = plug();
    VirtualPad& playStation = plug(0x054c, 0x05c4);
    for (auto [pad, expected] :
         {std::pair{&playStation, "Options/\u25CB"}, std::pair{&xbox, "Start/B"}}) {
        pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
        input(50);
        pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
        input(50);
        EXPECT_EQ(names(), expected);
    }
}

TEST_F(SdlScreenPads, TheNamesShowAsTheSettingSaysAndTheScreenIsExposedWhenTheyChange) {
    const struct {
        Settings::Names names;
        const char* setting;
        // shown after: the pad is plugged in, a pad's button, a keyboard's
        // key, the pad's button again, the pad unplugged
        bool shown[5];
    } cases[] = {
        {Settings::Auto, "auto", {false, true, false, true, false}},
        {Settings::Always, "yes", {true, true, true, true, false}},
        {Settings::Never, "no", {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.names = c.names;
        open(settings);
        // A press and a release of A on the newest pad: what each gives.
        const auto pressA = [&] {
            pads.back()->button(SDL_CONTROLLER_BUTTON_A, true);
            auto got = input(50);
            pads.back()->button(SDL_CONTROLLER_BUTTON_A, false);
            auto more = input(50);
            got.insert(got.end(), more.begin(), more.end());
            return got;
        };
        const std::function<std::vector<InputEvent>()> steps[] = {
            [&] {
                pads.push_back(std::make_unique<VirtualPad>());
                return input(50);
            },
            pressA,
            [&] {
                SDL_Event key{};
                key.type = SDL_KEYDOWN;
                key.key.keysym.sym = SDLK_DOWN;
                SDL_PushEvent(&key);
                return input(50);
            },
            pressA,
            [&] {
                pads.clear();
                return input(50);
            },
        };
        bool before = false;
        for (int i = 0; i < 5; ++i) {
            const std::vector<InputEvent> got = steps[i]();
            EXPECT_EQ(names() != "/", c.shown[i]) << c.setting << " step " << i << ": " << names();
            EXPECT_EQ(exposes(got), c.shown[i] != before ? 1 : 0) << c.setting << " step " << i;
            before = c.shown[i];
        }
        screen.reset();
    }
}

TEST_F(SdlScreenPads, AWaitWithAPadAttachedSleepsUntilThePadWakesIt) {
    open();
    // The pad's device node: a FIFO stands for it (a virtual joystick has
    // none), held open for writing as the kernel holds an event device.
    const std::string node = devices.file("event9");
    ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
    const int device = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(device, 0);
    screen->padsForTests().setNodeForTests(node);
    VirtualPad& pad = plug();
    ASSERT_EQ(padsOpen(), 1u);

    // Idle: one sleep for the whole wait, next to no processor time.
    const auto idle = [&](const char* when) {
        const long sleeps = screen->sleepsForTests();
        const double cpu = threadMs();
        EXPECT_EQ(keys(input(500)), "") << when;
        EXPECT_LE(screen->sleepsForTests() - sleeps, 2) << when;
        EXPECT_LT(threadMs() - cpu, 50.0) << when;
    };
    idle("before the pad was used");

    // A press told by the node wakes a wait with no time limit (5 s here,
    // should it fail).
    std::thread presser([&] {
        usleep(100 * 1000);
        pad.button(SDL_CONTROLLER_BUTTON_A, true);
        [[maybe_unused]] ssize_t n = write(device, "event", 5);
    });
    const Uint64 start = SDL_GetTicks64();
    const std::vector<InputEvent> got = input(5000);
    presser.join();
    EXPECT_EQ(keys(got), "+Return");
    EXPECT_LT(SDL_GetTicks64() - start, 4000u) << "the wait ran to its limit";
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(keys(input(100)), "-Return");
    // The node was read empty: idle again.
    idle("after the pad was used");

    // A held direction: the wait lasts until each repeat, and no longer.
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(keys(input(100)), "+Up");
    const long sleeps = screen->sleepsForTests();
    EXPECT_EQ(keys(input(2000)), "*Up");
    EXPECT_LE(screen->sleepsForTests() - sleeps, 2);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    EXPECT_EQ(keys(input(100)), "-Up");
    close(device);
}

TEST_F(SdlScreenPads, APadWithoutADeviceNodeStillWakesAWait) {
    // SDL's virtual joysticks: the wait goes in short slices while one is
    // open, so a press made meanwhile (here by another thread) is seen.
    open();
    VirtualPad& pad = plug();
    std::thread presser([&] {
        usleep(100 * 1000);
        pad.button(SDL_CONTROLLER_BUTTON_START, true);
    });
    const Uint64 start = SDL_GetTicks64();
    const std::vector<InputEvent> got = input(5000);
    presser.join();
    EXPECT_EQ(keys(got), "+F1");
    EXPECT_LT(SDL_GetTicks64() - start, 4000u) << "the wait ran to its limit";
}

TEST_F(SdlScreenPads, APadPluggedInOrOutWakesAWaitWithNoTimeLimit) {
    // The device folder does not exist yet: its parent is watched until it
    // is made, then the folder. A pad's arrival shows as its names (always
    // shown here) and an Expose.
    Settings settings;
    settings.names = Settings::Always;
    open(settings);
    // The pad's own device node (see above), so that only the folder's
    // watch can wake the wait when the pad goes.
    const std::string node = devices.file("event9");
    ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
    const int device = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(device, 0);
    screen->padsForTests().setNodeForTests(node);
    const std::string folder = devices.file("input");
    std::unique_ptr<VirtualPad> pad;
    std::thread plugger([&] {
        usleep(100 * 1000);
        mkdir(folder.c_str(), 0755);
        usleep(100 * 1000);
        pad = std::make_unique<VirtualPad>();
        std::ofstream(folder + "/event3") << "";
    });
    Uint64 start = SDL_GetTicks64();
    std::vector<InputEvent> got = input(5000);
    plugger.join();
    EXPECT_EQ(exposes(got), 1);
    EXPECT_EQ(padsOpen(), 1u);
    EXPECT_LT(SDL_GetTicks64() - start, 4000u) << "the wait ran to its limit";

    // Unplugged: its node goes from the folder.
    std::thread unplugger([&] {
        usleep(100 * 1000);
        pad->detach();
        unlink((folder + "/event3").c_str());
    });
    start = SDL_GetTicks64();
    got = input(5000);
    unplugger.join();
    EXPECT_EQ(exposes(got), 1);
    EXPECT_EQ(padsOpen(), 0u);
    EXPECT_LT(SDL_GetTicks64() - start, 4000u) << "the wait ran to its limit";
    close(device);
}

TEST(SdlScreenPadSettings, ComeFromTheProgramsSettingsFile) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QWS_DISPLAY", "sdl", 1);
    unsetenv("QWS_FULLSCREEN");
    TempDir dir("pad-settings");
    const std::string program = dir.file("phone");
    std::ofstream(program) << "";
    const struct {
        const char* file;  // null: none
        Settings::Confirm confirm;
        Settings::Names names;
        const char* said;  // after the program's name
    } cases[] = {
        {nullptr, Settings::South, Settings::Auto, ""},
        {"[SCREEN]\nFULLSCREEN = no\n", Settings::South, Settings::Auto, ""},
        {"[PAD]\nCONFIRM = east\nBUTTON_NAMES = no\n", Settings::East, Settings::Never, ""},
        {"[PAD]\nCONFIRM = South\nBUTTON_NAMES = YES\n", Settings::South, Settings::Always, ""},
        {"[PAD]\nBUTTON_NAMES = auto\n", Settings::South, Settings::Auto, ""},
        {"[PAD]\nCONFIRM = west\nBUTTON_NAMES = sometimes\n", Settings::South, Settings::Auto,
         ": PAD_CFG: [PAD] CONFIRM = west is not south or east: ignored\n"
         ": PAD_CFG: [PAD] BUTTON_NAMES = sometimes is not auto, yes or no: ignored\n"},
    };
    for (const auto& c : cases) {
        std::remove(dir.file("Phone.cfg").c_str());
        if (c.file) std::ofstream(dir.file("Phone.cfg")) << c.file;
        int argc = 1;
        std::string name = program;
        char* argv[] = {name.data(), nullptr};
        testing::internal::CaptureStderr();
        Settings read;
        {
            ZApplication app(argc, argv);
            ASSERT_STREQ(app.screen()->name(), "sdl");
            read = static_cast<SdlScreen*>(app.screen())->padsForTests().settings();
        }
        std::string said = testing::internal::GetCapturedStderr();
        for (size_t at; (at = said.find(dir.file("Phone.cfg"))) != std::string::npos;)
            said.replace(at, dir.file("Phone.cfg").size(), "PAD_CFG");
        const std::string what = c.file ? c.file : "(no file)";
        EXPECT_EQ(read.confirm, c.confirm) << what;
        EXPECT_EQ(read.names, c.names) << what;
        std::string expected = c.said;
        for (size_t at = 0; (at = expected.find(": PAD_CFG", at)) != std::string::npos;
             at += std::strlen(program_invocation_short_name) + 9)
            expected.insert(at, program_invocation_short_name);
        EXPECT_EQ(said, expected) << what;
    }
    unsetenv("QWS_DISPLAY");
}

// The whole road on a window: a phone window's soft keys show a PlayStation
// pad's button names once the pad is used, and lose them at the next key
// from the keyboard, as the X server shows the window. The picture is kept
// as pad_soft_keys_x11.png in the test's build folder.
TEST(SdlScreenPadNames, TheWindowShowsThemOnceThePadIsUsedAndNotAfterAKeyboardKey) {
    PrivateXServer x;
    if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QWS_DISPLAY", "sdl", 1);
    unsetenv("QWS_FULLSCREEN");
    unsetenv("QWS_SCALE");
    int argc = 1;
    char name[] = "phone";
    char* argv[] = {name, nullptr};
    ZApplication app(argc, argv);
    ASSERT_STREQ(app.screen()->name(), "sdl");
    ZKbMainWidget window(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0);
    window.setMainWidgetTitle("Pads");
    auto* keys = new ZSoftKey(QString(), &window, &window);
    keys->setText(ZSoftKey::LEFT, "Menu");
    keys->setText(ZSoftKey::RIGHT, "Exit");
    window.setCSTWidget(keys);
    app.showMainWidget(&window);
    for (int i = 0; i < 100 && !SDL_GetKeyboardFocus(); ++i) {
        app.processEvents();
        SDL_Delay(10);
    }
    ASSERT_NE(SDL_GetKeyboardFocus(), nullptr);
    SDL_Window* sdlWindow = SDL_GetWindowFromID(1);
    // Key-cap pixels on the bar, left and right, as the X server has them.
    const QRgb cap = ZStyle::defaultStyle().color(ZStyle::SoftKeyButton).rgb() | 0xff000000u;
    QImage shot;
    const auto caps = [&](bool right) {
        for (int i = 0; i < 3; ++i) app.processEvents();
        shot = xScreenshot(sdlWindow);
        int wx = 0, wy = 0, ww = 0, wh = 0;
        SDL_GetWindowPosition(sdlWindow, &wx, &wy);
        SDL_GetWindowSize(sdlWindow, &ww, &wh);
        const QRect bar(wx + (right ? ww / 2 : 0), wy + wh - wh / 12, ww / 2, wh / 12);
        int n = 0;
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = bar.left(); x <= bar.right(); ++x) n += shot.pixel(x, y) == cap;
        return n;
    };
    EXPECT_EQ(caps(false) + caps(true), 0) << "before the pad is used";

    VirtualPad pad(0x054c, 0x05c4);
    ASSERT_TRUE(pad.attached());
    app.processEvents();
    EXPECT_EQ(caps(false) + caps(true), 0) << "a pad connected, not yet used";
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    app.processEvents();
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    EXPECT_GT(caps(false), 200) << "Options";
    EXPECT_GT(caps(true), 200) << "\u25CB";
    EXPECT_TRUE(shot.save(TEST_BINARY_DIR "/pad_soft_keys_x11.png"));

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_DOWN;
    SDL_PushEvent(&key);
    EXPECT_EQ(caps(false) + caps(true), 0) << "after a key from the keyboard";
    pad.detach();
    app.processEvents();
    unsetenv("QWS_DISPLAY");
}
