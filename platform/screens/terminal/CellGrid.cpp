#include "terminal/CellGrid.h"

#include <algorithm>
#include <array>
#include <utility>

#include "QImage.h"
#include "terminal/CellFontEngine.h"
#include "terminal/Utf8.h"

namespace phonetk {

namespace {

constexpr int W = CellFontEngine::CellWidth;
constexpr int H = CellFontEngine::CellHeight;
// Halves closer than this (squared RGB distance) are not worth a half block.
constexpr int FaintDetail = 3 * 16 * 16;

struct Found {
    int x;
    int y;
    char32_t cp;
    QRgb ink;
    bool marked;  // a text cursor at its left edge
};

// The most frequent of up to W*H colours, and how often it occurs.
std::pair<QRgb, int> dominant(const QRgb* px, int n) {
    std::array<QRgb, W * H> sorted{};
    std::copy(px, px + n, sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + n);
    QRgb best = n ? sorted[0] : 0;
    int bestCount = 0;
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && sorted[j] == sorted[i]) ++j;
        if (j - i > bestCount) {
            bestCount = j - i;
            best = sorted[i];
        }
        i = j;
    }
    return {best, bestCount};
}

QRgb average(const QImage& img, int x0, int y0, int w, int h) {
    int r = 0, g = 0, b = 0;
    for (int y = y0; y < y0 + h; ++y) {
        const QRgb* row = img.constScanLine(y);
        for (int x = x0; x < x0 + w; ++x) {
            r += qRed(row[x]);
            g += qGreen(row[x]);
            b += qBlue(row[x]);
        }
    }
    const int n = w * h;
    return qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
}

int distance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

CellGrid::CellGrid(int columns, int rows)
    : columns_(std::max(0, columns)), rows_(std::max(0, rows)), cells_(columns_ * rows_) {}

CellGrid CellGrid::fromFrame(const QImage& frame) {
    CellGrid grid(frame.width() / W, frame.height() / H);
    if (grid.cells_.empty()) return grid;

    // 1. the glyphs still intact in the frame
    std::vector<Found> found;
    for (int y = 0; y + H <= frame.height(); ++y) {
        for (int x = 0; x + W <= frame.width();) {
            Found f{x, y, 0, 0, false};
            if (CellFontEngine::read(frame, x, y, &f.cp, &f.ink, &f.marked)) {
                found.push_back(f);
                x += W;  // intact glyphs never overlap
            } else {
                ++x;
            }
        }
    }

    // 2. a copy without the ink: each glyph's ink becomes the colour behind it
    QImage clean = frame.copy();
    std::vector<int> owner(grid.cells_.size(), -1);
    for (size_t i = 0; i < found.size(); ++i) {
        const Found& f = found[i];
        const auto rows = CellFontEngine::pattern(f.cp);
        std::array<QRgb, W * H> behind{};
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 2; x < W; ++x)  // not the left edge, where a cursor may be
                if (!(rows[y] & (0x80 >> x))) behind[n++] = frame.constScanLine(f.y + y)[f.x + x];
        const QRgb bg = dominant(behind.data(), n).first;
        for (int y = 0; y < H; ++y) {
            QRgb* line = clean.scanLine(f.y + y);
            for (int x = 0; x < W; ++x)
                if (rows[y] & (0x80 >> x)) line[f.x + x] = bg;
        }
        // the nearest cell; when two lines of text are closer than a cell,
        // the later one takes the other cell its glyph touches
        const int col = std::min(grid.columns_ - 1, (f.x + W / 2) / W);
        const int nearest = std::min(grid.rows_ - 1, (f.y + H / 2) / H);
        const int other = f.y % H == 0 ? nearest : (nearest * H > f.y ? nearest - 1 : nearest + 1);
        for (int row : {nearest, other}) {
            if (row < 0 || row >= grid.rows_) continue;
            int& o = owner[row * grid.columns_ + col];
            if (o < 0) {
                o = static_cast<int>(i);
                break;
            }
        }
    }

    // 3. each cell from the clean copy
    std::array<QRgb, W * H> px{};
    for (int row = 0; row < grid.rows_; ++row) {
        for (int col = 0; col < grid.columns_; ++col) {
            const int x0 = col * W, y0 = row * H;
            for (int y = 0; y < H; ++y) {
                const QRgb* line = clean.constScanLine(y0 + y) + x0;
                for (int x = 0; x < W; ++x) px[y * W + x] = line[x] | 0xff000000u;
            }
            const auto [bg, count] = dominant(px.data(), W * H);
            Cell& cell = grid.at(col, row);
            const int o = owner[row * grid.columns_ + col];
            if (o >= 0 && found[o].marked) {  // the cursor: the letter in reverse
                cell = Cell{found[o].cp, bg, found[o].ink | 0xff000000u};
            } else if (o >= 0) {
                cell = Cell{found[o].cp, found[o].ink | 0xff000000u, bg};
            } else if (count == W * H) {
                cell = Cell{U' ', bg, bg};
            } else {
                const QRgb top = average(clean, x0, y0, W, H / 2);
                const QRgb bottom = average(clean, x0, y0 + H / 2, W, H / 2);
                const QRgb left = average(clean, x0, y0, W / 2, H);
                const QRgb right = average(clean, x0 + W / 2, y0, W / 2, H);
                const int vertical = distance(top, bottom), horizontal = distance(left, right);
                if (std::max(vertical, horizontal) < FaintDetail)  // a gentle gradient
                    cell = Cell{U' ', average(clean, x0, y0, W, H), average(clean, x0, y0, W, H)};
                else if (horizontal > vertical)
                    cell = Cell{LeftHalf, left, right};
                else
                    cell = Cell{UpperHalf, top, bottom};
            }
        }
    }
    return grid;
}

std::string CellGrid::rowText(int row) const {
    std::string s;
    for (int col = 0; col < columns_; ++col) appendUtf8(s, at(col, row).ch);
    return s;
}

}  // namespace phonetk
