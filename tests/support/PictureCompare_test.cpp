// The shared picture comparison, on pictures made here: what it lets pass,
// what it catches, and the files it leaves for a developer to look at.
#include "PictureCompare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "QImage.h"
#include "TempDir.h"

namespace {

// Sixteen either way keeps every channel of Paper inside its byte: 0xd0 + 16 is 0xe0 and 0xd0 - 16
// is 0xc0. The cases below can therefore add to a whole pixel without a carry into the next
// channel.
constexpr int Tolerance = 16;
constexpr QRgb Paper = 0xffd0d0d0;

// A small picture with some structure, so a changed pixel is not the only
// thing that is not uniform.
QImage picture() {
    QImage img(12, 8, QImage::Format_ARGB32);
    img.fill(Paper);
    for (int x = 0; x < 12; ++x) img.setPixel(x, 3, qRgb(20, 40, 200));
    img.setPixel(5, 6, qRgb(240, 100, 10));
    return img;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// A reference written from picture() in one folder, the output folder apart.
class Compare : public ::testing::Test {
protected:
    // The variable goes first: left set by the caller's environment, it would make every
    // comparison rewrite the reference and pass. A failed ASSERT here keeps the test body from
    // running on missing folders.
    void SetUp() override {
        unsetenv("TRIVANE_UPDATE_REFERENCES");
        ASSERT_FALSE(refs.path.empty());
        ASSERT_FALSE(out.path.empty());
        ASSERT_TRUE(picture().save(compare.reference.c_str()));
    }
    // Runs even when an ASSERT ends the test early, so the switch cannot leak into later tests of
    // the same process.
    void TearDown() override { unsetenv("TRIVANE_UPDATE_REFERENCES"); }

    TempDir refs{"references"};
    TempDir out{"compare-output"};
    // Must stay below refs and out: members are initialised in declaration order, and this one
    // takes its paths from both.
    PictureCompare compare{refs.file("shot.png"), out.path, "shot", Tolerance};
};

}  // namespace

// Probes both sides of the limit one channel at a time. Red at 0xe0 is 16 away from 0xd0 and
// passes, 0xe1 is 17 away and fails. The alpha case keeps the colour and moves 0xff to 0x80, a
// difference of 127, so it fails on alpha alone.
TEST_F(Compare, OnePixelChangedWithinToleranceMatchesBeyondItFails) {
    struct Case {
        const char* what;
        QRgb pixel;  // put at (7, 1), over Paper
        bool matches;
    } cases[] = {
        {"unchanged", Paper, true},
        {"red off by the tolerance", 0xffd0d0d0 + (Tolerance << 16), true},
        {"blue off by the tolerance, down", 0xffd0d0d0 - Tolerance, true},
        {"red off by one more", 0xffd0d0d0 + ((Tolerance + 1) << 16), false},
        {"green far off", 0xffd0ffd0, false},
        {"blue far off", 0xffd0d000, false},
        {"alpha only", 0x80d0d0d0, false},
    };
    for (const Case& c : cases) {
        // A fresh picture for each case, so that exactly one pixel differs and changes do not add
        // up.
        QImage shot = picture();
        shot.setPixel(7, 1, c.pixel);
        const ::testing::AssertionResult r = compare(shot);
        EXPECT_EQ(static_cast<bool>(r), c.matches) << c.what << ": " << r.message();
        // Files only for a mismatch; a later match clears them away.
        EXPECT_EQ(exists(compare.actualPath()), !c.matches) << c.what;
        EXPECT_EQ(exists(compare.diffPath()), !c.matches) << c.what;
    }
}

TEST_F(Compare, MismatchWritesTheRenderingAndMarksOnlyTheChangedPixelInTheDiff) {
    QImage shot = picture();
    // Against Paper's 208 in each channel this is off by 47 in red and blue and by 208 in green,
    // yet it must count as one differing pixel.
    shot.setPixel(7, 1, qRgb(255, 0, 255));
    const ::testing::AssertionResult r = compare(shot);
    ASSERT_FALSE(r);
    const std::string message = r.message();
    EXPECT_NE(message.find("1 pixels differ"), std::string::npos) << message;
    EXPECT_NE(message.find("first at 7,1"), std::string::npos) << message;
    EXPECT_NE(message.find(compare.actualPath()), std::string::npos) << message;
    EXPECT_NE(message.find(compare.diffPath()), std::string::npos) << message;

    QImage actual, diff;
    ASSERT_TRUE(actual.load(compare.actualPath().c_str()));
    ASSERT_TRUE(diff.load(compare.diffPath().c_str()));
    // Both sizes are asserted because the loop below reads all three pictures by the bounds of
    // shot.
    ASSERT_EQ(actual.size(), shot.size());
    ASSERT_EQ(diff.size(), shot.size());
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            EXPECT_EQ(actual.pixel(x, y), shot.pixel(x, y)) << x << "," << y;
            // The mask drops alpha. Grey has three equal channels, so a pixel within tolerance can
            // never be taken for pure red. A count of one together with the check at (7, 1) proves
            // that no other pixel is marked.
            if ((diff.pixel(x, y) & 0xffffff) == 0xff0000) ++red;
        }
    EXPECT_EQ(red, 1);
    EXPECT_EQ(diff.pixel(7, 1) & 0xffffff, 0xff0000u);
}

TEST_F(Compare, OtherSizeOrNoReferenceFailsAndKeepsTheRendering) {
    // One column wider than the 12x8 reference, so the failure has to come from the size, which
    // the message must give.
    QImage wider(13, 8, QImage::Format_ARGB32);
    wider.fill(Paper);
    ::testing::AssertionResult r = compare(wider);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("13x8"), std::string::npos) << r.message();
    EXPECT_TRUE(exists(compare.actualPath()));

    std::filesystem::remove(compare.reference);
    r = compare(picture());
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("TRIVANE_UPDATE_REFERENCES"), std::string::npos)
        << r.message();
    EXPECT_TRUE(exists(compare.actualPath()));
}

TEST_F(Compare, UpdateSwitchRewritesTheReference) {
    QImage shot = picture();
    shot.setPixel(0, 0, qRgb(0, 0, 0));
    // This first mismatch leaves an .actual.png behind, which gives the check after the update
    // something to find removed.
    ASSERT_FALSE(compare(shot));

    setenv("TRIVANE_UPDATE_REFERENCES", "1", 1);
    EXPECT_TRUE(compare(shot));
    EXPECT_FALSE(exists(compare.actualPath()));
    unsetenv("TRIVANE_UPDATE_REFERENCES");

    // With the switch off again, a pass can only come from the reference now on disk. The plain
    // picture fails against it, since (0, 0) is 208 there and 0 in the new reference.
    EXPECT_TRUE(compare(shot));
    EXPECT_FALSE(compare(picture()));
    // Any other value is no switch.
    setenv("TRIVANE_UPDATE_REFERENCES", "0", 1);
    EXPECT_FALSE(compare(picture()));
}

TEST(TempDirTest, EmptyFolderRemovedWithItsContent) {
    std::string path;
    {
        TempDir dir("tempdir-test");
        // Copied out because dir is gone by the time the last check needs the path.
        path = dir.path;
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_TRUE(std::filesystem::is_empty(path));
        EXPECT_EQ(dir.file("a"), path + "/a");
        std::filesystem::create_directories(dir.file("deep/er"));
        EXPECT_TRUE(writeFile(dir.file("deep/er/bytes"), {1, 2, 3}));
        EXPECT_EQ(std::filesystem::file_size(dir.file("deep/er/bytes")), 3u);
        // The folder "missing" was not created, and writeFile makes no folders itself.
        EXPECT_FALSE(writeFile(dir.file("missing/bytes"), {1}));
        // The same tag while the first folder still exists must give a different path.
        TempDir other("tempdir-test");
        EXPECT_NE(other.path, path);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}
