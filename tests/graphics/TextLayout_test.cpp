// Text placement, wrapping, clipping and elision, measured with a font of
// fixed 8x16 cells (FixedGridFont) so that every position is known.
#include "TextLayout.h"

#include <gtest/gtest.h>

#include "FixedGridFont.h"
#include "PixelProbes.h"
#include "QFontMetrics.h"
#include "QPainter.h"
#include "Qt.h"

using phonetk::TextLayout;

namespace {

// Opaque white; inkBounds takes this as the background and counts what differs from it as ink.
constexpr QRgb Paper = 0xffffffff;
constexpr int W = FixedGridFont::CellWidth;

// The engine is a member, so gtest's fresh fixture object installs it before each test body and
// keeps it for as long as the body runs.
class CellText : public ::testing::Test {
protected:
    ScopedFontEngine engine{std::make_unique<FixedGridFont>()};

    static QImage paper(int w = 160, int h = 100) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Paper);
        return img;
    }
    static std::vector<std::string> lines(int width, int flags, const char* text) {
        std::vector<std::string> out;
        const TextLayout layout(QFont(), QRect(0, 0, width, 500), flags, QString::fromUtf8(text));
        for (const auto& l : layout.lines()) {
            std::string s;
            // Characters beyond ASCII become a single '?', so one entry in the result always
            // stands for one character, not for one byte.
            for (char32_t c : l.text) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            out.push_back(s);
        }
        return out;
    }
};

}  // namespace

TEST_F(CellText, MetricsComeFromTheEngine) {
    const QFontMetrics fm{QFont()};
    EXPECT_EQ(fm.ascent(), 12);
    EXPECT_EQ(fm.descent(), 4);
    EXPECT_EQ(fm.height(), 16);
    EXPECT_EQ(fm.lineSpacing(), 16);
    EXPECT_EQ(fm.width("abc"), 3 * W);
    // The second argument limits the measurement to the first two characters.
    EXPECT_EQ(fm.width("abc", 2), 2 * W);
    EXPECT_EQ(fm.width("a\tb"), 3 * W);
    EXPECT_EQ(fm.width(QString::fromUtf8("\xf0\x9f\x98\x80")), W);  // one character, two units
    EXPECT_EQ(fm.width(""), 0);
    // The rectangle is relative to the baseline: its top is minus the ascent, and its height is
    // ascent plus descent, 12 + 4.
    EXPECT_EQ(fm.boundingRect("ab"), QRect(0, -12, 2 * W, 16));
}

TEST_F(CellText, TextSitsOnItsBaseline) {
    QImage img = paper();
    QPainter p(&img);
    // The y coordinate is the baseline, not the top. Ink fills rows 10 to 19, and "a" covers
    // columns 5 to 10 of its cell, which spans 5 to 12.
    p.drawText(5, 20, "ab");
    // Each glyph: 6 columns of ink in its 8-pixel cell, 10 rows above the baseline.
    EXPECT_EQ(inkBounds(img, Paper), QRect(5, 10, W + 6, 10));
    EXPECT_EQ(img.pixel(5, 19), 0xff000000u);  // default pen: black
    EXPECT_EQ(img.pixel(11, 15), Paper);       // gap between the cells
}

TEST_F(CellText, AlignmentInARectangle) {
    // The room left over is 84 x 34. Right alignment adds all 84 to x (94), centring adds half
    // (52); bottom gives y = 44 and vertical centring 10 + 17 = 27.
    const QRect box(10, 10, 100, 50);  // "ab" is 16 x 16
    struct Case {
        const char* what;
        int flags;
        QPoint topLeft;  // of the laid-out line
    };
    const Case cases[] = {
        {"default", 0, {10, 10}},
        {"left top", Qt::AlignLeft | Qt::AlignTop, {10, 10}},
        {"right", Qt::AlignRight, {94, 10}},
        {"h-centre", Qt::AlignHCenter, {52, 10}},
        {"bottom", Qt::AlignBottom, {10, 44}},
        {"v-centre", Qt::AlignVCenter, {10, 27}},
        {"centre", Qt::AlignCenter, {52, 27}},
        {"right bottom", Qt::AlignRight | Qt::AlignBottom, {94, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new image for each case, since ink left from the previous one would widen the measured
        // bounds.
        QImage img = paper();
        QPainter p(&img);
        p.drawText(box, c.flags, "ab");
        // Painter and font metrics must report the same rectangle as the one drawn into; callers
        // may size with one and draw with the other.
        EXPECT_EQ(p.boundingRect(box, c.flags, "ab"), QRect(c.topLeft, QSize(16, 16)));
        EXPECT_EQ(QFontMetrics(QFont()).boundingRect(box, c.flags, "ab"),
                  QRect(c.topLeft, QSize(16, 16)));
        // Ink: rows 2..11 of the line (baseline at ascent 12), 14 columns.
        EXPECT_EQ(inkBounds(img, Paper), QRect(c.topLeft + QPoint(0, 2), QSize(W + 6, 10)));
    }
    // An odd amount of room leans left and up.
    QImage img = paper();
    QPainter p(&img);
    // 21 - 16 leaves 5 pixels, and half of that rounds down to 2.
    EXPECT_EQ(p.boundingRect(QRect(0, 0, 21, 21), Qt::AlignCenter, "ab").topLeft(), QPoint(2, 2));
}

TEST_F(CellText, WrappingAndLineBreaks) {
    using L = std::vector<std::string>;
    struct Case {
        int width;
        int flags;
        const char* text;
        L expected;
    };
    const int WB = Qt::WordBreak;
    // With 8 pixels per character, "aaa bbb" needs exactly 56, so 55 already forces a break. A
    // width of 40 holds five characters, and a longer word is cut there. Even when nothing fits, a
    // line takes one character, or wrapping would never end. A final newline opens an empty last
    // line, but empty text has no lines at all. SingleLine turns the newline into a blank and wins
    // over WordBreak.
    const Case cases[] = {
        {60, WB, "aaa bbb ccc", {"aaa bbb", "ccc"}},
        {56, WB, "aaa bbb ccc", {"aaa bbb", "ccc"}},  // exactly fits
        {55, WB, "aaa bbb ccc", {"aaa", "bbb", "ccc"}},
        {30, WB, "aa    bb", {"aa", "bb"}},          // blanks at the wrap go
        {40, WB, "abcdefghij", {"abcde", "fghij"}},  // long word broken
        {40, WB, "ab abcdefghijk", {"ab", "abcde", "fghij", "k"}},
        {3, WB, "abc", {"a", "b", "c"}},  // narrower than a character
        {100, WB, "  indented", {"  indented"}},
        {100, WB, "one\ntwo three", {"one", "two three"}},
        {100, 0, "x\ny", {"x", "y"}},
        {100, 0, "a\r\nb", {"a", "b"}},
        {100, 0, "a\n", {"a", ""}},
        {100, 0, "a\n\nb", {"a", "", "b"}},
        {100, Qt::SingleLine, "x\ny", {"x y"}},
        {16, Qt::SingleLine | WB, "aaa bbb", {"aaa bbb"}},
        {16, 0, "aaa bbb", {"aaa bbb"}},  // no WordBreak: one long line
        {100, WB, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" in " << c.width);
        EXPECT_EQ(lines(c.width, c.flags, c.text), c.expected);
    }
}

TEST_F(CellText, WrappedLinesArePlacedOneBelowTheOther) {
    QImage img = paper();
    QPainter p(&img);
    // The right edge is 4 + 60 = 64. The first line is 56 wide and starts at 8; "ccc" is 24 wide
    // and starts at 40.
    p.drawText(QRect(4, 0, 60, 100), Qt::WordBreak | Qt::AlignRight, "aaa bbb ccc");
    // Second line "ccc", right-aligned, ink from row 16 + 2.
    EXPECT_EQ(inkBounds(img.copy(QRect(0, 16, 160, 16)), Paper), QRect(40, 2, 2 * W + 6, 10));
    // Over both lines the ink runs from row 2 to row 27: the second baseline lies at 16 + 12 = 28,
    // and ink ends just above it.
    EXPECT_EQ(inkBounds(img, Paper), QRect(8, 2, 6 * W + 6, 26));
    EXPECT_EQ(p.boundingRect(QRect(4, 0, 60, 100), Qt::WordBreak | Qt::AlignRight, "aaa bbb ccc"),
              QRect(8, 0, 56, 32));
}

TEST_F(CellText, TextIsClippedAtItsRectangle) {
    const QRect box(10, 10, 20, 8);  // shorter and narrower than the text
    QImage img = paper();
    QPainter p(&img);
    p.drawText(box, Qt::AlignLeft, "abcdefgh\nijk");
    // The box covers rows 10 to 17. Ink starts two rows into the line, at 12, which leaves 6 of
    // its 10 rows; the second line starts at 26 and disappears entirely.
    EXPECT_EQ(inkBounds(img, Paper), QRect(10, 12, 20, 6));

    QImage free = paper();
    QPainter q(&free);
    q.drawText(box, Qt::DontClip, "abcdefgh");
    // Without clipping, all eight characters appear at full height: seven whole cells plus 6
    // columns of ink.
    EXPECT_EQ(inkBounds(free, Paper), QRect(10, 12, 7 * W + 6, 10));
}

TEST_F(CellText, Elision) {
    const QFontMetrics fm{QFont()};
    struct Case {
        const char* text;
        int width;
        QFontMetrics::ElideMode mode;
        const char* expected;  // UTF-8
    };
    using M = QFontMetrics;
    // The ellipsis takes a cell of its own out of the width. 87 pixels hold ten cells, so nine
    // characters remain in front of it; at 56 there is room for six, but the sixth is a blank and
    // goes. Below one cell not even the ellipsis fits and the result is empty. U+1F600 takes two
    // UTF-16 units yet one cell, and must be kept or dropped whole.
    const Case cases[] = {
        {"hello world", 88, M::ElideRight, "hello world"},  // fits exactly
        {"hello world", 87, M::ElideRight, "hello wor\u2026"},
        {"hello world", 56, M::ElideRight, "hello\u2026"},  // blank before "…" dropped
        {"hello world", 8, M::ElideRight, "\u2026"},
        {"hello world", 7, M::ElideRight, ""},
        {"hello world", 56, M::ElideLeft, "\u2026world"},
        {"hello world", 56, M::ElideMiddle, "hel\u2026rld"},
        {"", 0, M::ElideRight, ""},
        {"ab\U0001F600cd", 39, M::ElideRight, "ab\U0001F600\u2026"},
        {"ab\U0001F600cd", 24, M::ElideRight, "ab\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " in " << c.width);
        const QString got = fm.elidedText(QString::fromUtf8(c.text), c.width, c.mode);
        EXPECT_EQ(got.utf8(), std::string(c.expected));
        // The limit applies to the finished text, ellipsis included.
        EXPECT_LE(fm.width(got), std::max(c.width, 0));
    }
}

TEST_F(CellText, MissingCharactersDrawAsBoxes) {
    QImage img = paper();
    QPainter p(&img);
    std::u16string s = {u'a', static_cast<char16_t>(FixedGridFont::Missing), u'b'};
    const QString text = QString::fromUtf16(s);
    p.drawText(0, 20, text);
    // The box: ascent * 3/4 = 9 rows tall, 5 wide, one pixel in from the pen.
    const QRect box(W + 1, 11, 5, 9);
    // The crop is 7 columns wide, exactly the advance of the box, so no ink from "a" or "b" gets
    // into the measurement.
    const QImage cell = img.copy(QRect(W, 0, 7, 40));
    EXPECT_EQ(inkBounds(cell, Paper), box.translated(-W, 0));
    // Opposite corners are inked and the middle is not, which tells an outline from a filled
    // block.
    EXPECT_EQ(img.pixel(box.left(), box.top()), 0xff000000u);
    EXPECT_EQ(img.pixel(box.right(), box.bottom()), 0xff000000u);
    EXPECT_EQ(img.pixel(box.left() + 2, box.top() + 4), Paper);  // hollow
    // "b" follows the box's advance (width + 2).
    EXPECT_EQ(QFontMetrics(QFont()).width(text), 2 * W + 7);
    // "b" starts at 8 + 7 = 15, and the column before it must be blank. A box advancing a full
    // cell would move it to 16.
    EXPECT_EQ(img.pixel(W + 7, 19), 0xff000000u);
    EXPECT_EQ(img.pixel(W + 6, 19), Paper);
}

// An engine can put its own stand-in in place of the box, for example to
// keep every character one cell wide.
TEST(FontEngineStandIn, EnginesMayReplaceTheBox) {
    struct GridEngine : FixedGridFont {
        Glyph missingGlyph(int, bool) override {
            Glyph g;
            g.advance = CellWidth;
            g.width = g.height = g.top = 2;
            // Four coverage bytes for 2 x 2 pixels, all fully inked. With top at 2, the glyph
            // occupies the two rows above the baseline.
            g.coverage.assign(4, 255);
            return g;
        }
    };
    ScopedFontEngine engine(std::make_unique<GridEngine>());
    std::u16string s = {u'a', static_cast<char16_t>(FixedGridFont::Missing), u'b'};
    // Three full cells make 24 pixels, where the built-in box would give 23.
    EXPECT_EQ(QFontMetrics(QFont()).width(QString::fromUtf16(s)), 3 * W);
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Paper);
    QPainter p(&img);
    p.drawText(0, 20, QString::fromUtf16(s));
    // Cropped to the middle cell, the ink begins at its left edge and at row 20 - 2 = 18.
    EXPECT_EQ(inkBounds(img.copy(QRect(W, 0, W, 30)), Paper), QRect(0, 18, 2, 2));
}
