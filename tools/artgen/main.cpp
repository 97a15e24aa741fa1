// Draws the program's pictures into <out>/img and <out>/res and its desktop
// icon into <out>/icons/hicolor, checks that each one reads back, and puts
// the program's pictures, enlarged, on <out>/contact_sheet.png.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "GifWriter.h"
#include "Icons.h"
#include "QPainter.h"
#include "QPixmap.h"

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Makes the folders of path below out (out itself included).
void makeFoldersFor(const std::string& out, const std::string& relative) {
    ::mkdir(out.c_str(), 0755);
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1))
        ::mkdir((out + "/" + relative.substr(0, slash)).c_str(), 0755);
}

// Writes the picture (GIF or PNG by its name) and reads it back; a null
// image when either fails.
QImage writeAndReadBack(const std::string& out, const Picture& pic) {
    makeFoldersFor(out, pic.file);
    const std::string path = out + "/" + pic.file;
    const bool wrote =
        endsWith(path, ".gif") ? writeGif(pic.image, path) : pic.image.save(path.c_str());
    const QPixmap check(path.c_str());
    if (!wrote || check.isNull() || check.size() != pic.image.size()) {
        std::fprintf(stderr, "artgen: could not write %s\n", path.c_str());
        return QImage();
    }
    return check.image();
}

QImage enlarged(const QImage& img, int factor) {
    QImage out(img.width() * factor, img.height() * factor);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, img.pixel(x / factor, y / factor));
    return out;
}

// Each picture as read back from its file, at its own size and enlarged
// (pixels as squares), five to a row; the rows are repeated on white, on a
// selection colour and on dark.
QImage contactSheet(const std::vector<QImage>& pictures) {
    constexpr int Large = 96, TileW = 48 + Large + 16, TileH = Large + 8, PerRow = 5;
    const int rows = (static_cast<int>(pictures.size()) + PerRow - 1) / PerRow;
    const QColor backgrounds[3] = {QColor(255, 255, 255), QColor(180, 200, 240),
                                   QColor(40, 40, 48)};
    QImage sheet(PerRow * TileW, 3 * rows * TileH, QImage::Format_RGB32);
    QPainter p(&sheet);
    for (int band = 0; band < 3; ++band) {
        p.fillRect(QRect(0, band * rows * TileH, sheet.width(), rows * TileH), backgrounds[band]);
        for (size_t i = 0; i < pictures.size(); ++i) {
            const QImage& pic = pictures[i];
            const int x = static_cast<int>(i) % PerRow * TileW;
            const int y = (band * rows + static_cast<int>(i) / PerRow) * TileH;
            p.drawImage(x + 4, y + 4, pic);
            p.drawImage(x + 56, y + 4, enlarged(pic, Large / std::max(pic.width(), pic.height())));
        }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [ICON_SIZE...]\n", argv[0]);
        return 2;
    }
    // The desktop icon's sizes follow the folder, one number of pixels each.
    std::vector<int> iconSizes;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "artgen: icon size \"%s\" is not a number of pixels (1-1024)\n",
                         argv[i]);
            return 2;
        }
        iconSizes.push_back(static_cast<int>(size));
    }
    const std::string out = argv[1];

    std::vector<QImage> readBack;
    for (const Picture& pic : drawAllPictures()) {
        readBack.push_back(writeAndReadBack(out, pic));
        if (readBack.back().isNull()) return 1;
    }
    for (const Picture& pic : drawDesktopIcons(iconSizes))
        if (writeAndReadBack(out, pic).isNull()) return 1;
    if (!contactSheet(readBack).save((out + "/contact_sheet.png").c_str())) {
        std::fprintf(stderr, "artgen: could not write the contact sheet\n");
        return 1;
    }
    return 0;
}
