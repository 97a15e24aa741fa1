#include "ZListBoxItem.h"

#include <algorithm>

#include "QFontMetrics.h"
#include "QPainter.h"
#include "Qt.h"

namespace {

// Space between a text and the edges of its column.
constexpr int TextPadding = 4;

// Draws a picture centred in box, shrunk (keeping its proportions) when it
// is larger than the box.
void drawIcon(QPainter& p, const QRect& box, const QPixmap& pixmap) {
    if (pixmap.isNull() || box.isEmpty()) return;
    int w = pixmap.width();
    int h = pixmap.height();
    if (w > box.width() || h > box.height()) {
        if (w * box.height() > h * box.width()) {
            h = std::max(1, h * box.width() / w);
            w = box.width();
        } else {
            w = std::max(1, w * box.height() / h);
            h = box.height();
        }
    }
    const int x = box.x() + (box.width() - w) / 2;
    const int y = box.y() + (box.height() - h) / 2;
    if (w == pixmap.width() && h == pixmap.height())
        p.drawPixmap(x, y, pixmap);
    else
        p.drawPixmap(QRect(x, y, w, h), pixmap);
}

}  // namespace

ZListBoxItem::ZListBoxItem(ZListBox* listBox, const QString& itemType)
    : ZListItem(listBox), type_(itemType) {
    const std::u16string& s = type_.utf16();
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != u'%') continue;
        Column c;
        c.icon = s[i + 1] == u'I';
        columns_.push_back(std::move(c));
        ++i;
    }
    if (columns_.empty()) {
        columns_.resize(2);
        columns_[0].icon = true;
    }
}

ZListBoxItem::~ZListBoxItem() = default;

ZListBoxItem::Column* ZListBoxItem::column(int index) {
    if (index < 0 || index >= columnCount()) return nullptr;
    return &columns_[static_cast<size_t>(index)];
}

const ZListBoxItem::Column* ZListBoxItem::column(int index) const {
    if (index < 0 || index >= columnCount()) return nullptr;
    return &columns_[static_cast<size_t>(index)];
}

bool ZListBoxItem::isIconColumn(int index) const {
    const Column* c = column(index);
    return c && c->icon;
}

void ZListBoxItem::setPixmap(int index, const QPixmap& pixmap) {
    Column* c = column(index);
    if (!c) return;
    c->pixmap = pixmap;
    changed();
}

QPixmap ZListBoxItem::pixmap(int index) const {
    const Column* c = column(index);
    return c ? c->pixmap : QPixmap();
}

void ZListBoxItem::appendSubItem(int index, const QString& text, bool, const QPixmap* pixmap) {
    Column* c = column(index);
    if (!c) return;
    c->subItems.push_back({text, pixmap ? *pixmap : QPixmap()});
    changed();
}

QString ZListBoxItem::getSubItemText(int index, int subIndex, bool) const {
    const Column* c = column(index);
    if (!c || subIndex < 0 || subIndex >= static_cast<int>(c->subItems.size())) return QString();
    return c->subItems[static_cast<size_t>(subIndex)].text;
}

QPixmap ZListBoxItem::getSubItemPixmap(int index, int subIndex) const {
    const Column* c = column(index);
    if (!c || subIndex < 0 || subIndex >= static_cast<int>(c->subItems.size())) return QPixmap();
    return c->subItems[static_cast<size_t>(subIndex)].pixmap;
}

int ZListBoxItem::subItemCount(int index) const {
    const Column* c = column(index);
    return c ? static_cast<int>(c->subItems.size()) : 0;
}

void ZListBoxItem::paint(QPainter& p, const QRect& rect, bool) const {
    int iconColumns = 0;
    for (const Column& c : columns_) iconColumns += c.icon ? 1 : 0;
    const int textColumns = columnCount() - iconColumns;
    const int textSpace = std::max(0, rect.width() - iconColumns * IconColumnWidth);

    const QFontMetrics fm(p.font());
    int x = rect.x();
    int textSeen = 0;
    for (const Column& c : columns_) {
        if (c.icon) {
            const QRect slot(x, rect.y(), IconColumnWidth, rect.height());
            const int extent = std::min(IconExtent, rect.height());
            drawIcon(p,
                     QRect(slot.x() + (slot.width() - extent) / 2,
                           slot.y() + (slot.height() - extent) / 2, extent, extent),
                     c.pixmap);
            x += IconColumnWidth;
            continue;
        }
        // Text columns share what the icons leave; the last takes the rest.
        ++textSeen;
        const int width = textSeen == textColumns ? rect.right() + 1 - x : textSpace / textColumns;
        QRect area(x + TextPadding, rect.y(), width - 2 * TextPadding, rect.height());
        x += width;
        if (c.subItems.empty() || area.width() <= 0) continue;
        const SubItem& first = c.subItems.front();
        if (!first.pixmap.isNull()) {
            const int extent = std::min(IconExtent, rect.height());
            drawIcon(p, QRect(area.x(), area.y() + (area.height() - extent) / 2, extent, extent),
                     first.pixmap);
            area = area.adjusted(extent + TextPadding, 0, 0, 0);
            if (area.width() <= 0) continue;
        }
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine,
                   fm.elidedText(first.text, area.width()));
    }
}
