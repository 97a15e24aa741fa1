// Which screens a start tries, in order, for every kind of surroundings.
#include "ScreenChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using phonetk::ScreenChoice;

namespace {

constexpr auto Wayland = ScreenChoice::WaylandWindow;
constexpr auto X11 = ScreenChoice::X11Window;
constexpr auto Kms = ScreenChoice::KmsDrm;
// SDL drivers without a kind of their own end up here: "directfb" gives Driver, whereas "x11",
// "wayland" and "kmsdrm" give their own kinds.
constexpr auto Driver = ScreenChoice::SdlDriver;
constexpr auto Tty = ScreenChoice::Terminal;
constexpr auto Off = ScreenChoice::Offscreen;

// Orders are compared as this text, so a mismatch prints readable names. It also means that two
// kinds described alike would count as equal. An empty list gives "[]".
std::string show(const std::vector<ScreenChoice::Kind>& kinds) {
    std::string s;
    for (auto k : kinds) s += std::string(s.empty() ? "" : ", ") + ScreenChoice::describe(k);
    return "[" + s + "]";
}

}  // namespace

// Each row gives the two settings, then what is present, then the expected order. The flags list
// x11 before wayland, although Wayland is tried first. A driver named in the settings is expected
// even when its flag is off: "kmsdrm" with drm false still gives Kms, then Tty.
TEST(ScreenChoice, OrderFollowsTheSettingAndWhatIsThere) {
    const struct {
        const char* qws;
        const char* driver;
        bool x11, wayland, drm, tty;
        std::vector<ScreenChoice::Kind> order;
    } cases[] = {
        // unset: windows first, Wayland before X11 (XWayland), then the terminal
        {"", "", true, false, false, false, {X11}},
        {"", "", false, true, false, false, {Wayland}},
        {"", "", true, true, false, true, {Wayland, X11, Tty}},
        {"", "", false, false, false, true, {Tty}},
        // a console without a desktop: the graphics card, then the terminal
        {"", "", false, false, true, true, {Kms, Tty}},
        {"", "", false, false, true, false, {Kms}},
        // a desktop wins over the graphics card
        {"", "", true, false, true, true, {X11, Tty}},
        // a window asked for: never the terminal
        {"sdl", "", true, true, false, true, {Wayland, X11}},
        {"sdl", "", false, false, true, true, {Kms}},
        // SDL_VIDEODRIVER names the one window to try
        {"sdl", "x11", true, true, false, false, {X11}},
        {"", "wayland", true, true, false, true, {Wayland, Tty}},
        {"", "kmsdrm", false, false, false, true, {Kms, Tty}},
        {"sdl", "directfb", true, false, false, false, {Driver}},
        // named screens stand alone
        {"kmsdrm", "", true, true, true, true, {Kms}},
        {"terminal", "", true, true, false, true, {Tty}},
        {"terminal", "", false, false, false, false, {Tty}},  // its own error says why
        {"offscreen", "", true, true, true, true, {Off}},
        {"offscreen", "", false, false, false, false, {Off}},
    };
    for (const auto& c : cases) {
        // The surroundings come from the row through Inputs; the test itself looks at no variable
        // or device of the machine it runs on.
        ScreenChoice::Inputs in;
        in.qwsDisplay = c.qws;
        in.sdlDriver = c.driver;
        in.x11 = c.x11;
        in.wayland = c.wayland;
        in.drm = c.drm;
        in.terminal = c.tty;
        const auto got = ScreenChoice::order(in);
        // All rows share the same checks, so this text is what tells which row failed.
        const std::string what = std::string("QWS_DISPLAY=") + c.qws +
                                 " SDL_VIDEODRIVER=" + c.driver + " x11=" + std::to_string(c.x11) +
                                 " wayland=" + std::to_string(c.wayland) +
                                 " drm=" + std::to_string(c.drm) + " tty=" + std::to_string(c.tty);
        // This has to be an ASSERT, since the next line reads value(), which only a success has. A
        // failure here ends the test and leaves the later rows unchecked.
        ASSERT_TRUE(got) << what << ": " << got.failure().why();
        EXPECT_EQ(show(got.value()), show(c.order)) << what;
    }
}

// The "vga" row has a graphics card present and must still fail, which shows that an unknown name
// does not fall back to a screen that would work.
TEST(ScreenChoice, NothingToTrySaysWhyAndWhatToDoInOneLine) {
    const struct {
        const char* qws;
        bool drm;
        const char* mentions;
    } cases[] = {
        {"", false, "not a terminal"},
        {"sdl", false, "no display server"},
        {"vga", true, "QWS_DISPLAY=vga is not a screen"},
    };
    for (const auto& c : cases) {
        ScreenChoice::Inputs in;
        in.qwsDisplay = c.qws;
        in.drm = c.drm;
        const auto got = ScreenChoice::order(in);
        // Stops here on an unexpected success, because failure() is read next.
        ASSERT_FALSE(got) << c.qws;
        const std::string& error = got.failure().why();
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The first letter singles out the "vga" row, which need not suggest other settings. The
        // empty and "sdl" rows must name both ways out. A new row whose setting starts with "v"
        // would skip these checks as well.
        if (*c.qws != 'v') {
            EXPECT_NE(error.find("QWS_DISPLAY=terminal"), std::string::npos) << error;
            EXPECT_NE(error.find("QWS_DISPLAY=offscreen"), std::string::npos) << error;
        }
    }
}
