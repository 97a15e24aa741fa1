/*
 * Pins down which sizes an image refuses, how its two formats store alpha, when copies share
 * pixels, and what cropping, scaling and saving do to them. Each test builds its own small images,
 * so none depends on another. Sharing is observed through cacheKey(): equal keys mean common data,
 * and a write to one copy must give it a new key and leave the other untouched. Failure shows as a
 * null image or a false result.
 */
#include "QImage.h"

#include <gtest/gtest.h>

#include "PixelProbes.h"
#include "TempDir.h"

TEST(QImage, SizesThatGiveNullImages) {
    struct Case {
        int w, h;
    };
    // The first six sizes break the limit on one side. In the last, both sides are allowed but
    // their product is not, so the total size has a limit of its own.
    for (Case c :
         {Case{0, 5}, Case{5, 0}, Case{-1, 3}, Case{3, -7}, Case{QImage::MaxDimension + 1, 1},
          Case{1, QImage::MaxDimension + 1}, Case{QImage::MaxDimension, QImage::MaxDimension}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const QImage img(c.w, c.h);
        EXPECT_TRUE(img.isNull());
        EXPECT_EQ(img.width(), 0);
        // Reading from a null image gives 0 instead of touching memory.
        EXPECT_EQ(img.pixel(0, 0), 0u);
    }
    EXPECT_TRUE(QImage().isNull());
    EXPECT_EQ(QImage().format(), QImage::Format_Invalid);
}

TEST(QImage, NewImagesAreTransparentOrOpaqueBlack) {
    const QImage argb(3, 2);
    ASSERT_FALSE(argb.isNull());
    EXPECT_EQ(argb.format(), QImage::Format_ARGB32);
    EXPECT_EQ(countPixels(argb, [](QRgb p) { return p == 0u; }), 6);

    const QImage rgb(3, 2, QImage::Format_RGB32);
    // RGB32 has no transparency, so its empty pixels are opaque black and not 0.
    EXPECT_EQ(countPixels(rgb, [](QRgb p) { return p == 0xff000000u; }), 6);
}

TEST(QImage, PixelAccessOutsideIsHarmless) {
    QImage img(2, 2);
    img.fill(0xff112233);
    // Each coordinate needs its own check. At (2, 0) the offset 2 would still lie in the buffer,
    // as pixel (0, 1), and at 2^30 the offset y * 2 + x exceeds a 32-bit int.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {1 << 30, 1 << 30}}) {
        img.setPixel(x, y, 0xffffffff);
        EXPECT_EQ(img.pixel(x, y), 0u);
    }
    EXPECT_EQ(countPixels(img, [](QRgb p) { return p == 0xff112233u; }), 4);
}

TEST(QImage, Rgb32IgnoresAlpha) {
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, 0x00123456);
    EXPECT_EQ(img.pixel(0, 0), 0xff123456u);
    img.fill(0x10abcdef);
    EXPECT_EQ(img.pixel(1, 0), 0xffabcdefu);
}

TEST(QImage, CopiesShareUntilOneChanges) {
    QImage a(4, 4);
    a.fill(0xff0000ff);
    QImage b = a;
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    // Two images hold the data now, so neither is detached.
    EXPECT_FALSE(a.isDetached());

    // The write must first give b its own data, or a would change with it.
    b.setPixel(1, 1, 0xffff0000);
    EXPECT_NE(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(a.pixel(1, 1), 0xff0000ffu);
    EXPECT_EQ(b.pixel(1, 1), 0xffff0000u);

    QImage c = a;
    c.scanLine(3)[0] = 0xff00ff00;  // writing through a row detaches too
    EXPECT_EQ(a.pixel(0, 3), 0xff0000ffu);
    EXPECT_EQ(c.pixel(0, 3), 0xff00ff00u);
}

TEST(QImage, CopyOfARectangle) {
    QImage img(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) img.setPixel(x, y, qRgb(x, y, 9));
    const QImage part = img.copy(QRect(2, 1, 2, 2));
    ASSERT_EQ(part.size(), QSize(2, 2));
    EXPECT_EQ(part.pixel(0, 0), qRgb(2, 1, 9));
    EXPECT_EQ(part.pixel(1, 1), qRgb(3, 2, 9));

    // Hanging over the edge: the outside part is transparent.
    const QImage over = img.copy(QRect(-1, 2, 3, 2));
    // Target (x, y) reads source (x - 1, y + 2). So (1, 0) gets (0, 2), while column 0 and the
    // whole second row lie outside the 4x3 source.
    ASSERT_EQ(over.size(), QSize(3, 2));
    EXPECT_EQ(over.pixel(0, 0), 0u);
    EXPECT_EQ(over.pixel(1, 0), qRgb(0, 2, 9));
    EXPECT_EQ(over.pixel(1, 1), 0u);
    EXPECT_TRUE(img.copy(QRect()).isNull());
}

TEST(QImage, ShrinkingAveragesAreas) {
    // A 4x4 checkerboard becomes even grey at 2x2.
    QImage board(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) board.setPixel(x, y, (x + y) % 2 ? 0xffffffff : 0xff000000);
    // Each target pixel covers two black and two white ones: 2 * 255 / 4 = 127.5, so 127 and 128
    // are both accepted.
    const QImage half = board.scaled(2, 2);
    ASSERT_EQ(half.size(), QSize(2, 2));
    EXPECT_EQ(half.format(), QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_NEAR(qRed(half.pixel(x, y)), 128, 1);
            EXPECT_EQ(qAlpha(half.pixel(x, y)), 255);
        }

    // A uniform colour stays exactly that colour at an uneven ratio.
    QImage flat(20, 20);
    flat.fill(0xc0336699);
    // One target pixel covers 1.25 by about 1.54 source pixels. The fractional weights must add up
    // without loss, or rounding would shift a channel.
    const QImage small = flat.scaled(16, 13);
    EXPECT_EQ(countPixels(small, [](QRgb p) { return p == 0xc0336699u; }), 16 * 13);
}

TEST(QImage, ScalingDoesNotDarkenTransparentEdges) {
    // Opaque red beside transparent black: the average is half-transparent
    // red, not dark red.
    QImage img(2, 1);
    img.setPixel(0, 0, 0xffff0000);
    img.setPixel(1, 0, 0x00000000);
    // Colours are weighted by alpha: red is (255 * 255 + 0 * 0) / 255 = 255, while alpha averages
    // to 127.5. An unweighted mean would halve the red.
    const QImage one = img.scaled(1, 1);
    EXPECT_EQ(qRed(one.pixel(0, 0)), 255);
    EXPECT_EQ(qGreen(one.pixel(0, 0)), 0);
    EXPECT_NEAR(qAlpha(one.pixel(0, 0)), 128, 1);
}

TEST(QImage, GrowingInterpolatesBetweenNeighbours) {
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, 0xff000000);
    img.setPixel(1, 0, 0xffffffff);
    const QImage wide = img.scaled(4, 1);
    ASSERT_EQ(wide.width(), 4);
    // Pixel centres map to (x + 0.5) / 2 - 0.5, that is -0.25, 0.25, 0.75 and 1.25. The outer two
    // are held at the ends, the inner two give 63.75 and 191.25.
    const int expected[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(qRed(wide.pixel(x, 0)), expected[x], 1) << x;
    // Same size: the very same pixels.
    EXPECT_EQ(img.scaled(2, 1).cacheKey(), img.cacheKey());
    // A zero side gives a null image here just as in the constructor.
    EXPECT_TRUE(img.scaled(0, 3).isNull());
}

TEST(QImage, SaveAndLoadBack) {
    TempDir dir("save");
    QImage img(5, 3);
    // Alphas run from 0 to 124, so the file has to carry translucent pixels through unchanged.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgba(x * 50, y * 100, 7, 60 * y + x));
    const std::string path = dir.path + "/out.png";
    ASSERT_TRUE(img.save(path.c_str()));
    QImage back;
    ASSERT_TRUE(back.load(path.c_str()));
    EXPECT_EQ(back, img);

    EXPECT_FALSE(img.save((dir.path + "/no/such/dir/x.png").c_str()));
    EXPECT_FALSE(QImage().save((dir.path + "/null.png").c_str()));
    EXPECT_FALSE(back.load((dir.path + "/absent.png").c_str()));
    // The failed load must also drop the picture that back held from the earlier success.
    EXPECT_TRUE(back.isNull());
}
