#pragma once

#include "QApplication.h"
#include "QColor.h"
#include "QRect.h"
#include "QSize.h"

class QPainter;

// The phone toolkit's look: the screen and bar sizes, one palette and a few
// drawing helpers shared by its widgets. Widgets take their sizes and colours
// from here, not from literals of their own.
class ZStyle {
public:
    // The phone screen (the application opens its screen at this size).
    static constexpr int ScreenWidth = QApplication::PhoneScreenWidth;
    static constexpr int ScreenHeight = QApplication::PhoneScreenHeight;
    // The size of the screen in use: the application's, or the phone's when
    // there is no application.
    static QSize screenSize();

    // The header strip along the top of a main window, and the title strip
    // of a message box.
    static constexpr int HeaderHeight = 22;
    // The soft-key bar along the bottom of a window or a message box.
    static constexpr int SoftKeyBarHeight = 26;
    // The tab strip of a tabbed page.
    static constexpr int TabBarHeight = 26;

    static QColor windowBackground() { return QColor(255, 255, 255); }
    static QColor text() { return QColor(20, 24, 32); }
    static QColor headerTop() { return QColor(38, 76, 140); }
    static QColor headerBottom() { return QColor(20, 44, 92); }
    static QColor headerText() { return QColor(255, 255, 255); }
    static QColor barTop() { return QColor(70, 74, 84); }
    static QColor barBottom() { return QColor(28, 30, 36); }
    static QColor barText() { return QColor(255, 255, 255); }
    static QColor highlight() { return QColor(255, 168, 38); }
    static QColor highlightText() { return QColor(20, 24, 32); }
    static QColor frame() { return QColor(120, 128, 140); }
    // The highlight of a list without the focus: the same colour, faint.
    static QColor faintHighlight() { return withAlpha(highlight(), 80); }
    // The line between list rows.
    static QColor rowSeparator() { return withAlpha(frame(), 48); }
    // The track of a scroll indicator (its thumb is frame()).
    static QColor scrollTrack() { return withAlpha(frame(), 40); }
    // The ground of a tab strip.
    static QColor tabBar() { return withAlpha(frame(), 56); }

    // A bar filled with a vertical gradient from top to bottom colour.
    static void paintBar(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom);

private:
    static QColor withAlpha(const QColor& c, int alpha) {
        return QColor(c.red(), c.green(), c.blue(), alpha);
    }
};
