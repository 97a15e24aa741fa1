#pragma once

#include <string>

#include "QImage.h"

// Writes an image as a GIF with giflib: pixels at least half opaque keep
// their colour (reduced to at most 255 colours), the rest become the
// transparent index 0.
bool writeGif(const QImage& image, const std::string& path);
