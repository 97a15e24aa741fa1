// The options menu driven through a phone window by real key presses and
// clicks: the soft key opens it, the keys walk it, choosing runs the bound
// slot after every menu has closed, and the key labels follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "OffscreenApp.h"
#include "QApplication.h"
#include "QEventLoop.h"
#include "ZMessageDlg.h"
#include "ZOptionsMenu.h"
#include "ZSoftKey.h"

namespace {

using Keys = std::vector<int>;
using Calls = std::vector<std::string>;

// F1 works the left soft key and F2 the right one. With no menu open, F1 opens the options menu
// and F2 runs the exit slot; with one open, F1 chooses and F2 closes one level.
constexpr int F1 = Qt::Key_F1;
constexpr int F2 = Qt::Key_F2;
constexpr int Up = Qt::Key_Up;
constexpr int Down = Qt::Key_Down;
constexpr int Left = Qt::Key_Left;
constexpr int Right = Qt::Key_Right;
constexpr int Enter = Qt::Key_Return;
constexpr int Esc = Qt::Key_Escape;

// What a slot saw of the screen while it ran.
struct Seen {
    size_t menusVisible;
    bool windowActive;
    QString left, right;
};

class MenuFlow : public ::testing::Test {
protected:
    // The order of these members matters. The application must exist before any widget, and the
    // window is built with the recorder's address; destruction runs the other way, so the window
    // goes first and the application last.
    OffscreenApp phone;
    Recorder rec;
    PhoneWindow w{&rec};
    std::vector<Seen> seen;

    void SetUp() override {
        // Runs inside each recorded slot, so seen holds the state at the moment of the call, not
        // after the key press has been fully handled. Tests that assign their own hook replace
        // this one and leave seen empty.
        rec.hook = [this](const std::string&) {
            seen.push_back({visibleMenus().size(), qApp->activeWindow() == w.window,
                            w.softKey->text(ZSoftKey::LEFT), w.softKey->text(ZSoftKey::RIGHT)});
        };
    }
};

}  // namespace

TEST_F(MenuFlow, MenuKeyOpensTheMenuAboveTheBarAndSwapsTheLabels) {
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
    phone.press(F1);
    ASSERT_TRUE(w.menus.options->isVisible());
    // The open menu is the active window, which is how the next keys reach it rather than the
    // phone window.
    EXPECT_EQ(qApp->activeWindow(), w.menus.options);
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Chose");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Cancel");
    EXPECT_EQ(w.menus.options->currentItem(), 0);
    // Bottom-left, resting on the soft-key bar.
    const QRect g = w.menus.options->geometry();
    EXPECT_EQ(g.left(), 0);
    // bottom() is the last row inside the menu, so one more gives the first row below it, which
    // must be the top of the bar.
    EXPECT_EQ(g.bottom() + 1, w.softKey->globalRect().top());
    EXPECT_TRUE(rec.calls.empty());

    phone.press(F2);
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(qApp->activeWindow(), w.window);
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
    // F2 only cancelled the menu; the exit slot bound to the same key did not run.
    EXPECT_TRUE(rec.calls.empty());
}

// Each sequence starts with the menus closed.
TEST_F(MenuFlow, KeySequencesRunTheRightSlot) {
    // The options menu has Encode at 0, Open at 2, Save at 3, About at 5 and Exit at 6, with
    // separators at 1 and 4. So F1, Down, Down, Down, Enter goes 0, 2, 3, 5 and runs about. The
    // formats are MP4, AVI and 3GP at 0 to 2. In the "opens afresh" case two Downs from 0 reach
    // gp3; had the submenu kept its old row 1, they would wrap round to mp4.
    struct Case {
        const char* name;
        Keys keys;
        Calls calls;
        size_t menusLeftOpen;
    } cases[] = {
        {"down skips the separator", {F1, Down, Enter}, {"open"}, 0},
        {"F1 chooses too", {F1, Down, Down, F1}, {"save"}, 0},
        {"second separator skipped", {F1, Down, Down, Down, Enter}, {"about"}, 0},
        {"up wraps to the last item", {F1, Up, Enter}, {"exit"}, 0},
        {"up twice", {F1, Up, Up, Enter}, {"about"}, 0},
        {"down wraps to the first", {F1, Up, Down, Enter, Enter}, {"mp4"}, 0},
        {"enter on Encode opens the formats", {F1, Enter, Enter}, {"mp4"}, 0},
        {"right opens the formats", {F1, Right, Down, Enter}, {"avi"}, 0},
        {"wrap inside the submenu", {F1, Enter, Up, F1}, {"gp3"}, 0},
        {"F2 closes only the submenu", {F1, Enter, F2, Down, Enter}, {"open"}, 0},
        {"left closes the submenu, which opens afresh",
         {F1, Enter, Down, Left, Enter, Down, Down, Enter},
         {"gp3"},
         0},
        {"right on a plain item does nothing", {F1, Down, Right}, {}, 1},
        {"left on the root menu does nothing", {F1, Left}, {}, 1},
        {"submenu stays open", {F1, Enter}, {}, 2},
        {"F2 closes the root", {F1, F2}, {}, 0},
        {"escape closes the root", {F1, Esc}, {}, 0},
        {"one level at a time", {F1, Enter, F2, F2}, {}, 0},
        {"menu opens again highlighting the first item",
         {F1, Down, F2, F1, Enter, Enter},
         {"mp4"},
         0},
    };
    for (const auto& c : cases) {
        // The recorder and seen are shared by all the cases, so both are emptied before each one.
        rec.calls.clear();
        seen.clear();
        phone.pressAll(c.keys);
        EXPECT_EQ(rec.calls, c.calls) << c.name;
        // Counted before the leftover menus are closed: 1 means only the root is up, 2 means root
        // and submenu.
        EXPECT_EQ(visibleMenus().size(), c.menusLeftOpen) << c.name;
        // There is one entry for each slot call, so cases that expect no call check nothing here.
        for (const Seen& s : seen) {
            EXPECT_EQ(s.menusVisible, 0u) << c.name << ": a menu was still up inside the slot";
            EXPECT_TRUE(s.windowActive) << c.name << ": the window was not on top inside the slot";
            EXPECT_EQ(s.left, "Menu") << c.name;
            EXPECT_EQ(s.right, "Exit") << c.name;
        }
        // Back to the start for the next case.
        while (!visibleMenus().empty()) phone.press(F2);
        // Stops the test instead of going on, since every later sequence assumes it starts from
        // the window with no menu open.
        ASSERT_EQ(qApp->activeWindow(), w.window) << c.name;
    }
}

TEST_F(MenuFlow, ExitKeyRunsItsSlotWhileNoMenuIsOpen) {
    phone.press(F2);
    EXPECT_EQ(rec.calls, Calls{"exit"});
    EXPECT_TRUE(visibleMenus().empty());
}

TEST_F(MenuFlow, ExitKeyAndExitItemBoundToQuitEndTheLoop) {
    // Takes the place of the recorder's binding on this key; the empty call list at the end
    // confirms that exitApp() no longer runs.
    w.softKey->setClickedSlot(ZSoftKey::RIGHT, qApp, SLOT(quit()));
    phone.press(F2);
    EXPECT_TRUE(QEventLoop::quitRequested());
    // While a quit is pending, event loops return at once and the keys posted below would not be
    // handled normally.
    OffscreenApp::clearQuit();
    ASSERT_FALSE(QEventLoop::quitRequested());

    // Item 6 is Exit. Its recorder slot is removed first, otherwise choosing the item would record
    // "exit" as well as quit.
    w.menus.options->disconnectItem(6, &rec, nullptr);
    ASSERT_TRUE(w.menus.options->connectItem(6, qApp, SLOT(quit())));
    phone.pressAll({F1, Up, Enter});
    EXPECT_TRUE(QEventLoop::quitRequested());
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(MenuFlow, HideTextReplacesTheMenuKeyLabelAfterTheMenuCloses) {
    w.softKey->setText(ZSoftKey::LEFT, "Options");
    w.softKey->setTextForOptMenuHide("Menu");
    // Setting the hide text does not touch the label right away. "Options" stays until a menu has
    // opened and closed, and then "Menu" takes over.
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Options");
    phone.press(F1);
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Chose");
    phone.pressAll({Down, Enter});
    EXPECT_EQ(rec.calls, Calls{"open"});
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
}

TEST_F(MenuFlow, SlotRunningAMessageBoxFindsTheMenusClosed) {
    std::vector<std::string> steps;
    ZMessageDlg* box = nullptr;
    // Replaces the hook from SetUp() and captures the locals by reference, so it must not be
    // called once this test body has ended.
    rec.hook = [&](const std::string& name) {
        if (name != "about") return;
        steps.push_back("slot");
        EXPECT_TRUE(visibleMenus().empty());
        EXPECT_EQ(qApp->activeWindow(), w.window);
        box = new ZMessageDlg("Title", "Trivane v0.1", ZMessageDlg::TypeConfirm, 0, w.window,
                              "About", true, 0);
        // Has to be registered before exec(), which does not return until the box is closed. The
        // step runs from inside the box's own loop, checks the screen and posts the Return key
        // that ends it.
        phone.screen().whenIdle([&] {
            steps.push_back("box up");
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(qApp->activeWindow(), box);
            EXPECT_TRUE(visibleMenus().empty());
            phone.screen().postKey(Qt::Key_Return);
        });
        const int r = box->exec();
        steps.push_back("box closed " + std::to_string(r));
        delete box;
        box = nullptr;
    };
    phone.pressAll({F1, Up, Up, Enter});
    // The order shows that exec() really blocked: the box was up before the slot went on, and
    // Return closed it with result 1.
    EXPECT_EQ(steps, (std::vector<std::string>{"slot", "box up", "box closed 1"}));
    EXPECT_EQ(rec.calls, Calls{"about"});
    EXPECT_EQ(qApp->activeWindow(), w.window);
    // The idle step was used up, so none is left to fire later.
    EXPECT_FALSE(phone.screen().hasPendingSteps());
}

TEST_F(MenuFlow, DetachedMenuNoLongerOpens) {
    w.softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
    EXPECT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), nullptr);
    phone.press(F1);
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    // Still alive and usable elsewhere: the bar only let go of it.
    w.softKey->setOptMenu(ZSoftKey::RIGHT, w.menus.options);
    // The menu now hangs on the right key, so F2 opens it where it used to run the exit slot;
    // "open" is the only call recorded.
    phone.pressAll({F2, Down, Enter});
    EXPECT_EQ(rec.calls, Calls{"open"});
}

TEST_F(MenuFlow, DetachingAnOpenMenuClosesIt) {
    phone.pressAll({F1, Enter});
    ASSERT_EQ(visibleMenus().size(), 2u);
    // Detaching at the root closes the submenu too, and both labels return to their closed state
    // without any key press.
    w.softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
}

TEST_F(MenuFlow, MenuKeyWithABindingButNoMenuRunsTheSlot) {
    w.softKey->setClickedSlot(ZSoftKey::LEFT, &rec, SLOT(other()));
    phone.press(F1);  // the menu wins while attached
    EXPECT_TRUE(w.menus.options->isVisible());
    // Closes the menu that F1 opened, so the key can be tested again without one. Nothing is
    // recorded until the slot runs on the last press.
    phone.press(F2);
    w.softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
    phone.press(F1);
    EXPECT_EQ(rec.calls, Calls{"other"});
}

TEST_F(MenuFlow, DeletedMenusLeaveNothingDangling) {
    // Deleted while attached and closed.
    delete w.menus.options;
    // The bar notices the deletion by itself; nobody called setOptMenu(). From here on
    // w.menus.options no longer points to a menu, and the test works with new pairs.
    EXPECT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), nullptr);
    phone.press(F1);
    EXPECT_TRUE(visibleMenus().empty());

    // Deleted while open, submenu included: labels come back, input returns
    // to the window.
    MenuPair m = buildMenus(w.softKey, &rec);
    w.softKey->setOptMenu(ZSoftKey::LEFT, m.options);
    phone.pressAll({F1, Enter});
    ASSERT_EQ(visibleMenus().size(), 2u);
    // Only the options menu is deleted. Its formats menu is a child of the soft key, so it
    // survives, but it must be closed along with its parent menu.
    delete m.options;
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(qApp->activeWindow(), w.window);

    // The submenu of an item deleted under it: the item becomes a plain one.
    MenuPair n = buildMenus(w.softKey, &rec);
    w.softKey->setOptMenu(ZSoftKey::LEFT, n.options);
    delete n.formats;
    EXPECT_EQ(n.options->submenu(0), nullptr);
    // Enter now chooses item 0 instead of opening a submenu. It has no slot, so the menu closes
    // and no call is recorded.
    phone.pressAll({F1, Enter});
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_TRUE(rec.calls.empty());

    // The slot deletes the very menu it was chosen from.
    MenuPair o = buildMenus(w.softKey, &rec);
    w.softKey->setOptMenu(ZSoftKey::LEFT, o.options);
    // The menu is destroyed while it is still handling the choice that led to this slot, so the
    // code that runs the slot must not touch the menu afterwards.
    rec.hook = [&](const std::string&) { delete o.options; };
    phone.pressAll({F1, Down, Enter});
    EXPECT_EQ(rec.calls, Calls{"open"});
    EXPECT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), nullptr);
}

TEST_F(MenuFlow, WindowDeletedWithItsMenusOpen) {
    phone.pressAll({F1, Enter});
    ASSERT_EQ(visibleMenus().size(), 2u);
    delete w.window;
    // Cleared so that the deleted window is not reached again through the fixture.
    w.window = nullptr;
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(qApp->activeWindow(), nullptr);
    phone.press(F1);  // nobody there to take it
}

// The main window builds a new pair of menus on every page change: detach,
// build, attach; the old pair is deleted or simply left to the bar.
TEST_F(MenuFlow, RebuildingMenusOnEveryPageChange) {
    // Includes the first pair of menus. Each cycle deletes two children of the soft key and builds
    // two, so the count must come out the same at the end.
    const int baseChildren = static_cast<int>(w.softKey->children().size());
    for (int cycle = 0; cycle < 1000; ++cycle) {
        const bool audio = cycle % 2 == 1;
        ZOptionsMenu* oldOptions = w.softKey->getOptMenu(ZSoftKey::LEFT);
        // The formats menu has to be looked up before the options menu is deleted, as it is found
        // only through item 0. Both are then deleted separately, since deleting the options menu
        // does not delete its submenu.
        ZOptionsMenu* oldFormats = oldOptions ? oldOptions->submenu(0) : nullptr;
        w.softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
        delete oldOptions;
        delete oldFormats;
        const MenuPair m = buildMenus(w.softKey, &rec, audio);
        w.softKey->setOptMenu(ZSoftKey::LEFT, m.options);
        // Tries the menus in cycles 0, 1, 100, 101 and so on: an even and an odd one each time, so
        // both kinds of page are covered without driving all 1000 by key.
        if (cycle % 100 == 0 || cycle % 100 == 1) {
            rec.calls.clear();
            // Down moves to the second format, which is AVI on even cycles and AMR on odd ones.
            phone.pressAll({F1, Enter, Down, Enter});
            ASSERT_EQ(rec.calls, Calls{audio ? "amr" : "avi"}) << "cycle " << cycle;
            ASSERT_TRUE(visibleMenus().empty());
        }
    }
    EXPECT_EQ(static_cast<int>(w.softKey->children().size()), baseChildren);
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
}

TEST_F(MenuFlow, RebuildingWithoutDeletingKeepsOnlyTheNewestMenuOnTheKey) {
    const int baseChildren = static_cast<int>(w.softKey->children().size());
    for (int cycle = 0; cycle < 200; ++cycle) {
        w.softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
        const MenuPair m = buildMenus(w.softKey, &rec, cycle % 2 == 1);
        w.softKey->setOptMenu(ZSoftKey::LEFT, m.options);
    }
    // Detaching does not delete. 200 cycles with two menus each leave 400 more children on the
    // soft key.
    EXPECT_EQ(static_cast<int>(w.softKey->children().size()), baseChildren + 400);
    phone.pressAll({F1, Enter});
    ASSERT_EQ(visibleMenus().size(), 2u);
    // Cycle 199 was the last and is odd, so the formats open here must be the audio ones. An older
    // pair still attached could show the other set.
    const ZOptionsMenu* formats = w.softKey->getOptMenu(ZSoftKey::LEFT)->openSubmenu();
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(formats->count(), 2);  // the last build was the audio page's
    EXPECT_EQ(formats->text(0), "AC3");
    phone.press(Enter);
    EXPECT_EQ(rec.calls, Calls{"ac3"});
}

TEST_F(MenuFlow, ClicksDoWhatTheKeysDo) {
    const QRect bar = w.softKey->globalRect();
    // Points 20 pixels in from either end of the bar, halfway down, so that they fall on the left
    // and right keys.
    const QPoint leftKey(bar.x() + 20, bar.y() + bar.height() / 2);
    const QPoint rightKey(bar.x() + bar.width() - 20, bar.y() + bar.height() / 2);
    ZOptionsMenu* options = w.menus.options;
    ZOptionsMenu* formats = w.menus.formats;

    phone.click(leftKey);
    ASSERT_TRUE(options->isVisible());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Chose");
    // Item 3 is "Save as...", chosen directly without moving the highlight there first.
    phone.click(itemCenter(options, 3));
    EXPECT_EQ(rec.calls, Calls{"save"});
    EXPECT_TRUE(visibleMenus().empty());

    // Encode opens the formats; a format runs its slot.
    rec.calls.clear();
    phone.click(leftKey);
    phone.click(itemCenter(options, 0));
    ASSERT_TRUE(formats->isVisible());
    phone.click(itemCenter(formats, 1));
    EXPECT_EQ(rec.calls, Calls{"avi"});
    EXPECT_TRUE(visibleMenus().empty());

    // A separator does nothing; a press outside every menu closes them all.
    rec.calls.clear();
    phone.click(leftKey);
    phone.click(itemCenter(options, 1));
    EXPECT_TRUE(options->isVisible());
    phone.click(itemCenter(options, 0));
    ASSERT_EQ(visibleMenus().size(), 2u);
    // The menus open from the bottom left, so this point near the top of the screen lies outside
    // both of them.
    phone.click(QPoint(200, 40));
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");

    // With the submenu open, a press on the root menu goes back to it.
    phone.click(leftKey);
    phone.click(itemCenter(options, 0));
    // One click both leaves the submenu and chooses Exit in the root menu; no second click is
    // needed.
    phone.click(itemCenter(options, 6));
    EXPECT_EQ(rec.calls, Calls{"exit"});
    EXPECT_TRUE(visibleMenus().empty());

    // The bar's halves while a menu is open: right closes one level, left
    // chooses the highlighted item.
    rec.calls.clear();
    phone.click(leftKey);
    phone.click(itemCenter(options, 0));
    // Here the right key only closes the formats. The exit slot stays silent, as the single "open"
    // recorded below confirms.
    phone.click(rightKey);
    EXPECT_FALSE(formats->isVisible());
    EXPECT_TRUE(options->isVisible());
    // The root menu still highlights Encode, so one Down skips the separator and lands on Open,
    // which the left key then chooses.
    phone.press(Down);
    phone.click(leftKey);
    EXPECT_EQ(rec.calls, Calls{"open"});
    EXPECT_TRUE(visibleMenus().empty());

    // And the right key with no menu open.
    rec.calls.clear();
    phone.click(rightKey);
    EXPECT_EQ(rec.calls, Calls{"exit"});
}
