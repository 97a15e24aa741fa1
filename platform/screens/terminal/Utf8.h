#pragma once

#include <string>
#include <string_view>

namespace phonetk {

// Appends the UTF-8 bytes of a code point (U+FFFD for one that has none).
void appendUtf8(std::string& out, char32_t cp);

// A character the terminal would act on instead of showing: the C0 control
// codes, DEL and the C1 control codes (U+0080-U+009F; U+009B, for one,
// starts a control sequence just as ESC [ does).
bool isTerminalControl(char32_t cp);

// The one rule for text the terminal screen writes (the cells' characters,
// the status line, the hint line, a held message): utf8 with each character
// the terminal would act on as a blank and each byte that is not part of
// well-formed UTF-8 (a stray or cut sequence, an overlong form that could
// spell ESC) as U+FFFD, so only printable text reaches the terminal. An
// escape sequence thus shows as its blank and its printable rest.
std::string printableUtf8(std::string_view utf8);

}  // namespace phonetk
