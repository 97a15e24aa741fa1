/*
 * Holds pixels in a reference-counted block that copies of an image share until one of them is
 * written to. The writing methods call detach() first and then index the block as rows of w
 * pixels. Loading and saving are handed to ImageIO, and a failed load leaves a null image. Scaling
 * computes weights for each axis once, then resamples horizontally into a temporary buffer and
 * vertically into the result.
 */
#include "QImage.h"

#include <algorithm>
#include <cmath>

#include "ImageIO.h"

using phonetk::ImageIO;

QImage::QImage(int w, int h, Format format) {
    if (w <= 0 || h <= 0 || w > MaxDimension || h > MaxDimension) return;
    if (static_cast<int64_t>(w) * h > MaxPixels) return;
    if (format == Format_Invalid) return;
    d = std::make_shared<Data>();
    d->w = w;
    d->h = h;
    d->format = format;
    d->px.assign(static_cast<size_t>(w) * h, format == Format_RGB32 ? 0xff000000u : 0u);
}

// Gives this image its own block when others share it. A pointer from scanLine() or bits() is not
// covered afterwards: if the image is copied while the pointer is held, writing through it changes
// both images.
void QImage::detach() {
    if (d && d.use_count() > 1) d = std::make_shared<Data>(*d);
}

// Needs a non-null image and a row in range; neither is checked, unlike in setPixel().
QRgb* QImage::scanLine(int y) {
    detach();
    return d->px.data() + static_cast<size_t>(y) * d->w;
}

QRgb* QImage::bits() {
    if (!d) return nullptr;
    detach();
    return d->px.data();
}

QRgb QImage::pixel(int x, int y) const {
    return valid(x, y) ? d->px[static_cast<size_t>(y) * d->w + x] : 0u;
}

void QImage::setPixel(int x, int y, QRgb value) {
    if (!valid(x, y)) return;
    detach();
    if (d->format == Format_RGB32) value |= 0xff000000u;
    d->px[static_cast<size_t>(y) * d->w + x] = value;
}

void QImage::fill(QRgb value) {
    if (!d) return;
    detach();
    if (d->format == Format_RGB32) value |= 0xff000000u;
    std::fill(d->px.begin(), d->px.end(), value);
}

bool QImage::save(const QString& path) const {
    if (isNull()) return false;
    return ImageIO::writePng(*this, path.latin1());
}

bool QImage::load(const QString& path) {
    *this = ImageIO::readFile(path.latin1());
    return !isNull();
}

bool QImage::loadFromData(const uint8_t* data, size_t size) {
    *this = ImageIO::decode(data, size);
    return !isNull();
}

// The result has its own pixel block even when r covers the whole image, so it can be read while
// the original is being written.
QImage QImage::copy(const QRect& r) const {
    if (isNull() || r.isEmpty()) return {};
    QImage out(r.width(), r.height(), format());
    if (out.isNull()) return out;
    // Only the overlap is copied, to its place relative to r. For a 10x10 image and r at (-2, -2)
    // sized 5x5, the 3x3 overlap lands at (2, 2) of the result.
    const QRect inside = r & rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb* src = constScanLine(y) + inside.left();
        std::copy(src, src + inside.width(),
                  out.d->px.data() + static_cast<size_t>(y - r.top()) * out.d->w +
                      (inside.left() - r.left()));
    }
    return out;
}

// Images sharing one block are equal without comparing pixels, and so are two null images.
bool operator==(const QImage& a, const QImage& b) {
    if (a.d == b.d) return true;
    if (!a.d || !b.d) return false;
    return a.d->w == b.d->w && a.d->h == b.d->h && a.d->format == b.d->format && a.d->px == b.d->px;
}

namespace {

// For each output sample along one axis: the first source index it reads
// and the weights of the source samples from there on (summing to 1).
struct Contribution {
    int first = 0;
    std::vector<float> weights;
};

// Shrinking 5 samples to 2 gives a ratio of 2.5: output 0 covers 0 to 2.5 and reads samples 0 to 2
// with weights 0.4, 0.4 and 0.2. Growing 2 to 4, output 1 has its centre at 0.25 and mixes samples
// 0 and 1 as 0.75 and 0.25. Both sizes must be positive.
std::vector<Contribution> contributions(int srcN, int dstN) {
    std::vector<Contribution> out(static_cast<size_t>(dstN));
    const double ratio = static_cast<double>(srcN) / dstN;
    for (int i = 0; i < dstN; ++i) {
        Contribution& c = out[static_cast<size_t>(i)];
        if (dstN < srcN) {
            // Shrinking: average the source samples the output cell covers,
            // each weighted by how much of it lies inside the cell.
            const double lo = i * ratio;
            const double hi = (i + 1) * ratio;
            const int first = static_cast<int>(std::floor(lo));
            // The cell's end is exclusive, hence the - 1; the bound by srcN - 1 keeps a rounding
            // error in hi from reaching past the last sample.
            const int last = std::min(srcN - 1, static_cast<int>(std::ceil(hi)) - 1);
            c.first = first;
            double total = 0;
            for (int j = first; j <= last; ++j) {
                const double overlap = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
                c.weights.push_back(static_cast<float>(std::max(0.0, overlap)));
                total += std::max(0.0, overlap);
            }
            for (float& w : c.weights) w = static_cast<float>(w / total);
        } else {
            // Growing (or equal): linear interpolation between neighbours,
            // with sample centres at half-pixel positions.
            const double centre = (i + 0.5) * ratio - 0.5;
            int j0 = static_cast<int>(std::floor(centre));
            double f = centre - j0;
            if (j0 < 0) {
                j0 = 0;
                f = 0;
            }
            // At the last sample there is no right neighbour. With f at 0 only one weight is
            // stored, so the reader never indexes past the end.
            if (j0 >= srcN - 1) {
                j0 = srcN - 1;
                f = 0;
            }
            c.first = j0;
            c.weights.push_back(static_cast<float>(1 - f));
            if (f > 0) c.weights.push_back(static_cast<float>(f));
        }
    }
    return out;
}

struct PremulPixel {
    float a = 0, r = 0, g = 0, b = 0;
};

}  // namespace

// A requested size beyond the image limits gives a null result, and an unchanged size returns a
// copy that shares its pixels.
QImage QImage::scaled(int w, int h) const {
    if (isNull() || w <= 0 || h <= 0) return {};
    if (w == width() && h == height()) return *this;
    QImage out(w, h, format());
    if (out.isNull()) return out;

    const int sw = width();
    const int sh = height();
    const std::vector<Contribution> cx = contributions(sw, w);
    const std::vector<Contribution> cy = contributions(sh, h);

    // Horizontal pass into a w x sh premultiplied buffer.
    std::vector<PremulPixel> tmp(static_cast<size_t>(w) * sh);
    for (int y = 0; y < sh; ++y) {
        const QRgb* src = constScanLine(y);
        PremulPixel* dst = tmp.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const Contribution& c = cx[static_cast<size_t>(x)];
            PremulPixel acc;
            for (size_t k = 0; k < c.weights.size(); ++k) {
                const QRgb p = src[c.first + static_cast<int>(k)];
                const float a = qAlpha(p) * c.weights[k];
                acc.a += a;
                // Colours are weighted by alpha as well as by position, so these sums reach 255 *
                // 255 and are divided by the alpha sum at the end. An opaque red and a transparent
                // pixel mixed half and half give alpha 127.5 and a red sum of 32512.5; the
                // quotient is 255, so the edge stays full red at alpha 128.
                acc.r += qRed(p) * a;
                acc.g += qGreen(p) * a;
                acc.b += qBlue(p) * a;
            }
            dst[x] = acc;
        }
    }
    // Vertical pass, then back to straight (non-premultiplied) colour.
    for (int y = 0; y < h; ++y) {
        const Contribution& c = cy[static_cast<size_t>(y)];
        QRgb* dst = out.d->px.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            PremulPixel acc;
            for (size_t k = 0; k < c.weights.size(); ++k) {
                const PremulPixel& p =
                    tmp[static_cast<size_t>(c.first + static_cast<int>(k)) * w + x];
                const float wt = c.weights[k];
                acc.a += p.a * wt;
                acc.r += p.r * wt;
                acc.g += p.g * wt;
                acc.b += p.b * wt;
            }
            const int a = std::clamp(static_cast<int>(std::lround(acc.a)), 0, 255);
            // Also keeps channel() from dividing by zero.
            if (acc.a <= 0.0f || a == 0) {
                dst[x] = 0;
                continue;
            }
            auto channel = [&](float v) {
                return std::clamp(static_cast<int>(std::lround(v / acc.a)), 0, 255);
            };
            dst[x] = qRgba(channel(acc.r), channel(acc.g), channel(acc.b), a);
        }
    }
    return out;
}
