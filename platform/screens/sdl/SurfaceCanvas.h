#pragma once

#include "sdl/WindowCanvas.h"

struct SDL_Window;

namespace phonetk {

// SDL's window surface: on X11 an image in shared memory the X server copies
// from, on other drivers whatever SDL provides (on kmsdrm a streaming
// texture of its renderer).
class SurfaceCanvas : public WindowCanvas {
public:
    explicit SurfaceCanvas(SDL_Window* window) : window_(window) {}

    SDL_Surface* pixels(std::string& error) override;
    bool show(const SDL_Rect* rects, int count, std::string& error) override;

private:
    SDL_Window* window_;
};

}  // namespace phonetk
