/*
 * Syncs SDL's own X connection before reading the root picture, so drawing already requested on it
 * is included.
 */
#include "XScreenshot.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "XRootPicture.h"

QImage xScreenshot(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return QImage();
    Display* display = info.info.x11.display;
    XSync(display, False);
    return xRootPicture(display);
}
