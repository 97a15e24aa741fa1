#pragma once

#include <string>

namespace phonetk {

// Appends the UTF-8 bytes of a code point (U+FFFD for one that has none).
void appendUtf8(std::string& out, char32_t cp);

}  // namespace phonetk
