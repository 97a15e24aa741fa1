/*
 * Computes overlap and bounding box from exclusive right and bottom edges (left + width), so sizes
 * come from plain subtraction.
 */
#include "QRect.h"

#include <algorithm>

QRect QRect::intersect(const QRect& o) const {
    const int l = std::max(x1, o.x1);
    const int t = std::max(y1, o.y1);
    const int r = std::min(x1 + w, o.x1 + o.w);
    const int b = std::min(y1 + h, o.y1 + o.h);
    // Rectangles that only touch share nothing: spans 0..10 and 10..20 give l == r == 10.
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
}

QRect QRect::unite(const QRect& o) const {
    if (o.isEmpty()) return *this;
    if (isEmpty()) return o;
    const int l = std::min(x1, o.x1);
    const int t = std::min(y1, o.y1);
    const int r = std::max(x1 + w, o.x1 + o.w);
    const int b = std::max(y1 + h, o.y1 + o.h);
    return {l, t, r - l, b - t};
}
