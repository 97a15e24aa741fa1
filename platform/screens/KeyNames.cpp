/*
 * Turns key names and typed characters into toolkit key codes, trying a fixed table first and then
 * the name's single character.
 */
#include "KeyNames.h"

#include "Qt.h"

namespace phonetk {

namespace {

struct Named {
    const char* name;
    int key;
};

constexpr Named names[] = {
    {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},
    {"Down", Qt::Key_Down},     {"Enter", Qt::Key_Return},  {"Return", Qt::Key_Return},
    {"Select", Qt::Key_Return}, {"F1", Qt::Key_F1},         {"F2", Qt::Key_F2},
    {"SoftLeft", Qt::Key_F1},   {"SoftRight", Qt::Key_F2},  {"Backspace", Qt::Key_Backspace},
    {"Escape", Qt::Key_Escape}, {"Delete", Qt::Key_Delete}, {"Home", Qt::Key_Home},
    {"End", Qt::Key_End},       {"Tab", Qt::Key_Tab},       {"Space", Qt::Key_Space},
    {"PageUp", Qt::Key_Prior},  {"PageDown", Qt::Key_Next},
};

}  // namespace

int KeyNames::keyForName(const QString& name) {
    for (const auto& n : names)
        if (name == n.name) return n.key;
    // Table names match in exact case, so "left" gives 0, while "a" goes on to give 65. A single
    // character outside printable ASCII gives Qt::Key_unknown, not 0.
    if (name.length() == 1) return keyForCharacter(name.at(0));
    return 0;
}

int KeyNames::keyForCharacter(char16_t c) {
    // 'c' becomes 99 - 97 + 65 = 67, the same code as 'C'.
    if (c >= u'a' && c <= u'z') return c - u'a' + 'A';
    if (c >= 0x20 && c < 0x7F) return c;
    return Qt::Key_unknown;
}

}  // namespace phonetk
