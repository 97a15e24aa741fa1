#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "FontEngine.h"
#include "QApplication.h"
#include "QImage.h"
#include "QRect.h"
#include "QWidget.h"

// A font of blocks whose measures follow the pixel size, so that tests know
// where every character goes and can tell sizes apart: each character
// advances size / 2 + 1 pixels; ascent is size - size / 4, descent size / 4,
// leading 2; a glyph is a solid block one pixel narrower than its advance
// from the baseline up to the ascent; blanks have no ink.
class BlockFontEngine : public phonetk::FontEngine {
public:
    static int advance(int px) { return px / 2 + 1; }
    static int ascent(int px) { return px - px / 4; }
    static int descent(int px) { return px / 4; }
    static constexpr int Leading = 2;

    Metrics metrics(int px, bool) override { return {ascent(px), descent(px), Leading}; }
    bool render(char32_t cp, int px, bool bold, Glyph* out) override;
};

// Makes the block font current for its lifetime, then restores the default.
class ScopedBlockFont {
public:
    ScopedBlockFont();
    ~ScopedBlockFont();
    ScopedBlockFont(const ScopedBlockFont&) = delete;
    ScopedBlockFont& operator=(const ScopedBlockFont&) = delete;
};

// An application on the in-memory screen, for tests that show windows.
class OffscreenApp {
public:
    OffscreenApp();
    ~OffscreenApp();
    OffscreenApp(const OffscreenApp&) = delete;
    OffscreenApp& operator=(const OffscreenApp&) = delete;

    // Paints what changed and returns the screen's frame.
    const QImage& frame();

private:
    int argc_ = 1;
    char name_[16] = "layout_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// A widget with preferred and least sizes chosen by the test.
class SizedWidget : public QWidget {
public:
    SizedWidget(QWidget* parent, QSize hint, QSize minHint = QSize(-1, -1))
        : QWidget(parent), hint_(hint), minHint_(minHint) {}
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minHint_; }
    void setHint(QSize s) { hint_ = s; }

private:
    QSize hint_;
    QSize minHint_;
};

// Paints widget alone (not its children) into a fresh image filled with
// background, the size of the widget.
QImage paintWidget(QWidget& widget, QRgb background = 0xffffffff);

// Bounding box of the pixels that differ from background (empty if none).
QRect inkBounds(const QImage& image, QRgb background = 0xffffffff);
// The same within r only.
QRect inkBoundsIn(const QImage& image, const QRect& r, QRgb background = 0xffffffff);
// How many pixels in r are exactly color.
int countColor(const QImage& image, const QRect& r, QRgb color);

// A w x h picture of one opaque colour with a one-pixel frame of another,
// written as a PNG at path; false if it cannot be written.
bool writeIcon(const std::string& path, int w, int h, QRgb fill, QRgb frame);

// A fresh empty directory under the test binary directory, removed with
// everything in it when the object goes.
struct TempDir {
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

// Compares image with references/<name>.png: every channel of every pixel
// within tolerance. On a mismatch, or with no reference yet, the rendered
// image goes to <test binary dir>/<name>.actual.png and the failure says so.
// PHONETK_UPDATE_REFERENCES=1 in the environment (re)writes the reference.
::testing::AssertionResult matchesReference(const QImage& image, const std::string& name,
                                            int tolerance);

// Readable failure messages.
void PrintTo(const QRect& r, std::ostream* os);
void PrintTo(const QSize& s, std::ostream* os);
