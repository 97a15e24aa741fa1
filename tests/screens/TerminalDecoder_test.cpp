// Bytes from a terminal in raw mode, as key and mouse events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qt.h"
#include "terminal/TerminalInputDecoder.h"

using phonetk::InputEvent;
using phonetk::TerminalInputDecoder;

namespace {

// Feeds terminal byte strings to the decoder and checks the events that come out. Keyboard cases
// go through one helper, which uses a new decoder for each call, so no half-read sequence carries
// over, and folds each press and release pair into one key. The mouse and redraw tests drive a
// decoder directly, because they need state the helper does not expose: the phone's area and the
// redraw request.
struct Key {
    int code;
    std::string text;
    bool operator==(const Key&) const = default;
};

// GoogleTest uses this to print the key lists when they differ. The stream keeps its number base,
// so it is set back to decimal after the code.
std::ostream& operator<<(std::ostream& os, const Key& k) {
    return os << "0x" << std::hex << k.code << std::dec << " \"" << k.text << "\"";
}

// Feeds each chunk as one read; flushes at the end (no more bytes coming)
// when asked. Every press must be followed by the release of the same key.
std::vector<Key> decode(const std::vector<std::string>& chunks, bool flush,
                        bool* stillPending = nullptr) {
    TerminalInputDecoder d;
    std::vector<InputEvent> events;
    for (const std::string& c : chunks) d.feed(c.data(), c.size(), events);
    // Taken before the flush, which turns a waiting lone ESC into an Escape key.
    if (stillPending) *stillPending = d.pending();
    if (flush) d.flush(events);
    std::vector<Key> keys;
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, InputEvent::KeyPress) << "event " << i;
        // Guards the reads of the next event below. An unpaired press is recorded as a failure and
        // the keys gathered so far are still returned.
        if (i + 1 >= events.size()) {
            ADD_FAILURE() << "press without release";
            break;
        }
        EXPECT_EQ(events[i + 1].type, InputEvent::KeyRelease);
        EXPECT_EQ(events[i + 1].key, events[i].key);
        keys.push_back({events[i].key, events[i].text.utf8()});
        // With the loop's own step this moves on by two events, so four events give two keys.
        ++i;
    }
    return keys;
}

struct Case {
    const char* name;
    // One string per read; splitting a sequence over several checks that the decoder keeps its
    // state between feeds.
    std::vector<std::string> chunks;
    // Letters carry the upper-case code and the text as typed: byte a gives code 'A' with text
    // "a". Keys that type nothing have empty text.
    std::vector<Key> keys;
};

}  // namespace

TEST(TerminalInput, KeysFromByteSequences) {
    // A hex escape takes in every hex digit after it, so "\xac" and "b" must stay separate
    // literals.
    const std::vector<Case> cases = {
        {"arrows, CSI",
         {"\x1b[A\x1b[B\x1b[C\x1b[D"},
         {{Qt::Key_Up, ""}, {Qt::Key_Down, ""}, {Qt::Key_Right, ""}, {Qt::Key_Left, ""}}},
        {"arrows, SS3", {"\x1bOA\x1bOD"}, {{Qt::Key_Up, ""}, {Qt::Key_Left, ""}}},
        {"arrow with a modifier", {"\x1b[1;5C"}, {{Qt::Key_Right, ""}}},
        {"Enter as CR and as LF", {"\r\n"}, {{Qt::Key_Return, ""}, {Qt::Key_Return, ""}}},
        {"Backspace as DEL and ^H",
         {"\x7f\x08"},
         {{Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}}},
        {"F1, F2 in every form",
         {"\x1bOP\x1bOQ\x1b[11~\x1b[12~\x1b[[A\x1b[[B"},
         {{Qt::Key_F1, ""},
          {Qt::Key_F2, ""},
          {Qt::Key_F1, ""},
          {Qt::Key_F2, ""},
          {Qt::Key_F1, ""},
          {Qt::Key_F2, ""}}},
        {"soft keys by Ctrl-O and Ctrl-X", {"\x0f\x18"}, {{Qt::Key_F1, ""}, {Qt::Key_F2, ""}}},
        {"editing keys",
         {"\x1b[3~\x1b[H\x1b[4~\x1b[5~\x1b[6~"},
         {{Qt::Key_Delete, ""},
          {Qt::Key_Home, ""},
          {Qt::Key_End, ""},
          {Qt::Key_Prior, ""},
          {Qt::Key_Next, ""}}},
        {"typed text",
         {"aZ 1."},
         {{'A', "a"}, {'Z', "Z"}, {Qt::Key_Space, " "}, {'1', "1"}, {'.', "."}}},
        {"UTF-8 text",
         {"\xc3\xa9\xe2\x82\xac"},
         {{Qt::Key_unknown, "\xc3\xa9"}, {Qt::Key_unknown, "\xe2\x82\xac"}}},
        {"UTF-8 split over reads",
         {"\xe2\x82",
          "\xac"
          "b"},
         {{Qt::Key_unknown, "\xe2\x82\xac"}, {'B', "b"}}},
        {"CSI split over reads", {"\x1b", "[", "1", "1~"}, {{Qt::Key_F1, ""}}},
        {"SS3 split after O", {"\x1bO", "Q"}, {{Qt::Key_F2, ""}}},
        {"lone ESC once no more bytes come", {"\x1b"}, {{Qt::Key_Escape, ""}}},
        {"ESC ESC is two Escapes", {"\x1b\x1b"}, {{Qt::Key_Escape, ""}, {Qt::Key_Escape, ""}}},
        {"ESC then a letter (Alt)", {"\x1bx"}, {{Qt::Key_Escape, ""}, {'X', "x"}}},
        {"unknown sequences and controls are dropped", {"\x1b[99~\x01\x1b[200~q"}, {{'Q', "q"}}},
        {"invalid UTF-8 is skipped",
         {"\xff\xc3"
          "a"},
         {{'A', "a"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.chunks, true), c.keys) << c.name;
}

TEST(TerminalInput, IncompleteSequencesWaitForMoreBytes) {
    // Without the flush nothing comes out yet, and the decoder says it waits.
    for (const char* start :
         {"\x1b", "\x1b[", "\x1b[1", "\x1bO", "\x1b[[", "\xe2\x82", "\x1b[<0;5"}) {
        // Starts as the opposite of the expected answer, so a value that was never written fails
        // the check.
        bool pending = false;
        EXPECT_TRUE(decode({start}, false, &pending).empty()) << start;
        EXPECT_TRUE(pending) << start;
    }
    // The counterpart: a complete sequence leaves nothing waiting, even without a flush.
    bool pending = true;
    decode({"\x1b[A"}, false, &pending);
    EXPECT_FALSE(pending);
}

TEST(TerminalInput, MouseReportsBecomeClicksInPhonePixels) {
    TerminalInputDecoder d;
    // With 30 columns and 20 rows, the phone covers report columns 11 to 40 and rows 3 to 22.
    d.setPhoneArea(QPoint(10, 2), 30, 20);  // phone at column 11, row 3 (1-based)
    std::vector<InputEvent> ev;
    const std::string bytes =
        "\x1b[<0;11;3M\x1b[<0;11;3m"  // top-left cell
        "\x1b[<0;40;22M"              // bottom-right cell
        "\x1b[<0;10;3M"               // left of the phone: nothing
        "\x1b[<2;12;4M"               // right button: nothing
        "\x1b[<32;12;4M"              // motion: nothing
        "\x1b[<65;1;1M";              // wheel down: the Down key
    d.feed(bytes.data(), bytes.size(), ev);
    // Two for the top-left click, one for the bottom-right press, whose release is never sent, and
    // two for the wheel.
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].type, InputEvent::MousePress);
    // The middle of an 8 by 16 pixel cell: column 11 - 1 - 10 = 0 gives x = 4, row 3 - 1 - 2 = 0
    // gives y = 8.
    EXPECT_EQ(ev[0].pos, QPoint(4, 8));
    EXPECT_EQ(ev[0].button, Qt::LeftButton);
    EXPECT_EQ(ev[1].type, InputEvent::MouseRelease);
    EXPECT_EQ(ev[1].pos, QPoint(4, 8));
    // Column 40 - 1 - 10 = 29 and row 22 - 1 - 2 = 19, so the point is (236, 312).
    EXPECT_EQ(ev[2].pos, QPoint(29 * 8 + 4, 19 * 16 + 8));
    // The wheel report is at column 1, row 1, outside the phone, yet it still gives a key.
    EXPECT_EQ(ev[3].type, InputEvent::KeyPress);
    EXPECT_EQ(ev[3].key, Qt::Key_Down);
    EXPECT_EQ(ev[4].type, InputEvent::KeyRelease);
}

TEST(TerminalInput, CtrlLAsksForARedrawAndTypesNothing) {
    TerminalInputDecoder d;
    std::vector<InputEvent> ev;
    EXPECT_FALSE(d.takeRedrawRequest());
    // Three bytes: a, Ctrl-L, b. The literal is split because "\x0cb" would be read as one escape.
    d.feed(
        "a\x0c"
        "b",
        3, ev);
    ASSERT_EQ(ev.size(), 4u);  // a and b, each pressed and released
    EXPECT_EQ(ev[0].text, "a");
    EXPECT_EQ(ev[2].text, "b");
    EXPECT_TRUE(d.takeRedrawRequest());
    EXPECT_FALSE(d.takeRedrawRequest());  // once per Ctrl-L
}
