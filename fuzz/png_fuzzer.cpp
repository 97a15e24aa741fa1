// PNG decoding of arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"

using phonetk::ImageIO;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QImage img = ImageIO::decodePng(data, size);
    checkDecoded(img);
    // For PNG data, detection by content agrees with the PNG decoder.
    if (ImageIO::sniff(data, size) == ImageIO::Kind::Png)
        fuzzCheck(ImageIO::decode(data, size) == img);
    return 0;
}
