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
// (icons/hicolor/NxN/apps/trivane.png), one per size.
inline constexpr int DesktopIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
std::vector<Picture> drawDesktopIcons();
