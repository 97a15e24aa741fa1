// Rich text as labels show it: arbitrary markup parsed, laid out at several
// widths and drawn. The layout must be consistent (lines stacked, items in
// order and within their line, no line wider than asked unless it holds a
// single picture or character) and drawing must stay inside the clip.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "QPainter.h"
#include "RichText.h"

using phonetk::RichText;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    useFontFilesDirectly();
    return 0;
}

namespace {

// Pictures without files: the name decides the size, and some names have
// none. Now and then one is wider than any line.
QPixmap picture(const QString& src) {
    uint32_t h = 2166136261u;
    for (char16_t c : src.utf16()) h = (h ^ c) * 16777619u;
    if (h % 5 == 0) return QPixmap();
    const int w = (h >> 3) % 7 == 0 ? 300 : 1 + int((h >> 8) % 40);
    const int ht = 1 + int((h >> 16) % 40);
    QPixmap p(w, ht);
    p.fill(QColor(int(h & 0xff), 128, 200));
    return p;
}

void checkLayout(const RichText& doc, int width) {
    const RichText::Layout& l = doc.layout(width);
    int bottom = 0;
    int widest = 0;
    for (const RichText::Line& line : l.lines) {
        fuzzCheck(line.y >= bottom);
        fuzzCheck(line.height >= 0);
        fuzzCheck(line.baseline >= line.y && line.baseline <= line.y + line.height);
        int end = 0;
        for (const RichText::Item& item : line.items) {
            fuzzCheck(item.x >= end);
            fuzzCheck(item.width >= 0);
            end = item.x + item.width;
            fuzzCheck(item.isImage ? !item.image.isNull() : !item.text.isEmpty());
        }
        fuzzCheck(end == line.width);
        if (line.width > width) {
            // Only something that cannot be broken may stick out.
            fuzzCheck(line.items.size() == 1);
            const RichText::Item& only = line.items.front();
            fuzzCheck(only.isImage || only.text.toUcs4().size() == 1);
        }
        bottom = line.y + line.height;
        widest = std::max(widest, line.width);
    }
    fuzzCheck(l.size.height() == bottom);
    fuzzCheck(l.size.width() == widest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int width = data[0] * 2;
    const int fontSize = 1 + data[1] % 32;
    const int flags = data[2];  // alignment bits
    const int clip = data[3];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 4), static_cast<int>(size - 4));

    const RichText doc(text, QFont(fontSize, clip & 0x80), picture);
    fuzzCheck(doc.minimumWidth() <= doc.naturalWidth());
    checkLayout(doc, width);
    checkLayout(doc, 0);
    checkLayout(doc, doc.naturalWidth());
    // At its natural width nothing needs wrapping.
    fuzzCheck(doc.layout(doc.naturalWidth()).lines.size() == doc.layout(1 << 24).lines.size());
    fuzzCheck(doc.layout(doc.naturalWidth()).size.width() == doc.naturalWidth());

    constexpr QRgb Background = 0xff102030;
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Background);
    QPainter p(&img);
    const QRect clipRect(clip % 16, (clip / 16) % 8, 40, 30);
    p.setClipRect(clipRect);
    doc.draw(p, QRect(-8 + data[0] % 16, -8 + data[2] % 16, width, 40), flags,
             QColor(255, 255, 255));
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx)
            if (!clipRect.contains(QPoint(xx, yy))) fuzzCheck(img.pixel(xx, yy) == Background);
    return 0;
}
