/*
 * Scales red, green and blue by a whole-number percentage and keeps alpha. The QColor constructor
 * clamps the results: light(150) turns 200 into 300, stored as 255.
 */
#include "QColor.h"

QColor QColor::light(int factor) const {
    if (factor <= 0) return *this;
    auto scale = [factor](int v) { return v * factor / 100; };
    return QColor(scale(red()), scale(green()), scale(blue()), alpha());
}

QColor QColor::dark(int factor) const {
    if (factor <= 0) return *this;
    auto scale = [factor](int v) { return v * 100 / factor; };
    return QColor(scale(red()), scale(green()), scale(blue()), alpha());
}
