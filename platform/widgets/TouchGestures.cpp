/*
 * Sorts the touches of one finger into either a click or a run of scroll events. Presses, moves
 * and releases come in through feed(), and down_ and dragging_ carry the state from one to the
 * next. Windows and widgets are held by QPointer across event deliveries, since a handler may
 * delete them.
 */
#include "TouchGestures.h"

#include "QApplication.h"
#include "QMouseEvent.h"
#include "QScrollEvent.h"
#include "QWidget.h"
#include "Qt.h"
#include "ZStyle.h"

namespace phonetk {

void TouchGestures::feed(const InputEvent& e) {
    switch (e.type) {
        case InputEvent::MousePress:
            touched(e.pos);
            return;
        case InputEvent::MouseMove:
            moved(e.pos);
            return;
        case InputEvent::MouseRelease:
            lifted(e.pos);
            return;
        default:
            return;
    }
}

void TouchGestures::reset() {
    down_ = false;
    dragging_ = false;
    window_.clear();
    scroller_.clear();
}

// Compares squared distances, so no root is needed. With a slop of 6, a move of (6, 0) gives 36,
// which is not above 36 and still a tap; (5, 4) gives 41 and is a drag.
bool TouchGestures::beyondSlop(const QPoint& pos) const {
    const int slop = qApp ? qApp->style().pixelMetric(ZStyle::PM_TouchTapSlop) : 0;
    const int dx = pos.x() - start_.x();
    const int dy = pos.y() - start_.y();
    return dx * dx + dy * dy > slop * slop;
}

void TouchGestures::touched(const QPoint& pos) {
    reset();
    if (!qApp) return;
    down_ = true;
    start_ = last_ = pos;
    window_ = qApp->activeWindow();
}

QWidget* TouchGestures::startScroll(const QPoint& pos) {
    QWidget* window = qApp->activeWindow();
    if (!window || window != window_ || !window->globalRect().contains(start_)) return nullptr;
    const QPointer<QWidget> hit = qApp->widgetAt(window, start_);
    // Up from the widget under the finger, to the first that scrolls.
    for (QPointer<QWidget> w = hit; w;) {
        QScrollEvent e(QScrollEvent::ScrollStarted, w->mapFromGlobal(pos), pos, pos - start_);
        // A handler may delete w, which then reads as null; hence the test of w before going on to
        // its parent.
        if (QApplication::sendEvent(w, &e) && e.isAccepted()) return w;
        if (!w || w->isTopLevel()) break;
        w = w->parentWidget();
    }
    return nullptr;
}

void TouchGestures::moved(const QPoint& pos) {
    if (!down_) return;
    if (!dragging_) {
        if (!beyondSlop(pos)) return;
        dragging_ = true;
        // ScrollStarted carries the whole way from start_, so updates count from here: touched at
        // x 100 and moved to 110, then 115, the finger reports 10 and then 5.
        last_ = pos;
        // Null when no widget accepts. dragging_ stays set even so, which keeps the lift from
        // becoming a tap.
        scroller_ = startScroll(pos);
        return;
    }
    if (pos == last_) return;
    const QPoint delta = pos - last_;
    last_ = pos;
    QWidget* w = scroller_;
    if (!w || !w->isVisible()) return;
    QScrollEvent e(QScrollEvent::ScrollUpdated, w->mapFromGlobal(pos), pos, delta);
    QApplication::sendEvent(w, &e);
}

void TouchGestures::lifted(const QPoint& pos) {
    if (!down_) return;
    // Lifted far from where it touched with no move between: a drag in one step.
    if (!dragging_ && beyondSlop(pos)) moved(pos);
    // The ScrollStarted that moved() sends may have led to a reset(), which ends the touch.
    if (!down_) return;
    const bool dragged = dragging_;
    const QPointer<QWidget> window = window_;
    const QPointer<QWidget> scroller = scroller_;
    const QPoint start = start_;
    const QPoint last = last_;
    // What follows may run a nested loop that takes touches of its own.
    reset();
    if (!qApp) return;
    if (dragged) {
        if (scroller && scroller->isVisible()) {
            QScrollEvent e(QScrollEvent::ScrollFinished, scroller->mapFromGlobal(pos), pos,
                           pos - last);
            QApplication::sendEvent(scroller, &e);
        }
        return;
    }
    QWidget* active = qApp->activeWindow();
    if (!active || active != window) return;
    // As a click: the deepest widget under the finger, or the window itself
    // for a place outside it.
    QWidget* target = active->globalRect().contains(start) ? qApp->widgetAt(active, start) : active;
    const QPointer<QWidget> alive(target);
    QMouseEvent press(QEvent::MouseButtonPress, target->mapFromGlobal(start), start, Qt::LeftButton,
                      0, QMouseEvent::FromTouch);
    QApplication::sendEvent(target, &press);
    if (!alive) return;
    // Goes to the widget that got the press, even if the finger slid onto a neighbour within the
    // slop.
    QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(pos), pos, Qt::LeftButton,
                        0, QMouseEvent::FromTouch);
    QApplication::sendEvent(target, &release);
}

}  // namespace phonetk
