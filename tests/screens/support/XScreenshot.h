#pragma once

#include "QImage.h"

struct SDL_Window;

// The whole X screen of an SDL window's display, as the X server has it (what
// a screenshot shows); a null image when the window is not on X11. Kept apart
// from the tests: the X headers clash with GoogleTest's.
QImage xScreenshot(SDL_Window* window);
