/*
 * Compares a rendered picture with a stored reference, pixel by pixel and within a tolerance.
 * Files from an earlier run are removed first; then the reference is either rewritten, in update
 * mode, or loaded and checked for size before the pixels are read. A failed comparison leaves the
 * rendered picture on disk, and a difference picture too when the sizes agree.
 */
#include "PictureCompare.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

bool updating() {
    const char* update = std::getenv("TRIVANE_UPDATE_REFERENCES");
    return update && std::string(update) == "1";
}

// The largest difference of a single channel counts, not the sum: (10, 20, 30) against (12, 15,
// 30) with equal alpha gives 5.
int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

}  // namespace

::testing::AssertionResult PictureCompare::operator()(const QImage& image) const {
    const std::string actual = actualPath();
    const std::string diffFile = diffPath();
    // With an error code, remove does not throw when it fails, and a file that is not there is no
    // error.
    std::error_code ec;
    std::filesystem::remove(actual, ec);
    std::filesystem::remove(diffFile, ec);
    if (updating()) {
        if (!image.save(reference.c_str()))
            return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess() << "reference written";
    }
    QImage expected;
    if (!expected.load(reference.c_str())) {
        image.save(actual.c_str());
        return ::testing::AssertionFailure()
               << "no reference " << reference << "; rendered picture written to " << actual
               << " (TRIVANE_UPDATE_REFERENCES=1 makes it the reference)";
    }
    // The loop below reads both pictures at the same coordinates, so the sizes must agree.
    if (expected.size() != image.size()) {
        image.save(actual.c_str());
        return ::testing::AssertionFailure()
               << name << ": rendered " << image.width() << "x" << image.height() << " but "
               << reference << " is " << expected.width() << "x" << expected.height()
               << "; rendered picture: " << actual;
    }
    QImage diff(image.width(), image.height(), QImage::Format_RGB32);
    int bad = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int d = channelDistance(image.pixel(x, y), expected.pixel(x, y));
            // Small differences are made four times stronger to be visible: 0 gives white, 10
            // gives grey 215, and 64 or more gives black. Pixels beyond the tolerance are red
            // instead.
            const int grey = 255 - std::min(255, d * 4);
            diff.setPixel(x, y, d > tolerance ? qRgb(255, 0, 0) : qRgb(grey, grey, grey));
            worst = std::max(worst, d);
            // bad is raised only for pixels beyond the tolerance, and the test for 0 holds just
            // once, so firstX and firstY keep the topmost such pixel, leftmost in its row.
            if (d > tolerance && bad++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (bad == 0) return ::testing::AssertionSuccess();
    image.save(actual.c_str());
    diff.save(diffFile.c_str());
    return ::testing::AssertionFailure()
           << bad << " pixels differ from " << reference << " by more than " << tolerance
           << " (worst " << worst << ", first at " << firstX << "," << firstY
           << "); rendered picture: " << actual << ", differences in red: " << diffFile;
}
