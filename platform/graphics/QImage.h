#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "QColor.h"
#include "QRect.h"
#include "QSize.h"
#include "QString.h"

// A 32-bit pixel buffer, one QRgb (0xAARRGGBB, not premultiplied) per pixel,
// rows stored top to bottom without padding.
//
// Two formats share that layout: ARGB32 uses the alpha byte; RGB32 is always
// opaque, and fill()/setPixel() force its alpha byte to 0xff.
//
// Images are implicitly shared: a copy is cheap and shares the pixels until
// one of the copies is changed (scanLine(), bits(), setPixel(), fill()).
class QImage {
public:
    enum Format { Format_Invalid, Format_RGB32, Format_ARGB32 };

    // Largest image the toolkit makes or decodes.
    static constexpr int MaxDimension = 16384;
    static constexpr int64_t MaxPixels = 64ll * 1024 * 1024;

    // A null image: no pixels, width and height 0.
    QImage() = default;
    // A w x h image with every pixel zero: transparent black for ARGB32,
    // opaque black (0xff000000) for RGB32. Null when w or h is not positive
    // or the image would be larger than MaxDimension/MaxPixels allow.
    QImage(int w, int h, Format format = Format_ARGB32);

    bool isNull() const { return !d; }
    int width() const { return d ? d->w : 0; }
    int height() const { return d ? d->h : 0; }
    QSize size() const { return {width(), height()}; }
    QRect rect() const { return {0, 0, width(), height()}; }
    Format format() const { return d ? d->format : Format_Invalid; }
    bool hasAlphaChannel() const { return format() == Format_ARGB32; }

    // Row y (0 <= y < height()). The non-const forms detach a shared image.
    QRgb* scanLine(int y);
    const QRgb* scanLine(int y) const { return constScanLine(y); }
    const QRgb* constScanLine(int y) const { return d->px.data() + static_cast<size_t>(y) * d->w; }
    QRgb* bits();
    const QRgb* constBits() const { return d ? d->px.data() : nullptr; }

    bool valid(int x, int y) const { return d && x >= 0 && y >= 0 && x < d->w && y < d->h; }
    // The pixel at (x, y); 0 outside the image.
    QRgb pixel(int x, int y) const;
    // Sets one pixel; ignored outside the image.
    void setPixel(int x, int y, QRgb value);
    void fill(QRgb value);

    // Writes a PNG file (colour type RGBA for ARGB32, RGB for RGB32).
    // The path goes to the system as its Latin-1 bytes.
    bool save(const QString& path) const;
    // Reads a PNG or GIF file, chosen by its content. On failure the image
    // becomes null and false is returned.
    bool load(const QString& path);
    bool loadFromData(const uint8_t* data, size_t size);

    // The pixels inside r; parts of r outside the image come out as zero
    // pixels (transparent, or opaque black for RGB32). Null when r is empty.
    QImage copy(const QRect& r) const;
    QImage copy() const { return copy(rect()); }
    // The image resampled to w x h: area averaging where it shrinks, bilinear
    // where it grows, computed on premultiplied colours so transparent
    // pixels do not darken the edges.
    QImage scaled(int w, int h) const;
    QImage scaled(const QSize& s) const { return scaled(s.width(), s.height()); }

    // Equal while two images share their pixels.
    int64_t cacheKey() const { return reinterpret_cast<int64_t>(d.get()); }
    bool isDetached() const { return d.use_count() <= 1; }

    // Same size, format and pixels.
    friend bool operator==(const QImage& a, const QImage& b);
    friend bool operator!=(const QImage& a, const QImage& b) { return !(a == b); }

private:
    struct Data {
        int w = 0;
        int h = 0;
        Format format = Format_ARGB32;
        std::vector<QRgb> px;
    };
    void detach();

    std::shared_ptr<Data> d;
};
