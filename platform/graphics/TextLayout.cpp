/*
 * Turns a string into placed lines: the constructor filters the characters, splits them at line
 * feeds, wraps or measures each paragraph, and only then positions the lines, since the vertical
 * start depends on how many there are. Widths are sums of the glyph advances FontEngine gives for
 * the font's pixel size and weight, so wrapping, alignment and the bounding rectangle agree. All
 * the work happens at construction; the accessors just return its results.
 */
#include "TextLayout.h"

#include <algorithm>

#include "FontEngine.h"
#include "Qt.h"

namespace phonetk {

namespace {

// Rounds down, where plain division rounds towards zero: -3 gives -2, not -1. Text larger than its
// rectangle thus leans left and up as smaller text does.
int floorDiv2(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// The result has one advance per character at the same index, so a span found by wrap() is valid
// in both the text and the advances.
std::vector<int> advances(const QFont& font, const std::u32string& s) {
    FontEngine& engine = FontEngine::current();
    std::vector<int> adv(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        adv[i] = engine.glyph(s[i], font.pixelSize(), font.bold()).advance;
    return adv;
}

// Greedy wrapping of one paragraph (no line feeds in it) to maxWidth.
void wrap(const std::u32string& p, const std::vector<int>& adv, int maxWidth,
          std::vector<std::pair<size_t, size_t>>& out) {
    const size_t n = p.size();
    // An empty paragraph still yields a line, so a blank line in the text keeps its height.
    if (n == 0) {
        out.emplace_back(0, 0);
        return;
    }
    size_t i = 0;
    bool first = true;
    while (i < n) {
        // A wrapped line does not start with the blanks it was wrapped at;
        // the paragraph's own leading blanks stay.
        if (!first) {
            while (i < n && isBlank(p[i])) ++i;
            // Only blanks were left after the last wrap; they add no empty line.
            if (i == n) break;
        }
        first = false;
        const size_t start = i;
        size_t breakAt = std::string::npos;     // start of the last blank run
        size_t slashBreak = std::string::npos;  // just after the last "/" or "-"
        int w = 0;
        size_t j = i;
        for (; j < n; ++j) {
            // Only the first blank of a run is recorded, so the line ends before the whole run.
            // Blanks at the very start are no break point, as breaking there would give an empty
            // line.
            if (isBlank(p[j]) && j > start && !isBlank(p[j - 1])) breakAt = j;
            // The first character is accepted even when it is wider than maxWidth. Each line
            // therefore consumes something, and the loop ends for a zero or negative width too.
            if (j > start && w + adv[j] > maxWidth) break;
            // Tested after the width check, so the "/" or "-" itself is known to fit.
            if ((p[j] == U'/' || p[j] == U'-') && j + 1 < n && !isBlank(p[j + 1]))
                slashBreak = j + 1;
            w += adv[j];
        }
        if (j == n) {
            out.emplace_back(start, n);
            break;
        }
        // The text before this blank fits whole, so the earlier break points are not needed.
        // Otherwise, with advances of 1 and maxWidth 4, "ab cdef" overflows at index 4, ends its
        // line at breakAt = 2 and resumes at "cdef".
        if (isBlank(p[j])) {
            size_t end = j;
            while (end > start && isBlank(p[end - 1])) --end;
            out.emplace_back(start, end);
            i = j;
        } else if (breakAt != std::string::npos) {
            out.emplace_back(start, breakAt);
            i = breakAt;
        } else if (slashBreak != std::string::npos) {
            // A word longer than the line, such as a path: break after a "/"
            // (or a "-"), so folder and file names stay whole where they can.
            out.emplace_back(start, slashBreak);
            i = slashBreak;
        } else {
            out.emplace_back(start, j);  // a word longer than the line
            i = j;
        }
    }
}

}  // namespace

int TextLayout::width(const QFont& font, const std::u32string& text) {
    FontEngine& engine = FontEngine::current();
    int w = 0;
    for (char32_t c : text) w += engine.glyph(c, font.pixelSize(), font.bold()).advance;
    return w;
}

TextLayout::TextLayout(const QFont& font, const QRect& r, int flags, const QString& text) {
    std::u32string all;
    for (char32_t c : text.toUcs4()) {
        // Dropping carriage returns makes a CR LF pair count as one line feed.
        if (c == U'\r') continue;
        if (c == U'\n' && (flags & Qt::SingleLine)) c = U' ';
        all.push_back(c);
    }
    const bool wordBreak = (flags & Qt::WordBreak) && !(flags & Qt::SingleLine);

    // Empty text gives no lines, while a single line feed gives two empty ones: the text after the
    // last feed is a paragraph even when empty.
    if (!all.empty()) {
        size_t pos = 0;
        for (;;) {
            const size_t nl = all.find(U'\n', pos);
            const std::u32string para =
                all.substr(pos, nl == std::u32string::npos ? std::u32string::npos : nl - pos);
            if (wordBreak) {
                const std::vector<int> adv = advances(font, para);
                std::vector<std::pair<size_t, size_t>> spans;
                wrap(para, adv, r.width(), spans);
                for (const auto& [s, e] : spans) {
                    Line l;
                    l.text = para.substr(s, e - s);
                    // Summed over the span alone, so blanks dropped at a wrap do not shift
                    // right-aligned or centred lines.
                    for (size_t k = s; k < e; ++k) l.width += adv[k];
                    ls.push_back(std::move(l));
                }
            } else {
                Line l;
                l.text = para;
                l.width = width(font, para);
                ls.push_back(std::move(l));
            }
            if (nl == std::u32string::npos) break;
            pos = nl + 1;
        }
    }

    const FontEngine::Metrics m =
        FontEngine::current().cachedMetrics(font.pixelSize(), font.bold());
    const int lineHeight = m.ascent + m.descent;
    const int spacing = lineHeight + m.leading;
    const int n = static_cast<int>(ls.size());
    const int total = n > 0 ? (n - 1) * spacing + lineHeight : 0;

    int top = r.top();
    // Bottom wins over VCenter when both flags are given, as Right wins over HCenter below.
    if (flags & Qt::AlignBottom)
        top = r.top() + r.height() - total;
    else if (flags & Qt::AlignVCenter)
        top = r.top() + floorDiv2(r.height() - total);

    auto lineX = [&](int w) {
        if (flags & Qt::AlignRight) return r.left() + r.width() - w;
        if (flags & Qt::AlignHCenter) return r.left() + floorDiv2(r.width() - w);
        return r.left();
    };

    int left = lineX(0);
    int right = left;
    for (int i = 0; i < n; ++i) {
        Line& l = ls[static_cast<size_t>(i)];
        l.x = lineX(l.width);
        l.baseline = top + i * spacing + m.ascent;
        if (i == 0 || l.x < left) left = l.x;
        if (i == 0 || l.x + l.width > right) right = l.x + l.width;
    }
    bounds = QRect(left, top, right - left, total);
}

}  // namespace phonetk
