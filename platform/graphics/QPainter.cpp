/*
 * Draws rectangles, lines, images and text straight into the pixels of a QImage. Shapes are first
 * moved by the state's origin into device coordinates, then cut to the clip, and only then
 * written. The clip is kept in device coordinates and inside the device, and the writing loops
 * depend on that instead of checking the buffer's bounds. Translucent pixels and glyph coverage go
 * through blend(). Drawing has an effect only after a successful begin(), and the device has to
 * stay alive until end().
 */
#include "QPainter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FontEngine.h"
#include "Qt.h"
#include "TextLayout.h"

using phonetk::FontEngine;
using phonetk::TextLayout;

namespace {

// x / 255 rounded to the nearest integer without a division, for products of two values of 0..255:
// 128 * 128 = 16384 gives 64.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// src over dst with source alpha sa (0..255, already including coverage);
// src's own alpha byte is ignored. Colours are not premultiplied.
inline QRgb blend(QRgb dst, QRgb src, uint32_t sa) {
    if (sa == 0) return dst;
    if (sa >= 255) return src | 0xff000000u;
    const uint32_t da = dst >> 24;
    if (da == 255) {
        // Two channels at a time: red and blue, then green.
        const uint32_t inv = 255 - sa;
        // Red and blue sit 16 bits apart, and each sum is at most 255 * 255 + 128 = 65153, which
        // fits in 16 bits, so neither runs into the other. The added 0x80 in each channel rounds
        // as in div255(): white at sa 128 over black gives 128.
        uint32_t rb = (src & 0x00ff00ffu) * sa + (dst & 0x00ff00ffu) * inv + 0x00800080u;
        rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        uint32_t g = (src & 0x0000ff00u) * sa + (dst & 0x0000ff00u) * inv + 0x00008000u;
        g = ((g + ((g >> 8) & 0x0000ff00u)) >> 8) & 0x0000ff00u;
        return 0xff000000u | rb | g;
    }
    if (da == 0) return (sa << 24) | (src & 0x00ffffffu);
    // Both translucent: weights sa for the source and da * (1 - sa) for
    // what shows through from below.
    const uint32_t dw = div255(da * (255 - sa));
    // At most 255, and above 0 because sa is not 0 here, so mix() can divide by it. With sa and da
    // both 128, dw is 64 and oa 192: the source colour counts for two thirds.
    const uint32_t oa = sa + dw;
    auto mix = [&](int shift) {
        const uint32_t s = (src >> shift) & 0xff;
        const uint32_t d = (dst >> shift) & 0xff;
        return ((s * sa + d * dw + oa / 2) / oa) << shift;
    };
    return (oa << 24) | mix(16) | mix(8) | mix(0);
}

// n / d rounded to the nearest integer, halves upwards; d > 0.
inline int64_t roundDiv(__int128 n, int64_t d) {
    __int128 q = (2 * n + d) / (2 * static_cast<__int128>(d));
    // Division in C++ cuts towards zero, so a negative remainder means the quotient is one too
    // high: -2 / 3 gives 0 first and then -1.
    if ((2 * n + d) % (2 * static_cast<__int128>(d)) < 0) --q;  // floor for negatives
    return static_cast<int64_t>(q);
}

// Recently scaled pixmaps. An entry keeps its source image alive, so a
// source's cache key cannot be reused by another image while it is here.
struct ScaledEntry {
    QImage source;
    QImage scaled;
};

// Keeps the entries in order of last use, newest first, and drops the last one when full. Holding
// the source also makes its pixels shared, so a later fill() or setPixel() on the original
// detaches it and gives it a new key; the old scaled form is then not found for the changed
// picture. The returned reference is good only until the next call, which may move the entries.
const QImage& scaledCached(const QImage& source, int w, int h) {
    static std::vector<ScaledEntry> cache;
    constexpr size_t Capacity = 16;
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].source.cacheKey() == source.cacheKey() && cache[i].scaled.width() == w &&
            cache[i].scaled.height() == h) {
            // Moves the found entry to the front and the ones before it back by one: A B C with a
            // hit on C becomes C A B.
            std::rotate(cache.begin(), cache.begin() + static_cast<ptrdiff_t>(i),
                        cache.begin() + static_cast<ptrdiff_t>(i) + 1);
            return cache.front().scaled;
        }
    }
    if (cache.size() >= Capacity) cache.pop_back();
    cache.insert(cache.begin(), ScaledEntry{source, source.scaled(w, h)});
    return cache.front().scaled;
}

}  // namespace

// Ends any earlier painting first, so saved states never carry over to another device and a failed
// call leaves the painter inactive.
bool QPainter::begin(QImage* device) {
    end();
    if (!device || device->isNull()) return false;
    dev = device;
    st = State();
    st.clip = dev->rect();
    return true;
}

bool QPainter::begin(QPixmap* device) {
    if (!device || device->isNull()) {
        end();
        return false;
    }
    return begin(device->imageForPainting());
}

void QPainter::end() {
    dev = nullptr;
    stack.clear();
    st = State();
}

void QPainter::save() { stack.push_back(st); }

void QPainter::restore() {
    // A restore() without a matching save() changes nothing.
    if (stack.empty()) return;
    st = stack.back();
    stack.pop_back();
}

// The rectangle is taken in device coordinates, without adding the origin. It replaces the earlier
// clip instead of narrowing it, and the cut to the device upholds the bound that the drawing loops
// depend on.
void QPainter::setClipRect(const QRect& r) {
    if (!dev) return;
    st.clip = r & dev->rect();
}

// Switching off widens the clip to the whole device and forgets the rectangle; switching on again
// does not bring it back.
void QPainter::setClipping(bool on) {
    if (dev && !on) st.clip = dev->rect();
}

void QPainter::fillDeviceRect(const QRect& deviceRect, QRgb color) {
    const QRect r = deviceRect & st.clip;
    if (r.isEmpty()) return;
    const uint32_t a = color >> 24;
    if (a == 0) return;
    // Fetched once before the loop: bits() detaches the device's image if it is shared, so other
    // copies keep their old pixels.
    QRgb* bits = dev->bits();
    const int stride = dev->width();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* row = bits + static_cast<size_t>(y) * stride + r.left();
        if (a == 255) {
            std::fill_n(row, r.width(), color);
        } else {
            for (int x = 0; x < r.width(); ++x) row[x] = blend(row[x], color, a);
        }
    }
}

void QPainter::fillRect(const QRect& r, const QColor& c) {
    if (!dev || r.isEmpty()) return;
    fillDeviceRect(r.translated(st.origin.x(), st.origin.y()), c.rgb());
}

void QPainter::drawRect(const QRect& r) {
    if (!dev || r.isEmpty()) return;
    const QRect d = r.translated(st.origin.x(), st.origin.y());
    const QRgb c = st.pen.rgb();
    // Each border pixel once, so a translucent pen does not darken corners.
    fillDeviceRect(QRect(d.left(), d.top(), d.width(), 1), c);
    if (d.height() > 1) fillDeviceRect(QRect(d.left(), d.bottom(), d.width(), 1), c);
    // The side columns leave out the top and bottom rows already drawn. A 5x4 rectangle gets 5 + 5
    // + 2 + 2 = 14 pixels.
    if (d.height() > 2) {
        fillDeviceRect(QRect(d.left(), d.top() + 1, 1, d.height() - 2), c);
        if (d.width() > 1) fillDeviceRect(QRect(d.right(), d.top() + 1, 1, d.height() - 2), c);
    }
}

void QPainter::drawPoint(int x, int y) {
    if (!dev) return;
    fillDeviceRect(QRect(x + st.origin.x(), y + st.origin.y(), 1, 1), st.pen.rgb());
}

void QPainter::drawLine(int x1, int y1, int x2, int y2) {
    if (!dev || st.clip.isEmpty()) return;
    // 64-bit, since a coordinate plus the origin can exceed an int.
    int64_t ax = int64_t(x1) + st.origin.x(), ay = int64_t(y1) + st.origin.y();
    int64_t bx = int64_t(x2) + st.origin.x(), by = int64_t(y2) + st.origin.y();
    const QRect& c = st.clip;
    if (std::max(ax, bx) < c.left() || std::min(ax, bx) > c.right() || std::max(ay, by) < c.top() ||
        std::min(ay, by) > c.bottom())
        return;
    const QRgb pen = st.pen.rgb();
    const uint32_t alpha = pen >> 24;
    if (alpha == 0) return;

    // Both end points are drawn, so a line from a point to itself is one pixel. Taking this case
    // here also means that the major-axis difference used as a divisor below is never zero.
    if (ay == by || ax == bx) {
        // Clipped to the clip rectangle first, so the span fits in an int.
        const int64_t l = std::max<int64_t>(std::min(ax, bx), c.left());
        const int64_t r = std::min<int64_t>(std::max(ax, bx), c.right());
        const int64_t t = std::max<int64_t>(std::min(ay, by), c.top());
        const int64_t b = std::min<int64_t>(std::max(ay, by), c.bottom());
        fillDeviceRect(QRect(int(l), int(t), int(r - l + 1), int(b - t + 1)), pen);
        return;
    }

    QRgb* bits = dev->bits();
    const int stride = dev->width();
    // The walk keeps just the major coordinate inside the clip, so the minor one still has to be
    // tested for each pixel.
    auto plot = [&](int64_t x, int64_t y) {
        if (x < c.left() || x > c.right() || y < c.top() || y > c.bottom()) return;
        QRgb& p = bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
        p = blend(p, pen, alpha);
    };
    const bool xMajor = std::llabs(bx - ax) >= std::llabs(by - ay);
    // Walk the major axis from the smaller end, over the part inside the
    // clip only; the minor coordinate is computed exactly for each step, so
    // clipping never shifts a pixel and both directions give the same line.
    if (xMajor) {
        if (ax > bx) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const int64_t dx = bx - ax, dy = by - ay;
        const int64_t from = std::max<int64_t>(ax, c.left());
        const int64_t to = std::min<int64_t>(bx, c.right());
        // From (0, 0) to (4, 2) the rows are 0, 1, 1, 2, 2. Each column gets one pixel, so a
        // translucent pen blends once per step. The product needs 128 bits because both
        // differences can take more than 32.
        for (int64_t x = from; x <= to; ++x)
            plot(x, ay + roundDiv(static_cast<__int128>(x - ax) * dy, dx));
    } else {
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const int64_t dx = bx - ax, dy = by - ay;
        const int64_t from = std::max<int64_t>(ay, c.top());
        const int64_t to = std::min<int64_t>(by, c.bottom());
        for (int64_t y = from; y <= to; ++y)
            plot(ax + roundDiv(static_cast<__int128>(y - ay) * dx, dy), y);
    }
}

void QPainter::drawImage(int x, int y, const QImage& image) {
    drawImage(x, y, image, image.rect());
}

void QPainter::drawImage(int x, int y, const QImage& image, const QRect& sr) {
    if (!dev || image.isNull()) return;
    // Comparing pixel pointers also catches a different QImage that shares its block with the
    // device. The copy has a block of its own, so the nested call does not enter this branch
    // again.
    if (image.constBits() == dev->constBits()) {
        // Drawing an image into itself: read from a copy.
        const QImage copy = image.copy();
        drawImage(x, y, copy, sr);
        return;
    }
    const QRect src = sr & image.rect();
    if (src.isEmpty()) return;
    const QRect target(x + st.origin.x(), y + st.origin.y(), src.width(), src.height());
    const QRect d = target & st.clip;
    if (d.isEmpty()) return;
    // What the clip cuts off at the left or top is skipped in the source too: drawn at -3 with the
    // clip starting at 0, reading begins 3 pixels further in.
    const int sx = src.left() + (d.left() - target.left());
    const int sy = src.top() + (d.top() - target.top());

    QRgb* bits = dev->bits();
    const int stride = dev->width();
    const bool opaque = !image.hasAlphaChannel();
    for (int row = 0; row < d.height(); ++row) {
        const QRgb* s = image.constScanLine(sy + row) + sx;
        QRgb* t = bits + static_cast<size_t>(d.top() + row) * stride + d.left();
        // Rows can be copied whole because RGB32 has nothing to blend. memcpy() needs separate
        // buffers, which the pointer test above ensures.
        if (opaque) {
            std::memcpy(t, s, static_cast<size_t>(d.width()) * sizeof(QRgb));
            continue;
        }
        for (int i = 0; i < d.width(); ++i) {
            const QRgb p = s[i];
            const uint32_t a = p >> 24;
            if (a == 255)
                t[i] = p;
            else if (a != 0)
                t[i] = blend(t[i], p, a);
        }
    }
}

void QPainter::drawPixmap(const QRect& target, const QPixmap& pixmap) {
    if (!dev || pixmap.isNull() || target.isEmpty()) return;
    // The same size needs no resampling and takes no place in the cache.
    if (target.size() == pixmap.size()) {
        drawImage(target.x(), target.y(), pixmap.image());
        return;
    }
    // The reference is used up before anything can call scaledCached() again. A target too large
    // for an image yields a null result, which drawImage() ignores.
    const QImage& scaled = scaledCached(pixmap.image(), target.width(), target.height());
    drawImage(target.x(), target.y(), scaled);
}

// Takes device coordinates. The clip must lie inside the device, because it is the only bound on
// the writes; both callers pass the state's clip or a part of it.
void QPainter::drawTextLine(int x, int baseline, const std::u32string& text, const QRect& clip) {
    if (clip.isEmpty()) return;
    const QRgb pen = st.pen.rgb();
    const uint32_t penAlpha = pen >> 24;
    if (penAlpha == 0) return;
    FontEngine& engine = FontEngine::current();
    const int size = st.font.pixelSize();
    const bool bold = st.font.bold();
    QRgb* bits = dev->bits();
    const int stride = dev->width();

    int64_t penX = x;
    for (char32_t c : text) {
        // Glyphs reach at most about one em left of their pen position.
        if (penX - 2 * size > clip.right()) break;
        const FontEngine::Glyph& g = engine.glyph(c, size, bold);
        const int64_t gx = penX + g.left;
        // g.top counts upwards from the baseline to the glyph's first row, so it is subtracted.
        const int64_t gy = int64_t(baseline) - g.top;
        // Advanced before the tests that skip a glyph, so that blanks and clipped characters still
        // take up their width.
        penX += g.advance;
        if (g.width <= 0 || g.height <= 0) continue;
        const int64_t l = std::max<int64_t>(gx, clip.left());
        const int64_t r = std::min<int64_t>(gx + g.width - 1, clip.right());
        const int64_t t = std::max<int64_t>(gy, clip.top());
        const int64_t b = std::min<int64_t>(gy + g.height - 1, clip.bottom());
        if (l > r || t > b) continue;
        for (int64_t yy = t; yy <= b; ++yy) {
            const uint8_t* cov = g.coverage.data() + (yy - gy) * g.width;
            QRgb* row = bits + static_cast<size_t>(yy) * stride;
            for (int64_t xx = l; xx <= r; ++xx) {
                const uint32_t cv = cov[xx - gx];
                if (cv == 0) continue;
                // Coverage and pen alpha multiply: half coverage (128) with a half transparent pen
                // (128) blends at 64.
                const uint32_t a = penAlpha == 255 ? cv : div255(cv * penAlpha);
                row[xx] = blend(row[xx], pen, a);
            }
        }
    }
}

void QPainter::drawText(int x, int y, const QString& text) {
    if (!dev) return;
    drawTextLine(x + st.origin.x(), y + st.origin.y(), text.toUcs4(), st.clip);
}

void QPainter::drawText(const QRect& r, int flags, const QString& text) {
    if (!dev) return;
    const QRect d = r.translated(st.origin.x(), st.origin.y());
    const QRect clip = (flags & Qt::DontClip) ? st.clip : (st.clip & d);
    if (clip.isEmpty()) return;
    // Laid out in the translated rectangle, so the line positions are already device coordinates
    // and the origin must not be added again.
    const TextLayout layout(st.font, d, flags, text);
    for (const TextLayout::Line& line : layout.lines())
        drawTextLine(line.x, line.baseline, line.text, clip);
}

// Uses r without the origin, so the result is in the same coordinates as the caller's rectangle.
// It needs no device, only the state's font.
QRect QPainter::boundingRect(const QRect& r, int flags, const QString& text) const {
    return TextLayout(st.font, r, flags, text).boundingRect();
}
