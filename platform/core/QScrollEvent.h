#pragma once

#include "QEvent.h"
#include "QPoint.h"

// A finger dragged across a touch screen, for the widget it started on to
// scroll its content with.
//
// A drag begins once the finger has moved more than the style's
// PM_TouchTapSlop from where it touched (a shorter move is a tap). Its
// events, in order: one ScrollStarted, any number of ScrollUpdated, one
// ScrollFinished when the finger lifts. delta() is how far the finger moved
// since the previous event of the drag (since it touched, for
// ScrollStarted), in screen pixels: y() > 0 when it moved down, which shows
// content further up. pos() is where the finger is now, in the receiving
// widget's coordinates.
//
// ScrollStarted goes to the deepest widget under the place the finger
// touched; one that cannot scroll ignores it and it goes on to the parent,
// up to the window. The widget that accepts it gets the rest of the drag,
// wherever the finger goes; when none does, the drag does nothing. No drag
// ever gives a mouse press or a click.
class QScrollEvent : public QEvent {
public:
    enum ScrollState { ScrollStarted, ScrollUpdated, ScrollFinished };

    QScrollEvent(ScrollState state, const QPoint& pos, const QPoint& globalPos, const QPoint& delta)
        : QEvent(Scroll), state_(state), pos_(pos), global_(globalPos), delta_(delta) {}

    ScrollState scrollState() const { return state_; }
    const QPoint& pos() const { return pos_; }
    const QPoint& globalPos() const { return global_; }
    const QPoint& delta() const { return delta_; }

private:
    ScrollState state_;
    QPoint pos_;
    QPoint global_;
    QPoint delta_;
};
