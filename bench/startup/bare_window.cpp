// The baseline: the least a program can do to put a 240x320 frame (at 2x) in
// an SDL2 window, with the same settings Trivane's window screen uses. Reports
// like the program the benchmark makes of Trivane does through
// PHONETK_FIRST_FRAME_FD, then waits to be killed.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 480,
                                     640, SDL_WINDOW_SHOWN);
    if (!w) return 1;
    SDL_Surface* s = SDL_GetWindowSurface(w);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 255, 255));
    SDL_UpdateWindowSurface(w);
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
