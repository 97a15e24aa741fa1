/*
 * Turns environment variables and a few probes of the process into an ordered list of screens to
 * try, or a failure with advice. fromEnvironment() does the reading of the surroundings, and
 * order() decides from the Inputs it is handed alone. order() settles QWS_DISPLAY first and asks
 * windows() for candidates only when that is "sdl" or empty.
 */
#include "ScreenChoice.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace phonetk {

namespace {

// A variable set to the empty string counts as unset here.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string valueOf(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A /dev/dri that is missing or cannot be opened counts as no card. Render nodes such as
// renderD128 do not match, as they drive no display.
bool drmDevicePresent() {
    DIR* dir = opendir("/dev/dri");
    if (!dir) return false;
    bool any = false;
    while (const dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "card", 4) == 0) any = true;
    closedir(dir);
    return any;
}

// The windows to try when a window is wanted.
std::vector<ScreenChoice::Kind> windows(const ScreenChoice::Inputs& in) {
    if (in.sdlDriver == "wayland") return {ScreenChoice::WaylandWindow};
    if (in.sdlDriver == "x11") return {ScreenChoice::X11Window};
    if (in.sdlDriver == "kmsdrm") return {ScreenChoice::KmsDrm};
    // Other names pass unchecked, so a set SDL_VIDEODRIVER always yields exactly one kind and the
    // wayland, x11 and drm inputs are ignored.
    if (!in.sdlDriver.empty()) return {ScreenChoice::SdlDriver};
    std::vector<ScreenChoice::Kind> kinds;
    if (in.wayland) kinds.push_back(ScreenChoice::WaylandWindow);
    if (in.x11) kinds.push_back(ScreenChoice::X11Window);
    // A console without a desktop: the graphics card itself.
    if (kinds.empty() && in.drm) kinds.push_back(ScreenChoice::KmsDrm);
    return kinds;
}

}  // namespace

ScreenChoice::Inputs ScreenChoice::fromEnvironment() {
    Inputs in;
    in.qwsDisplay = valueOf("QWS_DISPLAY");
    in.sdlDriver = valueOf("SDL_VIDEODRIVER");
    in.x11 = isSet("DISPLAY");
    in.wayland = isSet("WAYLAND_DISPLAY");
    // Only a console without a desktop looks for a graphics card.
    in.drm = !in.x11 && !in.wayland && drmDevicePresent();
    // Both ends are needed: with output piped into a file this is false.
    in.terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    return in;
}

Result<std::vector<ScreenChoice::Kind>> ScreenChoice::order(const Inputs& in) {
    using Kinds = std::vector<Kind>;
    const std::string& choice = in.qwsDisplay;
    if (choice == "offscreen") return Kinds{Offscreen};
    // A named screen is taken at its word: in.terminal is not consulted.
    if (choice == "terminal") return Kinds{Terminal};
    if (choice == "kmsdrm") return Kinds{KmsDrm};
    const char* const waysOut = "set QWS_DISPLAY=terminal or QWS_DISPLAY=offscreen";
    if (choice == "sdl") {
        Kinds kinds = windows(in);
        if (kinds.empty())
            return Failure(std::string("no display server (DISPLAY and WAYLAND_DISPLAY are not "
                                       "set): start it inside a desktop session, or ") +
                           waysOut);
        return kinds;
    }
    if (choice.empty()) {
        Kinds kinds = windows(in);
        // Last, so it is only the fallback: DISPLAY set and started from a terminal gives
        // {X11Window, Terminal}.
        if (in.terminal) kinds.push_back(Terminal);
        if (kinds.empty())
            return Failure(
                std::string("no display server (DISPLAY and WAYLAND_DISPLAY are not set), ") +
                "and standard input and output are not a terminal: start it in a desktop " +
                "session or a terminal, or " + waysOut);
        return kinds;
    }
    // Matching is exact, so "SDL" in capitals ends here too.
    return Failure("QWS_DISPLAY=" + choice +
                   " is not a screen: use sdl, kmsdrm, terminal or offscreen");
}

const char* ScreenChoice::describe(Kind kind) {
    switch (kind) {
        case WaylandWindow:
            return "a window on Wayland";
        case X11Window:
            return "a window on X11";
        case KmsDrm:
            return "the full screen of the graphics card (kmsdrm)";
        case SdlDriver:
            return "a window through SDL_VIDEODRIVER";
        case Terminal:
            return "the terminal";
        case Offscreen:
            return "no screen (offscreen)";
    }
    // Reached only by a value outside the enum; without a default case compilers can warn about a
    // kind left out above.
    return "";
}

}  // namespace phonetk
