/*
 * Watches SDL's event stream while an object lives and adds one to count_ for each X
 * ClientMessage, leaving the events themselves alone; xWindow needs no object.
 */
#include "XMessages.h"

#include <SDL.h>
#include <SDL_syswm.h>

XMessages::XMessages() {
    // SDL drops window-system events by default, so without this the watch would see none.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(reinterpret_cast<SDL_EventFilter>(&XMessages::onEvent), this);
}

XMessages::~XMessages() {
    // SDL finds a watch by callback and pointer together, so both must match the constructor's.
    SDL_DelEventWatch(reinterpret_cast<SDL_EventFilter>(&XMessages::onEvent), this);
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

int XMessages::onEvent(void* self, void* event) {
    const SDL_Event* e = static_cast<const SDL_Event*>(event);
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e->type == SDL_SYSWMEVENT && e->syswm.msg->subsystem == SDL_SYSWM_X11 &&
        e->syswm.msg->msg.x11.event.type == ClientMessage)
        ++static_cast<XMessages*>(self)->count_;
#else
    (void)self;
    (void)e;
#endif
    return 0;
}

unsigned long XMessages::xWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.window;
#else
    (void)window;
#endif
    return 0;
}
