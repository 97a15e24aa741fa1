#pragma once

#include "QEvent.h"
#include "QPoint.h"

// A mouse button press, release or move; pos() is in the receiving widget's
// coordinates, globalPos() in screen coordinates.
//
// source() tells what made it. A desktop pointer gives FromMouse: the press
// when the button goes down, the release when it comes up. A touch screen
// gives FromTouch, and only for a tap (a finger put down and lifted again
// without moving more than the style's PM_TouchTapSlop): the press and the
// release come together once the finger has lifted, both at the place it
// touched first, to the widget under it. A finger that moves further is a
// drag and gives no press at all, only QScrollEvents. So a widget that wants
// to answer a tap otherwise than a click (open a character picker instead of
// placing the cursor, choose a row at once) asks source() == FromTouch.
class QMouseEvent : public QEvent {
public:
    enum Source { FromMouse, FromTouch };

    QMouseEvent(Type type, const QPoint& pos, const QPoint& globalPos, int button, int state,
                Source source = FromMouse)
        : QEvent(type),
          pos_(pos),
          global_(globalPos),
          button_(button),
          state_(state),
          source_(source) {}

    const QPoint& pos() const { return pos_; }
    const QPoint& globalPos() const { return global_; }
    int x() const { return pos_.x(); }
    int y() const { return pos_.y(); }
    int button() const { return button_; }
    int state() const { return state_; }
    Source source() const { return source_; }
    void setPos(const QPoint& p) { pos_ = p; }

private:
    QPoint pos_;
    QPoint global_;
    int button_;
    int state_;
    Source source_;
};
