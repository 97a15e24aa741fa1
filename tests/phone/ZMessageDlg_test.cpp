// The message box: it blocks in exec() until one of its keys closes it, sits
// over the window at the bottom of the screen, and wraps long texts.
#include "ZMessageDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "PhoneWindow.h"
#include "QFontMetrics.h"
#include "ZSoftKey.h"
#include "ZStyle.h"

namespace {

// Fixture for the message box tests. Members are built in the order written and destroyed in
// reverse, so the application exists before the window and outlives it, and the journal is there
// before the window takes its address. Calls made through the window land in rec, which lets a
// test prove that a key never got past the box.
class MessageBox : public ::testing::Test {
protected:
    OffscreenApp phone;
    SpyJournal rec;
    PhoneWindow w{&rec};

    // Gives a box on the heap with the phone window as parent. exec() does not delete it, so a
    // test can still question it after it closes, and each caller deletes it itself.
    ZMessageDlg* make(const QString& text,
                      ZMessageDlg::MessageDlgType type = ZMessageDlg::TypeConfirm) {
        return new ZMessageDlg("Title", text, type, 0, w.window, "About", true, 0);
    }
};

}  // namespace

TEST_F(MessageBox, ExecBlocksUntilAKeyClosesIt) {
    // Return, F1 and F2 all confirm a TypeConfirm box, and only Escape gives 0. With TypeYesNo and
    // TypeOK, F2 gives 0 instead.
    struct Case {
        ZMessageDlg::MessageDlgType type;
        int key;
        int result;
    } cases[] = {
        {ZMessageDlg::TypeConfirm, Qt::Key_Return, 1},
        {ZMessageDlg::TypeConfirm, Qt::Key_F1, 1},
        {ZMessageDlg::TypeConfirm, Qt::Key_F2, 1},
        {ZMessageDlg::TypeConfirm, Qt::Key_Escape, 0},
        {ZMessageDlg::TypeOK, Qt::Key_Enter, 1},
        {ZMessageDlg::TypeOK, Qt::Key_F2, 0},
        {ZMessageDlg::TypeYesNo, Qt::Key_F1, 1},
        {ZMessageDlg::TypeYesNo, Qt::Key_F2, 0},
    };
    for (const auto& c : cases) {
        const std::string name = "type " + std::to_string(c.type) + " key " + std::to_string(c.key);
        ZMessageDlg* box = make("/media/card/video.mp4", c.type);
        std::vector<std::string> steps;
        // Both callbacks must be queued before exec(), since that call does not return until the
        // box is closed. They run while it is waiting, one after the other.
        phone.screen().whenIdle([&] {
            steps.push_back("up");
            EXPECT_TRUE(box->isVisible()) << name;
            EXPECT_EQ(qApp->activeWindow(), box) << name;
            // Keys it does not use leave it open.
            phone.screen().postKey(Qt::Key_Up);
            phone.screen().postKey('A', "a");
        });
        // Runs after the keys posted by the first callback were handled, so a box that is still
        // visible here has ignored them. The closing key is posted last; without it exec() would
        // go on waiting.
        phone.screen().whenIdle([&] {
            steps.push_back("still up");
            EXPECT_TRUE(box->isVisible()) << name;
            phone.screen().postKey(c.key);
        });
        const int r = box->exec();
        steps.push_back("returned");
        EXPECT_EQ(r, c.result) << name;
        // The order proves that exec() really blocked: both callbacks ran before it returned.
        EXPECT_EQ(steps, (std::vector<std::string>{"up", "still up", "returned"})) << name;
        EXPECT_FALSE(box->isVisible()) << name;
        EXPECT_EQ(qApp->activeWindow(), w.window) << name;
        delete box;
    }
    // The window underneath got none of those keys.
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(MessageBox, ClickOnItsKeyStripClosesIt) {
    // The right half of a TypeConfirm box gives 1 like the left, although its right label is
    // empty. Only TypeYesNo tells the halves apart.
    struct Case {
        ZMessageDlg::MessageDlgType type;
        bool leftHalf;
        int result;
    } cases[] = {
        {ZMessageDlg::TypeConfirm, true, 1},
        {ZMessageDlg::TypeConfirm, false, 1},
        {ZMessageDlg::TypeYesNo, true, 1},
        {ZMessageDlg::TypeYesNo, false, 0},
    };
    for (const auto& c : cases) {
        ZMessageDlg* box = make("Instruction: Rejected", c.type);
        phone.screen().whenIdle([&] {
            const QRect g = box->geometry();
            // A press on the text does nothing.
            phone.screen().postClick(QPoint(g.x() + g.width() / 2, g.y() + 30));
        });
        phone.screen().whenIdle([&] {
            // ASSERT_TRUE inside a lambda leaves just the lambda, not the test. If the first click
            // had closed the box, the second one is not posted.
            ASSERT_TRUE(box->isVisible());
            const QRect g = box->geometry();
            // Aims 20 pixels in from the left or right edge, and half a bar height above the
            // bottom, which is the middle of the key strip.
            const int x = c.leftHalf ? g.x() + 20 : g.x() + g.width() - 20;
            phone.screen().postClick(QPoint(
                x, g.bottom() - ZStyle::current().pixelMetric(ZStyle::PM_SoftKeyBarHeight) / 2));
        });
        EXPECT_EQ(box->exec(), c.result);
        delete box;
    }
}

TEST_F(MessageBox, SitsAtTheBottomOverTheSoftKeysAndShowsItsKeys) {
    ZMessageDlg* box = make("Saved.");
    box->show();
    const QRect g = box->geometry();
    // bottom() is the last row inside the rectangle, top + height - 1, so a box flush with the
    // screen ends at height - 1.
    EXPECT_EQ(g.bottom(), qApp->screenSize().height() - 1);
    EXPECT_EQ(g.width(), qApp->screenSize().width());
    EXPECT_LT(g.height(), qApp->screenSize().height() / 2);
    EXPECT_EQ(box->leftKeyText(), "OK");
    EXPECT_EQ(box->rightKeyText(), "");
    delete box;
    // A local box goes away at the end of the test body, before the fixture destroys the window
    // that is its parent.
    ZMessageDlg yesNo("Q", "Sure?", ZMessageDlg::TypeYesNo, 0, w.window);
    EXPECT_EQ(yesNo.leftKeyText(), "Yes");
    EXPECT_EQ(yesNo.rightKeyText(), "No");
    EXPECT_TRUE(yesNo.isModal());
    EXPECT_EQ(yesNo.parent(), w.window);
}

TEST_F(MessageBox, LongPathsWrapAndMakeTheBoxTaller) {
    const QString shortText = "/a";
    const QString path =
        "/mnt/mmc/videos/holidays/2007/summer/beach-with-the-whole-family-and-friends.mp4";
    ZMessageDlg* one = make(shortText);
    ZMessageDlg* many = make(path);
    const int line = QFontMetrics(one->font()).height();
    // The short text needs one line, so a difference of two line heights means the path took at
    // least three.
    EXPECT_GE(many->sizeHint().height() - one->sizeHint().height(), 2 * line);
    // Nothing runs past the right edge: the text is inked inside the box.
    many->show();
    const QImage& f = phone.frame();
    const QRect g = many->geometry();
    int dark = 0, darkAtEdge = 0;
    // Skips the top 22 rows and the key strip so that mostly the wrapped text is counted. x runs
    // from 0 because the box is as wide as the screen, which makes frame and box columns the same.
    for (int y = g.top() + 22;
         y < g.bottom() - ZStyle::current().pixelMetric(ZStyle::PM_SoftKeyBarHeight); ++y)
        for (int x = 0; x < g.width(); ++x)
            if (qRed(f.pixel(x, y)) < 80) {
                ++dark;
                if (x >= g.width() - 6) ++darkAtEdge;
            }
    // Guards the next check: with no text drawn, the edge count would be 0 as well and prove
    // nothing.
    EXPECT_GT(dark, 200);
    EXPECT_EQ(darkAtEdge, 0);
    // A very long text is cut, but the box stays below the window's title.
    ZMessageDlg* huge = make(QString(path + " " + path + " " + path + " " + path + " " + path));
    huge->show();
    EXPECT_GE(huge->geometry().top(), 22);
    delete one;
    delete many;
    delete huge;
}

// A path as long as the system allows (4087 bytes), of short folder names.
QString longestPath() {
    // Ten names of 8 bytes, ninety of 9 and 318 of 10 make exactly 4070 bytes. The file name adds
    // 12, giving 4082, and five x's after the first slash fill up to 4087. The length before the
    // insert must not exceed 4087, as the subtraction is unsigned and would wrap to a huge count.
    std::string p;
    for (int i = 0; p.size() < 4070; ++i) p += "/folder" + std::to_string(i);
    p += "/the_end.mp4";
    p.insert(1, std::string(4087 - p.size(), 'x'));
    return QString::fromLatin1(p.c_str());
}

TEST_F(MessageBox, PathsWrapBetweenFolderNamesAndLongOnesScrollToTheirEnd) {
    const QString path = longestPath();
    ASSERT_EQ(path.length(), 4087);
    ZMessageDlg* box = make(path);
    std::vector<QString> lines;
    // The -1 values can match no real line number, so a callback that never ran makes the checks
    // below fail.
    int total = 0, shown = 0, atEnd = -1, afterMore = -1, afterUp = -1;
    QImage top, bottom;
    // Each of the four callbacks reads the effect of the keys posted by the one before, then posts
    // its own. Results go into locals and are compared after exec() returns.
    phone.screen().whenIdle([&] {
        lines = box->wrappedLines();
        total = box->lineCount();
        shown = box->visibleLineCount();
        // copy() keeps the pixels of this moment; frame() only hands out a reference, and the
        // picture changes once the text scrolls.
        top = phone.frame().copy();
        // One press per line is more than the total - shown steps needed, so this also runs
        // against the end.
        for (int i = 0; i < total; ++i) phone.screen().postKey(Qt::Key_Down);
    });
    phone.screen().whenIdle([&] {
        atEnd = box->firstVisibleLine();
        bottom = phone.frame().copy();
        phone.screen().postKey(Qt::Key_Down);
    });
    phone.screen().whenIdle([&] {
        afterMore = box->firstVisibleLine();
        phone.screen().postKey(Qt::Key_Up);
    });
    phone.screen().whenIdle([&] {
        afterUp = box->firstVisibleLine();
        EXPECT_TRUE(box->isVisible());  // scrolling does not close it
        phone.screen().postKey(Qt::Key_Return);
    });
    EXPECT_EQ(box->exec(), 1);

    // Every character is on a line, lines end at a "/" (the first, one long
    // name, is broken where it must be), and the file name is whole on the
    // last line.
    QString joined;
    for (const QString& l : lines) joined += l;
    EXPECT_EQ(joined, path);
    ASSERT_GT(lines.size(), 3u);
    // The first and last lines are left out, having rules of their own. Writing i + 1 < size()
    // avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith("/")) << i << ": " << lines[i].latin1();
    EXPECT_TRUE(lines.back().endsWith("/the_end.mp4") || lines.back() == "the_end.mp4");

    EXPECT_LT(shown, total);
    EXPECT_GE(shown, 3);
    // Line numbers start at 0, so with 100 lines and 8 shown the last position would be 92.
    // Another Down stays there, and a single Up moves back at once, so surplus presses are not
    // saved up.
    EXPECT_EQ(atEnd, total - shown);
    EXPECT_EQ(afterMore, total - shown);
    EXPECT_EQ(afterUp, total - shown - 1);
    EXPECT_FALSE(top == bottom);
    // The box stays below the window's title however long the text.
    EXPECT_GE(box->geometry().top(), 22);
    delete box;
}

TEST_F(MessageBox, IconGoesLeftOfTheTextScaledDownWhenLarge) {
    ZMessageDlg* box = make("Please enter a file name.");
    const int plainHeight = box->sizeHint().height();
    box->setIcon(questionIcon());
    EXPECT_EQ(box->icon().width(), 32);
    EXPECT_GE(box->sizeHint().height(), plainHeight);
    QPixmap big(200, 100);
    big.fill(QColor(10, 200, 10));
    box->setIcon(big);
    box->show();
    const QImage& f = phone.frame();
    const QRect g = box->geometry();
    // The green picture, shrunk to 48 wide, on the left.
    int greenLeft = 0, greenRight = 0;
    // 0xff0ac80a is opaque (10, 200, 10), the fill colour. The 200 by 100 picture keeps its 2:1
    // shape at 48 by 24, and the exact count also requires that scaling leaves the solid colour
    // unchanged.
    for (int y = g.top(); y <= g.bottom(); ++y)
        for (int x = 0; x < g.width(); ++x)
            if (f.pixel(x, y) == 0xff0ac80au) (x < 60 ? greenLeft : greenRight)++;
    EXPECT_EQ(greenLeft, 48 * 24);
    EXPECT_EQ(greenRight, 0);
    delete box;
}
