/*
 * Gives layout tests a repeatable setting and the means to judge what was drawn. A block font
 * replaces real glyphs and an offscreen application replaces a display, so results do not hang on
 * installed fonts or a screen. Widgets are painted into images, which tests either measure by ink
 * and colour or compare with stored PNG references. The font engine and environment variables are
 * shared by the whole process, so the objects that set them must not overlap with others that need
 * different settings.
 */
#include "LayoutTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "QPainter.h"

using phonetk::FontEngine;

// Each visible character is a solid block one pixel narrower than its advance, so neighbours stay
// apart and text extents can be worked out by hand. With an advance of 8 and an ascent of 10 the
// block is 7 by 10, 70 bytes of full coverage. Space and tab move the pen but leave no ink.
bool BlockFontEngine::render(char32_t cp, int px, bool, Glyph* out) {
    out->advance = advance(px);
    if (cp == U' ' || cp == U'\t') return true;
    out->left = 0;
    out->top = ascent(px);
    out->width = advance(px) - 1;
    out->height = ascent(px);
    out->coverage.assign(static_cast<size_t>(out->width * out->height), 255);
    return true;
}

ScopedBlockFont::ScopedBlockFont() { FontEngine::setCurrent(std::make_unique<BlockFontEngine>()); }

// Clears the engine instead of restoring an earlier one, so nested instances would leave the outer
// scope without its font.
ScopedBlockFont::~ScopedBlockFont() { FontEngine::setCurrent(nullptr); }

OffscreenApp::OffscreenApp() {
    // Both variables are settled before the application is constructed, so a script named in the
    // caller's environment is already gone by then.
    setenv("QWS_DISPLAY", "offscreen", 1);
    unsetenv("QWS_OFFSCREEN_SCRIPT");
    app_ = std::make_unique<QApplication>(argc_, argv_);
}

OffscreenApp::~OffscreenApp() = default;

const QImage& OffscreenApp::frame() {
    // Flushing first lets the frame include painting that is still pending.
    app_->flush();
    return app_->frame();
}

QImage paintWidget(QWidget& widget, QRgb background) {
    // A widget with no width or height still gets an image of at least one pixel.
    QImage img(std::max(widget.width(), 1), std::max(widget.height(), 1));
    img.fill(background);
    QPainter p(&img);
    widget.paintInto(p, widget.rect());
    return img;
}

// Returns the smallest rectangle around the pixels that differ from the background, in image
// coordinates and not relative to r. Ink at (3,2) and (5,4) gives x 3, y 2 and a size of 3 by 3,
// because both edges count. Without ink the result is an empty QRect.
QRect inkBoundsIn(const QImage& image, const QRect& r, QRgb background) {
    const QRect area = r & image.rect();
    int l = 0, t = 0, right = -1, b = -1;
    bool any = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == background) continue;
            if (!any) {
                l = right = x;
                t = b = y;
                any = true;
            }
            l = std::min(l, x);
            right = std::max(right, x);
            t = std::min(t, y);
            b = std::max(b, y);
        }
    }
    return any ? QRect(l, t, right - l + 1, b - t + 1) : QRect();
}

QRect inkBounds(const QImage& image, QRgb background) {
    return inkBoundsIn(image, image.rect(), background);
}

int countColor(const QImage& image, const QRect& r, QRgb color) {
    // Clipping to the image keeps pixel() within bounds when r reaches outside it.
    const QRect area = r & image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == color;
    return n;
}

bool writeIcon(const std::string& path, int w, int h, QRgb fill, QRgb frame) {
    QImage img(w, h);
    img.fill(fill);
    for (int x = 0; x < w; ++x) {
        img.setPixel(x, 0, frame);
        img.setPixel(x, h - 1, frame);
    }
    for (int y = 0; y < h; ++y) {
        img.setPixel(0, y, frame);
        img.setPixel(w - 1, y, frame);
    }
    return img.save(path.c_str());
}

TempDir::TempDir(const std::string& tag) {
    const std::string base =
        std::string(TEST_BINARY_DIR) + "/tmp-" + tag + "-" + std::to_string(::getpid());
    // The process id keeps parallel test programs apart, and leftovers under the same name are
    // cleared first. Two objects with the same tag in one process would share the folder, and the
    // second would empty it.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    path = base;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which matters in a destructor.
    std::filesystem::remove_all(path, ec);
}

::testing::AssertionResult matchesReference(const QImage& image, const std::string& name,
                                            int tolerance) {
    const std::string reference = std::string(TEST_SOURCE_DIR) + "/references/" + name + ".png";
    const std::string actual = std::string(TEST_BINARY_DIR) + "/" + name + ".actual.png";
    const char* update = std::getenv("PHONETK_UPDATE_REFERENCES");
    // Update mode overwrites the reference and passes without comparing anything.
    if (update && std::string(update) == "1") {
        if (!image.save(reference.c_str()))
            return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess();
    }
    QImage expected;
    if (!expected.load(reference.c_str())) {
        image.save(actual.c_str());
        return ::testing::AssertionFailure()
               << "no reference " << reference << "; the rendered image is in " << actual
               << " (PHONETK_UPDATE_REFERENCES=1 writes the reference)";
    }
    // Sizes are compared first because the loop below reads both images at the same coordinates.
    if (expected.size() != image.size()) {
        image.save(actual.c_str());
        return ::testing::AssertionFailure()
               << name << ": size " << image.width() << "x" << image.height() << ", reference "
               << expected.width() << "x" << expected.height() << "; the rendered image is in "
               << actual;
    }
    int bad = 0;
    int worst = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to opaque on both sides, so only the colour channels can differ.
            const QRgb a = image.pixel(x, y) | 0xff000000u;
            const QRgb b = expected.pixel(x, y) | 0xff000000u;
            int d = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
            // d is the largest difference among the three channels: with a tolerance of 2,
            // differences of 3, 0 and 1 make the pixel bad.
            if (d > tolerance) {
                if (bad == 0) first = QPoint(x, y);
                ++bad;
            }
            worst = std::max(worst, d);
        }
    }
    if (bad == 0) {
        // Removes the image an earlier failing run may have left, so an .actual.png does not
        // outlast the failure.
        std::filesystem::remove(actual);
        return ::testing::AssertionSuccess();
    }
    image.save(actual.c_str());
    return ::testing::AssertionFailure()
           << name << ": " << bad << " pixels differ by more than " << tolerance << " (worst "
           << worst << ", first at " << first.x() << "," << first.y()
           << "); the rendered image is in " << actual;
}

// GoogleTest finds these printers through the argument's namespace, so they must stay in the one
// that declares the type.
void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << "x" << r.height() << ")";
}

void PrintTo(const QSize& s, std::ostream* os) {
    *os << "QSize(" << s.width() << "x" << s.height() << ")";
}
