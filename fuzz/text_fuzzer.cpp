// Text layout and drawing of arbitrary UTF-8 with arbitrary flags, rectangle,
// font and clip: nothing may be drawn outside the clip.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "QFontMetrics.h"
#include "QPainter.h"

// The first eight bytes of an input become flags, rectangle, font size and clip, and the rest
// becomes the text, which is drawn twice over a flat background. A scan of the pixels then finds
// whatever escaped the clip, and the same font checks that eliding keeps to a width.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    useFontFilesDirectly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const int flags = data[0] | (data[1] << 8);
    const int x = static_cast<int8_t>(data[2]);
    const int y = static_cast<int8_t>(data[3]);
    // A byte of 0 gives -64, 64 gives 0 and 255 gives 191.
    const int w = data[4] - 64;  // may be negative
    const int h = data[5] - 64;
    const int fontSize = 1 + data[6] % 40;
    const int clip = data[7];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 8), static_cast<int>(size - 8));

    constexpr QRgb Background = 0xff102030;
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Background);
    QPainter p(&img);
    p.setPen(QColor(255, 255, 255));
    p.setFont(QFont(fontSize, flags & 0x8000));
    // Pixels outside the clip remain whatever the byte is: 0xff puts the clip at (15, 15), ending
    // at column 54 and row 44.
    const QRect clipRect(clip % 16, clip / 16, 40, 30);
    p.setClipRect(clipRect);
    p.drawText(QRect(x, y, w, h), flags & 0x7fff, text);
    p.drawText(x, y, text);
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx)
            if (!clipRect.contains(QPoint(xx, yy))) fuzzCheck(img.pixel(xx, yy) == Background);

    const QFontMetrics fm(p.font());
    const QString elided = fm.elidedText(text, w);
    fuzzCheck(elided.isEmpty() || fm.width(elided) <= w || elided == text);
    return 0;
}
