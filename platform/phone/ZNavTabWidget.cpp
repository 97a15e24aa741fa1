/*
 * Stacks page widgets in one rectangle below a row of painted tabs and keeps one of them showing.
 * The shared state is the tab list, in display order, and the index of the current tab, which is
 * -1 exactly when the list is empty. Keys, presses on a tab and setCurrentPage() meet in
 * switchTo(), which swaps the pages, settles the focus and then emits the signal. A page deleted
 * elsewhere reports back through destroyed(), and its tab leaves the list. Painting and hit
 * testing share one rectangle calculation, so a press lands on the tab that is drawn there.
 */
#include "ZNavTabWidget.h"

#include <algorithm>

#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "ZStyle.h"

namespace {

// A widget counts as inside itself, and a null w gives false. The climb ends at a top-level
// window, so a dialog whose parent is in the page is not taken as part of the page.
bool isInside(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->isTopLevel() ? nullptr : w->parentWidget())
        if (w == ancestor) return true;
    return false;
}

// The icon at its own size, or shrunk to fit extent x extent.
QRect iconTarget(const QPixmap& pixmap, int extent) {
    int w = pixmap.width();
    int h = pixmap.height();
    // The longer side becomes extent and the other follows in proportion: 48 x 24 at extent 16
    // gives 16 x 8. The shorter side is worked out first because it needs the old value of the
    // longer one; the floor of 1 keeps a very thin icon from vanishing.
    if (w > extent || h > extent) {
        if (w >= h) {
            h = std::max(1, h * extent / w);
            w = extent;
        } else {
            w = std::max(1, w * extent / h);
            h = extent;
        }
    }
    return QRect(0, 0, w, h);
}

}  // namespace

const QMetaObject* ZNavTabWidget::staticMetaObject() {
    static const QMetaObject meta(
        "ZNavTabWidget", QWidget::staticMetaObject(),
        {QMetaObject::slot<"setCurrentPage(int)">(&ZNavTabWidget::setCurrentPage,
                                                  QMetaData::Public),
         QMetaObject::slot<"pageDestroyed()">(&ZNavTabWidget::pageDestroyed, QMetaData::Protected)},
        {QMetaObject::signal(currentChangedSignal)});
    return &meta;
}

ZNavTabWidget::ZNavTabWidget(QWidget* parent, const char* name, ZSkinService::WidgetClsID clsId)
    : QWidget(parent, name), skin_(clsId) {
    // paintEvent() fills the current tab with this same colour, so the tab and the area below it
    // join.
    setBackgroundColor(style().color(ZStyle::Window));
}

ZNavTabWidget::~ZNavTabWidget() {
    // The pages die with this widget as its children; by then there are no
    // tabs to keep in step.
    for (const Tab& t : tabs_) disconnect(t.page, SIGNAL(destroyed()), this, SLOT(pageDestroyed()));
}

int ZNavTabWidget::addTab(QWidget* page, const QIconSet& icon, const QString& label) {
    // A page may have one tab only: indexOf() and pageDestroyed() stop at the first match, so a
    // second entry would be left with a dangling pointer.
    if (!page || page == this || indexOf(page) >= 0) return -1;
    if (page->parentWidget() != this) page->reparent(this, pageRect().topLeft());
    page->setGeometry(pageRect());
    tabs_.push_back({page, icon, label});
    connect(page, SIGNAL(destroyed()), this, SLOT(pageDestroyed()));
    // This also holds after all pages were destroyed, since current_ is then back at -1: the next
    // page added becomes current, again without a signal.
    if (current_ < 0) {
        current_ = count() - 1;
        page->show();
    } else {
        page->hide();
    }
    // Each tab's width depends on the count, so the whole row is repainted and not just the new
    // tab.
    update(QRect(0, 0, width(), tabBarHeight()));
    return count() - 1;
}

QWidget* ZNavTabWidget::page(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return tabs_[static_cast<size_t>(index)].page;
}

int ZNavTabWidget::indexOf(const QWidget* page) const {
    for (int i = 0; i < count(); ++i)
        if (tabs_[static_cast<size_t>(i)].page == page) return i;
    return -1;
}

QString ZNavTabWidget::tabLabel(int index) const {
    return index >= 0 && index < count() ? tabs_[static_cast<size_t>(index)].label : QString();
}

QIconSet ZNavTabWidget::tabIconSet(int index) const {
    return index >= 0 && index < count() ? tabs_[static_cast<size_t>(index)].icon : QIconSet();
}

void ZNavTabWidget::setCurrentPage(int index) {
    if (index < 0 || index >= count() || index == current_) return;
    switchTo(index);
}

// The index must be in range and differ from current_, as all callers ensure. With the same index
// the page shown here would be hidden again two lines later as the old one.
void ZNavTabWidget::switchTo(int index) {
    QWidget* old = currentPage();
    QWidget* focus = focusWidget();
    // The focus is looked up before any page is hidden, because hiding the old page can take the
    // focus away from it.
    const bool hadFocus = focus && (focus == this || (old && isInside(focus, old)));

    current_ = index;
    QWidget* now = currentPage();
    now->setGeometry(pageRect());
    now->show();
    if (old) old->hide();
    if (hadFocus) {
        // A page that takes no focus leaves it with the tabs, so that Left
        // and Right keep working.
        if (now->isFocusEnabled())
            now->setFocus();
        else
            setFocus();
    }
    update(QRect(0, 0, width(), tabBarHeight()));
    // This comes last, when index, visibility and focus are settled, so a slot may switch pages
    // again.
    currentChanged(now);
}

void ZNavTabWidget::pageDestroyed() {
    // The page is part way through its destruction: compare addresses only.
    const QObject* dying = sender();
    int gone = -1;
    for (int i = 0; i < count() && gone < 0; ++i)
        if (static_cast<QObject*>(tabs_[static_cast<size_t>(i)].page) == dying) gone = i;
    if (gone < 0) return;
    tabs_.erase(tabs_.begin() + gone);
    update(QRect(0, 0, width(), tabBarHeight()));
    // The same page stays current under a lower index, so there is no signal: with page 3 current,
    // losing page 1 makes it page 2.
    if (gone < current_) {
        --current_;
        return;
    }
    if (gone > current_) return;
    if (tabs_.empty()) {
        current_ = -1;
        return;
    }
    // The page that moved into the gap takes over, or the new last one: if page 2 of 0 to 2 goes,
    // min(2, 1) picks page 1. The old page is not hidden, as it is already being destroyed.
    current_ = std::min(gone, count() - 1);
    QWidget* now = currentPage();
    now->setGeometry(pageRect());
    now->show();
    currentChanged(now);
}

int ZNavTabWidget::tabBarHeight() const { return style().pixelMetric(ZStyle::PM_TabBarHeight); }

QRect ZNavTabWidget::tabRect(int index) const {
    if (index < 0 || index >= count()) return QRect();
    // Both edges come from the same formula, so neighbours meet without gaps and the rounding is
    // spread out: 100 pixels for 3 tabs give edges at 0, 33, 66 and 100.
    const int left = index * width() / count();
    const int right = (index + 1) * width() / count();
    return QRect(left, 0, right - left, tabBarHeight());
}

QRect ZNavTabWidget::pageRect() const {
    return QRect(0, tabBarHeight(), width(), std::max(0, height() - tabBarHeight()));
}

QSize ZNavTabWidget::sizeHint() const {
    int h = 0;
    // Hidden pages count too, so the hint does not change with the current page.
    for (const Tab& t : tabs_) h = std::max(h, t.page->sizeHint().height());
    return QSize(ZStyle::ScreenWidth, tabBarHeight() + h);
}

void ZNavTabWidget::resizeEvent(QResizeEvent*) {
    for (const Tab& t : tabs_) t.page->setGeometry(pageRect());
}

void ZNavTabWidget::paintEvent(QPaintEvent* e) {
    QPainter& p = e->painter();
    const QRect bar(0, 0, width(), tabBarHeight());
    const ZStyle& st = style();
    const int accent = st.pixelMetric(ZStyle::PM_TabAccentHeight);
    const int padding = st.pixelMetric(ZStyle::PM_TabPadding);
    const int iconGap = st.pixelMetric(ZStyle::PM_TabIconGap);
    p.fillRect(bar, st.color(ZStyle::TabBar));
    p.setPen(st.color(ZStyle::Frame));
    // The line is drawn across the full width first; the current tab then paints over its own
    // stretch of it.
    p.drawLine(0, bar.bottom(), width() - 1, bar.bottom());

    const QFontMetrics fm(font());
    for (int i = 0; i < count(); ++i) {
        const Tab& t = tabs_[static_cast<size_t>(i)];
        const QRect r = tabRect(i);
        const bool current = i == current_;
        if (current) {
            // The current tab opens into its page: page-coloured, no line
            // below, a coloured strip on top.
            p.fillRect(r, st.color(ZStyle::Window));
            p.fillRect(QRect(r.x(), 0, r.width(), accent), st.color(ZStyle::Highlight));
            p.setPen(st.color(ZStyle::Frame));
            // The side lines are left out where the tab touches the edge of the widget.
            if (r.left() > 0) p.drawLine(r.left(), 0, r.left(), r.bottom());
            if (r.right() < width() - 1) p.drawLine(r.right(), 0, r.right(), r.bottom());
        }

        const QPixmap icon = t.icon.pixmap();
        const QRect area = r.adjusted(padding, accent, -padding, -1);
        QRect iconBox =
            icon.isNull() ? QRect() : iconTarget(icon, st.pixelMetric(ZStyle::PM_TabIconExtent));
        QString label;
        int labelWidth = 0;
        if (!t.label.isEmpty()) {
            // The label gets what the icon and the gap leave over: an area of 60 with an icon of
            // 16 and a gap of 4 leaves 40, and longer text is elided.
            const int room = area.width() - (iconBox.isEmpty() ? 0 : iconBox.width() + iconGap);
            label = fm.elidedText(t.label, std::max(0, room));
            labelWidth = fm.width(label);
        }
        const int gap = !iconBox.isEmpty() && labelWidth > 0 ? iconGap : 0;
        const int total = iconBox.width() + gap + labelWidth;
        // Icon and label are centred as one block; a block wider than the area starts at its left
        // edge.
        int x = area.x() + std::max(0, (area.width() - total) / 2);
        if (!iconBox.isEmpty()) {
            const QRect target(x, area.y() + (area.height() - iconBox.height()) / 2,
                               iconBox.width(), iconBox.height());
            if (target.size() == icon.size())
                p.drawPixmap(target.topLeft(), icon);
            else
                p.drawPixmap(target, icon);
            x += iconBox.width() + gap;
        }
        if (labelWidth > 0) {
            p.setPen(st.color(ZStyle::Text));
            p.drawText(QRect(x, area.y(), labelWidth, area.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine, label);
        }
    }
}

void ZNavTabWidget::keyPressEvent(QKeyEvent* e) {
    const bool left = e->key() == Qt::Key_Left;
    // Ignored keys can travel on to the parent. With fewer than two pages there is nothing to
    // switch to, so the arrows are passed on as well.
    if ((!left && e->key() != Qt::Key_Right) || count() < 2) {
        e->ignore();
        return;
    }
    if (e->isAutoRepeat() && stopOnRepeat_) return;
    const int step = left ? -1 : 1;
    // Adding count() keeps the left operand from going negative, as % would then give a negative
    // index: with 3 pages, Left from 0 gives (0 - 1 + 3) % 3 = 2.
    switchTo(((current_ < 0 ? 0 : current_) + step + count()) % count());
}

void ZNavTabWidget::mousePressEvent(QMouseEvent* e) {
    if (e->y() < 0 || e->y() >= tabBarHeight()) {
        e->ignore();
        return;
    }
    for (int i = 0; i < count(); ++i) {
        if (!tabRect(i).contains(e->pos())) continue;
        // A press on the current tab is used up without a switch or a signal.
        if (i != current_) switchTo(i);
        return;
    }
}

void ZNavTabWidget::currentChanged(QWidget* page) { emitSignal(currentChangedSignal, page); }
