/*
 * Implements the base widget: geometry, visibility, focus, repainting and event dispatch for a
 * tree of widgets. Changes to a widget end in update(), which turns the affected area into screen
 * coordinates and marks it dirty with the application; painting later comes back through
 * paintInto() and event(). A size change sends a resize event and then has the layout place its
 * items again. Focus is kept once per window, in the top-level widget's focus_, so focus calls on
 * a child first climb to topLevelWidget().
 */
#include "QWidget.h"

#include <algorithm>

#include "QApplication.h"
#include "QKeyEvent.h"
#include "QLayout.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "QResizeEvent.h"
#include "QScrollEvent.h"
#include "ZStyle.h"

const QMetaObject* QWidget::staticMetaObject() {
    static const QMetaObject meta(
        "QWidget", QObject::staticMetaObject(),
        {QMetaObject::slot<"show()">(&QWidget::show, QMetaData::Public),
         QMetaObject::slot<"hide()">(&QWidget::hide, QMetaData::Public),
         QMetaObject::slot<"setFocus()">(&QWidget::setFocus, QMetaData::Public),
         QMetaObject::slot<"update()">(static_cast<void (QWidget::*)()>(&QWidget::update),
                                       QMetaData::Public),
         QMetaObject::slot<"raise()">(&QWidget::raise, QMetaData::Public)});
    return &meta;
}

// Without a parent the widget is a window whatever f says. A window starts hidden until show(),
// while a child starts unhidden and so appears together with its parent. The font is copied from
// the parent here, so a later setFont() on the parent does not reach existing children.
QWidget::QWidget(QWidget* parent, const char* name, WFlags f)
    : QObject(parent, name), parentWidget_(parent), flags_(parent ? f : (f | WType_TopLevel)) {
    hidden_ = isTopLevel();
    if (isTopLevel() && qApp) qApp->addWindow(this);
    font_ = parentWidget_ ? parentWidget_->font_ : style().font(ZStyle::GeneralFont);
}

QWidget::~QWidget() {
    // Children go first, while this widget is still whole.
    deleteChildren();
    if (QWidget* top = parentWidget_ ? topLevelWidget() : nullptr) top->forgetFocus(this);
    if (isVisible()) update();
    if (isTopLevel() && qApp) qApp->removeWindow(this);
}

QWidget* QWidget::topLevelWidget() const {
    const QWidget* w = this;
    while (!w->isTopLevel() && w->parentWidget_) w = w->parentWidget_;
    return const_cast<QWidget*>(w);
}

// The old area must be marked and the old window's focus cleared before the parent changes,
// because both are found through parentWidget_. removeWindow() likewise depends on the old flags,
// and addWindow() on the new ones.
void QWidget::reparent(QWidget* parent, const QPoint& pos) {
    if (parent == parentWidget_) {
        move(pos);
        return;
    }
    const bool wasVisible = isVisible();
    if (wasVisible) update();
    if (QWidget* top = parentWidget_ ? topLevelWidget() : nullptr) top->forgetFocus(this);
    if (isTopLevel() && qApp) qApp->removeWindow(this);
    setParentObject(parent);
    parentWidget_ = parent;
    flags_ = parent ? (flags_ & ~WType_TopLevel) : (flags_ | WType_TopLevel);
    if (isTopLevel() && qApp) qApp->addWindow(this);
    geom_.moveTopLeft(pos);
    update();
}

// A pure move only repaints the old and new areas; the resize event and relayout() are for a
// changed size. geom_ is already the new one when the event handler runs.
void QWidget::setGeometry(const QRect& r) {
    if (r == geom_) return;
    const bool visible = isVisible();
    if (visible) update();  // the area it leaves
    const QSize old = geom_.size();
    geom_ = r;
    if (old != r.size()) {
        QResizeEvent e(r.size(), old);
        QApplication::sendEvent(this, &e);
        relayout();
    }
    if (visible) update();
}

// Adds up positions up to and including the window's, then stops even if the window has a parent.
// A point (1, 1) in a child at (10, 20) of a window at (100, 50) gives (111, 71).
QPoint QWidget::mapToGlobal(const QPoint& p) const {
    QPoint g = p;
    for (const QWidget* w = this; w; w = w->isTopLevel() ? nullptr : w->parentWidget_)
        g += w->pos();
    return g;
}

QPoint QWidget::mapFromGlobal(const QPoint& p) const { return p - mapToGlobal(QPoint(0, 0)); }

QSize QWidget::sizeHint() const {
    if (layout_) return layout_->sizeHint();
    // An invalid size means no preference; QDialog::show(), for one, then falls back to the
    // style's default size.
    return QSize(-1, -1);
}

QSize QWidget::minimumSizeHint() const {
    if (layout_) return layout_->minimumSize();
    return QSize(-1, -1);
}

void QWidget::setSizePolicy(QSizePolicy policy) {
    policy_ = policy;
    if (parentWidget_ && parentWidget_->layout_) parentWidget_->layout_->invalidate();
}

// Grows the widget at once if it is too small, each direction on its own: 50x80 with a minimum of
// 100x20 becomes 100x80. The parent's layout is told in either case, as its own minimum may have
// changed.
void QWidget::setMinimumSize(const QSize& s) {
    minSize_ = s;
    if (width() < s.width() || height() < s.height())
        resize(std::max(width(), s.width()), std::max(height(), s.height()));
    if (parentWidget_ && parentWidget_->layout_) parentWidget_->layout_->invalidate();
}

void QWidget::setMaximumSize(const QSize& s) {
    maxSize_ = s;
    if (width() > s.width() || height() > s.height())
        resize(std::min(width(), s.width()), std::min(height(), s.height()));
    if (parentWidget_ && parentWidget_->layout_) parentWidget_->layout_->invalidate();
}

void QWidget::setFixedWidth(int w) {
    minSize_.setWidth(w);
    maxSize_.setWidth(w);
    resize(w, height());
    if (parentWidget_ && parentWidget_->layout_) parentWidget_->layout_->invalidate();
}

void QWidget::setFixedHeight(int h) {
    minSize_.setHeight(h);
    maxSize_.setHeight(h);
    resize(width(), h);
    if (parentWidget_ && parentWidget_->layout_) parentWidget_->layout_->invalidate();
}

void QWidget::show() {
    if (isTopLevel() && qApp) {
        if (geom_.isEmpty()) setGeometry(QRect(QPoint(0, 0), qApp->screenSize()));
        // Comes before the hidden_ test, so calling show() on a window already shown still brings
        // it to the front.
        qApp->raiseWindow(this);
    }
    if (!hidden_) return;
    hidden_ = false;
    relayout();
    QEvent e(QEvent::Show);
    QApplication::sendEvent(this, &e);
    // A window shown with nothing focused gives the focus to its first
    // widget that takes it, so the keys have somewhere to go.
    if (isTopLevel() && !focus_) focusNextPrevChild(true);
    update();
}

void QWidget::hide() {
    if (hidden_) return;
    // Must precede setting hidden_, since update() does nothing for an invisible widget.
    update();
    hidden_ = true;
    QEvent e(QEvent::Hide);
    QApplication::sendEvent(this, &e);
}

// A child is visible only if its ancestors up to the window are; a window does not depend on its
// parent's visibility.
bool QWidget::isVisible() const {
    if (hidden_) return false;
    return isTopLevel() || !parentWidget_ || parentWidget_->isVisible();
}

bool QWidget::close() {
    hide();
    return true;
}

void QWidget::raise() {
    if (isTopLevel() && qApp) qApp->raiseWindow(this);
}

void QWidget::setFocus() { topLevelWidget()->setFocusTo(this); }

void QWidget::clearFocus() {
    QWidget* top = topLevelWidget();
    if (top->focus_ == this) top->setFocusTo(nullptr);
}

bool QWidget::hasFocus() const { return topLevelWidget()->focus_ == this; }

QWidget* QWidget::focusWidget() const { return topLevelWidget()->focus_; }

namespace {

// Collects in depth-first order, a parent before its children. A hidden widget or a nested window
// is skipped with everything below it.
void collectFocusable(QWidget* w, std::vector<QWidget*>& out) {
    for (QObject* o : w->children()) {
        if (!o->isWidgetType()) continue;
        auto* c = static_cast<QWidget*>(o);
        if (c->isTopLevel() || !c->isVisible()) continue;
        if (c->isFocusEnabled()) out.push_back(c);
        collectFocusable(c, out);
    }
}

}  // namespace

// Returns false when the focus cannot move: nothing takes it, or the only candidate already has
// it. If the focused widget is not in the chain, the search starts at one end.
bool QWidget::focusNextPrevChild(bool next) {
    QWidget* top = topLevelWidget();
    std::vector<QWidget*> chain;
    collectFocusable(top, chain);
    if (chain.empty()) return false;
    const auto at = std::find(chain.begin(), chain.end(), top->focus_);
    if (at == chain.end()) {
        top->setFocusTo(next ? chain.front() : chain.back());
        return true;
    }
    if (chain.size() == 1) return false;
    const long i = at - chain.begin();
    const long n = static_cast<long>(chain.size());
    // Wraps round at both ends; adding n keeps the backward step from going negative. With three
    // widgets, going back from index 0 gives (0 + 3 - 1) % 3 = 2.
    top->setFocusTo(chain[static_cast<size_t>(next ? (i + 1) % n : (i + n - 1) % n)]);
    return true;
}

void QWidget::setFocusTo(QWidget* w) {
    if (focus_ == w) return;
    QWidget* old = focus_;
    // Set before the events go out, so a focus-out handler already sees the new widget as focused.
    focus_ = w;
    if (old) {
        QEvent out(QEvent::FocusOut);
        QApplication::sendEvent(old, &out);
        old->update();
    }
    if (w) {
        QEvent in(QEvent::FocusIn);
        QApplication::sendEvent(w, &in);
        w->update();
    }
}

// Sends no focus-out event, unlike setFocusTo(), as w is being destroyed or is leaving the window.
void QWidget::forgetFocus(QWidget* w) {
    if (focus_ == w) focus_ = nullptr;
}

void QWidget::update() { update(rect()); }

// The area is clipped to the widget before it is moved to screen coordinates. For a 40x20 widget
// at (10, 5) on the screen, (30, 10) sized 50x50 becomes (40, 15) sized 10x10.
void QWidget::update(const QRect& r) {
    if (!qApp || !isVisible()) return;
    const QRect area = r & rect();
    if (area.isEmpty()) return;
    qApp->markDirty(area.translated(mapToGlobal(QPoint(0, 0)).x(), mapToGlobal(QPoint(0, 0)).y()));
}

void QWidget::setBackgroundColor(const QColor& c) {
    background_ = c;
    // An invalid colour switches the background fill off.
    hasBackground_ = c.isValid();
    update();
}

void QWidget::setFont(const QFont& f) {
    font_ = f;
    update();
}

const ZStyle& QWidget::style() const { return ZStyle::current(); }

void QWidget::setLayout(QLayout* layout) { layout_ = layout; }

// The layout works in the widget's own coordinates. With an empty geometry nothing is placed; the
// later setGeometry() that gives it a size comes back here.
void QWidget::relayout() {
    if (layout_ && !geom_.isEmpty()) layout_->setGeometry(rect());
}

// Returns true for every type handled here, even if the handler refused the event; a refusal shows
// only in the event itself, through ignore().
bool QWidget::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
            keyPressEvent(static_cast<QKeyEvent*>(e));
            return true;
        case QEvent::KeyRelease:
            keyReleaseEvent(static_cast<QKeyEvent*>(e));
            return true;
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::Scroll:
            scrollEvent(static_cast<QScrollEvent*>(e));
            return true;
        case QEvent::FocusIn:
            focusInEvent(e);
            return true;
        case QEvent::FocusOut:
            focusOutEvent(e);
            return true;
        case QEvent::Paint:
            paintEvent(static_cast<QPaintEvent*>(e));
            return true;
        case QEvent::Resize:
            resizeEvent(static_cast<QResizeEvent*>(e));
            return true;
        case QEvent::Show:
            showEvent(e);
            return true;
        case QEvent::Hide:
            hideEvent(e);
            return true;
        default:
            return QObject::event(e);
    }
}

void QWidget::keyPressEvent(QKeyEvent* e) { e->ignore(); }
void QWidget::keyReleaseEvent(QKeyEvent* e) { e->ignore(); }
void QWidget::mousePressEvent(QMouseEvent* e) { e->ignore(); }
void QWidget::mouseReleaseEvent(QMouseEvent* e) { e->ignore(); }
void QWidget::scrollEvent(QScrollEvent* e) { e->ignore(); }

// The background and font are set up before the event, so paint handlers draw on top of the fill
// and in the widget's font.
void QWidget::paintInto(QPainter& painter, const QRect& dirtyLocal) {
    if (hasBackground_) painter.fillRect(rect(), background_);
    painter.setFont(font_);
    QPaintEvent e(dirtyLocal, painter);
    QApplication::sendEvent(this, &e);
}
