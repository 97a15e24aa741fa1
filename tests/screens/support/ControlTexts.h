#pragma once

#include <string>
#include <vector>

// Texts holding what a terminal would act on instead of showing, and what
// the terminal screen writes for each: every control code (C0, DEL, C1) a
// blank, every byte outside well-formed UTF-8 U+FFFD, the rest as it was.
struct ControlText {
    const char* what;
    std::string text;   // UTF-8, or not
    std::string shown;  // what reaches the terminal
};

inline const std::vector<ControlText>& controlTexts() {
    // Octal escapes where a hex one would run into the next letter.
    static const std::vector<ControlText> cases = {
        {"plain text", "Converting 42%", "Converting 42%"},
        {"letters beyond ASCII", "m\303\272sica \342\202\254 \302\240x",
         "m\303\272sica \342\202\254 \302\240x"},
        {"tab, bell, backspace, CR", "a\tb\ac\bd\re", "a b c d e"},
        {"ESC clearing the screen", "x\033[2Jy", "x [2Jy"},
        {"ESC setting the window title", "\033]0;owned\007!", " ]0;owned !"},
        {"ESC full reset", "\033c", " c"},
        {"DEL", "a\177b", "a b"},
        {"C1 CSI (U+009B) clearing the screen", "x\302\2332Jy", "x 2Jy"},
        {"C1 OSC with ST", "\302\2350;x\302\234!", " 0;x !"},
        {"C1 NEL and the first and last C1", "a\302\205b\302\200c\302\237d", "a b c d"},
        {"a raw C1 byte", "x\2332J", "x\357\277\2752J"},
        {"an overlong ESC", "x\300\233[2J", "x\357\277\275\357\277\275[2J"},
        {"a cut sequence", "x\342\202", "x\357\277\275\357\277\275"},
    };
    return cases;
}
