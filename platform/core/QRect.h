#pragma once

#include "QPoint.h"
#include "QSize.h"

// An axis-aligned rectangle. As in the classic toolkit, right() and bottom()
// are inclusive: right() == left() + width() - 1. The default rectangle is
// empty (left 0, top 0, right -1, bottom -1).
class QRect {
public:
    QRect() = default;
    QRect(int left, int top, int width, int height) : x1(left), y1(top), w(width), h(height) {}
    QRect(const QPoint& topLeft, const QSize& size)
        : x1(topLeft.x()), y1(topLeft.y()), w(size.width()), h(size.height()) {}

    int left() const { return x1; }
    int top() const { return y1; }
    int right() const { return x1 + w - 1; }
    int bottom() const { return y1 + h - 1; }
    int x() const { return x1; }
    int y() const { return y1; }
    int width() const { return w; }
    int height() const { return h; }
    QPoint topLeft() const { return {x1, y1}; }
    QSize size() const { return {w, h}; }
    QPoint center() const { return {x1 + w / 2, y1 + h / 2}; }

    bool isEmpty() const { return w <= 0 || h <= 0; }
    bool isValid() const { return !isEmpty(); }
    bool contains(const QPoint& p) const {
        return p.x() >= x1 && p.y() >= y1 && p.x() < x1 + w && p.y() < y1 + h;
    }

    void setRect(int left, int top, int width, int height) {
        x1 = left;
        y1 = top;
        w = width;
        h = height;
    }
    void moveTopLeft(const QPoint& p) {
        x1 = p.x();
        y1 = p.y();
    }
    void moveBy(int dx, int dy) {
        x1 += dx;
        y1 += dy;
    }
    void setSize(const QSize& s) {
        w = s.width();
        h = s.height();
    }
    QRect translated(int dx, int dy) const { return {x1 + dx, y1 + dy, w, h}; }
    // The rectangle shrunk by m pixels on each side.
    QRect adjusted(int dl, int dt, int dr, int db) const {
        return {x1 + dl, y1 + dt, w - dl + dr, h - dt + db};
    }

    // Intersection; empty when the two do not overlap.
    QRect intersect(const QRect& o) const;
    // Smallest rectangle holding both; an empty operand is ignored.
    QRect unite(const QRect& o) const;
    QRect operator&(const QRect& o) const { return intersect(o); }
    QRect operator|(const QRect& o) const { return unite(o); }

    friend bool operator==(const QRect& a, const QRect& b) = default;

private:
    int x1 = 0;
    int y1 = 0;
    int w = 0;
    int h = 0;
};
