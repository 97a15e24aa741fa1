/*
 * Builds shapes as closures that answer whether a point lies inside. Parameters are captured by
 * value, so a shape stays usable after the call that made it. The operators take shapes over into
 * a new closure, which lets combined shapes be nested freely.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double Pi = 3.14159265358979323846;
}

Shape circle(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape ellipse(double cx, double cy, double rx, double ry, double angleDegrees) {
    const double a = angleDegrees * Pi / 180;
    const double c = std::cos(a), s = std::sin(a);
    return [=](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        // Turns the point back into the ellipse's own axes, where the plain ellipse equation
        // holds.
        const double u = dx * c + dy * s, v = -dx * s + dy * c;
        return (u * u) / (rx * rx) + (v * v) / (ry * ry) <= 1;
    };
}

Shape rect(double x, double y, double w, double h) {
    // The right and bottom edges are left out, so rectangles side by side do not both claim a
    // shared edge.
    return [=](double px, double py) { return px >= x && px < x + w && py >= y && py < y + h; };
}

Shape roundedRect(double x, double y, double w, double h, double r) {
    return [=](double px, double py) {
        if (px < x || px >= x + w || py < y || py >= y + h) return false;
        // Finds the nearest point of the rectangle shrunk by r; only near a corner can it be
        // further than r away. r must not exceed half of w or h, or clamp would get its bounds
        // reversed.
        const double cx = std::clamp(px, x + r, x + w - r);
        const double cy = std::clamp(py, y + r, y + h - r);
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    };
}

Shape polygon(std::vector<Point> pts) {
    return [pts = std::move(pts)](double x, double y) {
        bool inside = false;
        // j trails i and starts at the last point, which closes the outline; with no points the
        // loop does not run.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            // The first test passes only for edges that cross the height y, so yj - yi is not zero
            // in the division.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside;
    };
}

Shape capsule(double x1, double y1, double x2, double y2, double halfWidth) {
    return [=](double x, double y) {
        const double dx = x2 - x1, dy = y2 - y1;
        const double len2 = dx * dx + dy * dy;
        // A segment of no length becomes a circle around its first point.
        double t = len2 > 0 ? ((x - x1) * dx + (y - y1) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double px = x1 + t * dx - x, py = y1 + t * dy - y;
        return px * px + py * py <= halfWidth * halfWidth;
    };
}

Shape arc(double cx, double cy, double inner, double outer, double a1, double a2) {
    return [=](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        const double d2 = dx * dx + dy * dy;
        if (d2 < inner * inner || d2 > outer * outer) return false;
        double a = std::atan2(dx, -dy) * 180 / Pi;  // 0 at 12 o'clock, clockwise
        if (a < 0) a += 360;
        // a is below 360, so the second test serves ranges that pass 12 o'clock: for 285 to 480, a
        // point at 60 degrees matches as 420.
        return (a >= a1 && a <= a2) || (a + 360 >= a1 && a + 360 <= a2);
    };
}

Shape operator|(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) || b(x, y); };
}

Shape operator-(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && !b(x, y); };
}

Shape operator&(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && b(x, y); };
}
