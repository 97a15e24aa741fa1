#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QImage.h"

namespace phonetk {

// Reading and writing image files: PNG through libpng, GIF through giflib.
// The decoder is chosen by the data's leading bytes, never by a file name.
// Every decoder refuses images larger than a bound in either direction
// (maxSide: MaxDimension unless the caller asks for less) or MaxPixels in
// all, as the file's header declares them and before any pixel is decoded,
// and returns a null image for anything broken; none of them prints
// anything.
class ImageIO {
public:
    static constexpr int MaxDimension = 4096;
    static constexpr int64_t MaxPixels = 16ll * 1024 * 1024;
    // What a picture for the phone's screen (an icon, a picture in a dialog)
    // may measure; pixmaps load with this bound.
    static constexpr int IconMaxSide = 512;
    // Files larger than this are not read at all.
    static constexpr size_t MaxFileBytes = 64u * 1024 * 1024;

    enum class Kind { Unknown, Png, Gif };
    static Kind sniff(const uint8_t* data, size_t size);

    // Decodes by content: PNG or GIF, else a null image.
    static QImage decode(const uint8_t* data, size_t size, int maxSide = MaxDimension);
    // PNG of any colour type and bit depth, interlaced or not, to ARGB32
    // (RGB32 when the file has no transparency).
    static QImage decodePng(const uint8_t* data, size_t size, int maxSide = MaxDimension);
    // The first frame of a GIF, placed on its logical screen, to ARGB32.
    // Pixels outside the frame and of the transparent index are transparent.
    // A colour index past the colour map makes the file broken. The bound
    // holds for the logical screen and for the frame.
    static QImage decodeGif(const uint8_t* data, size_t size, int maxSide = MaxDimension);

    // Reads a regular file (path in system bytes) and decodes it.
    static QImage readFile(const char* path, int maxSide = MaxDimension);
    // Reads a regular file of at most MaxFileBytes; false when impossible.
    // Never blocks on opening: a FIFO or a device is refused.
    static bool readBytes(const char* path, std::vector<uint8_t>* out);

    // PNG encoding: RGBA for ARGB32 images, RGB for RGB32.
    static bool encodePng(const QImage& image, std::vector<uint8_t>* out);
    static bool writePng(const QImage& image, const char* path);
};

}  // namespace phonetk
