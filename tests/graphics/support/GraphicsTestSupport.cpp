/*
 * Gives graphics tests known input and ways to judge the output: a predictable font, pixel
 * measurements, reference image comparison, and GIF and PNG bytes made in memory. The GIF path
 * goes from the spec through frame and table writers that append to one byte vector, so the order
 * of calls is the file layout. The PNG path hands most of the encoding to libpng, whose write
 * callback appends to a vector in the same way. The engine set by the font scope is state shared
 * by the whole process, while the image and byte builders keep none between calls.
 */
#include "GraphicsTestSupport.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ImageIO.h"

using phonetk::FontEngine;
using phonetk::ImageIO;

// ---- fonts -----------------------------------------------------------------

bool BoxTestFontEngine::render(char32_t cp, int, bool, Glyph* out) {
    // A missing character returns before out is touched, so the caller's glyph keeps whatever it
    // held.
    if (cp == Missing) return false;
    out->advance = CellWidth;
    // Blanks succeed with just the advance set; the box and coverage fields stay as the caller
    // passed them.
    if (cp == U' ' || cp == U'\t') return true;
    out->left = 0;
    out->top = InkHeight;
    out->width = InkWidth;
    out->height = InkHeight;
    // Full coverage for the whole block: 6 x 10 gives 60 bytes of 255, so ink edges fall exactly
    // on pixel borders.
    out->coverage.assign(InkWidth * InkHeight, 255);
    return true;
}

ScopedFontEngine::ScopedFontEngine(std::unique_ptr<FontEngine> engine) {
    FontEngine::setCurrent(std::move(engine));
}

// Passes null, not the engine that was current before, so the end of a nested scope does not bring
// back the outer engine.
ScopedFontEngine::~ScopedFontEngine() { FontEngine::setCurrent(nullptr); }

// ---- pixels ----------------------------------------------------------------

QRect inkBounds(const QImage& image, QRgb background) {
    // The box starts inside out, so the first ink pixel sets all four sides, and r stays -1 when
    // there is no ink.
    int l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The whole QRgb value is compared, so a pixel that differs just in alpha counts as
            // ink.
            if (image.pixel(x, y) == background) continue;
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            b = std::max(b, y);
        }
    }
    if (r < 0) return QRect();
    // Both edges are inclusive, hence the + 1: ink at (2,3) and (5,3) gives x 2, y 3, width 4,
    // height 1.
    return QRect(l, t, r - l + 1, b - t + 1);
}

int countPixels(const QImage& image, const std::function<bool(QRgb)>& pred) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += pred(image.pixel(x, y)) ? 1 : 0;
    return n;
}

int changedOutside(const QImage& image, const QRect& r, QRgb background) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!r.contains(QPoint(x, y)) && image.pixel(x, y) != background) ++n;
    return n;
}

::testing::AssertionResult matchesReference(const QImage& image, const std::string& name,
                                            int tolerance, bool writeActual) {
    const std::string reference = std::string(TEST_SOURCE_DIR) + "/references/" + name + ".png";
    const std::string actual = std::string(TEST_BINARY_DIR) + "/" + name + ".actual.png";
    const std::string diffPath = std::string(TEST_BINARY_DIR) + "/" + name + ".diff.png";
    const char* update = std::getenv("PHONETK_UPDATE_REFERENCES");
    // Update mode needs the exact value "1" and returns before any comparison, so a run with it
    // set passes for each image it can save. With writeActual false the variable is ignored and
    // the comparison goes ahead.
    if (writeActual && update && std::string(update) == "1") {
        if (!image.save(reference.c_str()))
            return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess() << "reference written";
    }
    QImage expected;
    // A missing or unreadable reference is a failure, so a new test cannot pass until its image
    // has been accepted.
    if (!expected.load(reference.c_str())) {
        if (writeActual) image.save(actual.c_str());
        return ::testing::AssertionFailure()
               << "no reference " << reference << "; rendered image written to " << actual
               << " (run with PHONETK_UPDATE_REFERENCES=1 to accept it)";
    }
    // Sizes must agree before the loop below, which reads both images at the same coordinates.
    if (expected.size() != image.size()) {
        if (writeActual) image.save(actual.c_str());
        return ::testing::AssertionFailure()
               << "size " << image.width() << "x" << image.height() << ", reference "
               << expected.width() << "x" << expected.height() << "; see " << actual;
    }
    QImage diff(image.width(), image.height(), QImage::Format_RGB32);
    int bad = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), e = expected.pixel(x, y);
            // The distance is the largest difference in one channel, not a sum: channels off by 3,
            // 5, 0 and 0 give 5, which passes at tolerance 5 and fails at 4.
            const int d =
                std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                          std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
            // Differences within tolerance are magnified four times to be visible as gray: 5 shows
            // as 20, and 64 or more is capped at 255.
            const int shown = std::min(255, d * 4);
            diff.setPixel(x, y, d > tolerance ? qRgb(255, 0, 0) : qRgb(shown, shown, shown));
            worst = std::max(worst, d);
            // The counter moves just for failing pixels, as && skips it otherwise; its old value
            // of 0 marks the first one in row order.
            if (d > tolerance && bad++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (bad == 0) return ::testing::AssertionSuccess();
    if (writeActual) {
        image.save(actual.c_str());
        diff.save(diffPath.c_str());
    }
    return ::testing::AssertionFailure()
           << bad << " pixels differ from " << reference << " by more than " << tolerance
           << " (worst " << worst << ", first at " << firstX << "," << firstY
           << "); rendered image: " << actual << ", differences in red: " << diffPath;
}

// ---- GIF -------------------------------------------------------------------

namespace {

// Low byte first, as GIF stores its numbers: 300 becomes 0x2c, 0x01. Bits above the sixteenth are
// dropped.
void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

// Colour table size field for n colours (table holds 2^(field+1) entries).
int tableField(size_t n) {
    // Rounds up to a power of two: 2 colours give 0, 3 or 4 give 1, 5 give 2, and 256 give 7, the
    // largest value the three-bit field holds. Zero colours also give 0, so callers test for an
    // empty table first.
    int field = 0;
    while ((size_t(2) << field) < n) ++field;
    return field;
}

void putTable(std::vector<uint8_t>& out, const std::vector<uint32_t>& colors) {
    const size_t entries = size_t(2) << tableField(colors.size());
    for (size_t i = 0; i < entries; ++i) {
        // The table must have as many entries as its size field declares, so the gap is filled
        // with black: 3 colours are written as 4 entries, 12 bytes.
        const uint32_t c = i < colors.size() ? colors[i] : 0;
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
}

// Writes pixels as literal LZW codes, with no compression. Indices must be below the clear code, 1
// << minCodeSize; larger values would be read as control codes or spill into the next code's bits.
// For minCodeSize 2 and the single pixel 1, the codes 4, 1, 5 pack into 0x4c, 0x01, and the output
// is 2, 2, 0x4c, 0x01, 0.
void putImageData(std::vector<uint8_t>& out, int minCodeSize, const std::vector<uint8_t>& pixels) {
    const int clear = 1 << minCodeSize;
    const int width = minCodeSize + 1;
    // A decoder adds a table entry for each code after the first following a clear. With
    // minCodeSize 8, 253 pixels fill entries 258 to 509, short of the 512 at which codes would
    // grow to 10 bits. For minCodeSize 2 this leaves one pixel per clear.
    const int chunk = std::max(1, clear - 3);
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    auto emit = [&](int code) {
        // Codes are packed from the lowest bit up, so a new code goes above the bits still
        // waiting; fewer than 8 wait between calls.
        acc |= static_cast<uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.push_back(static_cast<uint8_t>(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % static_cast<size_t>(chunk) == 0) emit(clear);
        emit(pixels[i]);
    }
    // The end code is the one right after the clear code.
    emit(clear + 1);
    // The last, partly filled byte is padded with zero bits; without it the end code could be cut
    // off.
    if (bits > 0) bytes.push_back(static_cast<uint8_t>(acc & 0xff));

    out.push_back(static_cast<uint8_t>(minCodeSize));
    // A block's length is one byte, so data is split at 255: 600 bytes become blocks of 255, 255
    // and 90.
    for (size_t pos = 0; pos < bytes.size(); pos += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - pos);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), bytes.begin() + static_cast<long>(pos),
                   bytes.begin() + static_cast<long>(pos + n));
    }
    // An empty block ends the image data; a decoder would otherwise take the next frame's bytes as
    // more of it.
    out.push_back(0);
}

void putFrame(std::vector<uint8_t>& out, const GifSpec& s, const std::vector<uint8_t>& pixels) {
    out.push_back(0x2c);
    put16(out, s.left);
    put16(out, s.top);
    put16(out, s.width);
    put16(out, s.height);
    // The interlace flag is just declared here; pixels are written in the order given, so the
    // caller must already have them in interlaced row order.
    uint8_t packed = s.interlaced ? 0x40 : 0;
    // The top bit announces a local table and the low bits give its size: 4 local colours on an
    // interlaced frame give 0xc1.
    if (!s.localColors.empty()) packed |= 0x80 | tableField(s.localColors.size());
    out.push_back(packed);
    if (!s.localColors.empty()) putTable(out, s.localColors);
    putImageData(out, s.minCodeSize, pixels);
}

}  // namespace

std::vector<uint8_t> buildGif(const GifSpec& s) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, s.screenWidth);
    put16(out, s.screenHeight);
    uint8_t packed = 0x70;
    if (!s.globalColors.empty()) packed |= 0x80 | tableField(s.globalColors.size());
    out.push_back(packed);
    out.push_back(0);  // background
    out.push_back(0);  // aspect
    if (!s.globalColors.empty()) putTable(out, s.globalColors);
    // The control block applies to the next frame alone, so a second frame has no transparent
    // index.
    if (s.transparentIndex >= 0)
        out.insert(out.end(),
                   {0x21, 0xf9, 0x04, 0x01, 0, 0, static_cast<uint8_t>(s.transparentIndex), 0});
    putFrame(out, s, s.pixels);
    if (s.secondFrame) {
        std::vector<uint8_t> ones(static_cast<size_t>(s.width) * s.height, 1);
        putFrame(out, s, ones);
    }
    out.push_back(0x3b);
    return out;
}

// ---- PNG -------------------------------------------------------------------

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Needed although it does nothing: given a null flush function, libpng would use its own, which
// takes the io pointer for a FILE.
void noFlush(png_structp) {}

bool writePngTo(const PngSpec& s, std::vector<uint8_t>& out, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero value, which leads to the false
    // return.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> pal;
    for (uint32_t c : s.palette)
        pal.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                       static_cast<png_byte>(c)});
    if (!pal.empty()) png_set_PLTE(png, info, pal.data(), static_cast<int>(pal.size()));
    png_color_16 gray{};
    // Zero is a valid transparent gray, so a negative value means none. A gray value takes
    // precedence over paletteAlpha.
    if (s.grayTransparent >= 0) {
        gray.gray = static_cast<png_uint_16>(s.grayTransparent);
        png_set_tRNS(png, info, nullptr, 0, &gray);
    } else if (!s.paletteAlpha.empty()) {
        png_set_tRNS(png, info, s.paletteAlpha.data(), static_cast<int>(s.paletteAlpha.size()),
                     nullptr);
    }
    png_write_info(png, info);
    if (s.interlaced) png_set_interlace_handling(png);
    // Reads height row pointers, so rows must hold at least that many, each long enough for a full
    // row of width pixels. That holds for interlaced images too, as libpng picks out each pass
    // itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The subtraction makes a mask of all ones when the low bit is set and of zeros otherwise,
        // so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

void put32be(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

std::vector<uint8_t> buildPng(const PngSpec& s) {
    std::vector<uint8_t> out;
    // libpng takes non-const row pointers, so it gets a copy. The pointers aim into the copied
    // rows, which must not be resized or freed before writing ends.
    std::vector<std::vector<uint8_t>> copy = s.rows;
    std::vector<png_bytep> rows;
    for (auto& r : copy) rows.push_back(r.data());
    // Bytes written before an error are dropped, so an empty result means failure.
    if (!writePngTo(s, out, rows)) out.clear();
    return out;
}

std::vector<uint8_t> pngHeaderOnly(uint32_t w, uint32_t h) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
    put32be(chunk, w);
    put32be(chunk, h);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    // The length counts the data alone, 4 + 4 + 5 bytes, without the chunk's type.
    put32be(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    // The checksum covers type and data but not the length, which is why those 17 bytes are
    // gathered in chunk first. The whole result is 33 bytes.
    put32be(out, crc32(chunk.data(), chunk.size()));
    return out;
}

// ---- files -----------------------------------------------------------------

TempDir::TempDir(const std::string& tag) {
    std::string pattern = std::string(TEST_BINARY_DIR) + "/tmp-" + tag + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer; made
    // points into it and is copied before buf goes.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const char* made = ::mkdtemp(buf.data());
    // An empty path tells the test that no directory could be made.
    path = made ? std::string(made) : std::string();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The empty check skips removal when creation failed, and the error code keeps a failed
    // removal from throwing out of the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    // If the file could not be opened, the stream is already in a failed state, the write does
    // nothing and the result is false. Parent directories are not created.
    return static_cast<bool>(f);
}
