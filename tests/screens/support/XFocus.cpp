/*
 * Clears the focus over SDL's own X connection and returns only once the server has handled the
 * request.
 */
#include "XFocus.h"

#include <SDL.h>
#include <SDL_syswm.h>

bool xDropFocus(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XSetInputFocus(info.info.x11.display, None, RevertToNone, CurrentTime);
    XSync(info.info.x11.display, False);
    return true;
}
