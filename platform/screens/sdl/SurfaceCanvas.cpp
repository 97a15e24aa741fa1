#include "sdl/SurfaceCanvas.h"

#include <SDL.h>

namespace phonetk {

namespace {

std::string sdlError(const char* what) {
    const char* why = SDL_GetError();
    return std::string(what) + (why && *why ? std::string(" (") + why + ")" : std::string());
}

}  // namespace

SDL_Surface* SurfaceCanvas::pixels(std::string& error) {
    SDL_ClearError();
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) error = sdlError("the window has no surface to draw into");
    return surface;
}

bool SurfaceCanvas::show(const SDL_Rect* rects, int count, std::string& error) {
    SDL_ClearError();
    const int result = rects ? SDL_UpdateWindowSurfaceRects(window_, rects, count)
                             : SDL_UpdateWindowSurface(window_);
    if (result != 0) error = sdlError("the window's surface could not be shown");
    return result == 0;
}

}  // namespace phonetk
