#pragma once

#include "QFont.h"
#include "QRect.h"
#include "QSize.h"
#include "QString.h"

// Measurements of text in a font, from the current FontEngine. Widths are
// the sum of the characters' advances, in whole pixels.
class QFontMetrics {
public:
    enum ElideMode { ElideLeft, ElideRight, ElideMiddle };

    explicit QFontMetrics(const QFont& font) : f(font) {}

    int ascent() const;
    int descent() const;
    // ascent() + descent(): the height of one line of text.
    int height() const { return ascent() + descent(); }
    int leading() const;
    // Distance from one baseline to the next.
    int lineSpacing() const { return height() + leading(); }

    // Width of the first len characters of text (all when len < 0).
    int width(const QString& text, int len = -1) const;
    int width(char32_t c) const;

    // The text as it fits into width pixels: unchanged when it fits,
    // otherwise shortened with an ellipsis ("…") in place of the missing
    // part (at the end for ElideRight). Blanks next to the ellipsis are
    // dropped. Empty when not even the ellipsis fits.
    QString elidedText(const QString& text, int width, ElideMode mode = ElideRight) const;

    // The rectangle a line of text covers when drawn with its baseline at
    // y = 0 and starting at x = 0: (0, -ascent(), width, height()).
    QRect boundingRect(const QString& text) const;
    // The rectangle the text covers when drawn into r with these alignment
    // flags (see QPainter::drawText); r's width decides word wrapping.
    QRect boundingRect(const QRect& r, int flags, const QString& text) const;
    // The size of the text laid out with these flags and no width limit.
    QSize size(int flags, const QString& text) const;

    const QFont& font() const { return f; }

private:
    QFont f;
};
