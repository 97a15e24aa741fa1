/*
 * Keeps one pixmap with the size it counts as and scales it when the other size is asked for. The
 * longer side becomes the extent: a 48x20 pixmap as Small gives 16x6, and no side drops below 1.
 */
#include "QIconSet.h"

#include <algorithm>

QIconSet::QIconSet(const QPixmap& pixmap, Size size) { reset(pixmap, size); }

void QIconSet::reset(const QPixmap& pixmap, Size size) {
    pix = pixmap;
    if (size == Automatic) size = pix.width() > SmallExtent ? Large : Small;
    natural = size;
}

QPixmap QIconSet::pixmap(Size size) const {
    if (pix.isNull() || size == Automatic || size == natural) return pix;
    const int extent = size == Small ? SmallExtent : LargeExtent;
    const int longest = std::max(pix.width(), pix.height());
    if (longest == extent) return pix;
    const int w = std::max(1, pix.width() * extent / longest);
    const int h = std::max(1, pix.height() * extent / longest);
    return pix.scaled(w, h);
}
