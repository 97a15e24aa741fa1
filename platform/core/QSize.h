#pragma once

#include <algorithm>

// A width and a height. A negative extent means "not set" (an invalid size).
class QSize {
public:
    QSize() = default;
    QSize(int w, int h) : wd(w), ht(h) {}

    int width() const { return wd; }
    int height() const { return ht; }
    void setWidth(int w) { wd = w; }
    void setHeight(int h) { ht = h; }
    bool isValid() const { return wd >= 0 && ht >= 0; }
    bool isEmpty() const { return wd <= 0 || ht <= 0; }

    QSize expandedTo(const QSize& o) const { return {std::max(wd, o.wd), std::max(ht, o.ht)}; }
    QSize boundedTo(const QSize& o) const { return {std::min(wd, o.wd), std::min(ht, o.ht)}; }

    friend bool operator==(const QSize& a, const QSize& b) = default;

private:
    int wd = -1;
    int ht = -1;
};
