// Whole pictures compared with reference PNGs in references/. On a mismatch
// the rendered picture is written to the test binary directory as
// <name>.actual.png, with <name>.diff.png marking the differing pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "PictureCompare.h"
#include "QFontMetrics.h"
#include "QPainter.h"
#include "Qt.h"
#include "TempDir.h"

namespace {

// Only integer arithmetic, apart from rounding in the scaler.
constexpr int ExactTolerance = 2;
// Glyph edges may come out a little differently from another FreeType
// build; a glyph one pixel off changes some pixels by far more than this.
constexpr int TextTolerance = 48;

// A round anti-aliased badge of a colour, as icons are drawn.
QPixmap badge(int size, QRgb color) {
    QImage img(size, size);
    const double r = size / 2.0 - 0.5;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0);
            const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
            img.setPixel(x, y, (color & 0x00ffffff) | (QRgb(std::lround(cover * 255)) << 24));
        }
    QPainter p(&img);
    p.fillRect(QRect(size / 3, size / 3, size / 3, size / 3), QColor(255, 255, 255, 200));
    return QPixmap::fromImage(img);
}

QImage primitives() {
    QImage img(120, 90);
    img.fill(0xfff0f0e8);
    QPainter p(&img);
    p.fillRect(QRect(4, 4, 50, 30), QColor(40, 90, 200));
    p.fillRect(QRect(30, 20, 50, 30), QColor(220, 40, 40, 128));
    p.fillRect(QRect(70, 4, 46, 20), QColor(0, 0, 0, 0));
    p.setPen(QColor(20, 20, 20));
    p.drawRect(QRect(60, 30, 55, 25));
    p.setPen(QColor(0, 140, 0));
    for (int i = 0; i <= 8; ++i) p.drawLine(10, 85, 10 + i * 6, 55 + i * 2);
    for (int i = 0; i <= 8; ++i) p.drawLine(70, 85, 60 + i * 7, 60);
    p.save();
    p.translate(85, 35);
    p.setClipRect(QRect(90, 40, 25, 45));
    p.drawPixmap(0, 0, badge(20, 0xffe08000));
    p.drawPixmap(QRect(5, 22, 32, 32), badge(20, 0xff8040c0));
    p.restore();
    p.drawPixmap(QRect(2, 40, 12, 12), badge(20, 0xff008080));
    return img;
}

QImage text() {
    QImage img(240, 130, QImage::Format_RGB32);
    img.fill(0xffffffff);
    QPainter p(&img);
    p.setPen(QColor(0, 0, 0));
    p.drawText(4, 14, "Input file  Output file");
    p.setFont(QFont(13, true));
    p.drawText(4, 30, "Trivane v0.1 Encode MP4");
    p.setFont(QFont(10));
    p.setPen(QColor(30, 60, 160));
    p.drawText(
        4, 44,
        QString::fromUtf8("Small: gr\xc3\xbc\xc3\x9f Gott, \xc3\x89t\xc3\xa9 \xe2\x82\xac 12"));
    p.setFont(QFont(18));
    p.setPen(QColor(160, 20, 20));
    p.drawText(4, 66, QString::fromUtf8("Large Wg \xe4\xb8\xad|"));
    p.setFont(QFont());
    p.setPen(QColor(0, 0, 0));
    const QRect box(130, 70, 106, 56);
    p.drawRect(box);
    p.drawText(box.adjusted(3, 2, -3, -2), Qt::WordBreak | Qt::AlignHCenter,
               "Please enter a file name for the output.");
    const QFontMetrics fm{QFont()};
    p.drawText(4, 90, fm.elidedText("/mnt/sd/videos/a-very-long-file-name.mp4", 120));
    p.drawText(QRect(4, 96, 120, 30), Qt::AlignRight | Qt::AlignVCenter, "Right");
    return img;
}

// A phone screen of the kind the program shows: title, tabs, a list with
// icons and a highlighted row, a soft-key bar.
QImage busyScreen() {
    QImage img(240, 320, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(250, 250, 250));
    p.fillRect(QRect(0, 0, 240, 24), QColor(30, 60, 120));
    p.setPen(Qt::white);
    p.setFont(QFont(14, true));
    p.drawText(QRect(0, 0, 240, 24), Qt::AlignCenter, "Trivane");

    p.fillRect(QRect(0, 24, 240, 30), QColor(215, 222, 235));
    p.fillRect(QRect(0, 24, 120, 30), QColor(250, 250, 250));
    p.drawPixmap(QRect(50, 29, 20, 20), badge(20, 0xff2f6fd6));
    p.drawPixmap(QRect(170, 29, 20, 20), badge(20, 0xffe0802f));
    p.setPen(QColor(150, 160, 180));
    p.drawLine(120, 26, 120, 52);

    p.setFont(QFont());
    const char* rows[] = {"Input file", "/mnt/sd/Movies/holiday-2006.3gp", "Output file",
                          "/mnt/sd/Converted/holiday.mp4"};
    for (int i = 0; i < 10; ++i) {
        const int y = 58 + i * 22;
        p.save();
        p.translate(0, y);
        p.setClipRect(QRect(0, y, 240, 22));
        if (i == 2) p.fillRect(QRect(0, 0, 240, 22), QColor(40, 100, 220, 90));
        p.drawPixmap(QRect(4, 3, 16, 16), badge(20, 0xff000000 | (0x203040u * (i + 1))));
        p.setPen(QColor(20, 20, 20));
        const QString text = i < 4 ? QString(rows[i]) : QString("Row ") + QString::number(i);
        p.drawText(QRect(24, 0, 212, 22), Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(text, 212));
        p.setPen(QColor(225, 225, 225));
        p.drawLine(0, 21, 239, 21);
        p.restore();
    }
    p.fillRect(QRect(0, 296, 240, 24), QColor(30, 60, 120));
    p.setPen(Qt::white);
    p.setFont(QFont(13, true));
    p.drawText(QRect(6, 296, 100, 24), Qt::AlignLeft | Qt::AlignVCenter, "Options");
    p.drawText(QRect(134, 296, 100, 24), Qt::AlignRight | Qt::AlignVCenter, "Exit");
    return img;
}

}  // namespace

TEST(References, Primitives) {
    EXPECT_TRUE(matchesReference(primitives(), "primitives", ExactTolerance));
}

TEST(References, Text) { EXPECT_TRUE(matchesReference(text(), "text", TextTolerance)); }

TEST(References, BusyScreen) {
    EXPECT_TRUE(matchesReference(busyScreen(), "busy_screen", TextTolerance));
}

// The comparison itself must notice a picture moved by one pixel.
TEST(References, OnePixelShiftIsCaught) {
    const QImage good = text();
    QImage shifted(good.width(), good.height(), QImage::Format_RGB32);
    shifted.fill(0xffffffff);
    QPainter p(&shifted);
    p.drawImage(1, 0, good);
    if (std::getenv("TRIVANE_UPDATE_REFERENCES")) GTEST_SKIP() << "writing references";
    TempDir out("references");
    EXPECT_FALSE((PictureCompare{std::string(TEST_SOURCE_DIR) + "/references/text.png", out.path,
                                 "text", TextTolerance}(shifted)));
}
