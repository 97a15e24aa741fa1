// Whole phone screens with tabs and lists, compared with reference
// pictures in references/.
#include <gtest/gtest.h>

#include <string>

#include "OffscreenApp.h"
#include "PictureCompare.h"
#include "SignalLog.h"
#include "ZKbMainWidget.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZNavTabWidget.h"

namespace {

// Glyph edges may come out a little differently from another FreeType
// build; a misplaced row, icon or highlight differs by far more.
constexpr int Tolerance = 48;

class ScreenTest : public OffscreenAppTest {
protected:
    void SetUp() override {
        // The base fixture goes first, because the widgets created below need its application to
        // exist.
        OffscreenAppTest::SetUp();
        window = new ZKbMainWidget(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0);
        window->setMainWidgetTitle("Trivane");
        tabs = new ZNavTabWidget(window, nullptr, ZSkinService::clsNavTab);
    }

    ZKbMainWidget* window = nullptr;
    ZNavTabWidget* tabs = nullptr;
};

TEST_F(ScreenTest, TwoIconTabsOverAListOfTwoRows) {
    auto* video = new ZListBox("%I%M", window, 0, ZSkinService::clsListBox);
    auto* audio = new ZListBox("%I%M", window, 0, ZSkinService::clsListBox);
    video->setFixedWidth(240);
    audio->setFixedWidth(240);
    tabs->addTab(video, QIconSet(videoIcon()), "");
    tabs->addTab(audio, QIconSet(audioIcon()), "");
    window->setContentWidget(tabs);
    video->insertItem(makeRow(video, "Input file", fileIcon()), 0, true);
    // Index 2 lies past the end, as only one row has been inserted, so the picture also covers an
    // insert beyond the last row.
    video->insertItem(makeRow(video, "Output file", folderIcon()), 2, true);
    window->show();
    video->setFocus();
    // The picture is taken after a key press, so it also pins down how the focused list answers
    // Down.
    press(Qt::Key_Down);

    EXPECT_TRUE(matchesReference(frame(), "tabs_two_rows", Tolerance));
}

TEST_F(ScreenTest, ALongListScrolledWithLabelledTabs) {
    auto* files = new ZListBox("%I%M", window, 0, ZSkinService::clsFileList);
    auto* other = new ZListBox("%I%M", window, 0, ZSkinService::clsListBox);
    tabs->addTab(other, QIconSet(videoIcon()), "Video");
    tabs->addTab(files, QIconSet(audioIcon()), "Audio tracks of the phone");
    window->setContentWidget(tabs);
    // Thirty rows are inserted in all: this one, 8 folders, one file with an overlong name, and 20
    // tracks. A change to these counts or to the number of key presses below needs a new reference
    // picture.
    files->insertItem(makeRow(files, "..", folderIcon()), -1, true);
    for (int i = 0; i < 8; ++i)
        files->insertItem(makeRow(files, ("Folder " + std::to_string(i)).c_str(), folderIcon()), -1,
                          true);
    files->insertItem(
        makeRow(files, "a-very-long-recording-name-from-the-summer-holiday-2006.amr", fileIcon()),
        -1, true);
    for (int i = 0; i < 20; ++i)
        files->insertItem(
            makeRow(files, ("track" + std::to_string(i) + ".mp3").c_str(), fileIcon()), -1, true);
    window->show();
    // files was the second tab added, hence page 1. It is brought to the front before it takes the
    // focus, so that the Down presses go to the list in the picture.
    tabs->setCurrentPage(1);
    files->setFocus();
    for (int i = 0; i < 13; ++i) press(Qt::Key_Down);

    EXPECT_TRUE(matchesReference(frame(), "long_list", Tolerance));
}

}  // namespace
