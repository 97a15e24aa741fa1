#pragma once

#include <string>
#include <vector>

#include "QFont.h"
#include "QRect.h"
#include "QString.h"

namespace phonetk {

// Breaks text into lines and places them in a rectangle, for QPainter's
// drawText() and QFontMetrics' boundingRect().
//
//  * A line feed starts a new line, unless Qt::SingleLine is given, which
//    turns line feeds into blanks and makes one line.
//  * With Qt::WordBreak (and not SingleLine) lines are wrapped to the
//    rectangle's width at blanks; the blanks at a wrap are dropped, and a
//    word too long for a line is broken after its last "/" or "-" that fits
//    (a path wraps between folder names), else between characters.
//  * Qt::AlignLeft/AlignRight/AlignHCenter place each line across,
//    Qt::AlignTop/AlignBottom/AlignVCenter the block of lines down (left and
//    top by default). Centred text that does not divide evenly leans left
//    and up.
class TextLayout {
public:
    struct Line {
        std::u32string text;
        int x = 0;         // left edge of the line
        int baseline = 0;  // y of its baseline
        int width = 0;
    };

    TextLayout(const QFont& font, const QRect& r, int flags, const QString& text);

    const std::vector<Line>& lines() const { return ls; }
    // The rectangle covered by the lines' advances and line heights; an
    // empty rectangle at the aligned position when there is no text.
    QRect boundingRect() const { return bounds; }

    // Width of a run of characters in a font.
    static int width(const QFont& font, const std::u32string& text);

private:
    std::vector<Line> ls;
    QRect bounds;
};

}  // namespace phonetk
