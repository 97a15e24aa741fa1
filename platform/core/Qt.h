/*
 * Defines bit flags for alignment, mouse buttons and window types, which combine with bitwise or,
 * and plain key codes, which do not.
 */
#pragma once

// Constants shared across the toolkit, with the classic toolkit's values.
namespace Qt {

enum AlignmentFlags {
    AlignLeft = 0x0001,
    AlignRight = 0x0002,
    AlignHCenter = 0x0004,
    AlignTop = 0x0008,
    AlignBottom = 0x0010,
    AlignVCenter = 0x0020,
    // Two bits, 0x0020 | 0x0004 = 0x0024, so a test for full centring must compare both; a
    // non-zero mask may mean one axis.
    AlignCenter = AlignVCenter | AlignHCenter,
    SingleLine = 0x0040,
    DontClip = 0x0080,
    ExpandTabs = 0x0100,
    ShowPrefix = 0x0200,
    WordBreak = 0x0400,
};

enum Key {
    Key_Escape = 0x1000,
    Key_Tab = 0x1001,
    Key_Backtab = 0x1002,
    Key_Backspace = 0x1003,
    Key_Return = 0x1004,
    Key_Enter = 0x1005,
    Key_Insert = 0x1006,
    Key_Delete = 0x1007,
    Key_Pause = 0x1008,
    Key_Print = 0x1009,
    Key_Home = 0x1010,
    Key_End = 0x1011,
    Key_Left = 0x1012,
    Key_Up = 0x1013,
    Key_Right = 0x1014,
    Key_Down = 0x1015,
    Key_Prior = 0x1016,
    Key_Next = 0x1017,
    Key_F1 = 0x1030,
    Key_F2 = 0x1031,
    Key_F3 = 0x1032,
    Key_F4 = 0x1033,
    // Space keeps its ASCII code; the other keys here start at 0x1000, above the 8-bit characters.
    Key_Space = 0x20,
    Key_unknown = 0xffff,
};

enum ButtonState {
    NoButton = 0x0000,
    LeftButton = 0x0001,
    RightButton = 0x0002,
    MidButton = 0x0004,
    // Modifiers start at 0x0100, so they share a word with the buttons: LeftButton | ShiftButton
    // is 0x0101.
    ShiftButton = 0x0100,
    ControlButton = 0x0200,
    AltButton = 0x0400,
};

// StrongFocus is TabFocus | ClickFocus, so a mask test for either accepts it.
enum FocusPolicy { NoFocus = 0, TabFocus = 1, ClickFocus = 2, StrongFocus = 3 };

}  // namespace Qt

// Widget flags.
using WFlags = unsigned int;
constexpr WFlags WType_TopLevel = 0x00000001;
constexpr WFlags WType_Modal = 0x00000002;
constexpr WFlags WType_Popup = 0x00000004;
