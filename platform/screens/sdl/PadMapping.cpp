/*
 * Turns pad controls into toolkit keys and back, names the buttons as printed, and reduces stick
 * positions to one direction. All of it is stateless: the confirm setting, the layout and the
 * direction held so far come in as arguments. One table serves both key lookups, so they agree
 * under either confirm setting.
 */
#include "sdl/PadMapping.h"

#include <cstdlib>

#include "Qt.h"

namespace phonetk {

namespace {

// Order counts: East stands before Back, so a search for F2 finds a face button first.
constexpr PadMapping::Binding table[] = {
    {PadMapping::Up, Qt::Key_Up, "d-pad up, left stick up"},
    {PadMapping::Down, Qt::Key_Down, "d-pad down, left stick down"},
    {PadMapping::Left, Qt::Key_Left, "d-pad left, left stick left"},
    {PadMapping::Right, Qt::Key_Right, "d-pad right, left stick right"},
    {PadMapping::South, Qt::Key_Return, "A (south)"},
    {PadMapping::East, Qt::Key_F2, "B (east)"},
    {PadMapping::Start, Qt::Key_F1, "Start"},
    {PadMapping::Back, Qt::Key_F2, "Back (Select)"},
};

// The printed names of South, East, Start and Back, by layout.
struct Printed {
    const char* south;
    const char* east;
    const char* start;
    const char* back;
};
// Indexed by PadMapping::Layout, so the rows must keep that enum's order.
constexpr Printed printed[] = {
    {"A", "B", "Start", "Back"},                // Xbox 360
    {"A", "B", "Menu", "View"},                 // Xbox One, Series
    {"\u2715", "\u25CB", "Start", "Select"},    // PlayStation 3: cross, circle
    {"\u2715", "\u25CB", "Options", "Share"},   // PlayStation 4
    {"\u2715", "\u25CB", "Options", "Create"},  // PlayStation 5
    {"B", "A", "+", "\u2212"},                  // Nintendo: plus, minus
    {"A", "B", "Start", "Back"},                // any other pad
};

}  // namespace

std::span<const PadMapping::Binding> PadMapping::bindings() { return table; }

// The swap is made on the control before the lookup: with East confirming, South gives F2 and East
// gives Return, while Start and Back keep their keys.
int PadMapping::key(Control control, Screen::PadSettings::Confirm confirm) {
    if (confirm == Screen::PadSettings::East) {
        if (control == South)
            control = East;
        else if (control == East)
            control = South;
    }
    for (const Binding& b : table)
        if (b.control == control) return b.key;
    return 0;
}

// Asks key() for each row instead of reading the row's own key, so the swap is included: F2 yields
// East when South confirms, and South when East does.
int PadMapping::controlFor(int key, Screen::PadSettings::Confirm confirm) {
    for (const Binding& b : table)
        if (PadMapping::key(b.control, confirm) == key) return b.control;
    return -1;
}

QString PadMapping::name(Control control, Layout layout) {
    static const char* const directions[] = {"Up", "Down", "Left", "Right"};
    if (isDirection(control)) return QString::fromUtf8(directions[control]);
    const Printed& p = printed[layout];
    switch (control) {
        case South:
            return QString::fromUtf8(p.south);
        case East:
            return QString::fromUtf8(p.east);
        case Start:
            return QString::fromUtf8(p.start);
        case Back:
            return QString::fromUtf8(p.back);
        default:
            return QString();
    }
}

int PadMapping::stickDirection(int x, int y, int held) {
    // How far the stick is pushed towards a direction.
    const auto along = [x, y](int direction) {
        switch (direction) {
            case Up:
                return -y;
            case Down:
                return y;
            case Left:
                return -x;
            case Right:
                return x;
            default:
                return 0;
        }
    };
    // A tie between the axes goes to the vertical one; a centred stick comes out as Up with a push
    // of 0, which the threshold at the end turns into -1.
    const int dominant = std::abs(x) > std::abs(y) ? (x > 0 ? Right : Left) : (y > 0 ? Down : Up);
    const int push = along(dominant);
    // With Right held at x = 14000, y = -17000 stays Right, as Up would need 18000; at x = 12000
    // the same y switches to Up. Below StickRelease the held direction no longer counts, so a
    // flick to the opposite side is taken at once if it reaches StickPress.
    if (held >= 0 && along(held) >= StickRelease) {
        if (dominant != held && push >= StickPress && push >= along(held) + StickSwitchMargin)
            return dominant;
        return held;
    }
    return push >= StickPress ? dominant : -1;
}

}  // namespace phonetk
