#pragma once

#include "Result.h"

struct SDL_Rect;
struct SDL_Surface;

namespace phonetk {

// Where the window screen draws a window's pixels, and how they reach the
// display. Every call says whether it worked: a canvas that fails gives its
// reason, and the window screen stops with it.
class WindowCanvas {
public:
    virtual ~WindowCanvas() = default;

    // The pixels to draw into, as large as the window is now (remade after a
    // resize).
    virtual Result<SDL_Surface*> pixels() = 0;
    // Shows the rectangles of pixels() drawn since the last call (null: all).
    virtual Result<> show(const SDL_Rect* rects, int count) = 0;
    // A failure, with the reason, once the connection to the display server
    // is gone (SDL then reports it as if the window was closed).
    virtual Result<> connected() const { return {}; }
};

}  // namespace phonetk
