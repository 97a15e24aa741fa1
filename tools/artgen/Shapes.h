#pragma once

#include <functional>
#include <utility>
#include <vector>

// Shapes for drawing icons: an inside test on continuous coordinates, where
// pixel (x, y) covers [x, x + 1) x [y, y + 1).
using Shape = std::function<bool(double x, double y)>;
using Point = std::pair<double, double>;

Shape circle(double cx, double cy, double r);
Shape ellipse(double cx, double cy, double rx, double ry, double angleDegrees = 0);
Shape rect(double x, double y, double w, double h);
Shape roundedRect(double x, double y, double w, double h, double r);
// Any simple polygon (even-odd rule).
Shape polygon(std::vector<Point> points);
// A thick segment with round ends.
Shape capsule(double x1, double y1, double x2, double y2, double halfWidth);
// Part of a ring between two radii, from angle a1 to a2 (degrees,
// clockwise from 12 o'clock, a1 < a2).
Shape arc(double cx, double cy, double inner, double outer, double a1, double a2);

Shape operator|(Shape a, Shape b);  // union
Shape operator-(Shape a, Shape b);  // a without b
Shape operator&(Shape a, Shape b);  // intersection
