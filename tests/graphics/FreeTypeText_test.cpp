// Text through the default engine: DejaVu Sans via FreeType.
#include <gtest/gtest.h>

#include "FixedGridFont.h"
#include "FreeTypeFontEngine.h"
#include "PixelProbes.h"
#include "QFontMetrics.h"
#include "QPainter.h"
#include "Qt.h"

using phonetk::FontEngine;
using phonetk::FreeTypeFontEngine;

namespace {

// Plain opaque white behind every picture in these tests; any pixel that differs from it counts as
// ink, so even the faintest blended edge widens the measured box.
constexpr QRgb Paper = 0xffffffff;

QImage paper(int w = 200, int h = 60) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Paper);
    return img;
}

// Gives the box around the pixels that text changes, drawn with the painter's default black pen.
// The y argument is the baseline and not the top of the text. Callers must keep the text within
// the 200x60 paper, since ink cut off at an edge would make the box too small.
QRect inkOf(const QString& text, int x, int baseline, const QFont& font = QFont()) {
    QImage img = paper();
    QPainter p(&img);
    p.setFont(font);
    p.drawText(x, baseline, text);
    return inkBounds(img, Paper);
}

}  // namespace

TEST(FreeTypeText, FindsDejaVuSans) {
    FreeTypeFontEngine engine;
    // A substring is enough, as the directory of the font differs between systems.
    EXPECT_NE(engine.fontFile(false).find("DejaVuSans"), std::string::npos)
        << engine.fontFile(false);
    EXPECT_NE(engine.fontFile(true).find("Bold"), std::string::npos) << engine.fontFile(true);
}

TEST(FreeTypeText, DefaultFontMetrics) {
    const QFontMetrics fm{QFont()};
    EXPECT_EQ(QFont().pixelSize(), 13);
    EXPECT_EQ(fm.ascent(), 12);
    EXPECT_EQ(fm.descent(), 3);
    EXPECT_EQ(fm.lineSpacing(), 15);
    // Doubling 13 px to 26 px should double the spacing from 15 to 30; the margin of 1 allows for
    // rounding, so 29 to 31 pass.
    const QFontMetrics big{QFont(26)};
    EXPECT_NEAR(big.lineSpacing(), 2 * fm.lineSpacing(), 1);
    // Widths add up character by character, and bold is wider.
    EXPECT_EQ(fm.width("Trivane"), fm.width("Tri") + fm.width("vane"));
    EXPECT_GT(QFontMetrics(QFont(13, true)).width("Trivane"), fm.width("Trivane"));
    EXPECT_GT(fm.width("W"), fm.width("i"));
}

TEST(FreeTypeText, GlyphsSitOnTheBaseline) {
    const QFontMetrics fm{QFont()};
    const QRect h = inkOf("H", 10, 30);
    // Rows are inclusive, so a letter standing on baseline 30 has its last ink in row 29, and row
    // 30 is the first one below the baseline.
    EXPECT_EQ(h.bottom(), 29);  // flat bottom on the baseline
    // The top may be row 19, 20 or 21, which makes the letter 11, 10 or 9 rows high.
    EXPECT_GE(h.top(), 30 - 11);
    EXPECT_LE(h.top(), 30 - 9);  // cap height about 9.5 px
    EXPECT_GE(h.left(), 10);
    EXPECT_LE(h.left(), 12);
    EXPECT_LE(h.right(), 10 + fm.width("H"));

    const QRect g = inkOf("g", 10, 30);
    EXPECT_GT(g.bottom(), 30);  // the descender
    EXPECT_LE(g.bottom(), 30 + fm.descent());

    // A string's ink lies within its advance width and line height.
    const QRect all = inkOf("Input file, Output file", 5, 40);
    EXPECT_GE(all.left(), 5);
    EXPECT_LE(all.right(), 5 + fm.width("Input file, Output file"));
    EXPECT_GE(all.top(), 40 - fm.ascent());
    EXPECT_LE(all.bottom(), 40 + fm.descent());
}

TEST(FreeTypeText, EdgesBlendThePenOverThePaper) {
    QImage img = paper();
    QPainter p(&img);
    p.setPen(QColor(200, 0, 0));
    p.drawText(5, 30, "Anti-aliased");
    int edge = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (c == Paper) continue;
            // Between white and the pen: red falls from 255 to 200 while
            // green and blue fall from 255 to 0 in step.
            EXPECT_EQ(qGreen(c), qBlue(c));
            EXPECT_GE(qRed(c), 200);
            // The 55 is 255 - 200, the way red has to fall. A half covered pixel with green 128
            // gives 127 * 55 / 255 = 27, so red should be about 228.
            EXPECT_NEAR(255 - qRed(c), (255 - qGreen(c)) * 55 / 255, 1);
            // Fully covered pixels have green 0 and are left out, so an engine that drew hard
            // edges would leave the count at zero.
            if (qGreen(c) > 0 && qGreen(c) < 255) ++edge;
        }
    EXPECT_GT(edge, 20) << "no anti-aliased edge pixels";
}

TEST(FreeTypeText, AlignmentKeepsInkInsideTheRectangle) {
    const QRect box(20, 5, 150, 40);
    for (int flags : {int(Qt::AlignLeft), int(Qt::AlignRight), int(Qt::AlignHCenter),
                      int(Qt::AlignCenter), int(Qt::AlignRight | Qt::AlignBottom)}) {
        QImage img = paper();
        QPainter p(&img);
        p.drawText(box, flags, "Save as...");
        const QRect ink = inkBounds(img, Paper);
        const QRect layout = p.boundingRect(box, flags, "Save as...");
        SCOPED_TRACE(flags);
        // The intersection equals the ink just when no ink lies outside the box.
        EXPECT_TRUE((box & ink) == ink);
        // Blended edges may spill one column to either side of the layout, but no row above or
        // below it.
        EXPECT_TRUE((layout.adjusted(-1, 0, 1, 0) & ink) == ink);
        if (flags & Qt::AlignRight) {
            EXPECT_GE(ink.right(), box.right() - 2);
        }
        // The text has no descender, so its ink ends near the baseline, which lies one descent
        // above the bottom of the box.
        if (flags & Qt::AlignBottom) {
            EXPECT_GE(ink.bottom(), box.bottom() - QFontMetrics(QFont()).descent());
        }
    }
}

TEST(FreeTypeText, CharactersTheFontLacksBecomeBoxes) {
    FreeTypeFontEngine engine;
    FontEngine::Glyph g;
    EXPECT_FALSE(engine.render(0x4E2D, 13, false, &g));  // a CJK character: not in DejaVu Sans

    const QFontMetrics fm{QFont()};
    // The UTF-8 bytes of U+4E2D, the character that render() refused above.
    const QString text = QString::fromUtf8("\xe4\xb8\xad");
    EXPECT_GT(fm.width(text), 0);
    const QRect ink = inkOf(text, 10, 30);
    // Stops here when nothing was drawn, because the centre of an empty box says nothing about a
    // hollow one.
    ASSERT_FALSE(ink.isEmpty());
    QImage img = paper();
    QPainter p(&img);
    p.drawText(10, 30, text);
    EXPECT_EQ(img.pixel(ink.center().x(), ink.center().y()), Paper);  // hollow box
    EXPECT_EQ(ink.bottom(), 29);
}

TEST(FreeTypeText, ReplacingTheEngineTakesEffectAtOnce) {
    // Made once and kept across the swap: the heights 15, 16 and 15 show that metrics ask the
    // current engine on each call and hold no stored values.
    const QFontMetrics fm{QFont()};
    EXPECT_EQ(fm.height(), 15);
    {
        // Lives for this block alone; leaving it puts the former engine back. Its cells are 8
        // wide, so three characters give 24.
        ScopedFontEngine cells(std::make_unique<FixedGridFont>());
        EXPECT_EQ(fm.height(), 16);
        EXPECT_EQ(fm.width("abc"), 24);
    }
    EXPECT_EQ(fm.height(), 15);
}

TEST(FreeTypeText, ExtremeSizesAndTextAreSafe) {
    QFont tiny(0);
    EXPECT_EQ(tiny.pixelSize(), 1);
    QFont huge(100000, true);
    EXPECT_EQ(huge.pixelSize(), QFont::MaxPixelSize);
    QImage img = paper();
    QPainter p(&img);
    // Nothing is compared here; the test passes if both clamped sizes can be drawn and wrapped
    // without a crash.
    for (const QFont& f : {tiny, huge}) {
        p.setFont(f);
        p.drawText(0, 30, "Wide");
        p.drawText(img.rect(), Qt::WordBreak | Qt::AlignCenter, "Wrap me please");
    }
    // Unpaired surrogates, controls and characters beyond the BMP.
    std::u16string odd = {0xD800, u'a', 0xDC00, 0x0001, 0x0007, u'\t', 0xFFFF, 0xD83D, 0xDE00};
    // The loop above left the huge font set. In the odd string 0xD800 and 0xDC00 stand alone,
    // while the last two units form a proper pair.
    p.setFont(QFont());
    p.drawText(0, 50, QString::fromUtf16(odd));
    EXPECT_GT(QFontMetrics(QFont()).width(QString::fromUtf16(odd)), 0);
    // These positions fit an int with little to spare, so adding widths or heights to them comes
    // near its limit.
    p.drawText(-2000000000, 2000000000, "far away");
    p.drawText(QRect(2000000000, 0, 5, 5), 0, "far away");
}
