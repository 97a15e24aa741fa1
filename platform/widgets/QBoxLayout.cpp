/*
 * Arranges widgets, spacers and nested layouts in one row or column. claims() reduces the items to
 * minimum, preferred and maximum lengths along the direction plus the gaps before them, share()
 * divides the available length among those claims, and place() turns the result into rectangles.
 * The size queries work from the same claims, so what the layout asks for agrees with what it
 * later does. The layout owns the items in items_, but not the widgets behind them, and watches
 * those widgets so that showing or hiding one makes it lay out again.
 */
#include "QBoxLayout.h"

#include <algorithm>
#include <cstdint>

#include "QEvent.h"
#include "QSpacerItem.h"
#include "QWidget.h"
#include "QWidgetItem.h"

namespace {

// Stretch factors beyond this would only risk overflow in the sharing.
constexpr int MaxStretch = 1 << 16;

// Sums are kept in 64 bits, since a few items at MaxSize could overflow an int; this brings them
// back to the range 0 to MaxSize.
int saturate(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, 0, QLayoutItem::MaxSize));
}

int clampStretch(int s) { return std::clamp(s, 0, MaxStretch); }

// Gives out extra pixels to the items with a positive weight, in proportion
// to it, never past an item's maximum; returns what is left.
int64_t grow(std::vector<int64_t>& sizes, const std::vector<int64_t>& max,
             const std::vector<int64_t>& weight, int64_t extra) {
    const size_t n = sizes.size();
    std::vector<bool> full(n, false);
    while (extra > 0) {
        int64_t total = 0;
        for (size_t i = 0; i < n; ++i) {
            // An item without weight or already at its maximum takes no part, and its weight is
            // left out of the total, so the others share its portion.
            full[i] = full[i] || weight[i] <= 0 || sizes[i] >= max[i];
            if (!full[i]) total += weight[i];
        }
        if (total == 0) break;
        // Cumulative rounding: the shares add up to exactly extra.
        std::vector<int64_t> part(n, 0);
        // With weights 1, 1, 1 and 10 pixels the running totals are 3, 6 and 10, which gives
        // shares of 3, 3 and 4; rounding each share alone would lose a pixel.
        int64_t acc = 0;
        int64_t given = 0;
        bool capped = false;
        for (size_t i = 0; i < n; ++i) {
            if (full[i]) continue;
            acc += weight[i];
            const int64_t upto = acc * extra / total;
            part[i] = upto - given;
            given = upto;
            if (sizes[i] + part[i] >= max[i]) capped = true;
        }
        // Nobody reached a maximum, so the shares stand and nothing is left.
        if (!capped) {
            for (size_t i = 0; i < n; ++i) sizes[i] += part[i];
            return 0;
        }
        // Fill the items that reach their maximum and share the rest again.
        for (size_t i = 0; i < n; ++i) {
            if (full[i] || sizes[i] + part[i] < max[i]) continue;
            // With sizes 0 and 0, maxima 10 and 100, equal weights and 50 pixels, both would get
            // 25. The first is filled to 10 and the next round gives the other 40 to the second. A
            // capped round fills at least one item, so the loop ends.
            extra -= max[i] - sizes[i];
            sizes[i] = max[i];
            full[i] = true;
        }
    }
    return extra;
}

}  // namespace

const QMetaObject* QBoxLayout::staticMetaObject() {
    static const QMetaObject meta("QBoxLayout", QLayout::staticMetaObject());
    return &meta;
}

QBoxLayout::QBoxLayout(QWidget* parent, Direction dir, int margin, int spacing, const char* name)
    : QLayout(parent, margin, spacing, name), dir_(dir) {}

QBoxLayout::QBoxLayout(Direction dir, int spacing, const char* name)
    : QLayout(spacing, name), dir_(dir) {}

QBoxLayout::~QBoxLayout() {
    std::vector<Entry> items;
    // Emptied first, so anything called back during the deletions finds no half-deleted entries in
    // items_.
    items.swap(items_);
    for (const Entry& e : items) {
        if (QWidget* w = e.item->widget()) w->removeEventFilter(this);
        if (QLayout* l = e.item->layout()) l->setParentLayout(nullptr);
        delete e.item;
    }
}

// With three items, -1 and 7 both give 3, which appends; 0 to 3 are used as they are.
int QBoxLayout::insertionIndex(int index) const {
    return index < 0 || index > count() ? count() : index;
}

void QBoxLayout::addItem(QLayoutItem* item) { insertItem(-1, item); }

void QBoxLayout::insertItem(int index, QLayoutItem* item, int stretch) {
    if (!item) return;
    // A nested layout has to take the path that checks for cycles and sets its parents.
    if (QLayout* l = item->layout()) {
        insertLayout(index, l, stretch);
        return;
    }
    items_.insert(items_.begin() + insertionIndex(index), Entry{item, clampStretch(stretch)});
    invalidate();
}

void QBoxLayout::addWidget(QWidget* w, int stretch, int alignment) {
    insertWidget(-1, w, stretch, alignment);
}

void QBoxLayout::insertWidget(int index, QWidget* w, int stretch, int alignment) {
    if (!w) return;
    // A widget already in this layout is refused before an item is made for it, so nothing is left
    // to free.
    for (const Entry& e : items_)
        if (e.item->widget() == w) return;
    auto* item = new QWidgetItem(w);
    item->setAlignment(alignment);
    // Lets eventFilter() see the widget being shown or hidden.
    w->installEventFilter(this);
    items_.insert(items_.begin() + insertionIndex(index), Entry{item, clampStretch(stretch)});
    invalidate();
}

void QBoxLayout::addLayout(QLayout* layout, int stretch) { insertLayout(-1, layout, stretch); }

void QBoxLayout::insertLayout(int index, QLayout* layout, int stretch) {
    // A layout that already belongs to another layout or to a widget is refused and stays with its
    // owner.
    if (!layout || layout->parentLayout() || layout->mainWidget()) return;
    // Refuses this layout itself and its ancestors: a cycle would make the recursive size queries
    // endless.
    for (const QLayout* l = this; l; l = l->parentLayout())
        if (l == layout) return;
    layout->setParentLayout(this);
    layout->setParentObject(this);
    items_.insert(items_.begin() + insertionIndex(index), Entry{layout, clampStretch(stretch)});
    invalidate();
}

void QBoxLayout::addSpacing(int size) { insertSpacing(-1, size); }

void QBoxLayout::insertSpacing(int index, int size) {
    // Fixed along the direction and 0 across it, so the spacer takes its length without making the
    // row taller or the column wider.
    QSpacerItem* s = horizontal()
                         ? new QSpacerItem(size, 0, QSizePolicy::Fixed, QSizePolicy::Minimum)
                         : new QSpacerItem(0, size, QSizePolicy::Minimum, QSizePolicy::Fixed);
    insertItem(index, s);
}

void QBoxLayout::addStretch(int stretch) { insertStretch(-1, stretch); }

void QBoxLayout::insertStretch(int index, int stretch) {
    // Even with a stretch of 0 the spacer is marked as expanding, so it still grows in the second
    // pass of share().
    QSpacerItem* s = horizontal()
                         ? new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum)
                         : new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    insertItem(index, s, stretch);
}

QLayoutItem* QBoxLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)].item : nullptr;
}

// Hands the item to the caller, who must delete it. The event filter and parent links are cut
// first, so this layout keeps no hold on it. An index out of range gives null.
QLayoutItem* QBoxLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)].item;
    items_.erase(items_.begin() + index);
    if (QWidget* w = item->widget()) w->removeEventFilter(this);
    if (QLayout* l = item->layout()) {
        l->setParentLayout(nullptr);
        l->setParentObject(nullptr);
    }
    invalidate();
    return item;
}

// A width of 0 or more is the inner width of a column and lets items answer with a height for it;
// a negative one leaves their ordinary sizes. The result has one claim per item at the same index,
// ignored ones included, because callers use the index for both lists.
std::vector<QBoxLayout::Claim> QBoxLayout::claims(int width) const {
    const bool horz = horizontal();
    const int space = std::max(spacing(), 0);
    std::vector<Claim> out(items_.size());
    bool first = true;
    for (size_t i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_[i].item;
        Claim& c = out[i];
        const bool empty = item->isEmpty();
        // A hidden widget, or the item of one that was deleted.
        c.ignored = empty && (item->widget() || dynamic_cast<QWidgetItem*>(item));
        if (c.ignored) continue;
        // The gap belongs to the item after it. Widget, spacer, widget with a spacing of 6 gives
        // 0, 0 and 6, so a spacer does not double the gap; empty items at the start do not cause
        // one either.
        c.spaceBefore = (empty || first) ? 0 : space;
        first = first && empty;
        const QSize min = item->minimumSize();
        const QSize hint = item->sizeHint();
        const QSize max = item->maximumSize();
        c.min = horz ? min.width() : min.height();
        c.hint = horz ? hint.width() : hint.height();
        c.max = horz ? max.width() : max.height();
        c.stretch = items_[i].stretch;
        c.expanding = item->expanding() & (horz ? QSizePolicy::Horizontal : QSizePolicy::Vertical);
        if (!horz && width >= 0 && item->hasHeightForWidth()) {
            const int h = item->heightForWidth(width);
            // Minimum and preferred height become the same, so share() cannot squeeze the item
            // below the height its width requires.
            if (h >= 0) c.min = c.hint = h;
        }
        c.min = std::clamp(c.min, 0, MaxSize);
        // The order settles contradictions in favour of the minimum: a minimum of 50 with a
        // maximum of 30 and a hint of 20 gives 50 for all three.
        c.max = std::clamp(c.max, c.min, MaxSize);
        c.hint = std::clamp(c.hint, c.min, c.max);
    }
    return out;
}

// Divides room, which excludes gaps and margins, by one of three rules: minimum sizes when it is
// too small, shrunken preferred sizes when it lies between the sums, and preferred sizes plus
// extra otherwise. Ignored items get 0.
std::vector<int> QBoxLayout::share(const std::vector<Claim>& claims, int room) {
    const size_t n = claims.size();
    std::vector<int64_t> sizes(n, 0);
    std::vector<int64_t> max(n, 0);
    int64_t sumMin = 0;
    int64_t sumHint = 0;
    for (size_t i = 0; i < n; ++i) {
        if (claims[i].ignored) continue;
        sumMin += claims[i].min;
        sumHint += claims[i].hint;
        max[i] = claims[i].max;
    }
    // The minimum is kept even when the items then run past the available length.
    if (room <= sumMin) {
        for (size_t i = 0; i < n; ++i)
            if (!claims[i].ignored) sizes[i] = claims[i].min;
    } else if (room < sumHint) {
        // Each item gives up part of what lies between its preferred and
        // its minimum size, in proportion to that.
        const int64_t deficit = sumHint - room;
        // Above 0 here, since room lies between the two sums. Preferred 100 and 50, minimum 40 and
        // 30, room 110: the deficit is 40 and the slack 80, so the items give up 30 and 10 and end
        // at 70 and 40.
        const int64_t total = sumHint - sumMin;
        int64_t acc = 0;
        int64_t taken = 0;
        for (size_t i = 0; i < n; ++i) {
            if (claims[i].ignored) continue;
            acc += claims[i].hint - claims[i].min;
            const int64_t upto = acc * deficit / total;
            sizes[i] = claims[i].hint - (upto - taken);
            taken = upto;
        }
    } else {
        for (size_t i = 0; i < n; ++i)
            if (!claims[i].ignored) sizes[i] = claims[i].hint;
        int64_t extra = room - sumHint;
        std::vector<int64_t> weight(n, 0);
        // Extra room goes first to items with a stretch factor, then to expanding ones, and last
        // to every item, each pass getting what the one before could not place. Two items
        // preferring 20 with stretch 1 and 3 and a room of 80 become 30 and 50.
        for (size_t i = 0; i < n; ++i) weight[i] = claims[i].ignored ? 0 : claims[i].stretch;
        extra = grow(sizes, max, weight, extra);
        for (size_t i = 0; i < n; ++i) weight[i] = !claims[i].ignored && claims[i].expanding;
        extra = grow(sizes, max, weight, extra);
        for (size_t i = 0; i < n; ++i) weight[i] = !claims[i].ignored;
        // What is still left when all are at their maximum stays unused at the end of the row or
        // column.
        grow(sizes, max, weight, extra);
    }
    std::vector<int> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<int>(sizes[i]);
    return out;
}

// The two member pointers must name the same kind of size: one picks the claim summed along the
// direction, the other the item size whose largest extent counts across it. A row of 30x10 and
// 40x16 with spacing 6 and margin 4 gives 84x24.
QSize QBoxLayout::summedSize(int Claim::*along, QSize (QLayoutItem::*itemSize)() const) const {
    const bool horz = horizontal();
    const std::vector<Claim> cs = claims();
    int64_t length = 0;
    int across = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        if (cs[i].ignored) continue;
        length += cs[i].spaceBefore + cs[i].*along;
        const QSize s = (items_[i].item->*itemSize)();
        across = std::max(across, horz ? s.height() : s.width());
    }
    const int m2 = 2 * std::max(margin(), 0);
    const int a = saturate(length + m2);
    const int c = saturate(int64_t(across) + m2);
    return horz ? QSize(a, c) : QSize(c, a);
}

QSize QBoxLayout::sizeHint() const { return summedSize(&Claim::hint, &QLayoutItem::sizeHint); }

QSize QBoxLayout::minimumSize() const { return summedSize(&Claim::min, &QLayoutItem::minimumSize); }

QSize QBoxLayout::maximumSize() const {
    const bool horz = horizontal();
    const std::vector<Claim> cs = claims();
    int64_t along = 0;
    int across = MaxSize;
    int acrossMin = 0;
    bool any = false;
    for (size_t i = 0; i < cs.size(); ++i) {
        if (cs[i].ignored) continue;
        any = true;
        along += cs[i].spaceBefore + cs[i].max;
        const QSize s = items_[i].item->maximumSize();
        const QSize mn = items_[i].item->minimumSize();
        across = std::min(across, horz ? s.height() : s.width());
        acrossMin = std::max(acrossMin, horz ? mn.height() : mn.width());
    }
    // Without a visible item or spacer the layout sets no limit.
    if (!any) return {MaxSize, MaxSize};
    const int m2 = 2 * std::max(margin(), 0);
    const int a = saturate(along + m2);
    // Across the direction the tightest maximum counts, but not below the largest minimum: maxima
    // of 20 and 50 with a minimum of 30 give 30.
    const int c = saturate(int64_t(std::max(across, acrossMin)) + m2);
    return horz ? QSize(a, c) : QSize(c, a);
}

QSizePolicy::ExpandData QBoxLayout::expanding() const {
    int e = 0;
    const int along = horizontal() ? QSizePolicy::Horizontal : QSizePolicy::Vertical;
    const std::vector<Claim> cs = claims();
    for (size_t i = 0; i < cs.size(); ++i) {
        if (cs[i].ignored) continue;
        e |= items_[i].item->expanding();
        // A stretch factor makes the layout want room along its direction even when the item
        // itself does not expand.
        if (cs[i].stretch > 0) e |= along;
    }
    return static_cast<QSizePolicy::ExpandData>(e);
}

bool QBoxLayout::isEmpty() const {
    // Also true for a layout without items.
    return std::all_of(items_.begin(), items_.end(),
                       [](const Entry& e) { return e.item->isEmpty(); });
}

bool QBoxLayout::hasHeightForWidth() const {
    return std::any_of(items_.begin(), items_.end(), [](const Entry& e) {
        return !e.item->isEmpty() && e.item->hasHeightForWidth();
    });
}

int QBoxLayout::heightForWidth(int w) const {
    const int m = std::max(margin(), 0);
    const int inner = std::max(w - 2 * m, 0);
    int64_t h = 0;
    if (horizontal()) {
        const std::vector<Claim> cs = claims();
        int64_t spaces = 0;
        for (const Claim& c : cs)
            if (!c.ignored) spaces += c.spaceBefore;
        // A row has to split the width just as place() will, since an item's height depends on the
        // width it really gets; the tallest item then decides.
        const std::vector<int> widths =
            share(cs, static_cast<int>(std::max<int64_t>(inner - spaces, 0)));
        for (size_t i = 0; i < cs.size(); ++i) {
            if (cs[i].ignored) continue;
            QLayoutItem* item = items_[i].item;
            const int ih = item->hasHeightForWidth() ? item->heightForWidth(widths[i])
                                                     : item->sizeHint().height();
            h = std::max<int64_t>(h, ih);
        }
    } else {
        // A column gives every item the full inner width, so the heights and gaps simply add up.
        for (const Claim& c : claims(inner))
            if (!c.ignored) h += c.spaceBefore + c.hint;
    }
    return saturate(h + 2 * m);
}

void QBoxLayout::setGeometry(const QRect& r) {
    // Stores the rectangle even for a call made during placing, so the next round below works with
    // the newest one.
    QLayout::setGeometry(r);
    // Placing a widget can make this layout stale again (a widget that
    // changes with its size); lay out once more then, a few times at most.
    if (placing_) {
        placeAgain_ = true;
        return;
    }
    placing_ = true;
    for (int round = 0; round < 4; ++round) {
        placeAgain_ = false;
        place(geometry());
        if (!placeAgain_) break;
    }
    placing_ = false;
}

void QBoxLayout::place(const QRect& r) {
    const bool horz = horizontal();
    const int m = std::max(margin(), 0);
    const QRect inner = r.adjusted(m, m, -m, -m);
    // Only a column passes its width on; in a row the widths are not known until share() has run.
    const std::vector<Claim> cs = claims(horz ? -1 : std::max(inner.width(), 0));
    int64_t spaces = 0;
    for (const Claim& c : cs)
        if (!c.ignored) spaces += c.spaceBefore;
    const int length = horz ? inner.width() : inner.height();
    const std::vector<int> sizes =
        share(cs, static_cast<int>(std::max<int64_t>(length - spaces, 0)));
    const bool reversed = dir_ == RightToLeft || dir_ == BottomToTop;
    int pos = 0;
    // Placing a widget runs its resize handling, which might change this
    // list; the index is checked each time (and the layout is redone then).
    for (size_t i = 0; i < items_.size() && i < cs.size(); ++i) {
        if (cs[i].ignored) continue;
        pos += cs[i].spaceBefore;
        // Reversed directions count from the far end: in a length of 100 with a gap of 6, sizes 30
        // and 20 start at 70 and 44.
        const int start = reversed ? length - pos - sizes[i] : pos;
        pos += sizes[i];
        const QRect cell = horz ? QRect(inner.x() + start, inner.y(), sizes[i], inner.height())
                                : QRect(inner.x(), inner.y() + start, inner.width(), sizes[i]);
        items_[i].item->setGeometry(cell);
    }
}

bool QBoxLayout::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
        for (const Entry& entry : items_) {
            if (entry.item->widget() == watched) {
                // The claims change with visibility, because a hidden widget gives up both its
                // length and its gap.
                invalidate();
                break;
            }
        }
    }
    // The filter only watches; the widget still gets its event.
    return false;
}
