#pragma once

#include <string>

struct SDL_Rect;
struct SDL_Surface;

namespace phonetk {

// Where the window screen draws a window's pixels, and how they reach the
// display. Every call says whether it worked: a canvas that fails has its
// reason in error, and the window screen stops with it.
class WindowCanvas {
public:
    virtual ~WindowCanvas() = default;

    // The pixels to draw into, as large as the window is now (remade after a
    // resize); null when there are none.
    virtual SDL_Surface* pixels(std::string& error) = 0;
    // Shows the rectangles of pixels() drawn since the last call.
    virtual bool show(const SDL_Rect* rects, int count, std::string& error) = 0;
    // True, with the reason in error, when the connection to the display
    // server is gone (SDL then reports it as if the window was closed).
    virtual bool lost(std::string& error) const {
        (void)error;
        return false;
    }
};

}  // namespace phonetk
