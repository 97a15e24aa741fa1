#pragma once

#include <functional>
#include <ostream>

#include "QImage.h"
#include "QRect.h"
#include "QSize.h"

class QWidget;

// Bounding box of the pixels that differ from background (empty if none).
QRect inkBounds(const QImage& image, QRgb background = 0xffffffff);
// The same within r only.
QRect inkBoundsIn(const QImage& image, const QRect& r, QRgb background = 0xffffffff);
// How many pixels satisfy pred.
int countPixels(const QImage& image, const std::function<bool(QRgb)>& pred);
// Pixels outside r that differ from background.
int changedOutside(const QImage& image, const QRect& r, QRgb background);
// How many pixels in r are exactly color.
int countColor(const QImage& image, const QRect& r, QRgb color);
// How many pixels in r are within 8 of color in each of red, green and blue.
int countNearColor(const QImage& image, const QRect& r, QRgb color);

// Paints widget alone (not its children) into a fresh image filled with
// background, the size of the widget.
QImage paintWidget(QWidget& widget, QRgb background = 0xffffffff);

// Readable failure messages.
void PrintTo(const QRect& r, std::ostream* os);
void PrintTo(const QSize& s, std::ostream* os);
