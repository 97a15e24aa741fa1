/*
 * Shows a scrolling list whose rows hold either a ready item or a key from which rowAt builds the
 * item on demand. Keys, presses and setCurrentItem meet in moveHighlight, which updates current_
 * and top_ before it emits. Slots may remove rows or delete the list, so signals go out inside a
 * Notifying scope, and dispose parks removed rows in removed_ until the outermost scope ends. The
 * list owns its rows; inserted_ marks those in items_ and retired_ those in removed_.
 */
#include "ZListBox.h"

#include <algorithm>
#include <memory>

#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "QScrollEvent.h"
#include "ZListBoxItem.h"
#include "ZStyle.h"

// Marks a stretch of code that may run slots. Rows removed meanwhile are
// kept until the outermost stretch ends; if the list box itself is deleted
// by a slot, the scope notices and touches nothing.
class ZListBox::Notifying {
public:
    explicit Notifying(ZListBox* box) : box_(box) { ++box_->notifying_; }
    ~Notifying() {
        // Scopes nest: a key press opens one and highlighted() a second, so the inner end takes
        // notifying_ from 2 to 1 and frees nothing. When the list is gone, its destructor has
        // already freed removed_.
        if (!box_ || --box_->notifying_ > 0) return;
        std::vector<ZListItem*> rows;
        // Swapping first leaves removed_ empty, so changes to it while rows are deleted cannot
        // disturb this loop.
        rows.swap(box_->removed_);
        for (ZListItem* row : rows) {
            row->retired_ = false;
            delete row;
        }
    }
    Notifying(const Notifying&) = delete;
    Notifying& operator=(const Notifying&) = delete;

    bool listAlive() const { return !box_.isNull(); }

private:
    QPointer<ZListBox> box_;
};

const QMetaObject* ZListBox::staticMetaObject() {
    static const QMetaObject meta(
        "ZListBox", QWidget::staticMetaObject(),
        {QMetaObject::slot<"clear()">(&ZListBox::clear, QMetaData::Public),
         QMetaObject::slot<"setCurrentItem(int)">(&ZListBox::setCurrentItem, QMetaData::Public),
         QMetaObject::slot<"ensureCurrentVisible()">(&ZListBox::ensureCurrentVisible,
                                                     QMetaData::Public)},
        {QMetaObject::signal(highlightedSignal), QMetaObject::signal(selectedSignal),
         QMetaObject::signal(clickedSignal)});
    return &meta;
}

ZListBox::ZListBox(const QString& itemType, QWidget* parent, unsigned int flags,
                   ZSkinService::WidgetClsID clsId)
    : QWidget(parent), itemType_(itemType), flags_(flags), skin_(clsId) {
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundColor(style().color(ZStyle::Window));
}

ZListBox::~ZListBox() {
    for (const Row& r : items_) {
        if (!r.item) continue;
        // With inserted_ cleared before the delete, a forgetItem call for this row finds no index
        // and leaves items_ alone during the loop.
        r.item->inserted_ = false;
        delete r.item;
    }
    items_.clear();
    for (ZListItem* row : removed_) {
        row->retired_ = false;
        delete row;
    }
    removed_.clear();
}

// Takes ownership of the row. Null and rows already in a list are ignored, and an index out of
// range appends.
void ZListBox::insertItem(const ZListItem* constItem, int index, bool) {
    auto* row = const_cast<ZListItem*>(constItem);
    if (!row || row->inserted_) return;
    if (index < 0 || index > count()) index = count();
    // A row taken out during a notification may come back.
    if (row->retired_) {
        // The row is still parked in the list it was taken from, which may be another one than
        // this; left there, it would be deleted when that list's scope ends.
        row->listBox_->removed_.erase(
            std::remove(row->listBox_->removed_.begin(), row->listBox_->removed_.end(), row),
            row->listBox_->removed_.end());
        row->retired_ = false;
    }
    items_.insert(items_.begin() + index, Row{row, NoKey});
    row->listBox_ = this;
    row->inserted_ = true;
    // Keeps the highlight on the same row without a signal: with current_ 2, an insertion at 1
    // makes it 3. With no highlight, -1 is below every index and stays.
    if (current_ >= index) ++current_;
    clampTop();
    update();
}

// Adds n rows without building their items. With index 2, firstKey 10 and n 3, rows 2 to 4 get the
// keys 10 to 12, and a highlight on row 2 moves to 5.
void ZListBox::insertKeyedRows(int index, size_t firstKey, size_t n) {
    if (n == 0) return;
    if (index < 0 || index > count()) index = count();
    // Reserving comes before the iterator is taken, since a reallocation would invalidate it.
    items_.reserve(items_.size() + n);
    const auto at = items_.begin() + index;
    std::vector<Row> rows(n);
    for (size_t i = 0; i < n; ++i) rows[i] = Row{nullptr, firstKey + i};
    items_.insert(at, rows.begin(), rows.end());
    if (current_ >= index) current_ += static_cast<int>(n);
    clampTop();
    update();
}

// NoKey is the answer both for an index out of range and for a row inserted as a ready item. A
// keyed row keeps its key after its item is built.
size_t ZListBox::rowKey(int index) const {
    if (index < 0 || index >= count()) return NoKey;
    return items_[static_cast<size_t>(index)].key;
}

ZListItem* ZListBox::makeItem(size_t) { return nullptr; }

// The index must be in range; callers check it. When makeItem gives null or a row already in use,
// the entry stays unbuilt and the next call asks again.
ZListItem* ZListBox::rowAt(int index) const {
    Row& r = items_[static_cast<size_t>(index)];
    if (!r.item && r.key != NoKey) {
        // r refers into items_ across this call, so a makeItem override must not insert or remove
        // rows.
        ZListItem* made = const_cast<ZListBox*>(this)->makeItem(r.key);
        if (made && !made->inserted_ && !made->retired_) {
            made->listBox_ = const_cast<ZListBox*>(this);
            made->inserted_ = true;
            r.item = made;
        }
    }
    return r.item;
}

// Takes a row out and passes its ownership to the caller, building a keyed row first so that there
// is something to return. Removing the highlighted row leaves no highlight and emits nothing.
ZListItem* ZListBox::detach(int index) {
    if (index < 0 || index >= count()) return nullptr;
    ZListItem* row = rowAt(index);
    items_.erase(items_.begin() + index);
    if (row) row->inserted_ = false;
    if (current_ == index)
        current_ = -1;
    else if (current_ > index)
        --current_;
    // Keeps the same rows in view when one above them goes: with top_ 5, removing row 2 makes it
    // 4.
    if (top_ > index) --top_;
    clampTop();
    update();
    return row;
}

// Expects a row already out of items_. During a notification a caller further up may still hold
// the pointer, as mousePressEvent does with hit, so deletion waits for the scope to end.
void ZListBox::dispose(ZListItem* row) {
    if (notifying_ > 0) {
        row->retired_ = true;
        removed_.push_back(row);
    } else {
        delete row;
    }
}

void ZListBox::removeItem(int index) {
    if (index < 0 || index >= count()) return;
    // A keyed row never built needs no object just to go.
    if (!items_[static_cast<size_t>(index)].item) {
        // Without its key, the row makes rowAt return null inside detach, so makeItem is not
        // called.
        items_[static_cast<size_t>(index)].key = NoKey;
    }
    if (ZListItem* row = detach(index)) dispose(row);
}

// Drops the list's reference to a row without deleting it, whether the row is parked or still
// inserted.
void ZListBox::forgetItem(ZListItem* row) {
    if (row->retired_) {
        removed_.erase(std::remove(removed_.begin(), removed_.end(), row), removed_.end());
        row->retired_ = false;
        return;
    }
    const int i = index(row);
    if (i >= 0) detach(i);
}

void ZListBox::clear() {
    std::vector<Row> rows;
    // The list is already empty and its state reset when the items are disposed of, so code run by
    // their deletion sees no half-cleared rows.
    rows.swap(items_);
    current_ = -1;
    top_ = 0;
    update();
    for (const Row& r : rows) {
        if (!r.item) continue;
        r.item->inserted_ = false;
        dispose(r.item);
    }
}

ZListItem* ZListBox::listItem(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return rowAt(index);
}

ZListBoxItem* ZListBox::item(int index) const {
    return dynamic_cast<ZListBoxItem*>(listItem(index));
}

// Gives -1 for a row that has left the list, which lets mousePressEvent test whether a row
// survived a slot.
int ZListBox::index(const ZListItem* row) const {
    if (!row || !row->inserted_ || row->listBox_ != this) return -1;
    // The highlighted row is the one asked about most.
    if (current_ >= 0 && items_[static_cast<size_t>(current_)].item == row) return current_;
    const auto it =
        std::find_if(items_.begin(), items_.end(), [row](const Row& r) { return r.item == row; });
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// -1 removes the highlight silently. Other values out of range are ignored here, whereas
// moveHighlight clamps them.
void ZListBox::setCurrentItem(int index) {
    if (index == -1) {
        if (current_ != -1) update();
        current_ = -1;
        return;
    }
    if (index < 0 || index >= count()) return;
    Notifying scope(this);
    moveHighlight(index);
}

// Clamping lets callers pass a plain sum: paging up from row 2 by 5 gives -3, which becomes 0.
// Reaching the row already highlighted scrolls it into view but emits nothing.
void ZListBox::moveHighlight(int index) {
    if (count() == 0) return;
    index = std::clamp(index, 0, count() - 1);
    if (index == current_) {
        ensureCurrentVisible();
        return;
    }
    current_ = index;
    ensureCurrentVisible();
    update();
    // Emitting comes last because a slot may delete the list; no member may be touched after it.
    highlighted(index);
}

int ZListBox::itemHeight() const { return style().pixelMetric(ZStyle::PM_ListItemHeight); }

// Counts whole rows, so a height of 100 with rows of 30 gives 3. The minimum of 1 keeps scrolling
// and paging working in a very low widget.
int ZListBox::numItemsVisible() const { return std::max(1, height() / itemHeight()); }

void ZListBox::clampTop() {
    // The last page stays full: 10 rows with 4 visible allow a top_ of at most 6.
    const int highest = std::max(0, count() - numItemsVisible());
    top_ = std::clamp(top_, 0, highest);
}

void ZListBox::setTopItem(int index) {
    const int old = top_;
    top_ = index;
    clampTop();
    if (top_ != old) update();
}

void ZListBox::ensureCurrentVisible() {
    if (current_ < 0) return;
    const int old = top_;
    if (current_ < top_)
        top_ = current_;
    else if (current_ >= top_ + numItemsVisible())
        top_ = current_ - numItemsVisible() + 1;
    clampTop();
    if (top_ != old) update();
}

bool ZListBox::showsIndicator() const { return count() * itemHeight() > height(); }

// Empty for rows outside the view, which is how paintEvent knows where to stop. A row cut off by
// the lower edge still gets its full height.
QRect ZListBox::itemRect(int index) const {
    if (index < top_ || index >= count()) return QRect();
    const int y = (index - top_) * itemHeight();
    if (y >= height()) return QRect();
    const int indicator = style().pixelMetric(ZStyle::PM_ListScrollIndicatorWidth) +
                          style().pixelMetric(ZStyle::PM_ListScrollIndicatorGap);
    const int w = width() - (showsIndicator() ? indicator : 0);
    return QRect(0, y, w, itemHeight());
}

QSize ZListBox::sizeHint() const {
    return QSize(
        ZStyle::ScreenWidth,
        itemHeight() * std::clamp(count(), 1, style().pixelMetric(ZStyle::PM_ListHintRows)));
}

void ZListBox::resizeEvent(QResizeEvent*) {
    // Needed besides the next call, which returns early when no row is highlighted.
    clampTop();
    ensureCurrentVisible();
}

// The colour of the highlighted row depends on the focus.
void ZListBox::focusInEvent(QEvent*) { update(); }
void ZListBox::focusOutEvent(QEvent*) { update(); }

void ZListBox::paintEvent(QPaintEvent* e) {
    QPainter& p = e->painter();
    const bool focused = hasFocus();
    const QRect clip = p.clipRect();
    const QPoint origin = p.origin();
    const ZStyle& st = style();
    const int inset = st.pixelMetric(ZStyle::PM_ListSeparatorInset);
    const int padding = st.pixelMetric(ZStyle::PM_ListRowPadding);
    for (int i = top_; i < count(); ++i) {
        const QRect row = itemRect(i);
        if (row.isEmpty()) break;
        const bool lit = i == current_;
        if (lit) {
            p.fillRect(row, st.color(focused ? ZStyle::Highlight : ZStyle::FaintHighlight));
        } else {
            p.setPen(st.color(ZStyle::RowSeparator));
            p.drawLine(row.left() + inset, row.bottom(), row.right() - inset, row.bottom());
        }

        // One pixel less at the bottom keeps the item off the separator line.
        const QRect inside = row.adjusted(padding, 0, -padding, -1);
        // The clip is in device coordinates and the row in the widget's, hence the shift by
        // origin. Rows outside the clip are skipped before rowAt, so painting does not build their
        // items.
        const QRect deviceClip = inside.translated(origin.x(), origin.y()) & clip;
        if (deviceClip.isEmpty()) continue;
        p.save();
        p.setClipRect(deviceClip);
        p.setPen(st.color(lit && focused ? ZStyle::HighlightText : ZStyle::Text));
        if (const ZListItem* item = rowAt(i)) item->paint(p, inside, lit);
        p.restore();
    }

    if (showsIndicator()) {
        // A slim track along the right edge; the thumb shows which part of
        // the list is in view and how much of it.
        const int indicator = st.pixelMetric(ZStyle::PM_ListScrollIndicatorWidth);
        const QRect track(width() - indicator, 0, indicator, height());
        p.fillRect(track, st.color(ZStyle::ScrollTrack));
        const int shown = numItemsVisible();
        // The thumb's share of the track equals the share of rows in view: 10 of 50 rows at height
        // 200 give 40 pixels. The wide type keeps the product from overflowing.
        const int length = std::max(
            st.pixelMetric(ZStyle::PM_ListScrollThumbMinLength),
            static_cast<int>(static_cast<long long>(height()) * shown / std::max(1, count())));
        // A single row taller than the widget shows the indicator with count and shown both 1; the
        // minimum then avoids dividing by zero.
        const int range = std::max(1, count() - shown);
        const int y = static_cast<int>(static_cast<long long>(height() - length) * top_ / range);
        p.fillRect(QRect(track.x(), y, indicator, length), st.color(ZStyle::ScrollThumb));
    }
}

void ZListBox::keyPressEvent(QKeyEvent* e) {
    // Where Up and Down start from when no row is highlighted yet.
    const int from = current_ >= 0 ? current_ : top_;
    // A page is one row less than the view, so one row stays visible as a point of reference.
    const int page = std::max(1, numItemsVisible() - 1);
    Notifying scope(this);
    switch (e->key()) {
        case Qt::Key_Up:
            // With no highlight, Up and Down both light the top visible row. At either end the key
            // is still taken, so it does not move the focus out of the list.
            moveHighlight(current_ >= 0 ? current_ - 1 : from);
            break;
        case Qt::Key_Down:
            moveHighlight(current_ >= 0 ? current_ + 1 : from);
            break;
        case Qt::Key_Prior:
            moveHighlight(from - page);
            break;
        case Qt::Key_Next:
            moveHighlight(from + page);
            break;
        case Qt::Key_Home:
            moveHighlight(0);
            break;
        case Qt::Key_End:
            moveHighlight(count() - 1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Holding the key down chooses the row once, as repeats are dropped.
            if (current_ >= 0 && !e->isAutoRepeat()) selected(current_);
            break;
        default:
            e->ignore();
            break;
    }
}

void ZListBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    setFocus();
    // Division rounds towards zero, so a slightly negative y would otherwise hit the top row.
    if (e->y() < 0 || e->y() >= height()) return;
    const int row = top_ + e->y() / itemHeight();
    ZListItem* hit = listItem(row);
    if (!hit) return;
    Notifying scope(this);
    moveHighlight(row);
    // A slot of highlighted() may have removed the row, or the list.
    if (!scope.listAlive() || index(hit) < 0) return;
    if (e->source() == QMouseEvent::FromTouch) {
        // A tap chooses the row, as the select key does.
        selected(index(hit));
        return;
    }
    if (auto* rowItem = dynamic_cast<ZListBoxItem*>(hit)) clicked(rowItem);
}

void ZListBox::scrollEvent(QScrollEvent* e) {
    if (e->scrollState() == QScrollEvent::ScrollStarted) {
        if (!showsIndicator()) {
            e->ignore();  // every row is in view: nothing to scroll
            return;
        }
        // Movement left over from the previous drag must not count towards this one.
        dragRest_ = 0;
    }
    e->accept();
    // The rows follow the finger: down shows the rows above.
    dragRest_ += e->delta().y();
    const int h = itemHeight();
    // Rounds to the nearest row in both directions. With rows of 30, a drag of 14 gives 0 and
    // keeps adding up, while 20 gives 1 and leaves a rest of -10.
    const int rows = (dragRest_ >= 0 ? dragRest_ + h / 2 : dragRest_ - h / 2) / h;
    if (rows == 0) return;
    const int old = top_;
    setTopItem(top_ - rows);
    // At either end the finger's way on is not kept: back is back at once.
    dragRest_ = old - top_ == rows ? dragRest_ - rows * h : 0;
}

// Opens its own scope, so rows stay valid during the slots even when the caller has none.
void ZListBox::highlighted(int index) {
    Notifying scope(this);
    emitSignal(highlightedSignal, index);
}

void ZListBox::selected(int index) {
    Notifying scope(this);
    emitSignal(selectedSignal, index);
}

void ZListBox::clicked(ZListBoxItem* item) {
    Notifying scope(this);
    emitSignal(clickedSignal, item);
}
