/*
 * Fills a pixmap's one QImage from a file, from encoded bytes, from XPM text or from another
 * image, and hands that image out for painting. Files and byte buffers go through ImageIO with the
 * same side limit, while XPM text is parsed here in the order header, colour table, pixel rows. A
 * failure shows as a null image: the two loaders assign whatever ImageIO returned and then test
 * it, so a failed load also drops the picture held before.
 */
#include "QPixmap.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "ImageIO.h"
#include "ToolkitResources.h"

using phonetk::ImageIO;
using phonetk::ToolkitResources;

namespace {

bool isRegularFile(const char* path) {
    struct stat st {};
    // stat() follows symbolic links, so a link to a regular file counts as one.
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An XPM colour value: "None", "#rgb", "#rrggbb" or a few common names.
bool parseXpmColor(const std::string& v, QRgb* out) {
    if (v == "None" || v == "none") {
        *out = 0;
        return true;
    }
    if (!v.empty() && v[0] == '#' && (v.size() == 4 || v.size() == 7)) {
        // One digit per channel for "#rgb", two for "#rrggbb": (4 - 1) / 3 = 1 and (7 - 1) / 3 =
        // 2.
        const size_t digits = (v.size() - 1) / 3;
        int channel[3];
        for (int i = 0; i < 3; ++i) {
            int value = 0;
            for (size_t k = 0; k < digits; ++k) {
                const int h = hexDigit(v[1 + i * digits + k]);
                if (h < 0) return false;
                value = value * 16 + h;
            }
            // A single digit is repeated: d is 13, and 13 * 17 = 221 = 0xdd, so f reaches the full
            // 255.
            channel[i] = digits == 1 ? value * 17 : value;
        }
        *out = qRgb(channel[0], channel[1], channel[2]);
        return true;
    }
    static const std::map<std::string, QRgb> names = {
        {"black", 0xff000000u}, {"white", 0xffffffffu}, {"red", 0xffff0000u},
        {"green", 0xff00ff00u}, {"blue", 0xff0000ffu},  {"gray", 0xffa0a0a4u},
        {"grey", 0xffa0a0a4u},  {"yellow", 0xffffff00u}};
    const auto it = names.find(v);
    if (it == names.end()) return false;
    *out = it->second;
    return true;
}

QImage parseXpm(const char* const* xpm) {
    if (!xpm || !xpm[0]) return {};
    int w = 0, h = 0, ncolors = 0, cpp = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &w, &h, &ncolors, &cpp) != 4) return {};
    if (w <= 0 || h <= 0 || w > ImageIO::MaxDimension || h > ImageIO::MaxDimension) return {};
    // The array carries no length, so the header's counts decide what is read: ncolors entries
    // from index 1, then h rows from index 1 + ncolors. A null entry among them ends the parse.
    if (ncolors <= 0 || ncolors > 4096 || cpp <= 0 || cpp > 4) return {};

    std::map<std::string, QRgb> palette;
    for (int i = 0; i < ncolors; ++i) {
        const char* line = xpm[1 + i];
        if (!line || std::strlen(line) < static_cast<size_t>(cpp)) return {};
        const std::string key(line, static_cast<size_t>(cpp));
        // After the key: pairs of "<context> <value>"; the "c" context wins.
        const char* p = line + cpp;
        QRgb color = 0;
        bool found = false;
        char context[16];
        char value[64];
        int consumed = 0;
        // %n is not counted in sscanf's result, hence 2 for a full pair. The widths 15 and 63
        // leave room for the terminating null in each buffer.
        while (std::sscanf(p, " %15s %63s%n", context, value, &consumed) == 2) {
            // The first pair is taken whatever its context, and a later "c" replaces it: "m white
            // c #ff0000" ends up red. A value that is skipped here is never parsed, so it cannot
            // fail the image.
            if (std::strcmp(context, "c") == 0 || !found) {
                if (!parseXpmColor(value, &color)) return {};
                found = true;
            }
            p += consumed;
        }
        if (!found) return {};
        // A key defined twice keeps its last colour.
        palette[key] = color;
    }

    QImage image(w, h, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < h; ++y) {
        const char* row = xpm[1 + ncolors + y];
        // A row may be longer than w * cpp characters; the rest is ignored.
        if (!row || std::strlen(row) < static_cast<size_t>(w) * cpp) return {};
        QRgb* dst = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const auto it = palette.find(std::string(row + x * cpp, static_cast<size_t>(cpp)));
            if (it == palette.end()) return {};
            dst[x] = it->second;
        }
    }
    return image;
}

}  // namespace

QPixmap::QPixmap(int w, int h) : img(w, h, QImage::Format_ARGB32) {}

QPixmap::QPixmap(const QString& fileName, const char* format, int colorMode) {
    load(fileName, format, colorMode);
}

QPixmap::QPixmap(const char* const* xpm) : img(parseXpm(xpm)) {}

bool QPixmap::load(const QString& fileName, const char*, int) {
    QString path = fileName;
    // A file in the working directory wins over a resource of the same name. When neither exists,
    // the name goes to ImageIO unchanged and the load fails there.
    if (!fileName.isEmpty() && !fileName.contains("/") && !isRegularFile(fileName.latin1())) {
        const QString found = ToolkitResources::find(fileName);
        if (!found.isNull()) path = found;
    }
    img = ImageIO::readFile(path.latin1(), ImageIO::IconMaxSide);
    return !img.isNull();
}

bool QPixmap::loadFromData(const uint8_t* data, size_t size) {
    img = ImageIO::decode(data, size, ImageIO::IconMaxSide);
    return !img.isNull();
}

QPixmap QPixmap::fromImage(const QImage& image) {
    QPixmap p;
    p.img = image;
    return p;
}

void QPixmap::fill(const QColor& color) { img.fill(color.rgb()); }

// The pointer is to this pixmap's own member, so it must not outlive the pixmap.
QImage* QPixmap::imageForPainting() {
    img.bits();  // detaches
    return &img;
}
