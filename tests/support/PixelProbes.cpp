/*
 * Scans pictures pixel by pixel so that tests can say where something was painted and how much of
 * it. paintWidget() supplies such a picture by painting a widget over a known background; the
 * bounds and counting functions then compare its pixels with that background or with a given
 * colour. Nothing is kept between calls.
 */
#include "PixelProbes.h"

#include <algorithm>
#include <cstdlib>

#include "QPainter.h"
#include "QWidget.h"

QRect inkBoundsIn(const QImage& image, const QRect& r, QRgb background) {
    // Clipping lets r reach past the picture; with no overlap the loops do not run and the result
    // is an empty rectangle.
    const QRect area = r & image.rect();
    int l = 0, t = 0, right = -1, b = -1;
    bool any = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // An exact comparison, alpha included: a pixel one step off the background already
            // counts as ink.
            if (image.pixel(x, y) == background) continue;
            if (!any) {
                l = right = x;
                t = b = y;
                any = true;
            }
            l = std::min(l, x);
            right = std::max(right, x);
            t = std::min(t, y);
            b = std::max(b, y);
        }
    }
    // The edges are inclusive, hence the + 1: ink in columns 3 to 5 is 3 wide, and a single pixel
    // gives 1x1.
    return any ? QRect(l, t, right - l + 1, b - t + 1) : QRect();
}

QRect inkBounds(const QImage& image, QRgb background) {
    return inkBoundsIn(image, image.rect(), background);
}

int countPixels(const QImage& image, const std::function<bool(QRgb)>& pred) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += pred(image.pixel(x, y)) ? 1 : 0;
    return n;
}

int changedOutside(const QImage& image, const QRect& r, QRgb background) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!r.contains(QPoint(x, y)) && image.pixel(x, y) != background) ++n;
    return n;
}

int countColor(const QImage& image, const QRect& r, QRgb color) {
    const QRect area = r & image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == color;
    return n;
}

// Alpha is not compared, and r is walked as given, without the clipping countColor does. With a
// red of 100 in c, reds from 92 to 108 are accepted.
int countNearColor(const QImage& image, const QRect& r, QRgb c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(c)) <= 8 && std::abs(qGreen(p) - qGreen(c)) <= 8 &&
                std::abs(qBlue(p) - qBlue(c)) <= 8)
                ++n;
        }
    return n;
}

QImage paintWidget(QWidget& widget, QRgb background) {
    // A widget without width or height still gets a picture of at least one pixel.
    QImage img(std::max(widget.width(), 1), std::max(widget.height(), 1));
    img.fill(background);
    QPainter p(&img);
    widget.paintInto(p, widget.rect());
    return img;
}

// GoogleTest finds PrintTo through the argument's namespace, so it has to stay in the namespace of
// QRect.
void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << "x" << r.height() << ")";
}

void PrintTo(const QSize& s, std::ostream* os) {
    *os << "QSize(" << s.width() << "x" << s.height() << ")";
}
