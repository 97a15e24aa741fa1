/*
 * Finds the screen size and paints bar gradients one pixel row at a time.
 */
#include "ZStyle.h"

#include "QPainter.h"

QSize ZStyle::screenSize() { return qApp ? qApp->screenSize() : QSize(ScreenWidth, ScreenHeight); }

void ZStyle::paintBar(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom) {
    const int h = r.height();
    for (int i = 0; i < h; ++i) {
        // t runs from 0 to 256, so the last row gets exactly the bottom colour; of 26 rows, row 5
        // has t = 51. A single row takes the top colour instead of dividing by zero.
        const int t = h > 1 ? i * 256 / (h - 1) : 0;
        const QColor c(top.red() + (bottom.red() - top.red()) * t / 256,
                       top.green() + (bottom.green() - top.green()) * t / 256,
                       top.blue() + (bottom.blue() - top.blue()) * t / 256);
        p.fillRect(QRect(r.x(), r.y() + i, r.width(), 1), c);
    }
}
