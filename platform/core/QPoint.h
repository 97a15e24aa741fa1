/*
 * Holds an x and y pair with component-wise arithmetic. The binary operators take their left
 * operand by value and run the compound form on that copy, so neither argument changes.
 */
#pragma once

// A point on the screen, in pixels.
class QPoint {
public:
    QPoint() = default;
    QPoint(int x, int y) : xp(x), yp(y) {}

    int x() const { return xp; }
    int y() const { return yp; }
    void setX(int x) { xp = x; }
    void setY(int y) { yp = y; }
    // A default-constructed point and a real point at the origin both count as null.
    bool isNull() const { return xp == 0 && yp == 0; }

    QPoint& operator+=(const QPoint& p) {
        xp += p.xp;
        yp += p.yp;
        return *this;
    }
    QPoint& operator-=(const QPoint& p) {
        xp -= p.xp;
        yp -= p.yp;
        return *this;
    }
    friend QPoint operator+(QPoint a, const QPoint& b) { return a += b; }
    friend QPoint operator-(QPoint a, const QPoint& b) { return a -= b; }
    friend bool operator==(const QPoint& a, const QPoint& b) = default;

private:
    int xp = 0;
    int yp = 0;
};
