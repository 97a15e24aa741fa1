// The progress view shown while converting: its texts, its time figures, its
// Cancel key, and how it looks over the main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "Phone.h"
#include "PictureCompare.h"
#include "QFontMetrics.h"
#include "SignalSpy.h"
#include "ZListBoxItem.h"
#include "ZProgressDlg.h"

TEST(ProgressTimes, ClockTextLikeAClock) {
    const struct {
        long ms;
        const char* text;
    } cases[] = {
        {-1, "--"},
        {-60000, "--"},
        {0, "0:00"},
        {999, "0:00"},
        {1000, "0:01"},
        {7500, "0:07"},
        {59999, "0:59"},
        {60000, "1:00"},
        {750000, "12:30"},
        {3599999, "59:59"},
        {3600000, "1:00:00"},
        {3723000, "1:02:03"},
        {36000000, "10:00:00"},
        {360000000, "100:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZProgressDlg::clockText(c.ms), c.text) << c.ms;
}

TEST(ProgressTimes, TimeLeftAtTheSamePaceOnceThereIsSomethingToGoBy) {
    const struct {
        long elapsed, done, total;
        long left;
    } cases[] = {
        {10000, 5000, 0, -1},  // length unknown
        {10000, 5000, -1, -1},
        {10000, 0, 60000, -1},       // nothing done yet
        {999, 500, 60000, -1},       // under a second spent: too early to tell
        {1000, 30000, 60000, 1000},  // half done in a second: a second to go
        {10000, 15000, 60000, 30000},
        {12000, 25000, 60000, 17000},  // 16.8 s rounds up to 17 s
        {10000, 59999, 60000, 1000},   // a little left is still a second
        {10000, 60000, 60000, 0},      // all done
        {10000, 70000, 60000, 0},
        // Long runs do not overflow: a day in, a thousandth done.
        {86400000L, 3600L, 3600000L, 86313600000L},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZProgressDlg::timeLeftMs(c.elapsed, c.done, c.total), c.left)
            << c.elapsed << " " << c.done << "/" << c.total;
}

namespace {

class ProgressView : public OffscreenAppTest {};

}  // namespace

TEST_F(ProgressView, ShowsFormatOutputAndTimesAsTold) {
    ZProgressDlg view("MP4", "/home/u/clip.mp4");
    view.show();
    EXPECT_EQ(view.getMainWidgetTitle(), "Converting");
    EXPECT_EQ(view.formatText(), "MP4");
    EXPECT_EQ(view.outputText(), "/home/u/clip.mp4");
    // Before any figure: nothing done, no estimate.
    EXPECT_EQ(view.percentText(), "");
    EXPECT_EQ(view.spentText(), "0:00");
    EXPECT_EQ(view.leftText(), "--");

    const struct {
        long done, total, elapsed;
        const char* percent;
        const char* spent;
        const char* left;
    } steps[] = {
        {0, 60000, 400, "0%", "0:00", "--"},
        {6000, 60000, 900, "10%", "0:00", "--"},  // under a second: no estimate yet
        {25200, 60000, 12000, "42%", "0:12", "0:17"},
        {60000, 60000, 30000, "100%", "0:30", "0:00"},
        {9000, 0, 31000, "", "0:31", "--"},  // an input of unknown length
    };
    for (const auto& s : steps) {
        view.setPosition(s.done, s.total);
        view.setElapsed(s.elapsed);
        EXPECT_EQ(view.percentText(), s.percent) << s.done << "/" << s.total;
        EXPECT_EQ(view.spentText(), s.spent) << s.elapsed;
        EXPECT_EQ(view.leftText(), s.left) << s.done << "/" << s.total << " in " << s.elapsed;
    }
}

// The output's name is shown as path rows show it: bytes read as text, and a
// path too long loses whole folders in its middle, keeping the file name.
TEST_F(ProgressView, OutputNameIsShortenedAsPathRowsAre) {
    const std::string longPath =
        "/home/someone/Videos/holidays/2026/summer at the lake/edited/final/clip.mp4";
    ZProgressDlg view("3GP", QString::fromLatin1(longPath.c_str()));
    view.show();
    const QString shown = view.outputText();
    EXPECT_NE(shown.utf8(), longPath);
    EXPECT_TRUE(shown.startsWith("/home/")) << shown.utf8();
    EXPECT_TRUE(shown.endsWith("/clip.mp4")) << shown.utf8();
    EXPECT_NE(shown.utf8().find("\xE2\x80\xA6"), std::string::npos) << shown.utf8();
    EXPECT_LE(QFontMetrics(view.font()).width(shown), view.width() - 16);
    EXPECT_EQ(shown, ZListBoxItem::elided(view.font(), QString::fromUtf8(longPath.c_str()),
                                          view.width() - 16, ZListBoxItem::ElidePath));

    ZProgressDlg latin("AC3", "/m/m\xfasica.ac3");  // a Latin-1 name
    EXPECT_EQ(latin.outputText().utf8(), "/m/m\xc3\xbasica.ac3");
}

// Cancel: the right soft key, Escape, or a click on the key's half of the
// bar; once, however often it is pressed. Other keys do nothing.
TEST_F(ProgressView, CancelComesFromTheRightSoftKeyEscapeOrAClick) {
    const struct {
        const char* name;
        std::vector<int> keys;
        bool click;
        bool cancelled;
    } cases[] = {
        {"right soft key", {Qt::Key_F2}, false, true},
        {"Escape", {Qt::Key_Escape}, false, true},
        {"pressed twice", {Qt::Key_F2, Qt::Key_Escape}, false, true},
        {"click on Cancel", {}, true, true},
        {"other keys",
         {Qt::Key_F1, Qt::Key_Return, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Space},
         false,
         false},
    };
    for (const auto& c : cases) {
        ZProgressDlg view("AVI", "/tmp/out.avi");
        view.show();
        SignalSpy cancelled;
        ASSERT_TRUE(cancelled.watch(&view, "2cancelled()"));
        offscreen().pressAll(c.keys);
        if (c.click) click(QPoint(200, 310));
        EXPECT_EQ(view.isCancelled(), c.cancelled) << c.name;
        EXPECT_EQ(cancelled.count(), c.cancelled ? 1 : 0) << c.name;
    }
}

// Over the main window, half-way and at the start, as the user sees it.
TEST(ProgressViewPictures, HalfWayAndAtTheStart) {
    Phone phone;
    ZProgressDlg* view = nullptr;
    phone.then([&] {
        view = new ZProgressDlg("MP4",
                                "/home/someone/Videos/holidays/2026/summer at the lake/clip.mp4");
        view->show();
        phone.app().flush();
        EXPECT_TRUE(matchesReference(phone.app().frame(), "progress_view_start", 24));
        view->setPosition(25200, 60000);
        view->setElapsed(12000);
        phone.app().flush();
        EXPECT_TRUE(matchesReference(phone.app().frame(), "progress_view", 24));
        delete view;
    });
    EXPECT_EQ(phone.run(), 0);
}
