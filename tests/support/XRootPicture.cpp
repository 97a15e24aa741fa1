/*
 * Copies the root window pixel by pixel into a 32-bit image, setting the top byte to 0xff so that
 * the picture is opaque.
 */
#include "XRootPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

QImage xRootPicture(Display* display) {
    const int w = DisplayWidth(display, DefaultScreen(display));
    const int h = DisplayHeight(display, DefaultScreen(display));
    XImage* shot = XGetImage(display, DefaultRootWindow(display), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!shot) return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, 0xff000000u | static_cast<QRgb>(XGetPixel(shot, x, y)));
    // Frees the pixel data along with the structure.
    XDestroyImage(shot);
    return image;
}
