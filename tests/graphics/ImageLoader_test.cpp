// Decoding PNG and GIF data: good files of every kind, and broken, hostile
// or mislabelled ones, which must give a null image without a crash.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "ImageFiles.h"
#include "ImageIO.h"
#include "PixelProbes.h"
#include "QPixmap.h"
#include "TempDir.h"

using phonetk::ImageIO;

namespace {

// Goes through the entry point that finds the format from the content, so the PNG and GIF tests
// share it. Failure shows as a null image. An empty vector passes size 0, possibly with a null
// pointer.
QImage decode(const std::vector<uint8_t>& bytes) {
    return ImageIO::decode(bytes.data(), bytes.size());
}

// A 3x2 ARGB32 image with distinct colours and alphas.
QImage sampleImage() {
    // No format is given, so the image is ARGB32 and keeps its alphas. The value 0x400000ff has
    // blue above its alpha, which premultiplied colours could not hold, so an exact round trip
    // needs straight alpha.
    QImage img(3, 2);
    const QRgb px[6] = {0xff102030, 0x80ff0000, 0x00000000, 0xff00ff00, 0x400000ff, 0xffffffff};
    for (int i = 0; i < 6; ++i) img.setPixel(i % 3, i / 3, px[i]);
    return img;
}

// Uses EXPECT because a fatal ASSERT returns without a value and so cannot stand in a function
// that returns one.
std::vector<uint8_t> samplePng() {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ImageIO::encodePng(sampleImage(), &bytes));
    return bytes;
}

// 4x4 GIF: row y holds index y % 2 in columns 0-1 and index 1 - y % 2 after.
GifSpec sampleGif() {
    // Size and colour map stay at the defaults of GifSpec: index 0 is black and index 1 white, as
    // the first GIF test expects.
    GifSpec g;
    g.pixels = {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0};
    return g;
}

}  // namespace

TEST(PngDecoding, RoundTripKeepsEveryChannel) {
    const QImage back = decode(samplePng());
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back, sampleImage());
}

TEST(PngDecoding, OpaqueImagesComeBackWithoutAlphaChannel) {
    QImage rgb(2, 2, QImage::Format_RGB32);
    rgb.fill(qRgb(1, 2, 3));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ImageIO::encodePng(rgb, &bytes));
    const QImage back = decode(bytes);
    // Without transparency the decoder must report RGB32, not an ARGB32 image whose alphas all
    // happen to be 255.
    EXPECT_EQ(back.format(), QImage::Format_RGB32);
    EXPECT_EQ(back.pixel(1, 1), qRgb(1, 2, 3));
}

// Every colour type and depth ends up as the same 0xAARRGGBB pixels.
TEST(PngDecoding, ColourTypesAndDepths) {
    struct Case {
        const char* what;
        // Filled by position: width, height, colour type, bit depth, interlacing, palette, palette
        // alphas, transparent grey (-1 for none), then the packed bytes of each row.
        PngSpec spec;
        std::vector<QRgb> expected;  // row by row
    };
    // Bits are packed from the high end: 0b10100000 gives the greys 1, 0, 1 and 0b00011011 the
    // indices 0, 1, 2, 3. A palette entry without an alpha is opaque, hence 0xff0000ff for the
    // third. Transparent pixels keep their colour, as in 0x00808080. 16-bit samples are big-endian
    // and keep their high byte: ff00, 8000, 00ff, c000 become ff, 80, 00, c0, where rounding would
    // have turned 00ff into 01.
    const std::vector<Case> cases = {
        {"gray 8",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, -1, {{0x00, 0x80}}},
         {0xff000000, 0xff808080}},
        {"gray 1",
         {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, -1, {{0b10100000}}},
         {0xffffffff, 0xff000000, 0xffffffff}},
        {"gray with transparent value",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, 0x80, {{0x80, 0x40}}},
         {0x00808080, 0xff404040}},
        {"gray alpha",
         {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, -1, {{0x20, 0x7f}}},
         {0x7f202020}},
        {"palette with alpha",
         {3,
          1,
          PNG_COLOR_TYPE_PALETTE,
          8,
          false,
          {0xff0000, 0x00ff00, 0x0000ff},
          {0, 0x80},
          -1,
          {{0, 1, 2}}},
         {0x00ff0000, 0x8000ff00, 0xff0000ff}},
        {"palette 2 bit",
         {4,
          1,
          PNG_COLOR_TYPE_PALETTE,
          2,
          false,
          {0x112233, 0x445566, 0x778899, 0xaabbcc},
          {},
          -1,
          {{0b00011011}}},
         {0xff112233, 0xff445566, 0xff778899, 0xffaabbcc}},
        {"rgba 16",
         {1,
          1,
          PNG_COLOR_TYPE_RGB_ALPHA,
          16,
          false,
          {},
          {},
          -1,
          {{0xff, 0x00, 0x80, 0x00, 0x00, 0xff, 0xc0, 0x00}}},
         {0xc0ff8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = buildPng(c.spec);
        // An empty result would make the decoding fail for a reason that has nothing to do with
        // the decoder.
        ASSERT_FALSE(bytes.empty());
        const QImage img = decode(bytes);
        ASSERT_FALSE(img.isNull());
        // The width must match before the index i can be turned into a column and a row.
        ASSERT_EQ(img.width(), c.spec.width);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(
                img.pixel(static_cast<int>(i) % c.spec.width, static_cast<int>(i) / c.spec.width),
                c.expected[i])
                << "pixel " << i;
    }
}

TEST(PngDecoding, InterlacedRowsLandInPlace) {
    PngSpec s;
    // Interlaced PNG works in 8x8 tiles. Column 4 gives the second pass a pixel, and row 8 reaches
    // into a second tile.
    s.width = 5;
    s.height = 9;
    s.colorType = PNG_COLOR_TYPE_RGB;
    s.interlaced = true;
    for (int y = 0; y < s.height; ++y) {
        std::vector<uint8_t> row;
        // The colour encodes the position, so a row or column put in the wrong place shows up as a
        // mismatch. The largest values, 160 and 200, fit in a byte.
        for (int x = 0; x < s.width; ++x)
            row.insert(row.end(), {uint8_t(x * 40), uint8_t(y * 25), uint8_t(x + y)});
        s.rows.push_back(row);
    }
    const QImage img = decode(buildPng(s));
    ASSERT_EQ(img.size(), QSize(5, 9));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(img.pixel(x, y), qRgb(x * 40, y * 25, x + y));
}

TEST(PngDecoding, BrokenDataGivesNullImage) {
    const std::vector<uint8_t> good = samplePng();
    // Makes the slices below valid: they take 8 and 20 bytes, and the truncation loop starts at 33
    // and stops 12 bytes before the end. With at least 61 bytes it runs for 33, 40 and 47.
    ASSERT_GT(good.size(), 60u);
    const std::string text = "just some text, not a picture\n";
    // This picture and the tall one are well formed and tiny in bytes, so their side of 4097 is
    // what must get them refused.
    PngSpec wide{
        4097, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, -1, {std::vector<uint8_t>(4097, 7)}};
    PngSpec tall{1,  4097,  PNG_COLOR_TYPE_GRAY,
                 8,  false, {},
                 {}, -1,    std::vector<std::vector<uint8_t>>(4097, std::vector<uint8_t>{7})};
    // A text chunk that claims nearly 2 GB, in a file of a few dozen bytes.
    std::vector<uint8_t> hugeChunk = pngHeaderOnly(4, 4);
    // The length 0x7fffff00 is below the PNG limit of 2^31 - 1, so a range check on the number
    // alone would let it through. Three bytes of data follow the chunk type.
    hugeChunk.insert(hugeChunk.end(), {0x7f, 0xff, 0xff, 0x00, 't', 'E', 'X', 't', 'a', 0, 'b'});
    std::vector<uint8_t> badCrc = good;
    // The signature takes 8 bytes, then the header chunk has 4 for length, 4 for type and 13 for
    // data, which puts its checksum in bytes 29 to 32. The flip leaves the header fields intact,
    // so a wrong checksum is the one defect.
    badCrc[29] ^= 0xff;  // last byte of the IHDR CRC

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The cut at 20 falls inside the header chunk, which ends at byte 33, where the truncation
    // loop takes over. The header-only entries test that sizes are judged before memory is
    // reserved for the pixels they promise.
    std::vector<Case> cases = {
        {"empty", {}},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"header only, huge", pngHeaderOnly(100000, 100000)},
        {"header only, zero width", pngHeaderOnly(0, 10)},
        {"header only, 2^31 wide", pngHeaderOnly(0x80000000u, 1)},
        {"bad header checksum", badCrc},
        {"chunk longer than the file", hugeChunk},
        {"wider than allowed", buildPng(wide)},
        {"taller than allowed", buildPng(tall)},
    };
    // Cut anywhere before the end of the image data (the last 12 bytes are
    // the end chunk, which the decoder does not need).
    for (size_t cut = 33; cut < good.size() - 12; cut += 7)
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    for (const Case& c : cases) {
        // Many entries share the name "truncated", so the byte count tells which cut failed.
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        EXPECT_TRUE(decode(c.bytes).isNull());
        // Calls the PNG decoder directly too. Text and empty data may already be turned away when
        // the format is detected, which would leave its own checks untried.
        EXPECT_TRUE(ImageIO::decodePng(c.bytes.data(), c.bytes.size()).isNull());
    }
}

TEST(GifDecoding, FirstFrameWithColours) {
    GifSpec g = sampleGif();
    g.secondFrame = true;  // must be ignored
    const QImage img = decode(buildGif(g));
    ASSERT_EQ(img.size(), QSize(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int index = g.pixels[static_cast<size_t>(y * 4 + x)];
            EXPECT_EQ(img.pixel(x, y), index ? 0xffffffffu : 0xff000000u) << x << "," << y;
        }
}

TEST(GifDecoding, TransparentIndexAndLocalColourMap) {
    GifSpec g = sampleGif();
    // A frame's own map replaces the global one: index 1 would be white there but is green here.
    // Index 0 is red in this map, yet its transparent pixels come out as plain 0, without the
    // colour.
    g.localColors = {0xff0000, 0x00ff00};
    g.transparentIndex = 0;
    const QImage img = decode(buildGif(g));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0), 0u);           // index 0: transparent
    EXPECT_EQ(img.pixel(2, 0), 0xff00ff00u);  // index 1 from the local map
}

TEST(GifDecoding, FrameIsPlacedOnTheScreenAndClipped) {
    GifSpec g;
    g.screenWidth = 6;
    g.screenHeight = 5;
    // The frame covers columns 4 to 6 and rows 3 to 4 of a screen 6 columns wide. Column 6 is cut
    // off, leaving 2 x 2 = 4 white pixels.
    g.left = 4;
    g.top = 3;
    g.width = 3;  // one column hangs over the screen's right edge
    g.height = 2;
    g.pixels = std::vector<uint8_t>(6, 1);
    const QImage img = decode(buildGif(g));
    ASSERT_EQ(img.size(), QSize(6, 5));
    EXPECT_EQ(countPixels(img, [](QRgb p) { return p == 0xffffffffu; }), 4);
    EXPECT_EQ(img.pixel(4, 3), 0xffffffffu);
    EXPECT_EQ(img.pixel(5, 4), 0xffffffffu);
    EXPECT_EQ(img.pixel(3, 3), 0u);  // outside the frame: transparent
}

TEST(GifDecoding, InterlacedRowsLandInPlace) {
    GifSpec g;
    g.screenWidth = g.width = 2;
    // Eleven rows give each of the four passes something to store: every 8th row from 0, every 8th
    // from 4, every 4th from 2 and every 2nd from 1. The third stored row must therefore land at y
    // = 4.
    g.screenHeight = g.height = 11;
    // Four bits name 16 colours, enough for the indices 0 to 10.
    g.minCodeSize = 4;
    g.globalColors.clear();
    // Index i becomes the grey i * 16, so index 10 is 0xa0a0a0 and a pixel's colour tells its row.
    for (int i = 0; i < 16; ++i) g.globalColors.push_back(0x010101u * (i * 16));
    g.interlaced = true;
    // Stored order: rows 0,8 | 4 | 2,6,10 | 1,3,5,7,9; each row's index is its y.
    for (int y : {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9})
        g.pixels.insert(g.pixels.end(), {uint8_t(y), uint8_t(y)});
    const QImage img = decode(buildGif(g));
    ASSERT_EQ(img.size(), QSize(2, 11));
    for (int y = 0; y < 11; ++y) EXPECT_EQ(img.pixel(1, y), qRgb(y * 16, y * 16, y * 16)) << y;
}

TEST(GifDecoding, BrokenDataGivesNullImage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Applies one change to a fresh sample, so each case has a single flaw and cannot affect the
    // next.
    auto variant = [](auto change) {
        GifSpec g = sampleGif();
        change(g);
        return buildGif(g);
    };
    const std::vector<uint8_t> good = buildGif(sampleGif());
    // LZW data in a GIF uses codes of at least 2 bits, so index 2 can be written although the map
    // ends at 1. A frame with 9 of its 16 pixels is refused whole, not shown in part. The "no
    // frame" bytes are a 4x4 screen without a colour map, followed at once by the trailer 0x3b.
    std::vector<Case> cases = {
        {"zero screen height", variant([](GifSpec& g) { g.screenHeight = 0; })},
        {"zero frame height", variant([](GifSpec& g) {
             g.height = 0;
             g.pixels.clear();
         })},
        {"index past the colour map", variant([](GifSpec& g) {
             g.minCodeSize = 8;  // codes can name 256 colours, the map has 2
             g.pixels[5] = 200;
         })},
        {"index just past the colour map", variant([](GifSpec& g) { g.pixels[15] = 2; })},
        {"no colour map", variant([](GifSpec& g) { g.globalColors.clear(); })},
        {"huge screen", variant([](GifSpec& g) { g.screenWidth = g.screenHeight = 65535; })},
        {"screen wider than allowed", variant([](GifSpec& g) { g.screenWidth = 4097; })},
        {"frame larger than allowed", variant([](GifSpec& g) {
             g.width = 5000;
             g.height = 5000;
         })},
        {"too few pixels", variant([](GifSpec& g) { g.pixels.resize(9); })},
        {"no frame", {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0, 0x3b}},
        {"header only", {'G', 'I', 'F', '8', '7', 'a'}},
    };
    // Starts after the 6-byte signature. A GIF ends with an empty block and a trailer byte, so
    // stopping short of the last two bytes means that each cut takes image data away as well.
    for (size_t cut = 6; cut < good.size() - 2; cut += 3)
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        EXPECT_TRUE(decode(c.bytes).isNull());
    }
}

TEST(GifDecoding, LargestIndexInsideTheMapIsAccepted) {
    GifSpec g = sampleGif();
    // Counterpart to the refused index just past the map: with four colours, index 3 is the last
    // valid one.
    g.globalColors = {0, 0x111111, 0x222222, 0x333333};
    g.pixels[0] = 3;
    const QImage img = decode(buildGif(g));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0), 0xff333333u);
}

// Files are told apart by their content, whatever they are called.
TEST(ImageFiles, ContentDecidesNotTheName) {
    TempDir dir("names");
    // With an empty path the names below would start at the root directory.
    ASSERT_FALSE(dir.path.empty());
    const std::string text = "GIF? no. PNG? no.";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"really-png.gif", samplePng(), true},
        {"really-gif.png", buildGif(sampleGif()), true},
        {"no-extension", samplePng(), true},
        {"text.png", std::vector<uint8_t>(text.begin(), text.end()), false},
        {"empty.png", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path + "/" + c.name;
        ASSERT_TRUE(writeFile(path, c.bytes));
        QPixmap pm;
        // The return value and the null state must tell the same story for each file.
        EXPECT_EQ(pm.load(path.c_str()), c.loads);
        EXPECT_EQ(pm.isNull(), !c.loads);
    }
    EXPECT_TRUE(QPixmap(QString((dir.path + "/missing.png").c_str())).isNull());
    EXPECT_TRUE(QPixmap(QString(dir.path.c_str())).isNull()) << "a directory is no image";
    EXPECT_TRUE(QPixmap(QString("")).isNull());
    EXPECT_TRUE(QPixmap(QString()).isNull());
}

// Paths go to the system byte for byte (Latin-1), so a name that is not
// valid UTF-8 still opens.
TEST(ImageFiles, Latin1PathBytes) {
    TempDir dir("latin1");
    // The escape ends at the dot, which is no hex digit. A byte 0xE9 followed by a dot is not
    // valid UTF-8.
    const std::string path = dir.path + "/caf\xe9.png";
    ASSERT_TRUE(writeFile(path, samplePng()));
    // Byte 0xE9 becomes U+00E9 and must turn back into the one byte 0xE9 on opening. UTF-8 would
    // make it C3 A9, the name of a different file.
    const QString name = QString::fromLatin1(path.c_str());
    EXPECT_FALSE(QPixmap(name).isNull());
}
