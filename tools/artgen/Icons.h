#pragma once

#include <string>
#include <vector>

#include "QImage.h"

// The program's pictures, drawn from shapes.
struct Picture {
    std::string file;  // relative to the art folder, e.g. "img/video.png"
    QImage image;
};

std::vector<Picture> drawAllPictures();
