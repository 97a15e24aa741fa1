#pragma once

#include <cstddef>
#include <cstdint>

#include "QColor.h"
#include "QImage.h"
#include "QMetaType.h"
#include "QRect.h"
#include "QSize.h"
#include "QString.h"

// A picture ready to be drawn. Pixmaps are implicitly shared: copying one is
// cheap (list rows copy their icons) and the copies share pixels until one of
// them is changed — loaded, filled or painted on — which gives that one its
// own pixels and leaves the others as they were.
class QPixmap {
public:
    // Accepted where the classic API takes a colour mode; all modes load
    // the picture as it is.
    enum ColorMode { Auto = 0, Color = 1, Mono = 2 };

    // A null pixmap.
    QPixmap() = default;
    // A w x h pixmap, fully transparent.
    QPixmap(int w, int h);
    // Loads a file as load() does; the pixmap is null when that fails.
    QPixmap(const QString& fileName, const char* format = nullptr, int colorMode = 0);
    // From an XPM image held in memory. A null pointer, or data this small
    // parser does not understand, gives a null pixmap.
    explicit QPixmap(const char* const* xpm);

    // Reads a PNG or GIF file, told apart by content (the format name and the
    // colour mode are accepted for compatibility and ignored). A bare file
    // name (no "/") that does not exist in the working directory is looked
    // up in the toolkit's resource folder (ToolkitResources). The path
    // reaches the system as its Latin-1 bytes. On failure the pixmap becomes
    // null and false is returned. A picture whose header declares more than
    // ImageIO::IconMaxSide pixels in either direction is refused before it is
    // decoded; a path that is not a regular file (a FIFO) fails at once.
    bool load(const QString& fileName, const char* format = nullptr, int colorMode = 0);
    // Decodes PNG or GIF data, with the same bound as load().
    bool loadFromData(const uint8_t* data, size_t size);

    bool isNull() const { return img.isNull(); }
    int width() const { return img.width(); }
    int height() const { return img.height(); }
    QSize size() const { return img.size(); }
    QRect rect() const { return img.rect(); }
    bool hasAlpha() const { return img.hasAlphaChannel(); }

    // The pixels (shared with the pixmap; cheap).
    const QImage& image() const { return img; }
    QImage toImage() const { return img; }
    static QPixmap fromImage(const QImage& image);

    void fill(const QColor& color);
    QPixmap scaled(int w, int h) const { return fromImage(img.scaled(w, h)); }

    // Equal for pixmaps that share their pixels.
    int64_t cacheKey() const { return img.cacheKey(); }
    bool isDetached() const { return img.isDetached(); }

    // The pixels, made private to this pixmap, for painting on it.
    QImage* imageForPainting();

private:
    QImage img;
};

Q_DECLARE_METATYPE_NAME(QPixmap)
