#pragma once

#include <string>
#include <vector>

#include "QColor.h"
#include "QFont.h"
#include "QImage.h"
#include "QPixmap.h"
#include "QPoint.h"
#include "QRect.h"
#include "QString.h"
#include "Qt.h"

// Draws into a QImage (or a QPixmap's pixels).
//
// Coordinates given to the drawing functions are relative to the painter's
// origin (translate(), setOrigin()), so a widget paints in its own
// coordinates. The clip rectangle is in device (image) coordinates and is
// always inside the image; nothing is ever drawn outside it. Colours with
// alpha below 255 — in fills, the pen, images and glyph edges — are blended
// over what is there (source over).
//
// A painter on a null image or null pointer is inactive: every call does
// nothing.
class QPainter {
public:
    QPainter() = default;
    explicit QPainter(QImage* device) { begin(device); }
    explicit QPainter(QPixmap* device) { begin(device); }
    QPainter(const QPainter&) = delete;
    QPainter& operator=(const QPainter&) = delete;

    bool begin(QImage* device);
    bool begin(QPixmap* device);
    void end();
    bool isActive() const { return dev != nullptr; }
    QImage* device() const { return dev; }

    // Origin, clip, pen and font, kept on a stack.
    void save();
    void restore();

    // Device coordinates; the result is the rectangle's part inside the
    // image. Replaces the previous clip (it does not intersect with it).
    void setClipRect(const QRect& r);
    void setClipRect(int x, int y, int w, int h) { setClipRect(QRect(x, y, w, h)); }
    // Off: the whole image.
    void setClipping(bool on);
    QRect clipRect() const { return st.clip; }

    void translate(int dx, int dy) { st.origin += QPoint(dx, dy); }
    void setOrigin(int x, int y) { st.origin = QPoint(x, y); }
    void setOrigin(const QPoint& p) { st.origin = p; }
    QPoint origin() const { return st.origin; }

    void setPen(const QColor& c) { st.pen = c; }
    const QColor& pen() const { return st.pen; }
    void setFont(const QFont& f) { st.font = f; }
    const QFont& font() const { return st.font; }

    void fillRect(const QRect& r, const QColor& c);
    void fillRect(int x, int y, int w, int h, const QColor& c) { fillRect(QRect(x, y, w, h), c); }
    // A one-pixel outline along the inside of r, in the pen colour.
    void drawRect(const QRect& r);
    void drawRect(int x, int y, int w, int h) { drawRect(QRect(x, y, w, h)); }
    void drawPoint(int x, int y);
    // A one-pixel line in the pen colour, both end points included. Every
    // slope is drawn; each column (or row, for steep lines) gets the pixel
    // nearest to the ideal line.
    void drawLine(int x1, int y1, int x2, int y2);

    void drawImage(int x, int y, const QImage& image);
    // The part sr (in image coordinates) of image, with its top-left at (x, y).
    void drawImage(int x, int y, const QImage& image, const QRect& sr);
    // The part (sx, sy, sw, sh) of the pixmap, a negative sw or sh meaning
    // "to the pixmap's edge".
    void drawPixmap(int x, int y, const QPixmap& pixmap, int sx = 0, int sy = 0, int sw = -1,
                    int sh = -1) {
        drawImage(
            x, y, pixmap.image(),
            QRect(sx, sy, sw < 0 ? pixmap.width() - sx : sw, sh < 0 ? pixmap.height() - sy : sh));
    }
    void drawPixmap(const QPoint& p, const QPixmap& pixmap) { drawPixmap(p.x(), p.y(), pixmap); }
    // Scaled to fill target (smoothly; recently scaled pixmaps are cached).
    void drawPixmap(const QRect& target, const QPixmap& pixmap);

    // One line of text in the pen colour, its baseline at y, starting at x.
    void drawText(int x, int y, const QString& text);
    // Text laid out in r: Qt::AlignLeft/Right/HCenter/Top/Bottom/VCenter,
    // Qt::WordBreak and Qt::SingleLine as described for TextLayout. The text
    // is clipped to r unless Qt::DontClip is given.
    void drawText(const QRect& r, int flags, const QString& text);
    void drawText(int x, int y, int w, int h, int flags, const QString& text) {
        drawText(QRect(x, y, w, h), flags, text);
    }
    // Where drawText(r, flags, text) would put the text.
    QRect boundingRect(const QRect& r, int flags, const QString& text) const;

private:
    struct State {
        QPoint origin;
        QRect clip;
        QColor pen{0, 0, 0};
        QFont font;
    };

    void fillDeviceRect(const QRect& deviceRect, QRgb color);
    void drawTextLine(int x, int baseline, const std::u32string& text, const QRect& clip);

    QImage* dev = nullptr;
    State st;
    std::vector<State> stack;
};
