#pragma once

#include <string>
#include <vector>

#include "QImage.h"

// The program's pictures, drawn from shapes.
struct Picture {
    std::string file;  // relative to the art folder, e.g. "img/video.png"
    QImage image;
};

// The pictures the program loads (img/, res/).
std::vector<Picture> drawAllPictures();

// The program's icon for desktop menus, in the hicolor theme's folders
// (icons/hicolor/NxN/apps/trivane.png), one per size in pixels.
std::vector<Picture> drawDesktopIcons(const std::vector<int>& sizes);
