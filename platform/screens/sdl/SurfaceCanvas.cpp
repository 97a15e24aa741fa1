/*
 * Hands out SDL's window surface for drawing and pushes it to the display, passing SDL's error
 * text on as the reason of a failure.
 */
#include "sdl/SurfaceCanvas.h"

#include <SDL.h>

#include <string>

namespace phonetk {

namespace {

Failure sdlFailure(const char* what) {
    const char* why = SDL_GetError();
    return Failure(std::string(what) +
                   (why && *why ? std::string(" (") + why + ")" : std::string()));
}

}  // namespace

Result<SDL_Surface*> SurfaceCanvas::pixels() {
    // Clears an older error first, so that the reason given below comes from this call.
    SDL_ClearError();
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return sdlFailure("the window has no surface to draw into");
    return surface;
}

Result<> SurfaceCanvas::show(const SDL_Rect* rects, int count) {
    SDL_ClearError();
    const int result = rects ? SDL_UpdateWindowSurfaceRects(window_, rects, count)
                             : SDL_UpdateWindowSurface(window_);
    if (result != 0) return sdlFailure("the window's surface could not be shown");
    return {};
}

}  // namespace phonetk
