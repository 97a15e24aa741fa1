/*
 * Puts a window's pixels on its Wayland surface without a renderer. create() binds wl_shm on a
 * private event queue; after that pixels() hands out an image of the window's size, and show()
 * copies it into a free one of two shared buffers and commits that. The busy flags join the two
 * sides: show() sets one, and the compositor's release event, dispatched in waitOn(), clears it.
 * answers() stands apart, with a short-lived connection of its own.
 */
#include "sdl/WaylandCanvas.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>

namespace phonetk {

namespace {

// Keeps the first wl_shm announced; a second one would overwrite the pointer to a proxy that still
// has to be destroyed.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto** shm = static_cast<wl_shm**>(data);
    if (!*shm && std::strcmp(interface, wl_shm_interface.name) == 0)
        *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

// data is the busy member of an entry of buffers_, so the canvas has to outlive the buffers'
// proxies.
void onRelease(void* data, wl_buffer*) { *static_cast<bool*>(data) = false; }

const wl_buffer_listener bufferListener = {onRelease};

void onDone(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }

const wl_callback_listener doneListener = {onDone};

// Never negative, because poll() takes a negative timeout as waiting without end.
int msLeft(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads and dispatches the events of queue until done() is true or timeoutMs
// passes; false on a timeout or a broken connection.
bool waitOn(wl_display* display, wl_event_queue* queue, const std::function<bool()>& done,
            int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Events already read for this queue may satisfy done() without touching the socket.
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
        if (done()) return true;
        // Non-zero means that the queue has filled again; those events must be dispatched before a
        // read can be prepared.
        if (wl_display_prepare_read_queue(display, queue) != 0) continue;
        // The compositor answers only requests it has received. EAGAIN leaves the rest buffered
        // and is no failure. From here each way out must read or cancel, since a read left
        // prepared blocks other readers of this display.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        const int ready = poll(&p, 1, msLeft(end));
        if (ready <= 0) {
            wl_display_cancel_read(display);
            // A signal does not lengthen the wait: the next round counts what is left until the
            // same end.
            if (ready < 0 && errno == EINTR) continue;
            return false;
        }
        // Sorts what arrived into the queues of its proxies; events for SDL's objects stay there
        // until SDL dispatches them.
        if (wl_display_read_events(display) < 0) return false;
    }
}

}  // namespace

Result<> WaylandCanvas::answers(const char* name, int timeoutMs) {
    wl_display* display = wl_display_connect(name);
    if (!display) {
        const int error = errno;
        return Failure(std::string("cannot connect to the Wayland compositor at ") +
                           (name ? name : "WAYLAND_DISPLAY") + " (" + std::strerror(error) + ")",
                       error);
    }
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    // Objects made through the wrapper start out on this queue, so no event of theirs can land in
    // the default queue, which waitOn() does not dispatch.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_callback* sync = wl_display_sync(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    bool done = false;
    wl_callback_add_listener(sync, &doneListener, &done);
    const bool answered = waitOn(
        display, queue, [&] { return done; }, timeoutMs);
    // Also after a timeout: the listener holds the address of the local done.
    wl_callback_destroy(sync);
    wl_event_queue_destroy(queue);
    wl_display_disconnect(display);
    if (!answered)
        return Failure(std::string("the Wayland compositor at ") +
                       (name ? name : "WAYLAND_DISPLAY") + " does not answer");
    return {};
}

Result<std::unique_ptr<WaylandCanvas>> WaylandCanvas::create(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
        return Failure("the window is not on Wayland");
    std::unique_ptr<WaylandCanvas> canvas(
        new WaylandCanvas(window, info.info.wl.display, info.info.wl.surface));
    // When bind() fails halfway, the destructor frees what was made, as the members not yet set
    // are null.
    if (Result<> bound = canvas->bind(); !bound) return bound.failure();
    return canvas;
}

WaylandCanvas::WaylandCanvas(SDL_Window* window, wl_display* display, wl_surface* surface)
    : window_(window), display_(display), surface_(surface) {}

Result<> WaylandCanvas::bind() {
    queue_ = wl_display_create_queue(display_);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
    registry_ = wl_display_get_registry(wrapper);
    // Requests are handled in order, so the globals are announced before this callback fires: once
    // done is true, a null shm_ means there is none.
    wl_callback* sync = wl_display_sync(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry_, &registryListener, &shm_);
    bool done = false;
    wl_callback_add_listener(sync, &doneListener, &done);
    const bool answered = waitOn(
        display_, queue_, [&] { return done; }, ReleaseWaitMs);
    wl_callback_destroy(sync);
    if (!answered) return Failure("the Wayland compositor does not answer");
    if (!shm_) return Failure("the Wayland compositor offers no shared memory (wl_shm)");
    return {};
}

// Proxies go before the queue they are on. The display and the surface belong to SDL and are left
// alone.
WaylandCanvas::~WaylandCanvas() {
    release();
    if (shm_) wl_shm_destroy(shm_);
    if (registry_) wl_registry_destroy(registry_);
    if (queue_) wl_event_queue_destroy(queue_);
}

void WaylandCanvas::release() {
    for (Buffer& b : buffers_) {
        if (b.buffer) wl_buffer_destroy(b.buffer);
        b = Buffer();
    }
    if (memory_) munmap(memory_, memoryBytes_);
    memory_ = nullptr;
    memoryBytes_ = 0;
    if (image_) SDL_FreeSurface(image_);
    image_ = nullptr;
}

// Replaces both buffers and the image. Surfaces handed out by pixels() before are invalid
// afterwards, and the new image holds none of the old drawing.
Result<> WaylandCanvas::allocate(int width, int height) {
    release();
    const int stride = width * 4;
    // For 480x640 the stride is 1920 and one buffer 1228800 bytes; the second starts at that
    // offset in a mapping of 2457600.
    const size_t one = static_cast<size_t>(stride) * height;
    const auto noMemory = [] {
        const int error = errno;
        return Failure(
            std::string("no shared memory for the window (") + std::strerror(error) + ")", error);
    };
    const int fd = memfd_create("phonetk-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(one * 2)) != 0) {
        Failure failure = noMemory();
        if (fd >= 0) close(fd);
        return failure;
    }
    void* memory = mmap(nullptr, one * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        Failure failure = noMemory();
        close(fd);
        return failure;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(one * 2));
    // The mapping and the pool keep the memory alive without the descriptor.
    close(fd);
    for (int i = 0; i < 2; ++i) {
        buffers_[i].buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(one * i), width,
                                                       height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffers_[i].buffer, &bufferListener, &buffers_[i].busy);
    }
    // The buffers keep the pool's memory until they are destroyed themselves.
    wl_shm_pool_destroy(pool);
    memory_ = memory;
    memoryBytes_ = one * 2;
    image_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!image_) {
        Failure failure(std::string("no memory for the window's picture (") + SDL_GetError() + ")");
        // Leaves image_ null, so the next pixels() tries again from the start.
        release();
        return failure;
    }
    return connected();
}

// The error stays set once the connection has failed, so later calls report it too.
Result<> WaylandCanvas::connected() const {
    const int code = wl_display_get_error(display_);
    if (code == 0) return {};
    return Failure(
        std::string("the connection to the Wayland compositor broke (") + std::strerror(code) + ")",
        code);
}

Result<SDL_Surface*> WaylandCanvas::pixels() {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (w <= 0 || h <= 0) return Failure("the window has no size");
    if (!image_ || image_->w != w || image_->h != h) {
        if (Result<> made = allocate(w, h); !made) return made.failure();
    }
    return image_;
}

Result<> WaylandCanvas::show(const SDL_Rect* rects, int count) {
    if (!image_ || !memory_) return Failure("the window has nothing to show");
    if (Result<> up = connected(); !up) return up;
    // A buffer the compositor is done with; it gives one back once it shows
    // the other.
    const auto freeBuffer = [this]() -> Buffer* {
        for (Buffer& b : buffers_)
            if (!b.busy) return &b;
        return nullptr;
    };
    if (!freeBuffer() &&
        !waitOn(
            display_, queue_, [&] { return freeBuffer() != nullptr; }, ReleaseWaitMs)) {
        // Tells a broken connection from a compositor that merely keeps both buffers.
        if (Result<> up = connected(); !up) return up;
    }
    Buffer* free = freeBuffer();
    if (!free)
        return Failure(
            "the Wayland compositor does not take the window's pictures (both buffers stay in "
            "use)");
    const size_t one = memoryBytes_ / 2;
    char* target = static_cast<char*>(memory_) + (free == &buffers_[0] ? 0 : one);
    const char* source = static_cast<const char*>(image_->pixels);
    // Copies the whole image even when few rectangles changed, because the free buffer may hold an
    // older frame. The buffers' rows are packed, so an image with padded rows is copied row by
    // row.
    if (image_->pitch == image_->w * 4) {
        std::memcpy(target, source, one);
    } else {
        for (int y = 0; y < image_->h; ++y)
            std::memcpy(target + static_cast<size_t>(y) * image_->w * 4,
                        source + static_cast<size_t>(y) * image_->pitch, image_->w * 4);
    }
    wl_surface_attach(surface_, free->buffer, 0, 0);
    // Damage in buffer pixels exists from surface version 4 on; older ones take surface
    // coordinates.
    const bool bufferDamage = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4;
    const SDL_Rect whole{0, 0, image_->w, image_->h};
    if (!rects) {
        rects = &whole;
        count = 1;
    }
    for (int i = 0; i < count; ++i) {
        if (bufferDamage)
            wl_surface_damage_buffer(surface_, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
        else
            wl_surface_damage(surface_, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    }
    wl_surface_commit(surface_);
    // From the commit until the release event the compositor may read this buffer, so it must not
    // be drawn into.
    free->busy = true;
    // EAGAIN only means that the socket is full: the requests stay buffered for a later flush.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        const int error = errno;
        return Failure(
            std::string("the window's picture could not be sent to the Wayland compositor (") +
                std::strerror(error) + ")",
            error);
    }
    return connected();
}

}  // namespace phonetk
