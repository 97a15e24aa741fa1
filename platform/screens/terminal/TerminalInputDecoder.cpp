/*
 * Bytes collect in one buffer and are decoded from its front, one character or escape sequence at
 * a time. feed() stops at an unfinished sequence and keeps it for the next call, while flush()
 * forces it out. decodeOne() deals with single bytes, ESC O and UTF-8 text and passes ESC [ on to
 * decodeCsi(); both report how many bytes the caller must erase, with 0 meaning "wait for more".
 * Mouse reports become phone pixels through the area last given to setPhoneArea().
 */
#include "terminal/TerminalInputDecoder.h"

#include <cstdlib>

#include "KeyNames.h"
#include "QString.h"
#include "Qt.h"

namespace phonetk {

namespace {

constexpr char Esc = '\x1b';
constexpr char CtrlO = '\x0f';
constexpr char CtrlX = '\x18';
constexpr char CtrlL = '\x0c';
// Longest sequence worth waiting for; anything longer is noise.
constexpr size_t MaxSequence = 32;

// Serves both ESC O and ESC [ sequences. 0 means no known key; the callers still consume the
// sequence, so its bytes are not typed as text.
int keyForFinal(char final) {
    switch (final) {
        case 'A':
            return Qt::Key_Up;
        case 'B':
            return Qt::Key_Down;
        case 'C':
            return Qt::Key_Right;
        case 'D':
            return Qt::Key_Left;
        case 'H':
            return Qt::Key_Home;
        case 'F':
            return Qt::Key_End;
        case 'P':
            return Qt::Key_F1;
        case 'Q':
            return Qt::Key_F2;
        case 'R':
            return Qt::Key_F3;
        case 'S':
            return Qt::Key_F4;
        case 'M':
            return Qt::Key_Return;  // keypad Enter in application mode
        default:
            return 0;
    }
}

// Takes the number in front of the '~'. The caller's atoi() stops at the first ';', so the
// modifier in "3;5~" is ignored and the result is Delete.
int keyForTilde(int n) {
    switch (n) {
        case 1:
        case 7:
            return Qt::Key_Home;
        case 2:
            return Qt::Key_Insert;
        case 3:
            return Qt::Key_Delete;
        case 4:
        case 8:
            return Qt::Key_End;
        case 5:
            return Qt::Key_Prior;
        case 6:
            return Qt::Key_Next;
        case 11:
            return Qt::Key_F1;
        case 12:
            return Qt::Key_F2;
        case 13:
            return Qt::Key_F3;
        case 14:
            return Qt::Key_F4;
        default:
            return 0;
    }
}

// Length of a UTF-8 sequence from its first byte; 0 for a byte that cannot
// start one.
size_t utf8Length(unsigned char b) {
    if (b < 0x80) return 1;
    // 0xc0 and 0xc1 could only start overlong forms of ASCII, and bytes above 0xf4 would go past
    // U+10FFFF.
    if (b >= 0xc2 && b <= 0xdf) return 2;
    if (b >= 0xe0 && b <= 0xef) return 3;
    if (b >= 0xf0 && b <= 0xf4) return 4;
    return 0;
}

}  // namespace

// The bytes tell of no key release, so press and release are queued together. Only the press
// carries the text.
void TerminalInputDecoder::key(std::vector<InputEvent>& out, int code, const std::string& text) {
    out.push_back(
        InputEvent::keyPress(code, text.empty() ? QString() : QString::fromUtf8(text.c_str())));
    out.push_back(InputEvent::keyRelease(code));
}

void TerminalInputDecoder::mouse(std::vector<InputEvent>& out, int button, int x, int y,
                                 bool press) {
    if (button == 64 || button == 65) {  // wheel
        // The wheel has no held state: only the press report gives a key, and a release report is
        // swallowed.
        if (press) key(out, button == 64 ? Qt::Key_Up : Qt::Key_Down);
        return;
    }
    // Bits 4, 8 and 16 are the Shift, Meta and Ctrl modifiers. Ctrl with the left button (16)
    // passes, while the right button (2) and motion (32) leave a bit set and are dropped.
    if ((button & ~(4 | 8 | 16)) != 0) return;  // only the left button, no motion
    // Reports count from 1, the origin from 0. With the origin at (25, 1), a report of x = 28, y =
    // 3 is cell (2, 1) and pixel (20, 24).
    const int col = x - 1 - origin_.x();
    const int row = y - 1 - origin_.y();
    if (col < 0 || row < 0 || col >= columns_ || row >= rows_) return;
    const QPoint pos(col * 8 + 4, row * 16 + 8);
    out.push_back(InputEvent::mouse(press ? InputEvent::MousePress : InputEvent::MouseRelease, pos,
                                    Qt::LeftButton));
}

void TerminalInputDecoder::feed(const char* data, size_t size, std::vector<InputEvent>& out) {
    buffer_.append(data, size);
    while (!buffer_.empty()) {
        const size_t used = decodeOne(out);
        if (used == 0) break;
        buffer_.erase(0, used);
    }
}

void TerminalInputDecoder::flush(std::vector<InputEvent>& out) {
    while (!buffer_.empty()) {
        size_t used = decodeOne(out);
        if (used == 0) {
            // Only the start of a sequence: an ESC is the Escape key and what
            // follows it is typed on its own; a cut UTF-8 character is lost.
            if (buffer_[0] == Esc) key(out, Qt::Key_Escape);
            // After an ESC just that one byte goes, so a waiting "ESC [" becomes Escape and then a
            // typed '['. For a cut character the continuation bytes behind the first byte go too.
            // At least one byte is used in each pass, which ends the loop.
            used = 1;
            while (used < buffer_.size() && buffer_[0] != Esc &&
                   (static_cast<unsigned char>(buffer_[used]) & 0xc0) == 0x80)
                ++used;
        }
        buffer_.erase(0, used);
    }
}

size_t TerminalInputDecoder::decodeOne(std::vector<InputEvent>& out) {
    const unsigned char b = static_cast<unsigned char>(buffer_[0]);
    if (b == Esc) {
        // A lone ESC may be the Escape key or the start of a sequence; only the caller's timing
        // can tell, through flush().
        if (buffer_.size() < 2) return 0;
        const char next = buffer_[1];
        if (next == '[') return decodeCsi(out);
        if (next == 'O') {
            if (buffer_.size() < 3) return 0;
            if (const int k = keyForFinal(buffer_[2])) key(out, k);
            return 3;
        }
        // ESC then something else: Escape, and the rest on its own (a
        // terminal sends Alt+key that way).
        key(out, Qt::Key_Escape);
        return 1;
    }
    switch (b) {
        case '\r':
        case '\n':
            key(out, Qt::Key_Return);
            return 1;
        case 0x7f:
        case 0x08:
            key(out, Qt::Key_Backspace);
            return 1;
        case '\t':
            key(out, Qt::Key_Tab);
            return 1;
        case CtrlO:
            key(out, Qt::Key_F1);
            return 1;
        case CtrlX:
            key(out, Qt::Key_F2);
            return 1;
        case CtrlL:
            // Only a flag is set, since the decoder has no access to the screen; the caller
            // collects it with takeRedrawRequest().
            redrawRequested_ = true;
            return 1;
        default:
            break;
    }
    if (b < 0x20) return 1;  // other control characters mean nothing here
    const size_t length = utf8Length(b);
    if (length == 0) return 1;  // not UTF-8: skipped
    if (buffer_.size() < length) {
        // Even an incomplete character is checked, so that a broken one does not wait for bytes
        // that cannot mend it. For 0xe2 0x41 this returns 1: the first byte is dropped and 'A' is
        // decoded next.
        for (size_t i = 1; i < buffer_.size(); ++i)
            if ((static_cast<unsigned char>(buffer_[i]) & 0xc0) != 0x80) return i;  // broken: skip
        return 0;
    }
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(buffer_[i]) & 0xc0) != 0x80) return i;
    const std::string text = buffer_.substr(0, length);
    const QString q = QString::fromUtf8(text.c_str());
    // Text that is not exactly one QString character has no key code of its own, but still travels
    // with the press.
    const int code = q.length() == 1 ? KeyNames::keyForCharacter(q.at(0)) : Qt::Key_unknown;
    key(out, code, text);
    return length;
}

size_t TerminalInputDecoder::decodeCsi(std::vector<InputEvent>& out) {
    // ESC [ already seen. The Linux console's F1..F5: ESC [ [ A..E.
    if (buffer_.size() < 3) return 0;
    // This test must come before the scan below: '[' is itself in the range of final bytes, so the
    // scan would end there and leave the letter to be typed as text.
    if (buffer_[2] == '[') {
        if (buffer_.size() < 4) return 0;
        if (buffer_[3] == 'A') key(out, Qt::Key_F1);
        if (buffer_[3] == 'B') key(out, Qt::Key_F2);
        return 4;
    }
    // Parameter and intermediate bytes are 0x20 to 0x3f, and the first byte from 0x40 to 0x7e ends
    // the sequence. Any other byte, such as a new ESC, breaks it off and stays in the buffer to be
    // decoded next.
    size_t end = 2;
    while (end < buffer_.size()) {
        const unsigned char c = static_cast<unsigned char>(buffer_[end]);
        if (c >= 0x40 && c <= 0x7e) break;
        if (c < 0x20 || c > 0x3f) return end;  // not a sequence after all: drop what came
        ++end;
    }
    // Without a final byte the sequence waits, but only below MaxSequence bytes; from there on the
    // whole buffer is dropped, so endless parameters cannot block later keys.
    if (end == buffer_.size()) return buffer_.size() >= MaxSequence ? buffer_.size() : 0;
    const char final = buffer_[end];
    // For ESC [ 1 ; 5 A, end is 5 and params is "1;5". For arrows the parameters are not looked
    // at, so Ctrl+Up is plain Up.
    const std::string params = buffer_.substr(2, end - 2);
    if (!params.empty() && params[0] == '<') {  // SGR mouse
        if (final == 'M' || final == 'm') {
            // "<0;28;3" gives 0, 28 and 3. Missing numbers stay 0, and the limit of three rounds
            // ends the loop even where strtol() finds no digits and p stands still.
            int v[3] = {0, 0, 0};
            const char* p = params.c_str() + 1;
            for (int i = 0; i < 3 && *p; ++i) {
                char* after = nullptr;
                v[i] = static_cast<int>(std::strtol(p, &after, 10));
                p = *after == ';' ? after + 1 : after;
            }
            mouse(out, v[0], v[1], v[2], final == 'M');
        }
        return end + 1;
    }
    int k = 0;
    if (final == '~')
        k = keyForTilde(std::atoi(params.c_str()));
    else
        k = keyForFinal(final);
    if (k) key(out, k);
    return end + 1;
}

}  // namespace phonetk
