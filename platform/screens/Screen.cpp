/*
 * Turns the environment into one open screen. ScreenChoice gives an ordered list of kinds,
 * openOne() opens a single kind, and Screen::create() walks the list until one opens, gathering
 * the reasons of those that did not. The readers of setting words write their output argument only
 * when they return true, so a caller's default survives a bad value. readSwitch() serves both
 * create() and readPadNames().
 */
#include "Screen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "ScreenChoice.h"
#include "StartWatchdog.h"
#include "offscreen/OffscreenScreen.h"
#include "sdl/SdlScreen.h"
#include "terminal/TerminalScreen.h"

namespace phonetk {

namespace {

// Opens just the kind asked for; falling back to another is create()'s work. The SDL kinds differ
// only in their options and share the return after the switch.
Result<std::unique_ptr<Screen>> openOne(ScreenChoice::Kind kind, const QSize& size,
                                        bool fullScreen) {
    SdlScreen::Options window;
    window.fullScreen = fullScreen;
    switch (kind) {
        case ScreenChoice::Offscreen: {
            auto screen = std::make_unique<OffscreenScreen>(size);
            // A script that fails to load fails the whole screen: without its steps the run would
            // wait for input that never comes.
            if (const char* script = std::getenv("QWS_OFFSCREEN_SCRIPT")) {
                if (Result<> loaded = screen->loadScript(QString::fromLatin1(script)); !loaded)
                    return loaded.failure();
            }
            return std::unique_ptr<Screen>(std::move(screen));
        }
        case ScreenChoice::Terminal:
            return TerminalScreen::open(size);
        case ScreenChoice::WaylandWindow:
            window.driver = "wayland";
            break;
        case ScreenChoice::X11Window:
            window.driver = "x11";
            break;
        case ScreenChoice::KmsDrm:
            window.driver = "kmsdrm";
            // Overrides the caller's fullScreen: on a bare console there is no desktop to hold a
            // window.
            window.fullScreen = true;
            break;
        case ScreenChoice::SdlDriver:
            break;
    }
    return SdlScreen::open(size, window);
}

}  // namespace

bool Screen::readSwitch(const QString& value, bool& on) {
    const QString v = value.lower();
    // The match is on the whole word: "YES" passes after lowering, " 1" with a space does not.
    if (v == "1" || v == "yes" || v == "true" || v == "on") {
        on = true;
        return true;
    }
    if (v == "0" || v == "no" || v == "false" || v == "off") {
        on = false;
        return true;
    }
    return false;
}

bool Screen::readPadConfirm(const QString& value, PadSettings::Confirm& confirm) {
    const QString v = value.lower();
    if (v == "south" || v == "east") {
        confirm = v == "south" ? PadSettings::South : PadSettings::East;
        return true;
    }
    return false;
}

bool Screen::readPadNames(const QString& value, PadSettings::Names& names) {
    const QString v = value.lower();
    // "auto" is no switch word, so it is tested apart; every word readSwitch() knows then works
    // too, so "on" gives Always and "0" gives Never.
    bool on = false;
    if (v == "auto")
        names = PadSettings::Auto;
    else if (readSwitch(v, on))
        names = on ? PadSettings::Always : PadSettings::Never;
    else
        return false;
    return true;
}

Result<std::unique_ptr<Screen>> Screen::create(const QSize& size) {
    const ScreenChoice::Inputs inputs = ScreenChoice::fromEnvironment();
    const Result<std::vector<ScreenChoice::Kind>> order = ScreenChoice::order(inputs);
    if (!order) return order.failure();
    // front() and back() below need at least one kind, which order() promises when it succeeds.
    const std::vector<ScreenChoice::Kind>& kinds = order.value();
    bool fullScreen = false;
    if (const char* setting = std::getenv("QWS_FULLSCREEN"); setting && *setting) {
        // On a bad word fullScreen keeps its false, which is what the message announces.
        if (!readSwitch(QString::fromUtf8(setting), fullScreen))
            std::fprintf(stderr, "%s: QWS_FULLSCREEN=%s is not 1 or 0: using a window\n",
                         program_invocation_short_name, setting);
    }

    // A display server that takes the connection and never answers keeps
    // SDL waiting for ever: the whole choice has a time limit.
    std::optional<StartWatchdog> watchdog;
    // Only the first kind is tested, and the watchdog then lives until create() returns. With
    // Wayland, X11 and terminal in the list, the three attempts share one limit.
    if (kinds.front() != ScreenChoice::Offscreen && kinds.front() != ScreenChoice::Terminal)
        watchdog.emplace(StartWatchdog::StartLimitSeconds,
                         "no screen: the display server did not answer within " +
                             std::to_string(StartWatchdog::StartLimitSeconds) +
                             " seconds; set QWS_DISPLAY=terminal or QWS_DISPLAY=offscreen");
    std::string failures;
    for (size_t i = 0; i < kinds.size(); ++i) {
        Result<std::unique_ptr<Screen>> screen = openOne(kinds[i], size, fullScreen);
        if (screen) {
            if (i > 0)
                std::fprintf(stderr, "%s: %s: using %s instead\n", program_invocation_short_name,
                             failures.c_str(), ScreenChoice::describe(kinds[i]));
            return screen;
        }
        // Two failures "a" and "b" become "a; b", so the report stays on one line.
        failures += (failures.empty() ? "" : "; ") + screen.failure().why();
    }
    const ScreenChoice::Kind last = kinds.back();
    // The hints below recommend these two screens, which is no help when one of them has just
    // failed.
    if (last == ScreenChoice::Terminal || last == ScreenChoice::Offscreen) return Failure(failures);
    if (inputs.qwsDisplay.empty())
        return Failure(failures +
                       ", and standard input and output are not a terminal: start it in a "
                       "desktop session or a terminal, or set QWS_DISPLAY=terminal or "
                       "QWS_DISPLAY=offscreen");
    return Failure(failures +
                   ": start it inside a desktop session (DISPLAY or WAYLAND_DISPLAY set), or set "
                   "QWS_DISPLAY=terminal or QWS_DISPLAY=offscreen");
}

}  // namespace phonetk
