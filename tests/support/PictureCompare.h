#pragma once

#include <gtest/gtest.h>

#include <string>

#include "QImage.h"

// Compares a rendered picture with a reference picture.
//
// The rule: every channel (red, green, blue and alpha) of every pixel must be
// within tolerance of the reference. On a mismatch, or with no reference
// yet, the rendered picture is written to <outputDir>/<name>.actual.png and,
// when the sizes agree, the differences to <outputDir>/<name>.diff.png
// (pixels beyond tolerance in red, the others in grey, darker the more they
// differ); the failure message names both files. Files of an earlier failed
// run are removed when the picture matches.
//
// With TRIVANE_UPDATE_REFERENCES=1 in the environment the reference is
// written from the rendered picture instead, and the check passes.
struct PictureCompare {
    std::string reference;  // path of the reference PNG
    std::string outputDir;  // where .actual.png and .diff.png go
    std::string name;       // base name of those files
    int tolerance = 0;      // per channel, 0..255

    ::testing::AssertionResult operator()(const QImage& image) const;

    std::string actualPath() const { return outputDir + "/" + name + ".actual.png"; }
    std::string diffPath() const { return outputDir + "/" + name + ".diff.png"; }
};

// The usual call: references/<name>.png beside the test's sources, files of
// a mismatch in the test's build folder.
#if defined(TEST_SOURCE_DIR) && defined(TEST_BINARY_DIR)
inline ::testing::AssertionResult matchesReference(const QImage& image, const std::string& name,
                                                   int tolerance) {
    return PictureCompare{std::string(TEST_SOURCE_DIR) + "/references/" + name + ".png",
                          TEST_BINARY_DIR, name, tolerance}(image);
}
#endif
