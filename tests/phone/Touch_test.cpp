// The phone widgets on a touch screen: a tap does what the select key or the
// soft key under the finger does, a drag scrolls what is longer than its
// room (lists, tall menus, long message texts) and chooses nothing, and a
// tap outside an open menu closes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuProbes.h"
#include "OffscreenApp.h"
#include "PhoneWindow.h"
#include "QFontMetrics.h"
#include "QPointer.h"
#include "QScrollEvent.h"
#include "SignalLog.h"
#include "ZKbMainWidget.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZMessageDlg.h"
#include "ZNavTabWidget.h"
#include "ZOptionsMenu.h"
#include "ZSoftKey.h"
#include "ZStyle.h"

namespace {

using Texts = std::vector<std::string>;

int rowHeight() { return ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight); }

// A parent that notes the drags that reach it.
class DragSink : public QWidget {
public:
    using QWidget::QWidget;
    int drags = 0;

protected:
    void scrollEvent(QScrollEvent* e) override {
        if (e->scrollState() == QScrollEvent::ScrollStarted) ++drags;
    }
};

// A list of ten whole rows at y 40 in a parent that notes drags.
class TouchList : public OffscreenAppTest {
protected:
    static constexpr int VisibleRows = 10;

    void SetUp() override {
        OffscreenAppTest::SetUp();
        window = new QWidget();
        parent = new DragSink(window);
        parent->setGeometry(0, 0, 240, 320);
        list = new ZListBox("%I%M", parent, 0, ZSkinService::clsListBox);
        list->setGeometry(0, 40, 240, VisibleRows * rowHeight());
        window->show();
        log.watchList(list);
    }
    void fill(int n) {
        for (int i = 0; i < n; ++i)
            list->insertItem(makeRow(list, ("Row " + std::to_string(i)).c_str()), -1, true);
    }
    QPoint rowCentre(int index) const { return list->mapToGlobal(list->itemRect(index).center()); }

    QWidget* window = nullptr;
    DragSink* parent = nullptr;
    ZListBox* list = nullptr;
    SignalLog log;
};

}  // namespace

TEST_F(TouchList, ATapOnARowChoosesItAsTheSelectKeyDoes) {
    fill(3);
    tap(rowCentre(2));
    EXPECT_EQ(log.events, (Texts{"highlighted(2)", "selected(2)"}));
    EXPECT_TRUE(list->hasFocus());
    // The highlighted row again: chosen again; below the rows: nothing.
    log.events.clear();
    tap(rowCentre(2));
    tap(list->mapToGlobal(QPoint(100, 5 * rowHeight())));
    EXPECT_EQ(log.events, Texts{"selected(2)"});
    // A desktop click stays a click: it highlights and reports, choosing nothing.
    log.events.clear();
    click(rowCentre(0));
    EXPECT_EQ(log.events, (Texts{"highlighted(0)", "clicked"}));
}

TEST_F(TouchList, ADragScrollsTheRowsWithTheFingerAndChoosesNothing) {
    fill(30);
    list->setCurrentItem(1);
    list->clearFocus();
    log.events.clear();
    const int h = rowHeight();
    const struct {
        const char* what;
        int from;  // the top row before
        int by;    // pixels the finger moves (up is negative)
        int top;   // the top row after
    } cases[] = {
        {"three rows up", 0, -3 * h, 3},
        {"under half a row more: still", 3, -(h / 2 - 2), 3},
        {"over half a row", 3, -(h / 2 + 2), 4},
        {"down again", 4, 2 * h, 2},
        {"past the top", 2, 8 * h, 0},
        {"past the end", 15, -12 * h, 30 - VisibleRows},
    };
    for (const auto& c : cases) {
        list->setTopItem(c.from);
        ASSERT_EQ(list->topItem(), c.from) << c.what;
        // Starting on a row and lifting on another: neither is chosen.
        const QPoint start(120, 40 + 5 * h);
        drag(start, start + QPoint(0, c.by));
        EXPECT_EQ(list->topItem(), c.top) << c.what;
    }
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(list->currentItem(), 1);
    EXPECT_FALSE(list->hasFocus());
    EXPECT_EQ(parent->drags, 0);

    // At an end the finger's way on is not kept: going back scrolls at once.
    list->setTopItem(0);
    touch(InputEvent::MousePress, QPoint(120, 100));
    touch(InputEvent::MouseMove, QPoint(120, 300));  // past the top: nothing moves
    touch(InputEvent::MouseMove, QPoint(120, 300 - 2 * h));
    EXPECT_EQ(list->topItem(), 2);
    touch(InputEvent::MouseRelease, QPoint(120, 300 - 2 * h));
    frame();
}

TEST_F(TouchList, AListWhoseRowsAllFitLeavesTheDragToItsParent) {
    fill(4);
    drag(rowCentre(3), rowCentre(0));
    EXPECT_EQ(list->topItem(), 0);
    EXPECT_EQ(parent->drags, 1);
    EXPECT_TRUE(log.events.empty());
}

TEST(TouchTabs, ATapOnATabShowsItsPageAndATapOnItsRowChooses) {
    OffscreenApp phone;
    ZKbMainWidget window(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0);
    ZNavTabWidget* tabs = new ZNavTabWidget(&window, nullptr, ZSkinService::clsNavTab);
    ZListBox* video = new ZListBox("%I%M", &window, 0, ZSkinService::clsListBox);
    ZListBox* audio = new ZListBox("%I%M", &window, 0, ZSkinService::clsListBox);
    for (ZListBox* list : {video, audio}) {
        list->setFixedWidth(240);
        list->insertItem(makeRow(list, "Input file"), 0, true);
        list->insertItem(makeRow(list, "Output file"), 1, true);
    }
    tabs->addTab(video, QIconSet(videoIcon()), "");
    tabs->addTab(audio, QIconSet(audioIcon()), "");
    window.setContentWidget(tabs);
    window.show();
    video->setFocus();
    SignalLog tabLog, audioLog;
    tabLog.watchTabs(tabs);
    audioLog.watchList(audio);

    phone.tap(tabs->mapToGlobal(tabs->tabRect(1).center()));
    EXPECT_EQ(tabs->currentPageIndex(), 1);
    EXPECT_EQ(tabLog.pages(), std::vector<QWidget*>{audio});
    EXPECT_TRUE(audio->hasFocus());
    phone.tap(audio->mapToGlobal(audio->itemRect(1).center()));
    EXPECT_EQ(audioLog.events, (Texts{"highlighted(1)", "selected(1)"}));
}

namespace {

class TouchMenus : public ::testing::Test {
public:
    OffscreenApp phone;
    SpyJournal rec;
    PhoneWindow w{&rec};

    // The middle of the left or right half of the soft-key bar.
    QPoint softKey(bool left) const {
        const QRect bar = w.softKey->globalRect();
        return QPoint(left ? bar.x() + bar.width() / 4 : bar.x() + 3 * bar.width() / 4,
                      bar.y() + bar.height() / 2);
    }
};

}  // namespace

TEST_F(TouchMenus, TapsOnTheSoftKeysAndTheMenuEntriesDoWhatTheirKeysDo) {
    phone.tap(softKey(false));
    EXPECT_EQ(rec.calls, Texts{"exit"});
    rec.calls.clear();

    const struct {
        const char* what;
        std::vector<std::string> path;  // entries tapped, from the options menu
        Texts calls;
    } cases[] = {
        {"an entry", {"Save as..."}, {"save"}},
        {"a submenu's entry", {"Encode", "AVI"}, {"avi"}},
        {"the last entry", {"Exit"}, {"exit"}},
    };
    for (const auto& c : cases) {
        phone.tap(softKey(true));  // "Menu"
        ASSERT_EQ(visibleMenus(), std::vector<ZOptionsMenu*>{w.menus.options}) << c.what;
        for (const std::string& entry : c.path) {
            ZOptionsMenu* top = visibleMenus().back();
            int index = -1;
            for (int i = 0; i < top->count(); ++i)
                if (top->text(i).utf8() == entry) index = i;
            ASSERT_GE(index, 0) << c.what << ": " << entry;
            phone.tap(itemCenter(top, index));
        }
        EXPECT_EQ(rec.calls, c.calls) << c.what;
        EXPECT_TRUE(visibleMenus().empty()) << c.what;
        EXPECT_FALSE(w.softKey->isMenuShown()) << c.what;
        rec.calls.clear();
    }
}

TEST_F(TouchMenus, ATapOutsideTheMenusClosesThemAndTheSoftKeysStillAct) {
    const struct {
        const char* what;
        bool submenu;  // the formats open over the options
        QPoint (*where)(const TouchMenus&);
        size_t menusLeft;
        Texts calls;
    } cases[] = {
        {"on the title", false, [](const TouchMenus&) { return QPoint(120, 8); }, 0, {}},
        {"beside a submenu", true, [](const TouchMenus&) { return QPoint(230, 40); }, 0, {}},
        {"Cancel closes one level",
         true,
         [](const TouchMenus& t) { return t.softKey(false); },
         1,
         {}},
        {"Chose chooses the highlight",
         true,
         [](const TouchMenus& t) { return t.softKey(true); },
         0,
         {"mp4"}},
    };
    for (const auto& c : cases) {
        phone.tap(softKey(true));
        if (c.submenu) phone.tap(itemCenter(w.menus.options, 0));  // "Encode"
        ASSERT_EQ(visibleMenus().size(), c.submenu ? 2u : 1u) << c.what;
        phone.tap(c.where(*this));
        EXPECT_EQ(visibleMenus().size(), c.menusLeft) << c.what;
        EXPECT_EQ(rec.calls, c.calls) << c.what;
        if (!visibleMenus().empty()) w.menus.options->hide();
        rec.calls.clear();
    }
    // Nothing under the menus was tapped meanwhile.
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(TouchMenus, AMenuThatFitsIgnoresDragsAndChoosesNothing) {
    phone.tap(softKey(true));
    phone.drag(itemCenter(w.menus.options, 2), itemCenter(w.menus.options, 6));
    EXPECT_EQ(w.menus.options->scrollOffset(), 0);
    EXPECT_EQ(visibleMenus(), std::vector<ZOptionsMenu*>{w.menus.options});
    EXPECT_TRUE(rec.calls.empty());
}

TEST(TouchTallMenu, ADragScrollsItPixelByPixelAndATapThenChoosesWhatIsUnderTheFinger) {
    OffscreenApp phone;
    QRect area;
    ZOptionsMenu menu(area, nullptr);
    for (int i = 0; i < 40; ++i)
        menu.insertItem(("Item " + std::to_string(i)).c_str(), nullptr, nullptr, true, i, i);
    SignalSpy activated(&menu, ZOptionsMenu::activatedSignal);
    menu.popup();
    const int most = menu.maximumScrollOffset();
    ASSERT_GT(most, 300) << "far taller than the screen";
    EXPECT_EQ(menu.height(), 320 - ZStyle::current().pixelMetric(ZStyle::PM_SoftKeyBarHeight));

    const QPoint middle = itemCenter(&menu, 5);
    phone.drag(middle, middle - QPoint(0, 50));
    EXPECT_EQ(menu.scrollOffset(), 50);
    EXPECT_EQ(menu.currentItem(), 0);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(activated.count(), 0);
    // Past either end it stops there.
    phone.drag(middle, middle - QPoint(0, 2000));
    EXPECT_EQ(menu.scrollOffset(), most);
    phone.drag(middle, middle + QPoint(0, 30));
    EXPECT_EQ(menu.scrollOffset(), most - 30);
    EXPECT_EQ(activated.count(), 0);
    phone.frame();

    // The entry now under the finger is the one a tap chooses.
    const int last = menu.count() - 1;
    const QPoint at = itemCenter(&menu, last - 2);
    ASSERT_TRUE(menu.globalRect().contains(at));
    phone.tap(at);
    EXPECT_EQ(activated.ints(), std::vector<int>{last - 2});
    EXPECT_FALSE(menu.isVisible());

    // Opened again it starts from its top; Up wraps to the last entry,
    // which is scrolled into view.
    menu.popup();
    EXPECT_EQ(menu.scrollOffset(), 0);
    phone.press(Qt::Key_Up);
    EXPECT_EQ(menu.currentItem(), last);
    EXPECT_EQ(menu.scrollOffset(), most);
    const QRect shown = menu.itemRect(last);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LT(shown.bottom(), menu.height());
    phone.press(Qt::Key_Down);  // and Down back to the first
    EXPECT_EQ(menu.scrollOffset(), 0);
    menu.hide();
}

namespace {

class TouchBox : public ::testing::Test {
protected:
    OffscreenApp phone;
    SpyJournal rec;
    PhoneWindow w{&rec};

    // Runs the box, tapping each place in turn (one per idle moment, given
    // the box's geometry); a box still open afterwards gets Escape. What
    // exec() returned, or -1 when the taps did not close it.
    int tapBox(ZMessageDlg* box, std::vector<QPoint (*)(const QRect&)> places) {
        const QPointer<ZMessageDlg> open(box);
        bool closedByTaps = true;
        for (auto place : places)
            phone.screen().whenIdle([&, place, open] {
                if (open && open->isVisible()) phone.screen().postTap(place(open->geometry()));
            });
        phone.screen().whenIdle([&, open] {
            if (!open || !open->isVisible()) return;
            closedByTaps = false;
            phone.screen().postKey(Qt::Key_Escape);
        });
        const int r = box->exec();
        // The steps left, if the taps closed it early, find it closed.
        phone.screen().whenIdle([&] { phone.app().quit(); });
        phone.app().exec();
        return closedByTaps ? r : -1;
    }
};

QPoint leftKey(const QRect& g) {
    return QPoint(g.x() + 20,
                  g.bottom() - ZStyle::current().pixelMetric(ZStyle::PM_SoftKeyBarHeight) / 2);
}
QPoint rightKey(const QRect& g) { return QPoint(g.right() - 20, leftKey(g).y()); }
QPoint onText(const QRect& g) { return QPoint(g.x() + g.width() / 2, g.y() + 30); }
QPoint above(const QRect& g) { return QPoint(g.x() + 100, g.y() - 20); }

}  // namespace

TEST_F(TouchBox, TapsOnItsKeysAnswerItAndOnItsTextOnlyAConfirmationCloses) {
    const struct {
        const char* what;
        ZMessageDlg::MessageDlgType type;
        std::vector<QPoint (*)(const QRect&)> taps;
        int result;  // -1: still open after the taps
    } cases[] = {
        {"OK of a confirmation", ZMessageDlg::TypeConfirm, {leftKey}, 1},
        {"the text of a confirmation", ZMessageDlg::TypeConfirm, {onText}, 1},
        {"above a confirmation", ZMessageDlg::TypeConfirm, {above}, -1},
        {"Yes", ZMessageDlg::TypeYesNo, {leftKey}, 1},
        {"No", ZMessageDlg::TypeYesNo, {rightKey}, 0},
        {"the text of a question, then No", ZMessageDlg::TypeYesNo, {onText, rightKey}, 0},
        {"the text of OK/Cancel", ZMessageDlg::TypeOK, {onText}, -1},
        {"Cancel", ZMessageDlg::TypeOK, {rightKey}, 0},
    };
    for (const auto& c : cases) {
        ZMessageDlg box("Title", "Replace it?", c.type, 0, w.window, "About", true, 0);
        EXPECT_EQ(tapBox(&box, c.taps), c.result) << c.what;
        EXPECT_FALSE(box.isVisible()) << c.what;
    }
    EXPECT_TRUE(rec.calls.empty()) << "the window under the boxes was never tapped";
}

TEST_F(TouchBox, ADragScrollsALongTextLineByLineAndAnswersNothing) {
    QString text;
    for (int i = 0; i < 40; ++i) text += "word" + QString::number(i) + " and more words ";
    ZMessageDlg box("Title", text, ZMessageDlg::TypeConfirm, 0, w.window, "About", true, 0);
    box.show();
    const int line = QFontMetrics(box.font()).lineSpacing();
    const int most = box.lineCount() - box.visibleLineCount();
    ASSERT_GT(most, 5);
    std::vector<int> firstLines;
    bool openAfterDrags = false;
    const QPoint from = onText(box.geometry()) + QPoint(0, 40);
    // Three lines up; one and a half but a pixel (one line); two down; far up.
    for (int by : {-3 * line, -(line + line / 2 - 1), 2 * line, -100 * line}) {
        phone.screen().whenIdle([&, by] { phone.screen().postDrag(from, from + QPoint(0, by)); });
        phone.screen().whenIdle([&] { firstLines.push_back(box.firstVisibleLine()); });
    }
    phone.screen().whenIdle([&] {
        openAfterDrags = box.isVisible();
        phone.screen().postTap(leftKey(box.geometry()));
    });
    EXPECT_EQ(box.exec(), 1);
    EXPECT_TRUE(openAfterDrags);
    EXPECT_EQ(firstLines, (std::vector<int>{3, 4, 2, most}));
}
