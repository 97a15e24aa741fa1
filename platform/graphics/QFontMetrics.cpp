/*
 * Answers questions about text size by asking the current FontEngine for each call, so nothing
 * measured is kept here beyond the font itself. Single characters and line heights come straight
 * from the engine, whole strings go through TextLayout, and rectangles with alignment flags come
 * from a complete layout. Shortening text adds up the character advances itself, because it has to
 * know which characters still fit.
 */
#include "QFontMetrics.h"

#include <algorithm>

#include "FontEngine.h"
#include "Qt.h"
#include "TextLayout.h"

using phonetk::FontEngine;
using phonetk::TextLayout;

namespace {

const FontEngine::Metrics& metricsOf(const QFont& f) {
    return FontEngine::current().cachedMetrics(f.pixelSize(), f.bold());
}

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

int QFontMetrics::ascent() const { return metricsOf(f).ascent; }
int QFontMetrics::descent() const { return metricsOf(f).descent; }
int QFontMetrics::leading() const { return metricsOf(f).leading; }

int QFontMetrics::width(const QString& text, int len) const {
    std::u32string s = text.toUcs4();
    if (len >= 0) {
        // len counts UTF-16 units, as QString positions do.
        s = (len < text.length() ? text.left(len) : text).toUcs4();
    }
    return TextLayout::width(f, s);
}

int QFontMetrics::width(char32_t c) const {
    return FontEngine::current().glyph(c, f.pixelSize(), f.bold()).advance;
}

// Works on whole code points, so a character outside the 16-bit range is kept or dropped as one.
// The ellipsis is paid for first and characters are then added while they fit. With advances of 7,
// an ellipsis of 10 and maxWidth 40, the budget is 30: ElideMiddle turns "abcdef" (42) into
// "ab…ef" (38).
QString QFontMetrics::elidedText(const QString& text, int maxWidth, ElideMode mode) const {
    const std::u32string s = text.toUcs4();
    std::vector<int> adv(s.size());
    int total = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        adv[i] = width(s[i]);
        total += adv[i];
    }
    if (total <= maxWidth) return text;
    const char32_t ellipsis = U'\u2026';
    const int budget = maxWidth - width(ellipsis);
    if (budget < 0) return QString("");

    size_t head = 0;  // characters kept from the front
    size_t tail = 0;  // characters kept from the back
    int used = 0;
    const size_t n = s.size();
    if (mode == ElideRight) {
        while (head < n && used + adv[head] <= budget) used += adv[head++];
    } else if (mode == ElideLeft) {
        while (tail < n && used + adv[n - 1 - tail] <= budget) used += adv[n - 1 - tail++];
    } else {
        // Alternate sides, front first, until neither fits.
        bool grew = true;
        while (grew && head + tail < n) {
            grew = false;
            if (head + tail < n && used + adv[head] <= budget) {
                used += adv[head++];
                grew = true;
            }
            // Tested again because the front may just have taken the last free character.
            if (head + tail < n && used + adv[n - 1 - tail] <= budget) {
                used += adv[n - 1 - tail++];
                grew = true;
            }
        }
    }
    while (head > 0 && isBlank(s[head - 1])) --head;
    while (tail > 0 && isBlank(s[n - tail])) --tail;
    std::u32string out = s.substr(0, head);
    out.push_back(ellipsis);
    out.append(s, n - tail, tail);
    return QString::fromUcs4(out);
}

QRect QFontMetrics::boundingRect(const QString& text) const {
    return QRect(0, -ascent(), width(text), height());
}

QRect QFontMetrics::boundingRect(const QRect& r, int flags, const QString& text) const {
    return TextLayout(f, r, flags, text).boundingRect();
}

QSize QFontMetrics::size(int flags, const QString& text) const {
    // The rectangle's zero width would otherwise act as the wrapping limit.
    const int noWrap = flags & ~Qt::WordBreak;  // wrapping needs a width; there is none
    return TextLayout(f, QRect(0, 0, 0, 0), noWrap, text).boundingRect().size();
}
