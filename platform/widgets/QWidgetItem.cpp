/*
 * Translates between a widget's own hints, limits and policy and the sizes a layout works with.
 * The size queries build on each other: minimumSize() and maximumSize() start from sizeHint(), and
 * setGeometry() uses them to fit the widget into its cell. Each query first handles the empty
 * case, so a hidden or deleted widget asks for no room and is not moved.
 */
#include "QWidgetItem.h"

#include <algorithm>

#include "QLabel.h"
#include "QLayout.h"
#include "QWidget.h"
#include "Qt.h"

namespace {

constexpr int HorizontalMask = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter;
constexpr int VerticalMask = Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter;

const QLabel* wrappingLabel(const QWidget* w) {
    const auto* label = dynamic_cast<const QLabel*>(w);
    return label && label->hasHeightForWidth() ? label : nullptr;
}

}  // namespace

QWidgetItem::QWidgetItem(QWidget* w) : wid_(w) {}

// Null once the widget has been destroyed, so callers test the result or call isEmpty() first.
QWidget* QWidgetItem::live() const { return wid_; }

bool QWidgetItem::isEmpty() const {
    const QWidget* w = live();
    // This tests the widget's own hidden flag, not isVisible(), so sizes can be worked out before
    // the window is shown.
    return !w || w->isHidden();
}

QSize QWidgetItem::sizeHint() const {
    if (isEmpty()) return {0, 0};
    const QWidget* w = live();
    QSize s = w->sizeHint();
    const QSize msh = w->minimumSizeHint();
    if (s.width() < 0) s.setWidth(std::max(msh.width(), 0));
    if (s.height() < 0) s.setHeight(std::max(msh.height(), 0));
    // The minimum is applied after the maximum and so wins when the two conflict.
    return s.boundedTo(w->maximumSize()).expandedTo(w->minimumSize()).expandedTo({0, 0});
}

QSize QWidgetItem::minimumSize() const {
    if (isEmpty()) return {0, 0};
    const QWidget* w = live();
    const QSizePolicy policy = w->sizePolicy();
    const QSize hint = sizeHint();
    const QSize msh = w->minimumSizeHint();
    QSize s(policy.mayShrinkHorizontally() ? std::max(msh.width(), 0)
                                           : std::max(hint.width(), msh.width()),
            policy.mayShrinkVertically() ? std::max(msh.height(), 0)
                                         : std::max(hint.height(), msh.height()));
    s = s.boundedTo(w->maximumSize());
    const QSize set = w->minimumSize();
    // A minimum set on the widget replaces the computed one, even downwards: a Fixed widget with
    // hint 80 and a set minimum of 30 reports 30. Zero counts as not set.
    if (set.width() > 0) s.setWidth(set.width());
    if (set.height() > 0) s.setHeight(set.height());
    return s.expandedTo({0, 0});
}

QSize QWidgetItem::maximumSize() const {
    if (isEmpty()) return {0, 0};
    const QWidget* w = live();
    const QSizePolicy policy = w->sizePolicy();
    const QSize hint = sizeHint();
    QSize s = w->maximumSize().boundedTo({MaxSize, MaxSize});
    if (!policy.mayGrowHorizontally()) s.setWidth(std::min(s.width(), hint.width()));
    if (!policy.mayGrowVertically()) s.setHeight(std::min(s.height(), hint.height()));
    // Alignment lifts the limit so that the cell may grow; setGeometry() still holds the widget to
    // its hint.
    if (alignment() & HorizontalMask) s.setWidth(MaxSize);
    if (alignment() & VerticalMask) s.setHeight(MaxSize);
    return s.expandedTo(minimumSize());
}

QSizePolicy::ExpandData QWidgetItem::expanding() const {
    if (isEmpty()) return QSizePolicy::NoDirection;
    const QWidget* w = live();
    const QSizePolicy policy = w->sizePolicy();
    int e = policy.expanding();
    // A plain container expands where its own layout does.
    if (const QLayout* l = w->layout()) {
        const int le = l->expanding();
        // The inner layout's wish counts only where the container's own policy lets it grow.
        if (policy.mayGrowHorizontally() && (le & QSizePolicy::Horizontal))
            e |= QSizePolicy::Horizontal;
        if (policy.mayGrowVertically() && (le & QSizePolicy::Vertical)) e |= QSizePolicy::Vertical;
    }
    if (alignment() & HorizontalMask) e &= ~QSizePolicy::Horizontal;
    if (alignment() & VerticalMask) e &= ~QSizePolicy::Vertical;
    return static_cast<QSizePolicy::ExpandData>(e);
}

bool QWidgetItem::hasHeightForWidth() const { return !isEmpty() && wrappingLabel(live()); }

int QWidgetItem::heightForWidth(int width) const {
    const QLabel* label = isEmpty() ? nullptr : wrappingLabel(live());
    if (!label) return -1;
    const int h = label->heightForWidth(width);
    // The upper bound is raised to at least the minimum because std::clamp needs its bounds in
    // order.
    return std::clamp(h, minimumSize().height(),
                      std::max(minimumSize().height(), label->maximumSize().height()));
}

void QWidgetItem::setGeometry(const QRect& r) {
    if (isEmpty()) return;
    QWidget* w = live();
    const int align = alignment();
    const QSize max = maximumSize();
    int width = std::min(r.width(), max.width());
    int height = std::min(r.height(), max.height());
    if (align & (HorizontalMask | VerticalMask)) {
        const QSize pref = sizeHint();
        // The width is settled first, since the height of a wrapped label depends on it.
        if (align & HorizontalMask) width = std::min(width, pref.width());
        if (align & VerticalMask) {
            const int want = hasHeightForWidth() ? heightForWidth(width) : pref.height();
            height = std::min(height, want);
        }
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    int x = r.x();
    int y = r.y();
    // In a cell 100 wide at x 10, a widget 40 wide lands at 70 with AlignRight, at 10 with
    // AlignLeft, and otherwise centred at 40.
    if (align & Qt::AlignRight)
        x += r.width() - width;
    else if (!(align & Qt::AlignLeft))
        x += (r.width() - width) / 2;
    if (align & Qt::AlignBottom)
        y += r.height() - height;
    else if (!(align & Qt::AlignTop))
        y += (r.height() - height) / 2;
    w->setGeometry(x, y, width, height);
}

QRect QWidgetItem::geometry() const {
    const QWidget* w = live();
    return w ? w->geometry() : QRect();
}
