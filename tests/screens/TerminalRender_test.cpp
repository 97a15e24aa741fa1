// The phone frame as character cells, and the escape sequences showing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "ControlTexts.h"
#include "FontEngine.h"
#include "QFontMetrics.h"
#include "QImage.h"
#include "QPainter.h"
#include "terminal/CellFontEngine.h"
#include "terminal/CellGrid.h"
#include "terminal/TerminalRenderer.h"

using phonetk::Cell;
using phonetk::CellFontEngine;
using phonetk::CellGrid;
using phonetk::FontEngine;
using phonetk::TerminalRenderer;

namespace {

constexpr QRgb White = 0xffffffffu;
constexpr QRgb Red = 0xffff0000u;
constexpr QRgb Blue = 0xff0000ffu;
constexpr QRgb Black = 0xff000000u;
constexpr QRgb Green = 0xff00c000u;

struct CellText : ::testing::Test {
    void SetUp() override { FontEngine::setCurrent(std::make_unique<CellFontEngine>()); }
    void TearDown() override { FontEngine::setCurrent(nullptr); }

    // A frame of columns x rows cells filled with one colour.
    static QImage frame(int columns, int rows, QRgb fill) {
        QImage img(columns * 8, rows * 16, QImage::Format_RGB32);
        img.fill(fill);
        return img;
    }
    static void text(QImage& img, int x, int baseline, QRgb pen, const char* s) {
        QPainter p(&img);
        p.setFont(QFont(13));
        p.setPen(QColor(qRed(pen), qGreen(pen), qBlue(pen)));
        p.drawText(x, baseline, QString::fromUtf8(s));
    }
};

}  // namespace

TEST_F(CellText, EveryCharacterIsOneCell) {
    const QFont big(30, true);
    const QFontMetrics fm(big);
    EXPECT_EQ(fm.width(QString::fromUtf8("Open é€")), 7 * 8);
    EXPECT_EQ(fm.height(), 16);
}

TEST_F(CellText, TextIsReadBackIntoTheNearestCells) {
    QImage img = frame(6, 4, White);
    // off the grid like a list row's text (4 px down, 3 px right), and on it
    text(img, 3, 4 + CellFontEngine::Ascent, Red, "Hé€");
    text(img, 8, 3 * 16 + CellFontEngine::Ascent, Blue, "ok");
    const CellGrid g = CellGrid::fromFrame(img);
    ASSERT_EQ(g.columns(), 6);
    ASSERT_EQ(g.rows(), 4);
    EXPECT_EQ(g.rowText(0), "Hé€   ");
    EXPECT_EQ(g.rowText(1), "      ");  // the lower part of the first line leaves no trace
    EXPECT_EQ(g.rowText(3), " ok   ");
    EXPECT_EQ(g.at(0, 0), (Cell{U'H', Red, White}));
    EXPECT_EQ(g.at(1, 3), (Cell{U'o', Blue, White}));
    EXPECT_EQ(g.at(0, 1), (Cell{U' ', White, White}));
}

TEST_F(CellText, TextOverABarKeepsTheBarColour) {
    QImage img = frame(4, 2, White);
    QPainter(&img).fillRect(0, 16, 32, 16, QColor(0, 0, 255));
    text(img, 0, 16 + CellFontEngine::Ascent, White, "ab");
    const CellGrid g = CellGrid::fromFrame(img);
    EXPECT_EQ(g.at(0, 1), (Cell{U'a', White, Blue}));
    EXPECT_EQ(g.at(2, 1), (Cell{U' ', Blue, Blue}));
}

TEST_F(CellText, CoveredOrClippedTextIsNotRead) {
    QImage img = frame(4, 1, White);
    text(img, 0, CellFontEngine::Ascent, Black, "abcd");
    QPainter p(&img);
    p.fillRect(8, 0, 8, 4, QColor(0, 0, 255));  // a popup's corner over "b"
    p.setClipRect(24, 0, 4, 16);                // "d" cut in half
    p.fillRect(24, 0, 32, 16, QColor(255, 255, 255));
    p.setClipping(false);
    const CellGrid g = CellGrid::fromFrame(img);
    EXPECT_EQ(g.at(0, 0).ch, U'a');
    EXPECT_NE(g.at(1, 0).ch, U'b');
    EXPECT_EQ(g.at(2, 0).ch, U'c');
    EXPECT_NE(g.at(3, 0).ch, U'd');
}

TEST_F(CellText, TextCursorShowsTheLetterUnderItInReverse) {
    // A name field draws its cursor as a bar at the left edge of the letter
    // after it; the letter must stay readable.
    const struct {
        int at;  // cursor position in "hello", -1: none
        int height;
    } cases[] = {{0, 16}, {3, 16}, {4, 12}, {-1, 0}};
    for (const auto& c : cases) {
        QImage img = frame(7, 1, White);
        QPainter p(&img);
        p.fillRect(0, 15, 40, 1, QColor(255, 168, 38));  // the field's underline, under the text
        text(img, 0, CellFontEngine::Ascent, Black, "hello");
        if (c.at >= 0) p.fillRect(c.at * 8, 16 - c.height, 2, c.height, QColor(0, 0, 0));
        const CellGrid g = CellGrid::fromFrame(img);
        EXPECT_EQ(g.rowText(0), "hello  ") << c.at;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(g.at(i, 0), (i == c.at ? Cell{U"hello"[i], White, Black}
                                             : Cell{U"hello"[i], Black, White}))
                << "cursor at " << c.at << ", cell " << i;
    }
    // After the last letter: a mark in the blank cell.
    QImage img = frame(7, 1, White);
    text(img, 0, CellFontEngine::Ascent, Black, "hello");
    QPainter(&img).fillRect(5 * 8, 0, 2, 16, QColor(0, 0, 0));
    const CellGrid g = CellGrid::fromFrame(img);
    EXPECT_EQ(g.at(5, 0).ch, CellGrid::LeftHalf);
    EXPECT_EQ(g.at(4, 0), (Cell{U'o', Black, White}));
}

TEST_F(CellText, PicturesBecomeHalfBlocks) {
    QImage img = frame(3, 1, White);
    QPainter p(&img);
    p.fillRect(0, 0, 8, 8, QColor(255, 0, 0));       // red above, white below
    p.fillRect(8, 0, 4, 16, QColor(0, 0, 255));      // blue left, white right
    p.fillRect(16, 8, 8, 8, QColor(250, 250, 250));  // too faint to show
    const CellGrid g = CellGrid::fromFrame(img);
    EXPECT_EQ(g.at(0, 0), (Cell{CellGrid::UpperHalf, Red, White}));
    EXPECT_EQ(g.at(1, 0), (Cell{CellGrid::LeftHalf, Blue, White}));
    EXPECT_EQ(g.at(2, 0).ch, U' ');
}

TEST(TerminalRendering, TrueColourCellsCentredWithHint) {
    CellGrid g(2, 1);
    g.at(0, 0) = Cell{U'A', Red, Blue};
    g.at(1, 0) = Cell{U'\u2580', Green, Black};
    TerminalRenderer r(TerminalRenderer::TrueColour);
    r.setTerminalSize(60, 5);
    const std::string out = r.render(g);
    EXPECT_EQ(r.origin(), QPoint(29, 1));  // (60-2)/2, (5-1-2)/2
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("F1/Ctrl-O: left key  F2/Ctrl-X: right key  Ctrl-C: quit"),
              std::string::npos);
    EXPECT_NE(out.find("\x1b[2;30H\x1b[48;2;0;0;255m\x1b[38;2;255;0;0mA"
                       "\x1b[48;2;0;0;0m\x1b[38;2;0;192;0m\xe2\x96\x80"),
              std::string::npos)
        << out;
}

TEST(TerminalRendering, OnlyChangedCellsAreRewritten) {
    CellGrid g(3, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) g.at(c, r) = Cell{U'x', Black, White};
    TerminalRenderer r(TerminalRenderer::Palette256);
    r.setTerminalSize(3, 2);  // no room for a hint: grid at the top-left
    r.render(g);
    EXPECT_EQ(r.render(g), "");
    g.at(1, 1) = Cell{U'y', Red, White};
    EXPECT_EQ(r.render(g), "\x1b[2;2H\x1b[48;5;231m\x1b[38;5;196my\x1b[0m");
    r.invalidate();  // after a child program: everything again
    const std::string all = r.render(g);
    EXPECT_NE(all.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(std::count(all.begin(), all.end(), 'x') + std::count(all.begin(), all.end(), 'y'), 6);
}

TEST(TerminalRendering, PaletteFallbackPicksCubeOrGrey) {
    const struct {
        QRgb colour;
        int index;
    } cases[] = {
        {0xff000000u, 16},  {0xffffffffu, 231}, {0xffff0000u, 196},
        {0xff0000ffu, 21},  {0xff5f87afu, 67},   // exactly a cube colour
        {0xff808080u, 244}, {0xff121212u, 233},  // greys between cube steps: the ramp
        {0xff00c000u, 34},                       // between 175 and 215: the nearer
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalRenderer::paletteIndex(c.colour), c.index) << std::hex << c.colour;
}

TEST(TerminalRendering, TooSmallTerminalGetsAMessageThatFitsIt) {
    const std::string full = "Terminal too small: Trivane needs 30x20 characters, this one has ";
    const struct {
        int columns, rows;
        bool fullWording;  // the whole sentence fits
    } cases[] = {
        {29, 40, true}, {100, 19, true}, {16, 6, true}, {16, 4, false},
        {12, 3, false}, {8, 1, false},   {3, 2, false}, {1, 1, false},
    };
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.columns) + "x" + std::to_string(c.rows);
        const auto lines = TerminalRenderer::tooSmallLines(c.columns, c.rows, 30, 20);
        ASSERT_FALSE(lines.empty()) << size;
        EXPECT_LE(static_cast<int>(lines.size()), c.rows) << size;
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(static_cast<int>(line.size()), c.columns) << size << ": " << line;
            EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << size;
            joined += (joined.empty() ? "" : " ") + line;
        }
        if (c.fullWording) {
            EXPECT_EQ(joined, full + size);  // broken only between words
        } else if (c.columns >= 5) {
            EXPECT_NE(joined.find("30x20"), std::string::npos) << size << ": " << joined;
        }

        // The renderer places each line itself: nothing is left to the
        // terminal's wrapping, so nothing scrolls.
        TerminalRenderer r(TerminalRenderer::TrueColour);
        r.setTerminalSize(c.columns, c.rows);
        CellGrid g(30, 20);
        const std::string out = r.render(g);
        EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos) << size;
        for (const std::string& line : lines) EXPECT_NE(out.find("H" + line), std::string::npos);
        EXPECT_EQ(r.render(g), "") << size;  // written once
    }
    TerminalRenderer r(TerminalRenderer::TrueColour);
    r.setTerminalSize(30, 20);  // big enough: the grid
    EXPECT_EQ(r.render(CellGrid(30, 20)).find("mall"), std::string::npos);
}

TEST(TerminalRendering, StatusLineUnderTheGridComesAndGoes) {
    CellGrid g(4, 2);
    TerminalRenderer r(TerminalRenderer::Palette256);
    r.setTerminalSize(20, 6);  // grid at (8,1), the status on row 3 (0-based), the hint after
    r.render(g);
    r.setStatus("Converting \x1b]0;x\x07 1%");  // whatever the text holds, no control code
    std::string out = r.render(g);
    EXPECT_EQ(out, "\x1b[4;1H\x1b[0m\x1b[2K\x1b[4;1HConverting  ]0;x  1%");
    EXPECT_EQ(r.render(g), "");

    r.setStatus("a long status that does not fit");
    out = r.render(g);
    EXPECT_NE(out.find("\x1b[4;1Ha long status that d"), std::string::npos) << out;

    r.invalidate();  // a full redraw keeps it
    EXPECT_NE(r.render(g).find("a long status"), std::string::npos);

    r.setStatus("");
    EXPECT_EQ(r.render(g), "\x1b[4;1H\x1b[0m\x1b[2K");

    // No row to spare: no status.
    r.setTerminalSize(4, 2);
    r.setStatus("busy");
    EXPECT_EQ(r.render(g).find("busy"), std::string::npos);
}

namespace {

// What a terminal would act on in out, other than the renderer's own control
// sequences (CSI, parameters, a letter): control codes as UTF-8 code points.
std::vector<char32_t> strayControls(const std::string& out) {
    std::vector<char32_t> found;
    for (size_t i = 0; i < out.size();) {
        const unsigned char b = static_cast<unsigned char>(out[i]);
        if (b == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
            size_t j = i + 2;
            while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) ||
                                      out[j] == ';' || out[j] == '?'))
                ++j;
            if (j < out.size() && std::isalpha(static_cast<unsigned char>(out[j]))) {
                i = j + 1;
                continue;
            }
        }
        if (b < 0x20 || b == 0x7f) found.push_back(b);
        if (b == 0xc2 && i + 1 < out.size()) {
            const unsigned char c = static_cast<unsigned char>(out[i + 1]);
            if (c >= 0x80 && c <= 0x9f) found.push_back(c);
        }
        ++i;
    }
    return found;
}

}  // namespace

TEST_F(CellText, PicturesSpellingControlCodesNeverReachTheTerminal) {
    // An icon whose pixels happen to be the pattern of a control code is read
    // back like text; the terminal must see something harmless instead.
    const struct {
        const char* what;
        std::u32string codes;
    } cases[] = {
        {"window title (OSC)", U"\x1b]0;owned\x07"},
        {"full reset",
         U"\x1b"
         U"c"},
        {"C1 CSI clearing the screen",
         U"\x9b"
         U"2J"},
        {"C1 OSC with ST",
         U"\x9d"
         U"0;x\x9c"},
        {"backspace, CR, LF, DEL", U"a\b\r\n\x7f"},
    };
    for (const auto& c : cases) {
        QImage img = frame(static_cast<int>(c.codes.size()), 1, White);
        for (size_t i = 0; i < c.codes.size(); ++i) {
            const auto rows = CellFontEngine::pattern(c.codes[i]);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x)
                    if (rows[y] & (0x80 >> x)) img.setPixel(static_cast<int>(i) * 8 + x, y, Black);
        }
        const CellGrid g = CellGrid::fromFrame(img);
        ASSERT_EQ(g.at(0, 0).ch, c.codes[0]) << c.what;  // the picture does spell it
        for (auto mode : {TerminalRenderer::TrueColour, TerminalRenderer::Palette256}) {
            TerminalRenderer r(mode);
            r.setTerminalSize(40, 3);
            const std::string out = r.render(g);
            EXPECT_TRUE(strayControls(out).empty()) << c.what;
            // the printable ones still show
            if (c.codes[0] == U'a') {
                EXPECT_NE(out.find('a'), std::string::npos);
            }
        }
    }
}

// The status line under the phone holds text from outside (a format's name,
// a file's): whatever it holds, only printable text reaches the terminal.
TEST(TerminalRendering, StatusLineWritesOnlyPrintableText) {
    for (const ControlText& c : controlTexts()) {
        CellGrid g(30, 20);
        TerminalRenderer r(TerminalRenderer::TrueColour);
        r.setTerminalSize(80, 24);
        r.render(g);
        r.setStatus(c.text);
        const std::string out = r.render(g);
        EXPECT_TRUE(strayControls(out).empty()) << c.what;
        ASSERT_GE(out.size(), c.shown.size()) << c.what;
        EXPECT_EQ(out.substr(out.size() - c.shown.size()), c.shown) << c.what;
        EXPECT_EQ(QString::fromUtf8(c.shown.c_str()).utf8(), c.shown) << c.what << ": not UTF-8";
    }
}
