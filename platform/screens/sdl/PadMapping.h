#pragma once

#include <span>

#include "QString.h"
#include "Screen.h"

namespace phonetk {

// What the toolkit reads of a game pad and the keys it makes of it: one
// table, which the README's game-pad table repeats (a test keeps the two
// equal). Controls are named by their places, as on an Xbox pad: south is
// the lower face button (A there), east the right one (B). The screen asks
// SDL for places, never for the letters a pad's maker printed, so the table
// means the same on every pad; the names printed on them come from name().
//
// A pad never makes Escape: in the main window it would end the program.
class PadMapping {
public:
    enum Control { Up, Down, Left, Right, South, East, Start, Back };
    // The makers' ways of naming the buttons.
    enum Layout { Xbox360, XboxOne, PlayStation3, PlayStation4, PlayStation5, Nintendo, Generic };

    struct Binding {
        Control control;
        int key;          // the toolkit's key, with the south button confirming
        const char* pad;  // the controls, as the README's table names them
    };
    // Every control the toolkit reads, in this order. A direction comes from
    // the d-pad and from the left stick pushed past its dead zone.
    static std::span<const Binding> bindings();
    // The key a control makes: with East confirming, the south and east
    // buttons swap their keys.
    static int key(Control control, Screen::PadSettings::Confirm confirm);
    // The first control in the table's order that makes key, or -1: the
    // button whose name the soft-key bar shows for F1 (Start) and F2 (the
    // face button that does not confirm).
    static int controlFor(int key, Screen::PadSettings::Confirm confirm);
    // The name printed on a control of a pad of this layout: "A", "○",
    // "Options", "+"; the directions are "Up" ... "Right" on every pad.
    static QString name(Control control, Layout layout);
    static bool isDirection(int control) { return control >= Up && control <= Right; }

    // A held direction repeats like a keyboard's key: first after
    // RepeatDelayMs, then every RepeatIntervalMs until it is let go.
    static constexpr int RepeatDelayMs = 400;
    static constexpr int RepeatIntervalMs = 80;

    // The left stick (axes of -32768..32767, y growing downwards) is one
    // direction at a time, that of its dominant axis: pushed to StickPress
    // it takes that direction, which it keeps until the stick comes back
    // below StickRelease along it, or is pushed clearly further (by
    // StickSwitchMargin) in another direction.
    static constexpr int StickPress = 16000;
    static constexpr int StickRelease = 11000;
    static constexpr int StickSwitchMargin = 4000;
    // The stick's direction (Up ... Right, or -1 for none) at (x, y), given
    // the direction it had (-1 for none).
    static int stickDirection(int x, int y, int held);
};

}  // namespace phonetk
