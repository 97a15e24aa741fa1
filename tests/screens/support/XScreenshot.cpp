/*
 * Copies the root window of the display behind an SDL window, pixel by pixel, into an opaque
 * QImage.
 */
#include "XScreenshot.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

QImage xScreenshot(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the version is filled in first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return QImage();
    Display* display = info.info.x11.display;
    // Waits until the server has carried out the requests sent so far, so the picture includes
    // them; False keeps queued events.
    XSync(display, False);
    const int w = DisplayWidth(display, DefaultScreen(display));
    const int h = DisplayHeight(display, DefaultScreen(display));
    XImage* shot = XGetImage(display, DefaultRootWindow(display), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!shot) return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, 0xff000000u | static_cast<QRgb>(XGetPixel(shot, x, y)));
    XDestroyImage(shot);
    return image;
}
