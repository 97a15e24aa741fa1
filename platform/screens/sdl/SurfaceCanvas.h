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

    Result<SDL_Surface*> pixels() override;
    Result<> show(const SDL_Rect* rects, int count) override;

private:
    SDL_Window* window_;
};

}  // namespace phonetk
