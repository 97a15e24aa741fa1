/*
 * Turns code points into UTF-8 bytes and cleans text for the terminal: printableUtf8() decodes,
 * swaps control characters for blanks and encodes again through appendUtf8().
 */
#include "terminal/Utf8.h"

#include "QString.h"

namespace phonetk {

void appendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them first keeps the
    // branches below in range.
    if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) cp = 0xfffd;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        // U+20AC, for example, becomes the bytes e2 82 ac.
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

bool isTerminalControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

std::string printableUtf8(std::string_view utf8) {
    // The toolkit's strict decoder: a malformed sequence becomes U+FFFD.
    const std::u32string text =
        QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())).toUcs4();
    std::string out;
    // A starting size only: one malformed byte becomes the three bytes of U+FFFD.
    out.reserve(utf8.size());
    for (char32_t cp : text) appendUtf8(out, isTerminalControl(cp) ? U' ' : cp);
    return out;
}

}  // namespace phonetk
