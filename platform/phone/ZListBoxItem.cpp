/*
 * Splits a type string into icon and text columns, stores pictures and texts for them, and paints
 * them side by side in the rectangle it is given. The constructor fixes the columns; the setters
 * fill them by index and call changed(). paint() gives icon columns a fixed width, shares the rest
 * among the text columns and passes each text it draws through elided(), which shortens only what
 * is too wide. Paths go on to elidePath(), which drops whole folders from the middle.
 */
#include "ZListBoxItem.h"

#include <algorithm>

#include "QFontMetrics.h"
#include "QPainter.h"
#include "Qt.h"
#include "ZStyle.h"

namespace {

// Draws a picture centred in box, shrunk (keeping its proportions) when it
// is larger than the box.
void drawIcon(QPainter& p, const QRect& box, const QPixmap& pixmap) {
    if (pixmap.isNull() || box.isEmpty()) return;
    int w = pixmap.width();
    int h = pixmap.height();
    if (w > box.width() || h > box.height()) {
        // Cross-multiplied to compare proportions without fractions. A picture of 40 by 10 in a
        // box of 20 by 20 gives 800 > 200, so the width is the limit and the result is 20 by 5.
        if (w * box.height() > h * box.width()) {
            // Computed before w is overwritten, as it needs the original width. The minimum of 1
            // keeps a very flat picture from vanishing: 100 by 2 in a box 20 wide would come to 0.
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

// The path shortened by whole folder names: the first folders and the last
// ones (with the file name) are kept, taken alternately from the front and
// the back while they fit, and "…" stands for the folders between.
QString elidePath(const QFontMetrics& fm, const QString& text, int maxWidth) {
    // Whole code points, so that no cut can split a surrogate pair.
    const std::u32string s = text.toUcs4();
    // Cut points: just after each "/" (the slash stays with the front part).
    std::vector<size_t> cuts;
    // Stops before the last character, so a slash at the very end is no cut and the name part is
    // never empty.
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == U'/') cuts.push_back(i + 1);
    const std::u32string ellipsis = U"\u2026";
    auto widthOf = [&](const std::u32string& t) { return fm.width(QString::fromUcs4(t)); };
    if (cuts.empty()) return fm.elidedText(text, maxWidth, QFontMetrics::ElideMiddle);

    // The file name (after the last slash) is kept first, with "…/" before it.
    const std::u32string name = s.substr(cuts.back());
    const std::u32string lead = ellipsis + U"/";
    if (widthOf(lead + name) > maxWidth) {
        // Even the bare name is too wide, so it is shortened within what "…/" leaves. If nothing
        // of it remains, the lead is given up and the name gets the whole width.
        const QString shortName = fm.elidedText(QString::fromUcs4(name), maxWidth - widthOf(lead),
                                                QFontMetrics::ElideMiddle);
        if (!shortName.isEmpty()) return QString::fromUcs4(lead) + shortName;
        return fm.elidedText(QString::fromUcs4(name), maxWidth, QFontMetrics::ElideMiddle);
    }
    // head: characters kept from the front (always ending in "/"); tail: from
    // the back (always starting after a "/"). Grow each by one folder in turn.
    size_t head = 0;
    size_t tailStart = cuts.back();
    size_t nextFront = 0;               // index into cuts for the next head
    size_t nextBack = cuts.size() - 1;  // cuts[nextBack] is tailStart
    auto fits = [&](size_t h, size_t t) {
        return widthOf(s.substr(0, h) + ellipsis + U"/" + s.substr(t)) <= maxWidth;
    };
    bool grew = true;
    // Take "/home/docs/music/song.mp3" with room for 20 characters of equal width. The front gains
    // "/" (11 characters in all), the back gains "music/" (17), then "home/" and "docs/" would
    // each need 22, so the loop ends with "/…/music/song.mp3". One side may go on growing after
    // the other has stopped.
    while (grew) {
        grew = false;
        if (nextFront < cuts.size() && cuts[nextFront] < tailStart &&
            fits(cuts[nextFront], tailStart)) {
            head = cuts[nextFront++];
            grew = true;
        }
        if (nextBack > 0 && cuts[nextBack - 1] > head && fits(head, cuts[nextBack - 1])) {
            tailStart = cuts[--nextBack];
            grew = true;
        }
    }
    // Nothing but a slash between the parts: "…" would not shorten anything.
    if (head + 1 >= tailStart) return fm.elidedText(text, maxWidth, QFontMetrics::ElideMiddle);
    std::u32string out = s.substr(0, head) + ellipsis;
    out += U"/";
    out += s.substr(tailStart);
    return QString::fromUcs4(out);
}

}  // namespace

QString ZListBoxItem::elided(const QFont& font, const QString& text, int width, TextElide elide) {
    const QFontMetrics fm(font);
    // Text that fits comes back unchanged, so elidePath() is only given text that is too wide.
    if (fm.width(text) <= width) return text;
    switch (elide) {
        case ElideMiddle:
            return fm.elidedText(text, width, QFontMetrics::ElideMiddle);
        case ElidePath:
            return elidePath(fm, text, width);
        case ElideEnd:
        default:
            return fm.elidedText(text, width, QFontMetrics::ElideRight);
    }
}

void ZListBoxItem::setTextElide(TextElide elide) {
    elide_ = elide;
    changed();
}

ZListBoxItem::ZListBoxItem(ZListBox* listBox, const QString& itemType)
    : ZListItem(listBox), type_(itemType) {
    const std::u16string& s = type_.utf16();
    // Each "%" takes the next character with it: "I" makes an icon column, anything else a text
    // column. "%I%C" gives icon and text, "%%I" a single text column, since the second "%" is used
    // up and the "I" then stands alone. A "%" at the end is dropped.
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
    // Accepted for a text column as well, but paint() shows this picture only in icon columns; a
    // text column draws the picture of its first sub-item.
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
    // Sub-items pile up in order. paint() draws just the first one; the others can be read with
    // getSubItemText(). The picture is copied, so the caller's pointer is not kept.
    c->subItems.push_back({text, pixmap ? *pixmap : QPixmap()});
    changed();
}

QString ZListBoxItem::getSubItemText(int index, int subIndex, bool) const {
    const Column* c = column(index);
    if (!c || subIndex < 0 || subIndex >= static_cast<int>(c->subItems.size())) return QString();
    return c->subItems[static_cast<size_t>(subIndex)].text;
}

void ZListBoxItem::paint(QPainter& p, const QRect& rect, bool) const {
    const ZStyle& style = ZStyle::current();
    const int iconColumnWidth = style.pixelMetric(ZStyle::PM_ListIconColumnWidth);
    const int iconExtent = style.pixelMetric(ZStyle::PM_ListIconExtent);
    const int textPadding = style.pixelMetric(ZStyle::PM_ListTextPadding);
    int iconColumns = 0;
    for (const Column& c : columns_) iconColumns += c.icon ? 1 : 0;
    const int textColumns = columnCount() - iconColumns;
    const int textSpace = std::max(0, rect.width() - iconColumns * iconColumnWidth);

    const QFontMetrics fm(p.font());
    int x = rect.x();
    int textSeen = 0;
    for (const Column& c : columns_) {
        if (c.icon) {
            const QRect slot(x, rect.y(), iconColumnWidth, rect.height());
            const int extent = std::min(iconExtent, rect.height());
            drawIcon(p,
                     QRect(slot.x() + (slot.width() - extent) / 2,
                           slot.y() + (slot.height() - extent) / 2, extent, extent),
                     c.pixmap);
            x += iconColumnWidth;
            continue;
        }
        // Text columns share what the icons leave; the last takes the rest.
        ++textSeen;
        // With 200 left for three text columns, the first two get 66 each and the last 68, so
        // rounding leaves no gap at the right. The division is reached only in a text column, so
        // textColumns is at least 1 there.
        const int width = textSeen == textColumns ? rect.right() + 1 - x : textSpace / textColumns;
        QRect area(x + textPadding, rect.y(), width - 2 * textPadding, rect.height());
        // Advanced before the checks below, so that an empty column still holds its place and
        // later ones stay aligned between rows.
        x += width;
        if (c.subItems.empty() || area.width() <= 0) continue;
        const SubItem& first = c.subItems.front();
        if (!first.pixmap.isNull()) {
            const int extent = std::min(iconExtent, rect.height());
            drawIcon(p, QRect(area.x(), area.y() + (area.height() - extent) / 2, extent, extent),
                     first.pixmap);
            area = area.adjusted(extent + textPadding, 0, 0, 0);
            if (area.width() <= 0) continue;
        }
        // Sets no pen of its own: the colour is the one ZListBox::paintEvent() chose for a
        // highlighted or plain row.
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine,
                   elided(p.font(), first.text, area.width(), elide_));
    }
}
