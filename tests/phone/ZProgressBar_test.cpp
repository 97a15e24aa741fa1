// The progress bar: what it counts, the percentage it shows, and how much of
// its track it fills.
#include "ZProgressBar.h"

#include <gtest/gtest.h>

#include "OffscreenApp.h"
#include "PixelProbes.h"
#include "ZStyle.h"

TEST(ProgressBar, PercentageAndTextFollowTheSteps) {
    OffscreenApp phone;
    ZProgressBar bar(nullptr);
    const struct {
        int progress, total;
        int percent;
        const char* text;
        int keptProgress;
    } cases[] = {
        {0, 0, -1, "", 0},  // no total: nothing can be told
        {5, 0, -1, "", 0},  // progress without a total is kept at 0
        {0, 100, 0, "0%", 0},
        {42, 100, 42, "42%", 42},
        {999, 1000, 99, "99%", 999},  // rounded down: 100% only when all is done
        {1000, 1000, 100, "100%", 1000},
        {1500, 1000, 100, "100%", 1000},  // beyond the total: the total
        {-3, 1000, 0, "0%", 0},
        {1, 3, 33, "33%", 1},
        {2000000000, 2100000000, 95, "95%", 2000000000},  // no overflow
    };
    for (const auto& c : cases) {
        bar.setProgress(c.progress, c.total);
        EXPECT_EQ(bar.percentage(), c.percent) << c.progress << "/" << c.total;
        EXPECT_EQ(bar.progressString(), c.text) << c.progress << "/" << c.total;
        EXPECT_EQ(bar.progress(), c.keptProgress) << c.progress << "/" << c.total;
    }
    bar.setTotalSteps(-5);
    EXPECT_EQ(bar.totalSteps(), 0);
    bar.setProgress(3, 10);
    bar.setTotalSteps(2);  // a smaller total holds the progress within it
    EXPECT_EQ(bar.progress(), 2);
    bar.reset();
    EXPECT_EQ(bar.totalSteps(), 0);
    EXPECT_EQ(bar.progress(), 0);
    EXPECT_EQ(bar.progressString(), "");
}

// The highlight fills the share done of the track inside the frame, from the
// left; the rest is track.
TEST(ProgressBar, FillsTheShareDoneFromTheLeft) {
    OffscreenApp phone;
    ZProgressBar bar(nullptr);
    bar.setGeometry(0, 0, 102, 22);  // 100 pixels inside the frame
    const QRgb highlight = ZStyle::current().color(ZStyle::Highlight).rgb();
    const struct {
        int progress, total;
        int filledColumns;
    } cases[] = {{0, 0, 0}, {0, 10, 0}, {1, 4, 25}, {3, 4, 75}, {4, 4, 100}};
    for (const auto& c : cases) {
        bar.setProgress(c.progress, c.total);
        const QImage picture = paintWidget(bar);
        // A row near the bottom edge, below the percentage's text.
        const int y = 19;
        int filled = 0;
        for (int x = 1; x <= 100; ++x) filled += picture.pixel(x, y) == highlight ? 1 : 0;
        EXPECT_EQ(filled, c.filledColumns) << c.progress << "/" << c.total;
        if (c.filledColumns > 0) {
            EXPECT_EQ(picture.pixel(1, y), highlight);  // it starts at the left
            EXPECT_EQ(picture.pixel(c.filledColumns, y), highlight);
        }
        // The frame stays.
        EXPECT_EQ(picture.pixel(0, y), ZStyle::current().color(ZStyle::Frame).rgb());
        EXPECT_EQ(picture.pixel(101, y), ZStyle::current().color(ZStyle::Frame).rgb());
    }
}
