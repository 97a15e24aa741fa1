#pragma once

#include "QColor.h"
#include "QRect.h"

class QPainter;

// The phone toolkit's look: one palette and a few drawing helpers shared by
// its widgets.
class ZStyle {
public:
    static QColor windowBackground() { return QColor(255, 255, 255); }
    static QColor text() { return QColor(20, 24, 32); }
    static QColor headerTop() { return QColor(38, 76, 140); }
    static QColor headerBottom() { return QColor(20, 44, 92); }
    static QColor headerText() { return QColor(255, 255, 255); }
    static QColor barTop() { return QColor(70, 74, 84); }
    static QColor barBottom() { return QColor(28, 30, 36); }
    static QColor barText() { return QColor(255, 255, 255); }
    static QColor highlight() { return QColor(255, 168, 38); }
    static QColor highlightText() { return QColor(20, 24, 32); }
    static QColor frame() { return QColor(120, 128, 140); }

    // A bar filled with a vertical gradient from top to bottom colour.
    static void paintBar(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom);
};
