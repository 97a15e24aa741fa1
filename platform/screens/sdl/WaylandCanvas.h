#pragma once

#include <memory>

#include "sdl/WindowCanvas.h"

struct SDL_Window;
struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace phonetk {

// A window's pixels on Wayland in shared memory of our own: SDL draws such a
// window only through a renderer (a whole OpenGL stack for a phone picture),
// so the pixels go to the compositor directly instead, as wl_shm buffers
// attached to the window's surface.
//
// The window is drawn into an image of this process; show() copies it into
// one of two buffers the compositor does not hold, attaches it and commits.
// The canvas's own Wayland objects have an event queue of their own, so
// SDL's event handling never calls into it.
class WaylandCanvas : public WindowCanvas {
public:
    // How long show() waits for the compositor to give a buffer back.
    static constexpr int ReleaseWaitMs = 2000;

    // Fails when the window is not on Wayland or the compositor offers no
    // shared memory.
    static Result<std::unique_ptr<WaylandCanvas>> create(SDL_Window* window);
    ~WaylandCanvas() override;

    Result<SDL_Surface*> pixels() override;
    Result<> show(const SDL_Rect* rects, int count) override;
    Result<> connected() const override;

    // Whether a compositor answers at display (a WAYLAND_DISPLAY value: a
    // name in XDG_RUNTIME_DIR or a path) within timeoutMs; the failure says
    // why not. SDL itself would wait for an answer for ever.
    static Result<> answers(const char* display, int timeoutMs);

    WaylandCanvas(const WaylandCanvas&) = delete;
    WaylandCanvas& operator=(const WaylandCanvas&) = delete;

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        bool busy = false;  // held by the compositor
    };

    WaylandCanvas(SDL_Window* window, wl_display* display, wl_surface* surface);
    Result<> bind();
    Result<> allocate(int width, int height);
    void release();

    SDL_Window* window_;
    wl_display* display_;
    wl_surface* surface_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    SDL_Surface* image_ = nullptr;  // what the window shows, drawn by the screen
    Buffer buffers_[2];
    void* memory_ = nullptr;  // both buffers' pixels, shared with the compositor
    size_t memoryBytes_ = 0;
};

}  // namespace phonetk
