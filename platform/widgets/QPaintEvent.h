#pragma once

#include "QEvent.h"
#include "QRect.h"

class QPainter;

// Asks a widget to paint: rect() is the part that needs it, in widget
// coordinates, and painter() is set to the widget's coordinates and clipped
// to that part. There is no painter outside a paint event.
class QPaintEvent : public QEvent {
public:
    QPaintEvent(const QRect& rect, QPainter& painter)
        : QEvent(Paint), rect_(rect), painter_(painter) {}
    const QRect& rect() const { return rect_; }
    QPainter& painter() const { return painter_; }

private:
    QRect rect_;
    QPainter& painter_;
};
