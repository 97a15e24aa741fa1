/*
 * Runs the application's main window inside a Phone and checks it from the outside: its widgets,
 * its menus, the converter runs it starts and how it looks. Most tests queue key presses with
 * keys() and checks with then(), and run() plays them in that order, so a check sees the window as
 * the keys before it left it. What the converter was given is read after run() has returned. The
 * first two tests queue nothing and inspect the window right after it is built.
 */
#include <gtest/gtest.h>

#include "Phone.h"
#include "PictureCompare.h"
#include "QApplication.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZNavTabWidget.h"
#include "ZOptionsMenu.h"
#include "ZSoftKey.h"

namespace {

using Texts = std::vector<std::string>;

// Separators become "--", so a single comparison covers the labels, their order and where the
// separators sit.
Texts menuTexts(ZOptionsMenu* m) {
    Texts out;
    for (int i = 0; i < m->count(); ++i)
        out.push_back(m->isSeparator(i) ? "--" : m->text(i).utf8());
    return out;
}

// Separators take up an index too: "Open" is at 2 and "Exit" at 6, the same numbers the test below
// expects as their ids.
const Texts optionsItems{"Encode", "--", "Open", "Save as...", "--", "About", "Exit"};

// Looks at the direct children only, which is enough to see whether menus pile up on the soft key
// as pages change.
int menuCount(QObject* softKey) {
    int n = 0;
    for (QObject* c : softKey->children())
        if (c->inherits("ZOptionsMenu")) ++n;
    return n;
}

}  // namespace

TEST(MainWindow, BuiltWithTwoPagesHeadingRowsMenuAndKeys) {
    Phone phone;
    ZGui& gui = phone.gui();
    EXPECT_EQ(gui.getMainWidgetTitle(), "Trivane");
    EXPECT_EQ(phone.screen().title(), "Trivane");  // the desktop window's name
    EXPECT_TRUE(gui.isVisible());
    ASSERT_EQ(gui.forTests().tabWidget->count(), 2);
    EXPECT_EQ(gui.forTests().tabWidget->page(0), gui.forTests().videoList);
    EXPECT_EQ(gui.forTests().tabWidget->page(1), gui.forTests().audioList);
    EXPECT_EQ(gui.forTests().tabWidget->tabLabel(0), "");
    EXPECT_FALSE(gui.forTests().tabWidget->tabIconSet(0).pixmap().isNull());
    EXPECT_EQ(gui.forTests().tabWidget->currentPageIndex(), 0);
    EXPECT_TRUE(gui.forTests().videoList->hasFocus());
    // Both pages carry the same two rows, so one set of checks serves both lists.
    for (ZListBox* list : {gui.forTests().videoList, gui.forTests().audioList}) {
        EXPECT_EQ(Phone::rows(list), (Texts{"Input file", "Output file"}));
        EXPECT_FALSE(list->item(0)->pixmap(0).isNull());
        EXPECT_FALSE(list->item(1)->pixmap(0).isNull());
        EXPECT_EQ(list->width(), 240);
    }
    EXPECT_EQ(gui.forTests().videoInputItem, gui.forTests().videoList->item(0));
    EXPECT_EQ(gui.forTests().audioOutputItem, gui.forTests().audioList->item(1));

    EXPECT_EQ(gui.forTests().softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(gui.forTests().softKey->text(ZSoftKey::RIGHT), "Exit");
    ASSERT_EQ(gui.forTests().softKey->getOptMenu(ZSoftKey::LEFT), gui.forTests().optionsMenu);
    EXPECT_EQ(menuTexts(gui.forTests().optionsMenu), optionsItems);
    EXPECT_EQ(gui.forTests().optionsMenu->idAt(2), 2);
    EXPECT_EQ(gui.forTests().optionsMenu->idAt(6), 6);
    EXPECT_EQ(gui.forTests().optionsMenu->itemSpacing(), 10);
    EXPECT_EQ(gui.forTests().optionsMenu->skinClass(), 2);
    // Indices 1 and 4 are left out because they are the separators.
    for (int i : {0, 2, 3, 5, 6}) EXPECT_FALSE(gui.forTests().optionsMenu->pixmap(i).isNull()) << i;
    ZOptionsMenu* formats = gui.forTests().optionsMenu->submenu(0);
    // Has to stop the test on null, since the lines below call into the submenu.
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(menuTexts(formats), (Texts{"MP4", "AVI", "3GP"}));
    EXPECT_TRUE(formats->pixmap(0).isNull());
    EXPECT_NE(formats->itemSpacing(), 10);
}

TEST(MainWindow, WithoutPicturesTheWindowStillOpens) {
    Phone phone;
    // The phone's own window has been built by now, so a second one is needed to see a start
    // without pictures. remove() throws on a directory that still has content, so this relies on
    // "img" being a link, a file or an empty directory.
    std::filesystem::remove(phone.box().file("img"));
    auto* second = new ZGui(nullptr, nullptr, 0);
    EXPECT_TRUE(second->getProgramDir().endsWith("/"));
    EXPECT_EQ(Phone::rows(second->forTests().videoList), (Texts{"Input file", "Output file"}));
    EXPECT_TRUE(second->forTests().videoList->item(0)->pixmap(0).isNull());
    EXPECT_EQ(menuTexts(second->forTests().optionsMenu), optionsItems);
    // The test created this window and deletes it itself, while phone still exists.
    delete second;
}

TEST(MainWindow, MenuKeyEncodeAndAFormatRunTheConverter) {
    Phone phone;
    phone.gui().forTests().inputFile = "/in/clip.avi";
    // The double slash is deliberate input: the expected arguments below contain the path exactly
    // as set here.
    phone.gui().forTests().outputFile = "/out//clip";
    phone.keys({Qt::Key_F1})
        .then([&] {
            EXPECT_EQ(phone.activeWindowClass(), "ZOptionsMenu");
            EXPECT_EQ(phone.gui().forTests().softKey->text(ZSoftKey::LEFT), "Chose");
            EXPECT_EQ(phone.gui().forTests().softKey->text(ZSoftKey::RIGHT), "Cancel");
        })
        .keys({Qt::Key_Return})  // "Encode" opens the formats and starts nothing
        .then([&] {
            EXPECT_TRUE(phone.converterRuns().empty());
            EXPECT_TRUE(phone.gui().forTests().optionsMenu->submenu(0)->isVisible());
        })
        .keys({Qt::Key_Return})  // "MP4"
        .then([&] {
            EXPECT_EQ(phone.activeWindowClass(), "ZGui");
            EXPECT_EQ(phone.gui().forTests().softKey->text(ZSoftKey::LEFT), "Menu");
        })
        .keys(
            {Qt::Key_F1, Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_F1});  // "3GP" with F1
    EXPECT_EQ(phone.run(), 0);
    const auto runs = phone.converterRuns();
    // Opening the formats must not count as a run; only choosing MP4 and 3GP does. The size is
    // asserted because both runs are indexed below.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].args,
              (std::vector<std::string>{"-i", "/in/clip.avi", "-vcodec", "mpeg4", "-s", "320x240",
                                        "-r", "15", "-b", "296", "-acodec", "ac3", "/out//clip"}));
    // Index 3 is where the first run has "mpeg4", after "-i", the input path and "-vcodec".
    EXPECT_EQ(runs[1].args[3], "h263");
}

TEST(MainWindow, AudioPageGetsItsOwnMenuAndOldMenusAreReleased) {
    Phone phone;
    ZGui& gui = phone.gui();
    gui.forTests().inputFile = "in";
    gui.forTests().outputFile = "out";
    // Taken on the video page before any key, as the baseline for the count after all the page
    // changes.
    const int menusAtStart = menuCount(gui.forTests().softKey);
    phone.keys({Qt::Key_Right})
        .then([&] {
            EXPECT_EQ(gui.forTests().tabWidget->currentPageIndex(), 1);
            // A page change replaces the menus, so optionsMenu is read afresh in each check; a
            // pointer kept from before the change could refer to a deleted menu.
            EXPECT_EQ(gui.forTests().softKey->getOptMenu(ZSoftKey::LEFT),
                      gui.forTests().optionsMenu);
            EXPECT_EQ(gui.forTests().optionsMenu->skinClass(), 54);
            EXPECT_EQ(menuTexts(gui.forTests().optionsMenu), optionsItems);
            EXPECT_EQ(menuTexts(gui.forTests().optionsMenu->submenu(0)), (Texts{"AC3", "AMR"}));
        })
        .keys({Qt::Key_F1, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return})  // AMR
        .keys({Qt::Key_Left})
        .then([&] {
            EXPECT_EQ(gui.forTests().tabWidget->currentPageIndex(), 0);
            EXPECT_EQ(menuTexts(gui.forTests().optionsMenu->submenu(0)),
                      (Texts{"MP4", "AVI", "3GP"}));
            EXPECT_EQ(gui.forTests().optionsMenu->skinClass(), 2);
        });
    // Many page changes later the soft key holds no more menus than at start.
    for (int i = 0; i < 200; ++i) phone.keys({i % 2 ? Qt::Key_Left : Qt::Key_Right});
    // Queued, not checked at once: at this point none of the page changes has been played yet.
    phone.then([&] { EXPECT_EQ(menuCount(gui.forTests().softKey), menusAtStart); });
    EXPECT_EQ(phone.run(), 0);
    const auto runs = phone.converterRuns();
    // Only the AMR choice starts the converter; turning pages does not.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args,
              (std::vector<std::string>{"-i", "in", "-acodec", "libamr_wb", "-ar", "16000", "-ac",
                                        "1", "-ab", "15.85k", "out"}));
}

TEST(MainWindow, ExitKeyAndExitItemEndTheProgramFromEitherPage) {
    // In the Exit item cases, Up from the first item wraps round to the last one, which is "Exit".
    struct Case {
        const char* name;
        std::vector<int> keys;
    } cases[] = {
        {"exit key, video page", {Qt::Key_F2}},
        {"exit key, audio page", {Qt::Key_Right, Qt::Key_F2}},
        {"Exit item, video page", {Qt::Key_F1, Qt::Key_Up, Qt::Key_Return}},
        {"Exit item, audio page", {Qt::Key_Right, Qt::Key_F1, Qt::Key_Up, Qt::Key_Return}},
    };
    for (const auto& c : cases) {
        // Each case ends the program, so each gets a phone of its own.
        Phone phone;
        bool stillRunning = false;
        // The callback is queued behind the keys, so it runs only if they failed to end the
        // program.
        phone.keys(c.keys).then([&] { stillRunning = true; });
        EXPECT_EQ(phone.run(), 0) << c.name;
        EXPECT_FALSE(stillRunning) << c.name << ": the program did not end";
    }
}

TEST(MainWindow, ScreenshotsOfTheWindowTheMenuAndTheFormats) {
    Phone phone;
    auto shot = [&](const char* name) {
        // The callback runs inside run(), after shot has returned, so name is captured by value.
        // It points to a string literal, which outlives the call.
        phone.then([&phone, name] {
            // Flushing first puts pending drawing into the frame that is compared.
            phone.app().flush();
            EXPECT_TRUE(matchesReference(phone.app().frame(), name, 24));
        });
    };
    shot("main_window");
    phone.keys({Qt::Key_F1});
    shot("main_window_menu");
    phone.keys({Qt::Key_Return});
    shot("main_window_formats");
    // The first F2 closes the formats and the second the options menu. Only then does Right reach
    // the tabs and turn the page; with a menu open the key would go to the menu.
    phone.keys({Qt::Key_F2, Qt::Key_F2, Qt::Key_Right});
    shot("main_window_audio");
    EXPECT_EQ(phone.run(), 0);
}
