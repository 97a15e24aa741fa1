#include "Screen.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "offscreen/OffscreenScreen.h"
#include "sdl/SdlScreen.h"
#include "terminal/TerminalScreen.h"

namespace phonetk {

std::unique_ptr<Screen> Screen::create(const QSize& size, QString& error) {
    const char* choice = std::getenv("QWS_DISPLAY");
    if (choice && std::strcmp(choice, "offscreen") == 0) {
        auto screen = std::make_unique<OffscreenScreen>(size);
        if (const char* script = std::getenv("QWS_OFFSCREEN_SCRIPT")) {
            if (!screen->loadScript(QString::fromLatin1(script), error)) return nullptr;
        }
        return screen;
    }
    if (choice && std::strcmp(choice, "terminal") == 0) return TerminalScreen::open(size, error);
    if (choice && std::strcmp(choice, "sdl") == 0) {
        QString why;
        auto screen = SdlScreen::open(size, why);
        if (!screen)
            error = why +
                    ": start it inside a desktop session (DISPLAY or WAYLAND_DISPLAY set), or set "
                    "QWS_DISPLAY=terminal or QWS_DISPLAY=offscreen";
        return screen;
    }
    if (!choice || !*choice) {
        // The window when a display server is there, else this terminal.
        QString why = "no display server (DISPLAY and WAYLAND_DISPLAY are not set)";
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((x11 && *x11) || (wayland && *wayland)) {
            auto screen = SdlScreen::open(size, why);
            if (screen) return screen;
        }
        if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return TerminalScreen::open(size, error);
        error = why +
                ", and standard input and output are not a terminal: start it in a desktop session "
                "or a terminal, or set QWS_DISPLAY=terminal or QWS_DISPLAY=offscreen";
        return nullptr;
    }
    error = QString("QWS_DISPLAY=") + QString::fromLatin1(choice) +
            " is not a screen: use sdl, terminal or offscreen";
    return nullptr;
}

}  // namespace phonetk
