#pragma once

#include "QColor.h"
#include "QImage.h"
#include "QPainter.h"
#include "Shapes.h"

// A transparent picture that shapes are painted on with anti-aliased edges:
// each pixel's coverage is measured on a grid of samples and the colour is
// laid over what is there with that much opacity, through QPainter.
// Shapes are given in drawing units; scale is pixels per unit, so one drawing
// can be made at several sizes.
class Canvas {
public:
    Canvas(int w, int h, double scale = 1.0);

    void fill(const Shape& shape, const QColor& color);
    // Fills shape with a colour that runs from top (at y0) to bottom (at y1),
    // both in drawing units.
    void fillVertical(const Shape& shape, const QColor& top, const QColor& bottom, double y0,
                      double y1);
    QPainter& painter() { return p; }
    const QImage& image() const { return img; }

private:
    static constexpr int Samples = 8;  // per axis
    QImage img;
    QPainter p;
    double scale;
};
