/*
 * Looks up the window's native display connection through SDL and returns its descriptor, which
 * stays owned by that connection.
 */
#include "sdl/WindowConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

namespace phonetk {

int windowConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL needs the version filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (info.subsystem == SDL_SYSWM_WAYLAND) return wl_display_get_fd(info.info.wl.display);
#endif
    return -1;
}

}  // namespace phonetk
