// GIF decoding of arbitrary bytes, with the bound pictures are loaded with
// (an icon's), so that the time goes to the decoder rather than to clearing
// and scanning canvases of thousands of pixels square.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"

using phonetk::ImageIO;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QImage img = ImageIO::decodeGif(data, size, ImageIO::IconMaxSide);
    checkDecoded(img, ImageIO::IconMaxSide);
    if (!img.isNull()) {
        // GIF pixels are either fully transparent or fully opaque.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int a = qAlpha(img.pixel(x, y));
                fuzzCheck(a == 0 || a == 255);
            }
    }
    // For GIF data, detection by content agrees with the GIF decoder.
    if (ImageIO::sniff(data, size) == ImageIO::Kind::Gif)
        fuzzCheck(ImageIO::decode(data, size, ImageIO::IconMaxSide) == img);
    return 0;
}
