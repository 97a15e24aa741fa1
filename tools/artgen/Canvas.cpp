/*
 * Paints shapes into an image by testing 64 points per pixel; a pixel hit at least once is laid
 * down as a one-pixel fillRect with its alpha scaled by the hits. A plain fill is a gradient
 * between two equal colours, so both share one loop.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

// img must stay declared before p, which is built from its address.
Canvas::Canvas(int w, int h, double scale)
    : img(w, h, QImage::Format_ARGB32), p(&img), scale(scale) {}

void Canvas::fill(const Shape& shape, const QColor& color) {
    fillVertical(shape, color, color, 0, 1);
}

void Canvas::fillVertical(const Shape& shape, const QColor& top, const QColor& bottom, double y0,
                          double y1) {
    for (int y = 0; y < img.height(); ++y) {
        // Taken at the row's centre in drawing units: at scale 1 with y0 = 3 and y1 = 45, row 23
        // gives 20.5 / 42, about 0.49. y0 and y1 must differ.
        const double t = std::clamp(((y + 0.5) / scale - y0) / (y1 - y0), 0.0, 1.0);
        auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
        const QColor c(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                       mix(top.blue(), bottom.blue()), mix(top.alpha(), bottom.alpha()));
        for (int x = 0; x < img.width(); ++x) {
            int hits = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx)
                    hits += shape((x + (sx + 0.5) / Samples) / scale,
                                  (y + (sy + 0.5) / Samples) / scale)
                                ? 1
                                : 0;
            if (hits == 0) continue;
            QColor covered = c;
            // Multiplied before the integer division: alpha 255 with 32 hits gives 127.
            covered.setAlpha(c.alpha() * hits / (Samples * Samples));
            p.fillRect(QRect(x, y, 1, 1), covered);
        }
    }
}
