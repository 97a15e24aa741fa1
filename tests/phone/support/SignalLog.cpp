/*
 * Turns widget signals into a single ordered log and supplies the small pictures and rows the list
 * and tab tests need. The constructor gives each spy a callback that first writes the event and
 * then runs the test's hook, if one is set. Nothing arrives until watchList or watchTabs connects
 * the spies to a widget. Hooks are looked up at each emission, so a test may set or change them
 * after connecting.
 */
#include "SignalLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "QKeyEvent.h"
#include "QPainter.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZNavTabWidget.h"

SignalLog::SignalLog() {
    // The callbacks capture this, so a SignalLog has to stay at the address where it was built.
    highlighted.onEmission = [this](const SignalSpy& spy) {
        // The newest recorded value is read, which relies on the spy storing an emission before it
        // calls back.
        const int index = spy.ints().back();
        // The event is logged before the hook runs. If the hook for row 3 selects that row, the
        // log reads "highlighted(3)", "selected(3)", in the order of cause and effect.
        events.push_back("highlighted(" + std::to_string(index) + ")");
        if (onHighlighted) onHighlighted(index);
    };
    selected.onEmission = [this](const SignalSpy& spy) {
        const int index = spy.ints().back();
        events.push_back("selected(" + std::to_string(index) + ")");
        if (onSelected) onSelected(index);
    };
    clicked.onEmission = [this](const SignalSpy& spy) {
        // The text names no row; the item itself is passed to the hook and kept in clickedItems().
        events.push_back("clicked");
        if (onClicked) onClicked(spy.pointers<ZListBoxItem>().back());
    };
    currentChanged.onEmission = [this](const SignalSpy& spy) {
        events.push_back("currentChanged");
        if (onCurrentChanged) onCurrentChanged(spy.pointers<QWidget>().back());
    };
}

void SignalLog::watchList(ZListBox* list) {
    // A connection that fails is reported as a test failure, but the remaining ones are still
    // tried.
    EXPECT_TRUE(highlighted.watch(list, SIGNAL(highlighted(int))));
    EXPECT_TRUE(selected.watch(list, SIGNAL(selected(int))));
    EXPECT_TRUE(clicked.watch(list, SIGNAL(clicked(ZListBoxItem*))));
}

void SignalLog::watchTabs(ZNavTabWidget* tabs) {
    EXPECT_TRUE(currentChanged.watch(tabs, ZNavTabWidget::currentChangedSignal));
}

// The base class handler is not called, so the key has no effect beyond being noted.
void KeySink::keyPressEvent(QKeyEvent* e) { keys.push_back(e->key()); }

namespace {

QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    // The image must start out transparent, because disc compares its coverage with the alpha
    // already there.
    img.fill(0);
    return img;
}

// Covers the pixels of a disc (with soft edges) in a colour.
void disc(QImage& img, double cx, double cy, double r, QRgb color) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // For the left note head, centre (6.5, 15) and r = 3.4, pixel (9, 14) lies about 3.04
            // away and gets alpha 219, while (10, 14) at about 4.03 is skipped.
            const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
            if (cover <= 0) continue;
            const int a = static_cast<int>(std::lround(cover * 255));
            // The stronger coverage wins and nothing is blended, so a pixel that is already opaque
            // keeps its old colour.
            if (a > qAlpha(img.pixel(x, y)))
                img.setPixel(x, y, (color & 0x00ffffffu) | (QRgb(a) << 24));
        }
}

}  // namespace

QPixmap folderIcon() {
    QImage img = blank(18, 18);
    QPainter p(&img);
    const QColor edge(176, 116, 20);
    p.fillRect(QRect(1, 3, 7, 3), QColor(232, 168, 48));
    p.fillRect(QRect(1, 5, 16, 11), QColor(246, 194, 72));
    p.fillRect(QRect(2, 8, 14, 7), QColor(252, 214, 112));
    p.setPen(edge);
    p.drawLine(1, 3, 7, 3);
    p.drawLine(7, 3, 8, 5);
    p.drawRect(QRect(1, 5, 16, 11));
    return QPixmap::fromImage(img);
}

QPixmap fileIcon() {
    QImage img = blank(18, 18);
    QPainter p(&img);
    p.fillRect(QRect(3, 1, 12, 16), QColor(255, 255, 255));
    p.setPen(QColor(96, 104, 120));
    p.drawLine(3, 1, 10, 1);
    p.drawLine(10, 1, 14, 5);
    p.drawLine(14, 5, 14, 16);
    p.drawLine(3, 16, 14, 16);
    p.drawLine(3, 1, 3, 16);
    p.drawLine(10, 1, 10, 5);
    p.drawLine(10, 5, 14, 5);
    p.setPen(QColor(70, 120, 200));
    // Lines of text at y = 8, 10, 12 and 14, the last one cut short like the end of a paragraph.
    for (int y = 8; y <= 14; y += 2) p.drawLine(5, y, y == 14 ? 9 : 12, y);
    return QPixmap::fromImage(img);
}

QPixmap videoIcon() {
    QImage img = blank(20, 20);
    QPainter p(&img);
    p.fillRect(QRect(1, 3, 18, 14), QColor(44, 48, 60));
    for (int x = 2; x < 18; x += 3) {
        p.fillRect(QRect(x, 4, 2, 2), QColor(236, 236, 236));
        p.fillRect(QRect(x, 14, 2, 2), QColor(236, 236, 236));
    }
    // The picture area covers rows 7 to 12, the same six rows the play mark fills with widths 1,
    // 2, 3, 3, 2, 1.
    p.fillRect(QRect(3, 7, 14, 6), QColor(70, 140, 230));
    // A play mark: a small triangle pointing right.
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(8, 7 + i, std::min(i, 5 - i) + 1, 1), QColor(255, 255, 255));
    return QPixmap::fromImage(img);
}

QPixmap audioIcon() {
    QImage img = blank(20, 20);
    // The heads use the same colour as the stems, 0xc03c78 being (192, 60, 120), so the parts join
    // into one shape.
    disc(img, 6.5, 15.0, 3.4, 0xffc03c78u);
    disc(img, 14.5, 13.0, 3.4, 0xffc03c78u);
    QPainter p(&img);
    p.fillRect(QRect(9, 3, 2, 12), QColor(192, 60, 120));
    p.fillRect(QRect(17, 2, 2, 11), QColor(192, 60, 120));
    p.fillRect(QRect(9, 2, 10, 3), QColor(192, 60, 120));
    return QPixmap::fromImage(img);
}

QPixmap swatch(int size, QRgb color) {
    QImage img(size, size, QImage::Format_ARGB32);
    // The alpha is part of the colour, so an opaque swatch needs 0xff in the top byte.
    img.fill(color);
    return QPixmap::fromImage(img);
}

ZListBoxItem* makeRow(ZListBox* list, const QString& text, const QPixmap& icon) {
    auto* row = new ZListBoxItem(list, "%I%M");
    // Column 0 holds the icon and column 1 the text, the column rowTexts reads back. The caller
    // still passes the row to insertItem.
    row->setPixmap(0, icon);
    row->appendSubItem(1, text, false, nullptr);
    return row;
}

std::vector<std::string> rowTexts(const ZListBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i) ? list->item(i)->getSubItemText(1, 0, false).utf8() : "?");
    return out;
}
