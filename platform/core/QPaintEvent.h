#pragma once

#include "QEvent.h"
#include "QRect.h"

// Asks a widget to paint; rect() is the part that needs it, in widget coordinates.
class QPaintEvent : public QEvent {
public:
    explicit QPaintEvent(const QRect& rect) : QEvent(Paint), rect_(rect) {}
    const QRect& rect() const { return rect_; }

private:
    QRect rect_;
};
