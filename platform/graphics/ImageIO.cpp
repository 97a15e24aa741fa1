/*
 * Turns PNG and GIF bytes into QImage pixels and writes a QImage back as PNG, working on buffers
 * in memory. A read goes from readFile() through readBytes() to decode(), where sniff() picks the
 * decoder by the leading bytes. Both decoders check the declared size with sizeAllowed() before
 * they make the image, and report failure as a null QImage. The PNG work is split in two: an outer
 * function owns the C++ objects, and an inner one sets the point that libpng errors jump back to.
 * A GIF yields its first frame.
 */
#include "ImageIO.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace phonetk {

namespace {

// The sides are checked before the area, and the product is formed in 64 bits, so it cannot
// overflow. A maxSide of 0 or less refuses every picture.
bool sizeAllowed(int64_t w, int64_t h, int maxSide) {
    const int64_t side = std::min(maxSide, ImageIO::MaxDimension);
    return w > 0 && h > 0 && w <= side && h <= side && w * h <= ImageIO::MaxPixels;
}

// ---- PNG ------------------------------------------------------------------

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    // Stays at or below size, so size - pos in the two read callbacks cannot wrap around.
    size_t pos;
};

void pngReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // png_error() does not return: it ends in pngFail(), which jumps away, so the copy below runs
    // only when n bytes are there.
    if (n > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

void pngSilentWarning(png_structp, png_const_charp) {}

// libpng requires that an error handler not return. This one drops the message and jumps to the
// setjmp() of the decode or encode in progress.
[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything the PNG decoder allocates lives here, in the caller's frame, so
// that a longjmp out of libpng skips no C++ destructor.
struct PngDecode {
    std::vector<png_bytep> rows;
    QImage image;
    bool hasAlpha = false;
};

// On failure st may hold a partly filled image; decodePng() then ignores it.
bool decodePngInto(const uint8_t* data, size_t size, int maxSide, PngDecode& st) {
    MemoryReader src{data, size, 0};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngSilentWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Gives 0 when first passed and 1 when pngFail() jumps back. png and info are not changed
    // after this point, so their values are still defined for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, pngReadFromMemory);
    // A maxSide below 1 is raised only for libpng's own limit; sizeAllowed() gets the raw value
    // further down and refuses the picture.
    const int side = std::clamp(maxSide, 1, ImageIO::MaxDimension);
    png_set_user_limits(png, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side));
    // Caps the memory that a single chunk may make libpng allocate at 8 MiB.
    png_set_chunk_malloc_max(png, 8u * 1024 * 1024);
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    if (!sizeAllowed(w, h, maxSide)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // A tRNS chunk can give transparency to a picture whose colour type has no alpha channel, such
    // as a palette one.
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    st.hasAlpha = trns || (colorType & PNG_COLOR_MASK_ALPHA);

    // Whatever the stored type, these steps must end in four 8-bit channels. A 2-bit grey picture
    // without tRNS, for example, is widened to 8 bits, turned into RGB and then given a filler
    // byte.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Into memory as B, G, R, A bytes: on a little-endian machine that is a
    // QRgb (0xAARRGGBB) per pixel.
    png_set_bgr(png);
    // The filler lands in the alpha byte of each QRgb, so 0xff makes the pixel opaque.
    if (!st.hasAlpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Lets png_read_image() run all the passes of an interlaced picture. It has to be requested
    // before the info is updated.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // After the update this is the size of a converted row. Rows are decoded straight into the
    // scan lines, so 100 pixels must come to exactly 400 bytes or the writes would not fit.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    st.image = QImage(static_cast<int>(w), static_cast<int>(h),
                      st.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (st.image.isNull()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // These pointers lead into st.image itself, so libpng fills the picture without a second
    // buffer. The vector is part of st, so a jump out of the decoder does not skip its destructor.
    st.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        st.rows[y] = reinterpret_cast<png_bytep>(st.image.scanLine(static_cast<int>(y)));
    png_read_image(png, st.rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the PNG code stores pixels as B,G,R,A bytes");

// Lives in encodePng()'s frame, for the same reason as PngDecode. The out vector is borrowed from
// the caller.
struct PngEncode {
    std::vector<png_bytep> rows;
    std::vector<uint8_t>* out = nullptr;
};

void pngWriteToMemory(png_structp png, png_bytep data, png_size_t n) {
    auto* st = static_cast<PngEncode*>(png_get_io_ptr(png));
    st->out->insert(st->out->end(), data, data + n);
}

// There is nothing to flush, but a function is needed: given null, libpng would use its own, which
// treats the io pointer as a FILE.
void pngFlush(png_structp) {}

// The caller must have sized st.rows to the image height, as the loop below assigns by index. On
// failure the output may already hold part of a file.
bool encodePngInto(const QImage& image, PngEncode& st) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngSilentWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const bool alpha = image.hasAlphaChannel();
    const int w = image.width();
    const int h = image.height();
    png_set_write_fn(png, &st, pngWriteToMemory, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    // When writing, the filler setting makes libpng drop the fourth byte of each pixel, so the
    // value 0 is not stored.
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    // libpng only reads the rows; the cast drops a const it does not need.
    for (int y = 0; y < h; ++y)
        st.rows[static_cast<size_t>(y)] =
            reinterpret_cast<png_bytep>(const_cast<QRgb*>(image.constScanLine(y)));
    png_write_image(png, st.rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- GIF ------------------------------------------------------------------

int gifReadFromMemory(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<MemoryReader*>(gif->UserData);
    if (n <= 0) return 0;
    // Near the end of the data this returns fewer bytes than asked, or 0, which giflib takes as a
    // read error.
    const size_t k = std::min(static_cast<size_t>(n), src->size - src->pos);
    std::memcpy(out, src->data + src->pos, k);
    src->pos += k;
    return static_cast<int>(k);
}

// Closes the decoder on each of the early returns in decodeGif().
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

// Decodes the frame that follows an image descriptor and places it on a
// canvas of the logical screen's size. The canvas is made only once the
// whole frame has decoded, so that a short file declaring a large picture
// costs no more memory than its data holds.
QImage readFrame(GifFileType* gif, int transparent, int maxSide) {
    if (DGifGetImageDesc(gif) != GIF_OK) return {};
    const GifImageDesc& desc = gif->Image;
    // decodeGif() has checked the logical screen; the frame declares a size of its own, which sets
    // the line buffer and the loop.
    if (!sizeAllowed(desc.Width, desc.Height, maxSide)) return {};
    // A frame's own colour table takes precedence over the one shared by the file.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return {};

    const int w = desc.Width;
    const int h = desc.Height;
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    std::vector<GifPixelType> rows;  // in the order they are stored
    for (int row = 0; row < h; ++row) {
        if (DGifGetLine(gif, line.data(), w) != GIF_OK) return {};
        for (GifPixelType index : line) {
            // Checked before any colour is looked up, so map->Colors[src[x]] below stays in range.
            // An index outside the table refuses the frame, even if it is the transparent one.
            if (index >= map->ColorCount) return {};
        }
        rows.insert(rows.end(), line.begin(), line.end());
    }

    QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_ARGB32);
    if (canvas.isNull()) return {};
    // An interlaced frame stores its rows in four passes.
    static constexpr int passStart[4] = {0, 4, 2, 1};
    // With 10 rows the passes store rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
    static constexpr int passStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    const GifPixelType* src = rows.data();
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? passStart[pass] : 0;
        const int step = desc.Interlace ? passStep[pass] : 1;
        // src advances in the loop header, so a row skipped by continue below still uses up its
        // stored pixels.
        for (int row = start; row < h; row += step, src += w) {
            const int y = desc.Top + row;
            if (y < 0 || y >= canvas.height()) continue;
            QRgb* dst = canvas.scanLine(y);
            for (int x = 0; x < w; ++x) {
                // A frame may lie partly outside the logical screen; pixels beyond its edges are
                // dropped.
                const int cx = desc.Left + x;
                if (src[x] == transparent || cx < 0 || cx >= canvas.width()) continue;
                const GifColorType& c = map->Colors[src[x]];
                dst[cx] = qRgb(c.Red, c.Green, c.Blue);
            }
        }
    }
    return canvas;
}

}  // namespace

// The size is tested before each comparison, so short or empty data is not read and gives
// Kind::Unknown.
ImageIO::Kind ImageIO::sniff(const uint8_t* data, size_t size) {
    static constexpr uint8_t pngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(data, pngMagic, 8) == 0) return Kind::Png;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return Kind::Gif;
    return Kind::Unknown;
}

QImage ImageIO::decode(const uint8_t* data, size_t size, int maxSide) {
    switch (sniff(data, size)) {
        case Kind::Png:
            return decodePng(data, size, maxSide);
        case Kind::Gif:
            return decodeGif(data, size, maxSide);
        case Kind::Unknown:
            break;
    }
    return {};
}

QImage ImageIO::decodePng(const uint8_t* data, size_t size, int maxSide) {
    if (sniff(data, size) != Kind::Png) return {};
    // libpng sets aside (and clears) the memory a chunk claims before it
    // reads the chunk, so a short file claiming a huge chunk would cost a
    // gigabyte. Only the chunks that are wholly present reach libpng; a
    // chunk that runs past the end is cut off with everything after it.
    size_t present = 8;
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. The signature
    // check ensures size is at least 8, so the subtraction cannot wrap.
    while (size - present >= 12) {
        const uint32_t length = (uint32_t(data[present]) << 24) |
                                (uint32_t(data[present + 1]) << 16) |
                                (uint32_t(data[present + 2]) << 8) | data[present + 3];
        // With size 100 and present 33, a chunk may claim up to 55 bytes; 56 ends the scan.
        // Subtracting instead of adding length keeps a huge claim from overflowing.
        if (length > size - present - 12) break;
        present += 12 + size_t(length);
    }
    PngDecode st;
    if (!decodePngInto(data, present, maxSide, st)) return {};
    return st.image;
}

QImage ImageIO::decodeGif(const uint8_t* data, size_t size, int maxSide) {
    if (sniff(data, size) != Kind::Gif) return {};
    MemoryReader src{data, size, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, gifReadFromMemory, &err));
    if (!gif) return {};
    // The canvas in readFrame() takes the size of the logical screen, so it is checked before any
    // frame is read.
    if (!sizeAllowed(gif->SWidth, gif->SHeight, maxSide)) return {};

    // Pixel indexes are unsigned, so -1 matches none, and without a graphics control block no
    // pixel is skipped.
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return {};
        switch (type) {
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return {};
                // The first byte of a block is its length, hence block + 1 for the contents.
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                    GraphicsControlBlock gcb;
                    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                        transparent = gcb.TransparentColor;
                }
                // An extension may run over several blocks. They must be read up to the end, where
                // block becomes null, or the next record type would be taken from the middle of
                // the data.
                while (block) {
                    if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return {};
                }
                break;
            }
            case IMAGE_DESC_RECORD_TYPE:
                return readFrame(gif.get(), transparent, maxSide);
            case TERMINATE_RECORD_TYPE:
                return {};
            default:
                return {};
        }
    }
}

bool ImageIO::readBytes(const char* path, std::vector<uint8_t>* out) {
    // Cleared first, so each return of false leaves the buffer empty.
    out->clear();
    if (!path || !*path) return false;
    // Non-blocking, so that a FIFO in place of a picture cannot hang the
    // caller in open(); it is refused below.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    // Asking the open descriptor rather than the path means the checks apply to the very file that
    // is read.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > MaxFileBytes) {
        ::close(fd);
        return false;
    }
    out->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // read() may deliver less than asked, so it is repeated. If the file shrinks meanwhile, the
    // loop stops early and the buffer is cut to what arrived.
    while (done < out->size()) {
        const ssize_t n = ::read(fd, out->data() + done, out->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out->resize(done);
    return true;
}

QImage ImageIO::readFile(const char* path, int maxSide) {
    std::vector<uint8_t> bytes;
    if (!readBytes(path, &bytes)) return {};
    // An empty file arrives here with size 0, which decode() answers with a null image.
    return decode(bytes.data(), bytes.size(), maxSide);
}

bool ImageIO::encodePng(const QImage& image, std::vector<uint8_t>* out) {
    out->clear();
    if (image.isNull()) return false;
    PngEncode st;
    st.out = out;
    st.rows.resize(static_cast<size_t>(image.height()));
    if (!encodePngInto(image, st)) {
        // Bytes are appended as libpng produces them, so a failed encode can leave a partial file
        // to discard.
        out->clear();
        return false;
    }
    return true;
}

bool ImageIO::writePng(const QImage& image, const char* path) {
    std::vector<uint8_t> bytes;
    // Encoding finishes before the file is opened, so a picture that cannot be encoded leaves an
    // existing file untouched.
    if (!path || !*path || !encodePng(image, &bytes)) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing writes out what stdio still buffers, so a full disk may show up only here. It runs
    // even after a short write, so the file does not stay open.
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed) {
        std::remove(path);
        return false;
    }
    return true;
}

}  // namespace phonetk
