#pragma once

struct SDL_Window;

// Takes the X input focus away from every window (as when another program
// is given it), so that SDL's window has no keyboard focus. False when the
// window is not on X11. Kept apart from the tests: the X headers clash with
// GoogleTest's.
bool xDropFocus(SDL_Window* window);
