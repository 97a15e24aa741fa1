#pragma once

#include "InputEvent.h"
#include "QPoint.h"
#include "QPointer.h"

class QWidget;

namespace phonetk {

// Makes taps and drags of the touches of one finger, for the application to
// deliver to its widgets (QApplication feeds it every InputEvent of device
// Touch).
//
// The finger belongs to the window that was active when it touched. When it
// lifts having moved no further than the style's PM_TouchTapSlop (in any
// direction, measured from where it touched), it was a tap: the widget under
// the place it touched gets a press and then a release
// (QMouseEvent::FromTouch, left button), as a click would give, the release
// at the place it lifted. A window that is no longer the active one by then
// gets nothing. A finger touching outside the active window taps that
// window, which sees the place is outside (a menu closes itself on it).
//
// Once it moves further it is a drag, and stays one until it lifts: a
// QScrollEvent ScrollStarted goes to the deepest widget under the place it
// touched and travels to its parents until one accepts it; that widget gets
// a ScrollUpdated for every move and a ScrollFinished when it lifts. A drag
// that starts outside the active window, or that no widget takes, does
// nothing. A drag never gives a press, a release or a click.
class TouchGestures {
public:
    // One touch: MousePress (the finger touched), MouseMove, MouseRelease
    // (it lifted); pos in screen pixels. A move or a lift without a touch
    // before it is dropped, and a new touch ends whatever came before.
    void feed(const InputEvent& e);
    // Forgets the finger that is down, if any: its drag ends without a
    // ScrollFinished and its lift will do nothing.
    void reset();

    // True while a finger is down and has moved far enough to be a drag.
    bool dragging() const { return down_ && dragging_; }

private:
    void touched(const QPoint& pos);
    void moved(const QPoint& pos);
    void lifted(const QPoint& pos);
    // The widget that takes a drag that starts now; null when none does.
    QWidget* startScroll(const QPoint& pos);
    bool beyondSlop(const QPoint& pos) const;

    bool down_ = false;
    bool dragging_ = false;
    QPoint start_;  // where the finger touched
    QPoint last_;   // where it was at the last scroll event
    QPointer<QWidget> window_;
    QPointer<QWidget> scroller_;
};

}  // namespace phonetk
