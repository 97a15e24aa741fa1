#include "Screen.h"

#include <cstdlib>
#include <cstring>

#include "offscreen/OffscreenScreen.h"
#include "sdl/SdlScreen.h"

std::unique_ptr<Screen> Screen::create(const QSize& size, QString& error) {
    const char* choice = std::getenv("QWS_DISPLAY");
    if (choice && std::strcmp(choice, "offscreen") == 0) {
        auto screen = std::make_unique<OffscreenScreen>(size);
        if (const char* script = std::getenv("QWS_OFFSCREEN_SCRIPT")) {
            if (!screen->loadScript(QString::fromLatin1(script), error)) return nullptr;
        }
        return screen;
    }
    if (!choice || !*choice || std::strcmp(choice, "sdl") == 0) {
        QString why;
        auto screen = SdlScreen::open(size, why);
        if (screen) return screen;
        error = why + ": start it inside a desktop session (DISPLAY or WAYLAND_DISPLAY set), "
                      "or set QWS_DISPLAY=offscreen";
        return nullptr;
    }
    error = QString("QWS_DISPLAY=") + QString::fromLatin1(choice) + " is not a screen: use sdl or offscreen";
    return nullptr;
}
