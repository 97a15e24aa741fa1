// The tab widget as the main window uses it: two list pages, switched by
// the Left and Right keys that the lists pass on, and by clicks on tabs.
#include "ZNavTabWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "PixelProbes.h"
#include "QKeyEvent.h"
#include "SignalLog.h"
#include "ZKbMainWidget.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZStyle.h"

namespace {

class TabWidgetTest : public OffscreenAppTest {
protected:
    void SetUp() override {
        OffscreenAppTest::SetUp();
        window = new ZKbMainWidget(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0);
        tabs = new ZNavTabWidget(window, nullptr, ZSkinService::clsNavTab);
        // Made as children of the window, as the main window makes them.
        video = new ZListBox("%I%M", window, 0, ZSkinService::clsListBox);
        audio = new ZListBox("%I%M", window, 0, ZSkinService::clsListBox);
        for (ZListBox* list : {video, audio}) {
            list->setFixedWidth(240);
            list->insertItem(makeRow(list, "Input file", fileIcon()), 0, true);
            list->insertItem(makeRow(list, "Output file", folderIcon()), 2, true);
        }
        EXPECT_EQ(tabs->addTab(video, QIconSet(videoIcon()), ""), 0);
        EXPECT_EQ(tabs->addTab(audio, QIconSet(audioIcon()), ""), 1);
        tabs->stopNextWhenKeyRepeat(true);
        window->setContentWidget(tabs);
        log.watchTabs(tabs);
        window->show();
        video->setFocus();
    }

    QPoint tabCentre(int index) const { return tabs->mapToGlobal(tabs->tabRect(index).center()); }
    // Pixels of the highlight colour in the strip along the top of a tab.
    int accentPixels(int index) {
        const QRect r = tabs->tabRect(index);
        return countNearColor(frame(), QRect(tabs->mapToGlobal(r.topLeft()), QSize(r.width(), 2)),
                              ZStyle::current().color(ZStyle::Highlight).rgb());
    }

    ZKbMainWidget* window = nullptr;
    ZNavTabWidget* tabs = nullptr;
    ZListBox* video = nullptr;
    ZListBox* audio = nullptr;
    SignalLog log;
};

TEST_F(TabWidgetTest, AddedPagesMoveInAndOnlyTheFirstIsShown) {
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->page(0), video);
    EXPECT_EQ(tabs->page(1), audio);
    EXPECT_EQ(tabs->page(2), nullptr);
    EXPECT_EQ(tabs->page(-1), nullptr);
    EXPECT_EQ(video->parentWidget(), tabs);
    EXPECT_EQ(audio->parentWidget(), tabs);
    EXPECT_EQ(tabs->currentPageIndex(), 0);
    EXPECT_EQ(tabs->currentPage(), video);
    EXPECT_TRUE(video->isVisible());
    EXPECT_FALSE(audio->isVisible());
    EXPECT_TRUE(log.events.empty()) << "adding pages is not a page change";

    // The pages fill the area under the tabs.
    EXPECT_EQ(video->geometry(), tabs->pageRect());
    EXPECT_EQ(tabs->pageRect().top(), ZStyle::current().pixelMetric(ZStyle::PM_TabBarHeight));
    EXPECT_EQ(tabs->pageRect().height(),
              tabs->height() - ZStyle::current().pixelMetric(ZStyle::PM_TabBarHeight));
    EXPECT_GT(video->numItemsVisible(), 8);

    EXPECT_TRUE(tabs->tabLabel(0).isEmpty());
    EXPECT_FALSE(tabs->tabIconSet(1).isNull());

    // A page cannot be added twice, nor can nothing.
    EXPECT_EQ(tabs->addTab(video, QIconSet(), "again"), -1);
    EXPECT_EQ(tabs->addTab(nullptr, QIconSet(), "none"), -1);
    EXPECT_EQ(tabs->count(), 2);
}

TEST_F(TabWidgetTest, LeftAndRightFromAFocusedListSwitchPagesAndMoveTheFocus) {
    std::vector<int> indexSeenInSlot;
    log.onCurrentChanged = [&](QWidget*) { indexSeenInSlot.push_back(tabs->currentPageIndex()); };
    struct Step {
        int key;
        int index;
        ZListBox* page;
    };
    const Step steps[] = {
        {Qt::Key_Right, 1, audio},
        {Qt::Key_Right, 0, video},  // wraps round
        {Qt::Key_Left, 1, audio},   // wraps round the other way
        {Qt::Key_Left, 0, video},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key == Qt::Key_Left ? "Left" : "Right");
        log.currentChanged.clear();
        press(s.key);
        EXPECT_EQ(tabs->currentPageIndex(), s.index);
        EXPECT_EQ(log.pages(), std::vector<QWidget*>{s.page});
        EXPECT_TRUE(s.page->hasFocus());
        EXPECT_TRUE(s.page->isVisible());
        EXPECT_FALSE((s.page == video ? audio : video)->isVisible());
    }
    EXPECT_EQ(indexSeenInSlot, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(TabWidgetTest, AfterASwitchUpAndDownMoveInTheNewPage) {
    SignalLog videoLog, audioLog;
    videoLog.watchList(video);
    audioLog.watchList(audio);
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(videoLog.highlightedRows(), std::vector<int>{0});
    EXPECT_EQ(audioLog.highlightedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(video->currentItem(), 0);
}

TEST_F(TabWidgetTest, AHeldKeySwitchesOnceWhenRepeatsAreStopped) {
    struct Case {
        bool stop;
        int repeats;
        int switches;
    };
    const Case cases[] = {{true, 5, 1}, {false, 3, 4}, {true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop ? "stopped" : "repeating");
        tabs->setCurrentPage(0);
        video->setFocus();
        tabs->stopNextWhenKeyRepeat(c.stop);
        EXPECT_EQ(tabs->stopsNextWhenKeyRepeat(), c.stop);
        log.currentChanged.clear();
        hold(Qt::Key_Right, c.repeats);
        EXPECT_EQ(static_cast<int>(log.pages().size()), c.switches);
        EXPECT_EQ(tabs->currentPageIndex(), c.switches % 2);
    }
    // A fresh press after the held one switches again.
    tabs->stopNextWhenKeyRepeat(true);
    tabs->setCurrentPage(0);
    video->setFocus();
    hold(Qt::Key_Left, 4);
    press(Qt::Key_Left);
    EXPECT_EQ(tabs->currentPageIndex(), 0);
}

TEST_F(TabWidgetTest, ClickingATabShowsItsPage) {
    EXPECT_GT(accentPixels(0), 0);
    EXPECT_EQ(accentPixels(1), 0);

    click(tabCentre(1));
    EXPECT_EQ(tabs->currentPageIndex(), 1);
    EXPECT_EQ(log.pages(), std::vector<QWidget*>{audio});
    EXPECT_TRUE(audio->hasFocus());
    EXPECT_EQ(accentPixels(0), 0);
    EXPECT_GT(accentPixels(1), 0);

    click(tabCentre(1));  // the current tab: no change
    EXPECT_EQ(log.pages().size(), 1u);

    click(tabCentre(0));
    EXPECT_EQ(log.pages(), (std::vector<QWidget*>{audio, video}));
    EXPECT_TRUE(video->hasFocus());
}

TEST_F(TabWidgetTest, SetCurrentPageIgnoresTheCurrentAndUnknownPages) {
    tabs->setCurrentPage(0);
    tabs->setCurrentPage(2);
    tabs->setCurrentPage(-1);
    EXPECT_TRUE(log.pages().empty());
    EXPECT_EQ(tabs->currentPageIndex(), 0);
    tabs->setCurrentPage(1);
    EXPECT_EQ(log.pages(), std::vector<QWidget*>{audio});
    EXPECT_TRUE(audio->hasFocus()) << "the focus follows when the old page had it";
}

TEST_F(TabWidgetTest, ThePageChangeSlotMayRebuildTheWindow) {
    // What the main window does on a page change: read the index, replace
    // things; here it even drops the page it was given.
    int seen = -1;
    log.onCurrentChanged = [&](QWidget* page) {
        seen = tabs->currentPageIndex();
        static_cast<ZListBox*>(page)->clear();
    };
    press(Qt::Key_Right);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(audio->count(), 0);
    EXPECT_EQ(video->count(), 2);
}

TEST_F(TabWidgetTest, ADeletedPageTakesItsTabAlong) {
    press(Qt::Key_Right);
    ASSERT_EQ(tabs->currentPageIndex(), 1);
    log.currentChanged.clear();

    delete video;  // before the current page
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->currentPageIndex(), 0);
    EXPECT_EQ(tabs->currentPage(), audio);
    EXPECT_TRUE(log.pages().empty());

    auto* spare = new ZListBox("%I%M", window);
    tabs->addTab(spare, QIconSet(fileIcon()), "Spare");
    EXPECT_FALSE(spare->isVisible());

    delete audio;  // the current page: the next one takes its place
    EXPECT_EQ(tabs->currentPage(), spare);
    EXPECT_TRUE(spare->isVisible());
    EXPECT_EQ(log.pages(), std::vector<QWidget*>{spare});

    delete spare;
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(tabs->currentPageIndex(), -1);
    EXPECT_EQ(tabs->currentPage(), nullptr);
    press(Qt::Key_Right);  // nothing to switch to
    frame();
}

TEST_F(TabWidgetTest, APageWithoutFocusLeavesTheFocusWithTheTabs) {
    auto* plain = new QWidget(window);
    tabs->addTab(plain, QIconSet(fileIcon()), "About");
    press(Qt::Key_Left);  // from the video list, round to the last page
    EXPECT_EQ(tabs->currentPage(), plain);
    EXPECT_TRUE(tabs->hasFocus());
    press(Qt::Key_Right);  // the keys still arrive, and the list gets the focus back
    EXPECT_EQ(tabs->currentPage(), video);
    EXPECT_TRUE(video->hasFocus());
}

TEST_F(TabWidgetTest, UnusedKeysGoOnToTheWindow) {
    // A window that notes the keys nobody inside used.
    struct Window : KeySink {
        using KeySink::KeySink;
    };
    auto* top = new Window();
    auto* single = new ZNavTabWidget(top);
    single->setGeometry(0, 0, 240, 300);
    auto* list = new ZListBox("%I%M", top);
    single->addTab(list, QIconSet(videoIcon()), "");
    top->show();
    list->setFocus();
    // One page: Left and Right have nothing to do and travel on.
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    press(Qt::Key_F1);
    EXPECT_EQ(top->keys, (std::vector<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_F1}));
}

TEST_F(TabWidgetTest, TheTabWidgetDeclaresItsSignal) {
    const QMetaObject* meta = tabs->metaObject();
    EXPECT_STREQ(meta->className(), "ZNavTabWidget");
    EXPECT_NE(meta->findSignal("currentChanged(QWidget*)"), nullptr);
    EXPECT_EQ(tabs->skinClass(), ZSkinService::clsNavTab);
}

}  // namespace
