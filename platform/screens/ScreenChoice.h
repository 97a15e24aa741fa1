#pragma once

#include <string>
#include <vector>

#include "Result.h"

namespace phonetk {

// Which screens to try, in order, for a start with the given surroundings.
// A pure function of its inputs, so every combination can be tested without
// a display, a terminal or a graphics card.
class ScreenChoice {
public:
    enum Kind {
        WaylandWindow,  // SDL's wayland driver
        X11Window,      // SDL's x11 driver (also through XWayland)
        KmsDrm,         // SDL's kmsdrm driver: full screen on a console's graphics card
        SdlDriver,      // the driver SDL_VIDEODRIVER names, as it is
        Terminal,
        Offscreen,
    };

    struct Inputs {
        std::string qwsDisplay;  // QWS_DISPLAY ("" when unset)
        std::string sdlDriver;   // SDL_VIDEODRIVER ("" when unset)
        bool x11 = false;        // DISPLAY is set
        bool wayland = false;    // WAYLAND_DISPLAY is set
        bool drm = false;        // a /dev/dri/card* device is there (looked for
                                 // only without DISPLAY and WAYLAND_DISPLAY)
        bool terminal = false;   // standard input and output are a terminal
    };

    // The inputs of this process.
    static Inputs fromEnvironment();

    // The screens to try, first choice first (never none); when none can
    // serve, a failure whose one line says why and what to do.
    //
    // QWS_DISPLAY=offscreen, terminal or kmsdrm names one screen. sdl asks
    // for a window: on Wayland, then on X11, or, on a console with neither,
    // on the graphics card; SDL_VIDEODRIVER, when set, names the one driver
    // to use instead. Unset: the same windows, then the terminal.
    static Result<std::vector<Kind>> order(const Inputs& in);

    // How a screen is named in messages ("the Wayland window").
    static const char* describe(Kind kind);
};

}  // namespace phonetk
