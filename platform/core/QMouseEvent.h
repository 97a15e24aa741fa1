#pragma once

#include "QEvent.h"
#include "QPoint.h"

// A mouse button press, release or move; pos() is in the receiving widget's
// coordinates, globalPos() in screen coordinates.
class QMouseEvent : public QEvent {
public:
    QMouseEvent(Type type, const QPoint& pos, const QPoint& globalPos, int button, int state)
        : QEvent(type), pos_(pos), global_(globalPos), button_(button), state_(state) {}

    const QPoint& pos() const { return pos_; }
    const QPoint& globalPos() const { return global_; }
    int x() const { return pos_.x(); }
    int y() const { return pos_.y(); }
    int button() const { return button_; }
    int state() const { return state_; }
    void setPos(const QPoint& p) { pos_ = p; }

private:
    QPoint pos_;
    QPoint global_;
    int button_;
    int state_;
};
