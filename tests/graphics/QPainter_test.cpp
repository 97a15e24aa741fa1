/*
 * Draws on small in-memory images and reads the pixels back, to fix which pixels each painter
 * operation touches and what colour it leaves there. Drawing must reach the image at once, because
 * the tests look at it while the painter is still active. Results are judged as a set of points, a
 * bounding box or a count. Many tests compare two drawings that have to agree, such as a line and
 * its reverse, a clipped and an unclipped picture, or a narrow and a wide canvas.
 */
#include "QPainter.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "PixelProbes.h"

namespace {

// Opaque, as RGB32 requires, and distinct from the white, black and red used for drawing, so that
// any painted pixel can be told from it.
constexpr QRgb Background = 0xff202020;

QImage canvas(int w = 40, int h = 30) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Background);
    return img;
}

// Matches the colour exactly, so blended pixels are left out. A set can be compared directly,
// whatever order the pixels were drawn in.
std::set<std::pair<int, int>> pixelsOf(const QImage& img, QRgb color) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == color) out.insert({x, y});
    return out;
}

// Draws one line on a fresh canvas and returns the points it covers; those beyond the canvas are
// missing from the set.
std::set<std::pair<int, int>> line(int x1, int y1, int x2, int y2, int w = 40, int h = 30) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setPen(Qt::white);
    p.drawLine(x1, y1, x2, y2);
    return pixelsOf(img, 0xffffffff);
}

// A picture with translucent and opaque parts, for blitting.
QImage spriteImage() {
    QImage s(6, 6);
    s.fill(0xff00c000);
    // Transparent but white underneath, so a blend that ignored alpha would leave a visible white
    // pixel.
    s.setPixel(0, 0, 0x00ffffff);
    s.setPixel(1, 0, 0x80ff0000);
    return s;
}

}  // namespace

TEST(QPainter, FillRectCoversExactlyTheRectangleInsideTheImage) {
    const QRect cases[] = {QRect(3, 4, 5, 6),   QRect(-5, -5, 10, 10), QRect(35, 25, 20, 20),
                           QRect(0, 0, 40, 30), QRect(10, 10, 1, 1),   QRect(-100, 5, 1000, 2)};
    for (const QRect& r : cases) {
        SCOPED_TRACE(std::to_string(r.x()) + "," + std::to_string(r.y()));
        QImage img = canvas();
        QPainter p(&img);
        p.fillRect(r, Qt::white);
        // For (-5, -5, 10, 10) this is (0, 0, 5, 5), or 25 pixels. The box alone would accept a
        // fill with holes, so the count is compared as well.
        const QRect expected = r & img.rect();
        EXPECT_EQ(inkBounds(img, Background), expected);
        EXPECT_EQ(countPixels(img, [](QRgb c) { return c == 0xffffffffu; }),
                  expected.width() * expected.height());
    }
    QImage img = canvas();
    QPainter p(&img);
    // Rectangles with a zero or negative size draw nothing; a negative one is not flipped into a
    // positive one.
    p.fillRect(QRect(5, 5, 0, 10), Qt::white);
    p.fillRect(QRect(5, 5, -3, -3), Qt::white);
    EXPECT_TRUE(inkBounds(img, Background).isEmpty());
}

TEST(QPainter, TranslucentFillsBlend) {
    struct Case {
        QRgb below;
        QColor fill;
        QRgb expected;
    };
    // Colours are not premultiplied, so the result is divided by its own alpha. For two half
    // transparent layers, alpha is 128 + 128 * 127 / 255 = 192 (0xc0), red 255 * 128 / 192 = 170
    // (0xaa) and blue the remaining 85 (0x55). Over an opaque pixel alpha stays 255: a fill of 64
    // over blue gives red 64 and blue 191.
    const Case cases[] = {
        {0xffffffff, QColor(255, 0, 0, 128), 0xffff7f7f},  // over opaque white
        {0xff0000ff, QColor(255, 0, 0, 64), 0xff4000bf},   // a quarter red over blue
        {0x00000000, QColor(255, 0, 0, 128), 0x80ff0000},  // over nothing: the colour itself
        {0x800000ff, QColor(255, 0, 0, 128), 0xc0aa0055},  // both half transparent
        {0xff123456, QColor(9, 9, 9, 0), 0xff123456},      // fully transparent: no change
        {0x40123456, QColor(1, 2, 3, 255), 0xff010203},    // opaque: replaces
    };
    for (const Case& c : cases) {
        QImage img(2, 2);
        img.fill(c.below);
        QPainter p(&img);
        p.fillRect(QRect(0, 0, 2, 2), c.fill);
        const QRgb got = img.pixel(1, 1);
        SCOPED_TRACE(::testing::Message() << std::hex << "below " << c.below << " got " << got
                                          << " expected " << c.expected);
        // Each channel may differ by 1, which leaves the order and rounding of the blend free.
        EXPECT_NEAR(qAlpha(got), qAlpha(c.expected), 1);
        EXPECT_NEAR(qRed(got), qRed(c.expected), 1);
        EXPECT_NEAR(qGreen(got), qGreen(c.expected), 1);
        EXPECT_NEAR(qBlue(got), qBlue(c.expected), 1);
    }
}

TEST(QPainter, DrawRectOutlinesTheInside) {
    QImage img = canvas();
    QPainter p(&img);
    p.setPen(QColor(255, 255, 255, 128));  // translucent: each pixel painted once
    p.drawRect(QRect(2, 3, 5, 4));
    const QRgb once = img.pixel(2, 3);
    EXPECT_NE(once, Background);
    // A pixel painted twice would be lighter than the sample and drop out of the count, so 14
    // proves that the corners are not drawn by two sides.
    EXPECT_EQ(pixelsOf(img, once).size(), 14u);  // 5 + 5 + 2 + 2
    EXPECT_EQ(inkBounds(img, Background), QRect(2, 3, 5, 4));
    EXPECT_EQ(img.pixel(4, 5), Background);  // inside stays
    EXPECT_EQ(img.pixel(6, 6), once);        // bottom-right corner

    QImage thin = canvas();
    QPainter q(&thin);
    q.setPen(Qt::white);
    // With a width or height of 1 the opposite sides fall together: 5 pixels for the first and 4
    // for the second make 9.
    q.drawRect(QRect(1, 1, 1, 5));
    q.drawRect(QRect(5, 1, 4, 1));
    EXPECT_EQ(pixelsOf(thin, 0xffffffff).size(), 9u);
}

TEST(QPainter, LinesIncludeBothEndsAndEveryStep) {
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {{2, 5, 30, 5},  {30, 5, 2, 5}, {7, 1, 7, 20},
                          {1, 1, 20, 20}, {0, 0, 39, 7}, {39, 29, 3, 2},
                          {5, 25, 12, 0}, {3, 3, 3, 3},  {10, 2, 13, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        const auto pts = line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(pts.count({c.x1, c.y1}));
        EXPECT_TRUE(pts.count({c.x2, c.y2}));
        // One pixel per step along the longer axis, neighbours touching.
        const size_t steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
        // From (0, 0) to (39, 7) the longer axis has 39 steps, so the line has 40 pixels.
        EXPECT_EQ(pts.size(), steps);
        for (const auto& [x, y] : pts) {
            // A line of one point has no neighbours and counts as touching. For the others a
            // diagonal neighbour is enough.
            bool touching = pts.size() == 1;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && pts.count({x + dx, y + dy})) touching = true;
            EXPECT_TRUE(touching) << x << "," << y;
        }
        // Drawn backwards: the very same pixels.
        EXPECT_EQ(line(c.x2, c.y2, c.x1, c.y1), pts);
    }
}

TEST(QPainter, LinePixelsFollowTheIdealLine) {
    // Slope 1/3 from (0,0): y = round(x / 3), halves rounding up.
    const auto pts = line(0, 0, 9, 3);
    // For thirds, (x + 1) / 3 in whole numbers equals the rounded x / 3: x = 4 gives 1 and x = 5
    // gives 2.
    for (int x = 0; x <= 9; ++x) EXPECT_TRUE(pts.count({x, (x + 1) / 3})) << x;
    EXPECT_EQ(line(0, 0, 9, 9), line(9, 9, 0, 0));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(line(0, 0, 9, 9).count({i, i}));
}

TEST(QPainter, ClippedLinesKeepTheirPixels) {
    // A line far longer than the image draws the same pixels as its visible part.
    const auto huge = line(-1000000000, -1000000000, 1000000000, 1000000000);
    EXPECT_EQ(huge.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(huge.count({i, i}));
    EXPECT_TRUE(line(-50, -50, -10, -2).empty());
}

// Every drawing operation, with a clip rectangle set: nothing may change
// outside it, and inside it the picture is the same as without a clip.
TEST(QPainter, ClipLimitsEveryOperationWithoutChangingIt) {
    // Declared before the operations because some of them capture it by reference and run later.
    QPixmap sprite = QPixmap::fromImage(spriteImage());
    // Stored as functions so that each can be run on a fresh canvas without a clip and again with
    // each clip. Many shapes reach past the image, so both its edge and the clip cut them.
    const std::vector<std::pair<const char*, std::function<void(QPainter&)>>> ops = {
        {"fillRect", [](QPainter& p) { p.fillRect(QRect(-5, -5, 100, 100), Qt::white); }},
        {"translucent fillRect",
         [](QPainter& p) { p.fillRect(QRect(0, 0, 40, 30), QColor(255, 255, 255, 100)); }},
        {"drawRect",
         [](QPainter& p) {
             for (int i = 0; i < 15; i += 2) p.drawRect(QRect(i, i, 40 - 2 * i, 30 - 2 * i));
         }},
        {"lines",
         [](QPainter& p) {
             for (int i = -40; i < 80; i += 3) {
                 p.drawLine(i, -10, 40 - i, 50);
                 p.drawLine(-10, i / 2, 50, i);
             }
             p.drawLine(0, 12, 39, 12);
             p.drawLine(14, 0, 14, 29);
         }},
        {"drawPoint",
         [](QPainter& p) {
             for (int y = 0; y < 30; y += 2)
                 for (int x = 0; x < 40; x += 2) p.drawPoint(x, y);
         }},
        {"drawImage",
         [&](QPainter& p) {
             for (int y = -3; y < 30; y += 5)
                 for (int x = -3; x < 40; x += 5) p.drawPixmap(x, y, sprite);
         }},
        {"scaled pixmap", [&](QPainter& p) { p.drawPixmap(QRect(-4, -4, 50, 40), sprite); }},
        {"text at baseline",
         [](QPainter& p) {
             for (int y = 2; y < 45; y += 8) p.drawText(-3, y, "Wide text WWWWWWW");
         }},
        {"text in rect",
         [](QPainter& p) {
             p.drawText(QRect(-10, -10, 60, 50), Qt::WordBreak | Qt::AlignCenter,
                        "Many words to wrap across the whole picture and beyond");
         }},
        {"translated", [](QPainter& p) {
             p.translate(12, 9);
             p.fillRect(QRect(-20, -20, 30, 30), Qt::white);
         }}};
    // A patch in the middle, a strip along the top, a strip along the right edge, a single pixel
    // and an empty clip.
    const QRect clips[] = {QRect(10, 10, 7, 5), QRect(0, 0, 40, 3), QRect(36, 0, 4, 30),
                           QRect(13, 11, 1, 1), QRect(5, 5, 0, 0)};
    // The clip is set before the operation runs, so the translation inside the last one must not
    // move it. A null pointer means no clip.
    auto run = [](const std::function<void(QPainter&)>& op, const QRect* clip) {
        QImage img = canvas();
        QPainter p(&img);
        p.setPen(Qt::white);
        if (clip) p.setClipRect(*clip);
        op(p);
        return img;
    };
    for (const auto& [name, op] : ops) {
        const QImage unclipped = run(op, nullptr);
        int drawnInClips = 0;
        for (const QRect& clip : clips) {
            SCOPED_TRACE(::testing::Message()
                         << name << " clipped to " << clip.x() << "," << clip.y() << " "
                         << clip.width() << "x" << clip.height());
            const QImage img = run(op, &clip);
            EXPECT_EQ(changedOutside(img, clip, Background), 0);
            // The check above has already shown that an empty clip lets nothing through. There is
            // no area left to compare.
            if (clip.isEmpty()) continue;
            EXPECT_EQ(img.copy(clip), unclipped.copy(clip));
            drawnInClips += countPixels(img.copy(clip), [](QRgb c) { return c != Background; });
        }
        // Guards against a comparison of two blank pictures. The sum over the clips is tested
        // because one clip may rightly stay empty: drawPoint uses even coordinates and never hits
        // (13, 11).
        EXPECT_GT(drawnInClips, 0) << name << " drew nothing inside the clips";
    }
}

TEST(QPainter, ClippingAtTheImageEdgeDoesNotShiftLines) {
    // The same lines drawn into a wider image, 40 pixels to the right.
    const std::pair<QPoint, QPoint> lines[] = {
        {{-20, 3}, {60, 23}}, {{-70, 29}, {55, -4}}, {{-3, -50}, {20, 90}}, {{45, 1}, {-9, 28}}};
    for (const auto& [a, b] : lines) {
        QImage narrow = canvas(40, 30), wide = canvas(120, 30);
        QPainter pn(&narrow), pw(&wide);
        pn.setPen(Qt::white);
        pw.setPen(Qt::white);
        // Moves column 0 to column 40, so columns 40 to 79 of the wide image must match the narrow
        // one. A line restarted from a rounded point at the narrow edge would have a slightly
        // different slope and fail here.
        pw.translate(40, 0);
        pn.drawLine(a.x(), a.y(), b.x(), b.y());
        pw.drawLine(a.x(), a.y(), b.x(), b.y());
        EXPECT_EQ(narrow, wide.copy(QRect(40, 0, 40, 30))) << a.x() << "," << a.y();
        EXPECT_FALSE(inkBounds(narrow, Background).isEmpty());
    }
}

TEST(QPainter, ClipIsKeptInsideTheImage) {
    QImage img = canvas();
    QPainter p(&img);
    EXPECT_EQ(p.clipRect(), img.rect());
    // Cut to the 40x30 image: x runs from 0 for 40 columns, and y from 20 for the 10 rows left.
    p.setClipRect(QRect(-10, 20, 100, 100));
    EXPECT_EQ(p.clipRect(), QRect(0, 20, 40, 10));
    p.setClipRect(QRect(50, 50, 5, 5));
    EXPECT_TRUE(p.clipRect().isEmpty());
    // A clip that misses the image blocks all drawing; its empty rectangle must not be taken for
    // "no clip".
    p.fillRect(QRect(0, 0, 40, 30), Qt::white);
    EXPECT_TRUE(inkBounds(img, Background).isEmpty());
    p.setClipping(false);
    EXPECT_EQ(p.clipRect(), img.rect());
}

TEST(QPainter, TranslateSaveAndRestore) {
    QImage img = canvas();
    QPainter p(&img);
    p.translate(10, 20);
    p.save();
    // Translations add up: (10 + 5, 20 - 15) gives (15, 5).
    p.translate(5, -15);
    p.setPen(Qt::red);
    p.setFont(QFont(30, true));
    p.setClipRect(QRect(0, 0, 20, 20));
    p.fillRect(QRect(0, 0, 2, 2), Qt::white);  // device (15, 5)
    p.restore();
    p.restore();  // one too many: harmless
    // One restore brings back origin, pen, font and clip together. The surplus one must leave the
    // first translation in place, as that came before the save.
    EXPECT_EQ(p.origin(), QPoint(10, 20));
    EXPECT_EQ(p.pen(), Qt::black);
    EXPECT_EQ(p.font(), QFont());
    EXPECT_EQ(p.clipRect(), img.rect());
    p.fillRect(QRect(0, 0, 1, 1), Qt::white);  // device (10, 20)
    // Sets the origin outright where translate() would add to it, so the next point is in image
    // coordinates. It is black because the red pen was dropped by the restore.
    p.setOrigin(0, 0);
    p.drawPoint(39, 29);

    EXPECT_EQ(pixelsOf(img, 0xffffffff),
              (std::set<std::pair<int, int>>{{15, 5}, {16, 5}, {15, 6}, {16, 6}, {10, 20}}));
    EXPECT_EQ(img.pixel(39, 29), 0xff000000u);
}

TEST(QPainter, ImagesBlendByTheirAlpha) {
    QImage img(8, 8);
    img.fill(0xff0000ff);
    QPainter p(&img);
    p.translate(1, 1);
    p.drawImage(0, 0, spriteImage());
    EXPECT_EQ(img.pixel(1, 1), 0xff0000ffu);  // alpha 0: untouched
    // Alpha 0x80 leaves 128 of the sprite's red and 127 of the blue below it.
    EXPECT_NEAR(qRed(img.pixel(2, 1)), 128, 1);
    EXPECT_NEAR(qBlue(img.pixel(2, 1)), 127, 1);
    EXPECT_EQ(img.pixel(3, 3), 0xff00c000u);
    EXPECT_EQ(img.pixel(7, 7), 0xff0000ffu);  // beyond the sprite

    // A part of an image, hanging over the top-left corner.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Background);
    QPainter q(&small);
    // Target (x, y) shows source (x + 2, y + 1). Of the 3x3 part, one column and one row fall off
    // the image, which leaves 2x2 pixels at the corner.
    q.drawImage(-1, -1, spriteImage(), QRect(1, 0, 3, 3));
    // Source (2,1) lands at (0,0); source (1,0), half red, is off the image.
    EXPECT_EQ(small.pixel(0, 0), 0xff00c000u);
    EXPECT_EQ(small.pixel(2, 0), Background);
    EXPECT_EQ(small.pixel(0, 2), Background);

    // The same through drawPixmap's source arguments; -1 runs to the edge.
    QImage viaPixmap(4, 4, QImage::Format_RGB32);
    viaPixmap.fill(Background);
    QPainter r(&viaPixmap);
    r.drawPixmap(-1, -1, QPixmap::fromImage(spriteImage()), 1, 0, 3, 3);
    EXPECT_EQ(viaPixmap, small);
    // Cleared so that the box below measures the second drawing alone.
    viaPixmap.fill(Background);
    // From (4, 5) to the edge of the 6x6 sprite leaves 6 - 4 = 2 columns and 6 - 5 = 1 row.
    r.drawPixmap(0, 0, QPixmap::fromImage(spriteImage()), 4, 5, -1, -1);
    EXPECT_EQ(inkBounds(viaPixmap, Background), QRect(0, 0, 2, 1));
}

TEST(QPainter, OpaqueImagesAreCopied) {
    QImage src(3, 3, QImage::Format_RGB32);
    src.fill(0xff445566);
    QImage img(5, 5);  // transparent target
    QPainter p(&img);
    p.drawImage(1, 1, src);
    // The target starts fully transparent, so the copied pixels must bring their own alpha of 255.
    EXPECT_EQ(inkBounds(img, 0u), QRect(1, 1, 3, 3));
    EXPECT_EQ(img.pixel(2, 2), 0xff445566u);
}

TEST(QPainter, DrawingAnImageIntoItself) {
    QImage img(4, 1);
    for (int x = 0; x < 4; ++x) img.setPixel(x, 0, qRgb(x * 10, 0, 0));
    QPainter p(&img);
    // Source and target overlap. Copying from left to right without keeping the old pixels would
    // spread the first one over the whole row; the expected result is a clean shift by one.
    p.drawImage(1, 0, img);
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(2, 0), qRgb(10, 0, 0));
    EXPECT_EQ(img.pixel(3, 0), qRgb(20, 0, 0));
}

TEST(QPainter, PixmapsScaleToTheTarget) {
    QImage quad(2, 2, QImage::Format_RGB32);
    quad.setPixel(0, 0, 0xffff0000);
    quad.setPixel(1, 0, 0xff00ff00);
    quad.setPixel(0, 1, 0xff0000ff);
    quad.setPixel(1, 1, 0xffffffff);
    const QPixmap pm = QPixmap::fromImage(quad);
    QImage img = canvas();
    QPainter p(&img);
    p.translate(5, 3);
    p.drawPixmap(QRect(0, 0, 20, 20), pm);
    EXPECT_EQ(inkBounds(img, Background), QRect(5, 3, 20, 20));
    // Column 2 has its centre at 2.5 / 10 - 0.5 = -0.25 in source pixels and column 17 at 1.25.
    // Both lie beyond the outer centres, so the corners keep pure colours.
    EXPECT_EQ(img.pixel(5 + 2, 3 + 2), 0xffff0000u);
    EXPECT_EQ(img.pixel(5 + 17, 3 + 2), 0xff00ff00u);
    EXPECT_EQ(img.pixel(5 + 2, 3 + 17), 0xff0000ffu);
    EXPECT_EQ(img.pixel(5 + 17, 3 + 17), 0xffffffffu);
    // In between, a blend.
    const QRgb mid = img.pixel(5 + 10, 3 + 2);
    // Column 10 maps to 0.55, so red is near 115 and green near 140.
    EXPECT_GT(qRed(mid), 50);
    EXPECT_GT(qGreen(mid), 50);

    // Drawn again (from the cache) and the same size: identical results.
    QImage again = canvas();
    QPainter q(&again);
    q.translate(5, 3);
    q.drawPixmap(QRect(0, 0, 20, 20), pm);
    EXPECT_EQ(again, img);
    // Drawn at its own size, now at (35, 3), so image pixel (36, 4) is the white bottom-right one
    // of the source.
    q.drawPixmap(QRect(30, 0, 2, 2), pm);
    EXPECT_EQ(again.pixel(36, 4), 0xffffffffu);
}

TEST(QPainter, InactivePainterDoesNothing) {
    // A null image, a null pointer and an ended painter must all turn later drawing calls into
    // no-ops.
    QImage none;
    QPainter p(&none);
    EXPECT_FALSE(p.isActive());
    p.fillRect(QRect(0, 0, 5, 5), Qt::white);
    p.drawLine(0, 0, 5, 5);
    p.drawText(0, 10, "x");
    p.drawPixmap(0, 0, QPixmap(3, 3));
    QPainter q(static_cast<QImage*>(nullptr));
    EXPECT_FALSE(q.isActive());
    q.drawRect(QRect(0, 0, 2, 2));

    QImage img = canvas();
    QPainter r(&img);
    // After this the painter has let go of the image, so the fill that follows leaves it
    // unchanged.
    r.end();
    r.fillRect(QRect(0, 0, 5, 5), Qt::white);
    EXPECT_TRUE(inkBounds(img, Background).isEmpty());
}
