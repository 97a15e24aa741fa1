/*
 * Ties the event loop, the window stack and the screen together. Widgets report changes through
 * markDirty(), which gathers them in dirty_; a turn of the loop paints that area into frame_,
 * presents it, and moves the screen's input through pending_ and deliver() to sendEvent(). Nested
 * loops share pending_, so events keep their order when a handler opens a dialog. After presenting
 * and after reading input, checkScreen() looks for a failed screen, latches it in screenFailed_
 * and quits, which makes exec() return 1. While a child program keeps the thread busy,
 * processBusyTurn() stands in for the normal turn.
 */
#include "QApplication.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "InputEvent.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPainter.h"
#include "QWidget.h"
#include "Screen.h"
#include "TouchGestures.h"

using phonetk::InputEvent;
using phonetk::Screen;

QApplication* qApp = nullptr;

namespace {

#ifdef PHONETK_TEST_BUILD
// Told when an application first presents a frame.
std::function<void()>& firstFrameCallback() {
    // A function-local static is built on first use, so a callback can be installed before any
    // application exists.
    static std::function<void()> fn;
    return fn;
}
#endif

}  // namespace

#ifdef PHONETK_TEST_BUILD
void QApplication::whenFirstFramePresented(std::function<void()> fn) {
    firstFrameCallback() = std::move(fn);
}
#endif

const QMetaObject* QApplication::staticMetaObject() {
    static const QMetaObject meta(
        "QApplication", QObject::staticMetaObject(),
        {QMetaObject::slot<"quit()">(&QApplication::quit, QMetaData::Public)},
        {QMetaObject::signal(aboutToQuitSignal)});
    return &meta;
}

QApplication::QApplication(int& argc, char** argv, Type)
    : argc_(argc), argv_(argv), touch_(std::make_unique<phonetk::TouchGestures>()) {
    // A failed open is not reported here: the reason is kept in startFailure_ until exec() prints
    // it.
    phonetk::Result<std::unique_ptr<Screen>> screen =
        Screen::create(QSize(PhoneScreenWidth, PhoneScreenHeight));
    if (screen)
        screen_ = std::move(screen).value();
    else
        startFailure_ = QString::fromUtf8(screen.failure().why().c_str());
    start();
}

QApplication::QApplication(int& argc, char** argv, std::unique_ptr<Screen> screen)
    : argc_(argc),
      argv_(argv),
      screen_(std::move(screen)),
      touch_(std::make_unique<phonetk::TouchGestures>()) {
    // Must follow the move into screen_, because start() sizes the frame from the screen.
    start();
}

void QApplication::start() {
    frame_ = QImage(screenSize().width(), screenSize().height(), QImage::Format_RGB32);
    frame_.fill(style_.color(ZStyle::Desktop).rgb());
    qApp = this;
    QEventLoop::installSignalHandlers();
    // Without a screen nothing waits for input: whatever the program does
    // until exec() (a set-up, a dialog) sees the quit and returns.
    if (!screen_) QEventLoop::quit(1);
}

QApplication::~QApplication() {
    QEventLoop::restoreSignalHandlers();
    // Windows still alive no longer have an application to report to.
    windows_.clear();
    screen_.reset();
    qApp = nullptr;
}

void QApplication::reportFailure(const QString& why) {
    const char* program = argc_ > 0 && argv_ && argv_[0] ? argv_[0] : "program";
    std::fprintf(stderr, "%s: %s\n", program, why.utf8().c_str());
}

void QApplication::checkScreen() {
    // Both paint() and the input wait end in this check, possibly in the same turn; the latch
    // keeps the reason from being printed twice.
    if (screenFailed_ || !screen_ || screen_->failure().isEmpty()) return;
    screenFailed_ = true;
    reportFailure(screen_->failure());
    QEventLoop::quit(1);
}

int QApplication::exec() {
    if (!screen_) {
        reportFailure(startFailure_);
        return 1;
    }
    // A screen that failed before exec() has already been reported by checkScreen(), so nothing is
    // printed again and the loop does not start.
    if (screenFailed_) return 1;
    const int code = QEventLoop::exec();
    emitSignal(aboutToQuitSignal);
    // The failure outranks the loop's code, so a quit(0) in the same run cannot make it look like
    // success.
    return screenFailed_ ? 1 : code;
}

void QApplication::enter_loop() { QEventLoop::enterLoop(); }
void QApplication::exit_loop() { QEventLoop::exitLoop(); }
void QApplication::quit() { QEventLoop::quit(0); }
void QApplication::exit(int code) { QEventLoop::quit(code); }
void QApplication::processEvents() { QEventLoop::processEvents(); }
int QApplication::loopLevel() const { return QEventLoop::loopLevel(); }

QWidget* QApplication::activeWindow() const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if ((*it)->isVisible()) return *it;
    return nullptr;
}

QWidget* QApplication::focusWidget() const {
    QWidget* w = activeWindow();
    return w ? w->focusWidget() : nullptr;
}

QSize QApplication::screenSize() const {
    return screen_ ? screen_->size() : QSize(PhoneScreenWidth, PhoneScreenHeight);
}

void QApplication::addWindow(QWidget* w) {
    // A window already in the list keeps its place in the stack; only raiseWindow() moves it to
    // the top.
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) windows_.push_back(w);
}

void QApplication::removeWindow(QWidget* w) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
    if (mainWidget_ == w) mainWidget_ = nullptr;
}

void QApplication::raiseWindow(QWidget* w) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
    windows_.push_back(w);
    w->update();
}

void QApplication::markDirty(const QRect& screenRect) {
    // One rectangle has to cover every mark: 10x10 at (0,0) and 10x10 at (100,100) become a single
    // 110x110 area. Parts off the screen are cut away first so that they cannot enlarge it.
    dirty_ = dirty_ | (screenRect & QRect(QPoint(0, 0), screenSize()));
}

void QApplication::flush() { paint(); }

void QApplication::setStyle(const ZStyle& style) {
    style_ = style;
    markDirty(QRect(QPoint(0, 0), screenSize()));
}

namespace {

void paintTree(QWidget* w, QPainter& p, const QRect& clipGlobal) {
    // The visible area shrinks at each level, since children get this area as their clip, so a
    // child cannot paint outside its ancestors.
    const QRect area = w->globalRect() & clipGlobal;
    if (area.isEmpty()) return;
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    p.save();
    // The clip is in screen coordinates, so it is set before the translation. The widget itself
    // gets local ones: with its origin at (40,60), an area starting at (50,70) is passed on as
    // starting at (10,10).
    p.setClipRect(area);
    p.translate(origin.x(), origin.y());
    w->paintInto(p, area.translated(-origin.x(), -origin.y()));
    p.restore();
    // A child may delete siblings while painting; walk a copy.
    const auto children = w->children();
    for (QObject* o : children) {
        if (!o->isWidgetType()) continue;
        auto* child = static_cast<QWidget*>(o);
        // A child that is a window in its own right is left to paint(), which goes through the
        // window list in stacking order.
        if (child->isTopLevel() || !child->isVisible()) continue;
        paintTree(child, p, area);
    }
}

}  // namespace

void QApplication::paint() {
    if (dirty_.isEmpty() || !screen_) return;
    const QRect dirty = dirty_;
    // Cleared before painting, so that an area marked by a paint handler survives for the next
    // paint instead of being wiped at the end.
    dirty_ = QRect();
    {
        // The inner block ends the painter before the frame goes to the screen.
        QPainter p(&frame_);
        p.setClipRect(dirty);
        p.fillRect(dirty, style_.color(ZStyle::Desktop));
        const auto windows = windows_;
        for (QWidget* w : windows)
            if (w->isVisible()) paintTree(w, p, dirty);
    }
    screen_->present(frame_, dirty);
    checkScreen();
#ifdef PHONETK_TEST_BUILD
    if (!framePresented_) {
        framePresented_ = true;
        // The exchange empties the slot before the call, so the callback runs once even if another
        // application follows, and it may install a new one itself.
        if (auto fn = std::exchange(firstFrameCallback(), nullptr)) fn();
    }
#endif
}

void QApplication::processTurn(int timeoutMs) {
    if (!screen_) {
        // Nothing to wait on: a loop run anyway ends at once.
        QEventLoop::quit(1);
        return;
    }
    paint();
    updateTextInput();
    // Events left over from another loop level are delivered first; waiting here would leave them
    // lying until new input came.
    if (pending_.empty()) {
        std::vector<InputEvent> input;
        screen_->waitForInput(timeoutMs, QEventLoop::wakeFd(), input);
        checkScreen();
        pending_.insert(pending_.end(), input.begin(), input.end());
    }
    // One queue for every loop level: an event may open a dialog whose
    // nested loop takes the events queued after it, in order; and once a
    // loop is told to end, what is left waits for the loop that goes on.
    while (!pending_.empty() && !QEventLoop::exitPending()) {
        // Copied and removed before delivery: a handler may run a nested loop on this same queue,
        // which would otherwise deliver this event again.
        const InputEvent e = pending_.front();
        pending_.pop_front();
        deliver(e);
    }
}

void QApplication::updateTextInput() {
    if (!screen_ || screenFailed_) return;
    const QWidget* focus = focusWidget();
    const int wanted = focus && focus->isVisible() && focus->takesText() ? 1 : 0;
    // textInput_ starts at -1, which matches neither 0 nor 1, so the first turn tells the screen
    // even when no widget takes text.
    if (wanted == textInput_) return;
    textInput_ = wanted;
    screen_->setTextInput(wanted == 1);
}

bool QApplication::sendEvent(QObject* receiver, QEvent* e) {
    if (!receiver) return false;
    // The application's own events skip this call, as the loop below runs its filters; otherwise
    // they would run twice.
    if (qApp && qApp != receiver && qApp->runEventFilters(receiver, e)) return true;
    const bool travels = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease ||
                         e->type() == QEvent::MouseButtonPress ||
                         e->type() == QEvent::MouseButtonRelease;
    QObject* target = receiver;
    auto* mouse = dynamic_cast<QMouseEvent*>(e);
    while (target) {
        // A handler may delete its own widget, such as a button that closes its dialog. The event
        // then counts as taken, and target is not touched again.
        const QPointer<QObject> alive(target);
        if (target->runEventFilters(target, e)) return true;
        // Reset at each level, or a child's ignore() would still hold when the parent handles the
        // event.
        e->accept();
        const bool handled = target->event(e);
        if (!travels) return handled;
        if (!alive) return true;
        if (handled && e->isAccepted()) return true;
        if (!target->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(target);
        if (w->isTopLevel() || !w->parentWidget()) return false;
        // The position is kept relative to the current receiver: (5,3) in a child placed at
        // (20,10) becomes (25,13) in its parent.
        if (mouse) mouse->setPos(mouse->pos() + w->pos());
        target = w->parentWidget();
    }
    return false;
}

// Goes down one level per pass to the innermost visible child under the point, and gives the
// window itself when no child is hit. A part of a child that sticks out of its parent is not
// found, because the parent must contain the point first.
QWidget* QApplication::widgetAt(QWidget* window, const QPoint& globalPos) const {
    QWidget* hit = window;
    for (bool descended = true; descended;) {
        descended = false;
        const auto& kids = hit->children();
        // The last child is painted last, so it is the one on top.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (!(*it)->isWidgetType()) continue;
            auto* c = static_cast<QWidget*>(*it);
            if (c->isTopLevel() || !c->isVisible()) continue;
            if (c->globalRect().contains(globalPos)) {
                hit = c;
                descended = true;
                break;
            }
        }
    }
    return hit;
}

void QApplication::deliver(const InputEvent& in) {
    switch (in.type) {
        case InputEvent::Close:
            quit();
            return;
        case InputEvent::Expose:
            markDirty(QRect(QPoint(0, 0), screenSize()));
            return;
        case InputEvent::KeyPress:
        case InputEvent::KeyRelease: {
            QWidget* window = activeWindow();
            if (!window) return;
            QWidget* target = window->focusWidget();
            if (!target || !target->isVisible()) target = window;
            // Only a single character below 0x80 has an ASCII code here: "a" gives 97, while "é",
            // a longer text or none gives 0.
            const int ascii = in.text.length() == 1 && in.text.at(0) < 0x80 ? in.text.at(0) : 0;
            QKeyEvent e(in.type == InputEvent::KeyPress ? QEvent::KeyPress : QEvent::KeyRelease,
                        in.key, ascii, in.modifiers, in.text, in.autoRepeat);
            sendEvent(target, &e);
            return;
        }
        case InputEvent::MouseMove:
            // Moves matter only to a finger's gesture; those of a mouse are dropped.
            if (in.device == InputEvent::Touch) touch_->feed(in);
            return;
        case InputEvent::MousePress:
        case InputEvent::MouseRelease: {
            if (in.device == InputEvent::Touch) {
                touch_->feed(in);
                return;
            }
            QWidget* window = activeWindow();
            if (!window) return;
            // Input belongs to the topmost window, also outside its area
            // (a popup closes itself on such a click).
            QWidget* target =
                window->globalRect().contains(in.pos) ? widgetAt(window, in.pos) : window;
            QMouseEvent e(in.type == InputEvent::MousePress ? QEvent::MouseButtonPress
                                                            : QEvent::MouseButtonRelease,
                          target->mapFromGlobal(in.pos), in.pos, in.button, in.modifiers);
            sendEvent(target, &e);
            return;
        }
    }
}

void QApplication::processBusyTurn() {
    if (!screen_ || terminalGivenAway()) return;
    paint();
    std::vector<InputEvent> input;
    // A timeout of 0 takes what is there without waiting, so the busy work is not held up.
    screen_->waitForInput(0, QEventLoop::wakeFd(), input);
    checkScreen();
    for (const InputEvent& e : input) {
        // Keys and clicks made meanwhile are dropped, not kept for later,
        // but for the window that takes input while busy.
        const bool taken = busyInput_ && busyInput_ == activeWindow();
        // Close and Expose pass whatever window is active, so the program can still be ended and
        // the screen redrawn during the work. The active window is looked up anew for each event,
        // as an earlier one may have closed it.
        if (e.type == InputEvent::Close || e.type == InputEvent::Expose || taken)
            deliver(e);
        else if (e.device == InputEvent::Touch)
            touch_->reset();  // the rest of a dropped touch must not tap or drag
    }
    // Shows at once what the delivered events changed, as the next busy turn may be some time
    // away.
    paint();
}

bool QApplication::terminalGivenAway() const {
    return pauses_ > 0 && screen_ && screen_->sharesTerminal();
}

QApplication::InputWhileBusy::InputWhileBusy(QWidget* window) {
    if (!qApp) return;
    // Saved in a QPointer, so a window deleted in the meantime comes back as null. Nested objects
    // must end in reverse order for the right window to return.
    previous_ = qApp->busyInput_;
    qApp->busyInput_ = window;
}

QApplication::InputWhileBusy::~InputWhileBusy() {
    if (qApp) qApp->busyInput_ = previous_;
}

QApplication::ScreenPause::ScreenPause() {
    if (qApp && qApp->screen()) {
        ++qApp->pauses_;
        qApp->screen()->suspend();
    }
}

QApplication::ScreenPause::~ScreenPause() {
    if (qApp && qApp->screen()) {
        // A pause begun before there was a screen was not counted, so the count must not drop
        // below zero here.
        if (qApp->pauses_ > 0) --qApp->pauses_;
        qApp->screen()->resume();
        // The child program may have written over the screen, so the whole of it is painted again.
        qApp->markDirty(QRect(QPoint(0, 0), qApp->screenSize()));
    }
}
