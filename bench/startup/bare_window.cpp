// The baseline: the least a program can do to put a 240x320 frame (at 2x) in
// an SDL2 window, with the same settings Trivane's window screen uses. Reports
// like the program the benchmark makes of Trivane does through
// PHONETK_FIRST_FRAME_FD, then waits to be killed.
//
// X11 unless SDL_VIDEODRIVER names another driver. On Wayland SDL2 has no
// window surface without OpenGL; like Trivane's window screen there, the
// frame goes to SDL's surface in one shared-memory buffer of its own.
#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_shm_interface.name) == 0)
        *static_cast<wl_shm**>(data) =
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

// A white frame of w x h in a shared-memory buffer, attached to the window's
// surface and committed; true once the compositor has it.
bool presentOnWayland(SDL_Window* window, int w, int h) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    wl_display* display = info.info.wl.display;
    wl_surface* surface = info.info.wl.surface;
    wl_shm* shm = nullptr;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &shm);
    wl_display_roundtrip(display);
    if (!shm) return false;
    const int stride = w * 4, bytes = stride * h;
    const int fd = memfd_create("bare-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, bytes) != 0) return false;
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return false;
    std::memset(pixels, 0xff, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, bytes);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, w, h);
    wl_surface_commit(surface);
    return wl_display_roundtrip(display) >= 0;
}

}  // namespace

int main() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // SDL_VIDEODRIVER, when set, wins
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 480,
                                     640, SDL_WINDOW_SHOWN);
    if (!w) return 1;
    if (std::string(SDL_GetCurrentVideoDriver()) == "wayland") {
        if (!presentOnWayland(w, 480, 640)) return 1;
    } else {
        SDL_Surface* s = SDL_GetWindowSurface(w);
        if (!s) return 1;
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 255, 255));
        SDL_UpdateWindowSurface(w);
    }
    if (const char* fd = std::getenv("PHONETK_FIRST_FRAME_FD")) {
        long pages = 0, resident = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
            std::fclose(f);
        }
        const std::string line = std::to_string(resident * (sysconf(_SC_PAGESIZE) / 1024)) + "\n";
        [[maybe_unused]] ssize_t n = write(std::atoi(fd), line.data(), line.size());
    }
    for (;;) {
        SDL_Event e;
        SDL_WaitEvent(&e);
        if (e.type == SDL_QUIT) break;
    }
    SDL_Quit();
    return 0;
}
