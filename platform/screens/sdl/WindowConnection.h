#pragma once

struct SDL_Window;

namespace phonetk {

// The descriptor of the display connection behind an SDL window, to wait on
// with poll(); -1 when SDL does not tell (neither X11 nor Wayland). Kept apart from the
// screens: the X headers declare a Screen of their own.
int windowConnection(SDL_Window* window);

}  // namespace phonetk
