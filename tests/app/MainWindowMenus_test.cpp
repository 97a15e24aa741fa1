// The main window's options menu driven by real key presses and clicks: the
// soft key opens it, the keys walk it, choosing runs the bound slot after
// every menu has closed, and the key labels follow. The window is Trivane's
// own; its menu items and Exit key are bound to a journal of spies instead of the
// conversions, dialogs and quit, so a flow shows which item ran.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MenuProbes.h"
#include "Phone.h"
#include "QApplication.h"
#include "QEventLoop.h"
#include "SpyJournal.h"
#include "ZMessageDlg.h"
#include "ZNavTabWidget.h"
#include "ZOptionsMenu.h"
#include "ZSoftKey.h"

namespace {

using Keys = std::vector<int>;
using Calls = std::vector<std::string>;

constexpr int F1 = Qt::Key_F1;
constexpr int F2 = Qt::Key_F2;
constexpr int Up = Qt::Key_Up;
constexpr int Down = Qt::Key_Down;
constexpr int Left = Qt::Key_Left;
constexpr int Right = Qt::Key_Right;
constexpr int Enter = Qt::Key_Return;
constexpr int Esc = Qt::Key_Escape;

struct MenuPair {
    ZOptionsMenu* options = nullptr;
    ZOptionsMenu* formats = nullptr;
};

// The window's menus and Exit key bound to spies of one journal: each item
// to the spy named after it, the Exit item and key to "exit".
MenuPair recordInto(ZGui& gui, SpyJournal& rec) {
    MenuPair m{gui.forTests().optionsMenu,
               gui.forTests().optionsMenu ? gui.forTests().optionsMenu->submenu(0) : nullptr};
    if (!m.options) return m;
    const struct {
        int id;
        QObject* was;
        const char* label;
    } items[] = {{2, &gui, "open"}, {3, &gui, "save"}, {5, &gui, "about"}, {6, qApp, "exit"}};
    for (const auto& item : items) {
        EXPECT_TRUE(m.options->disconnectItem(item.id, item.was, nullptr)) << item.id;
        EXPECT_TRUE(m.options->connectItem(item.id, rec.spy(item.label), SignalSpy::Slot))
            << item.id;
    }
    for (int i = 0; m.formats && i < m.formats->count(); ++i) {
        const std::string name = m.formats->text(i).utf8();
        const std::string label = name == "3GP"   ? "gp3"
                                  : name == "MP4" ? "mp4"
                                  : name == "AVI" ? "avi"
                                  : name == "AC3" ? "ac3"
                                                  : "amr";
        const int id = m.formats->idAt(i);
        EXPECT_TRUE(m.formats->disconnectItem(id, &gui, nullptr)) << name;
        EXPECT_TRUE(m.formats->connectItem(id, rec.spy(label), SignalSpy::Slot)) << name;
    }
    gui.forTests().softKey->setClickedSlot(ZSoftKey::RIGHT, rec.spy("exit"), SignalSpy::Slot);
    return m;
}

// What a slot saw of the screen while it ran.
struct Seen {
    size_t menusVisible;
    bool windowActive;
    QString left, right;
};

class MenuFlow : public ::testing::Test {
protected:
    Phone phone;
    SpyJournal rec;
    struct Window {
        ZGui* window;
        ZSoftKey* softKey;
        MenuPair menus;
    } w{&phone.gui(), phone.gui().forTests().softKey, {}};
    std::vector<Seen> seen;

    void SetUp() override {
        w.menus = recordInto(phone.gui(), rec);
        rec.hook = [this](const std::string&) {
            seen.push_back({visibleMenus().size(), qApp->activeWindow() == w.window,
                            w.softKey->text(ZSoftKey::LEFT), w.softKey->text(ZSoftKey::RIGHT)});
        };
    }

    void press(int key) {
        phone.screen().postKey(key);
        phone.app().processEvents();
    }
    void pressAll(const Keys& keys) {
        for (int k : keys) press(k);
    }
    void click(const QPoint& at) {
        phone.screen().postClick(at);
        phone.app().processEvents();
    }

    // The window's own rebuild: a page change gives the soft key a fresh
    // pair of menus for the new page (the old pair goes once events run);
    // they are bound to the journal like the first.
    MenuPair turnPage() {
        ZNavTabWidget* tabs = phone.gui().forTests().tabWidget;
        tabs->setCurrentPage(1 - tabs->currentPageIndex());
        phone.app().processEvents();
        return recordInto(phone.gui(), rec);
    }
    // The page's menus were deleted by the test: the window must not release
    // them again.
    void forgetMenus() { phone.gui().forTests().optionsMenu = nullptr; }
};

}  // namespace

TEST_F(MenuFlow, MenuKeyOpensTheMenuAboveTheBarAndSwapsTheLabels) {
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
    press(F1);
    ASSERT_TRUE(w.menus.options->isVisible());
    EXPECT_EQ(qApp->activeWindow(), w.menus.options);
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Chose");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Cancel");
    EXPECT_EQ(w.menus.options->currentItem(), 0);
    // Bottom-left, resting on the soft-key bar.
    const QRect g = w.menus.options->geometry();
    EXPECT_EQ(g.left(), 0);
    EXPECT_EQ(g.bottom() + 1, w.softKey->globalRect().top());
    EXPECT_TRUE(rec.calls.empty());

    press(F2);
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(qApp->activeWindow(), w.window);
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
    EXPECT_TRUE(rec.calls.empty());
}

// Each sequence starts with the menus closed.
TEST_F(MenuFlow, KeySequencesRunTheRightSlot) {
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
        rec.calls.clear();
        seen.clear();
        pressAll(c.keys);
        EXPECT_EQ(rec.calls, c.calls) << c.name;
        EXPECT_EQ(visibleMenus().size(), c.menusLeftOpen) << c.name;
        for (const Seen& s : seen) {
            EXPECT_EQ(s.menusVisible, 0u) << c.name << ": a menu was still up inside the slot";
            EXPECT_TRUE(s.windowActive) << c.name << ": the window was not on top inside the slot";
            EXPECT_EQ(s.left, "Menu") << c.name;
            EXPECT_EQ(s.right, "Exit") << c.name;
        }
        // Back to the start for the next case.
        while (!visibleMenus().empty()) press(F2);
        ASSERT_EQ(qApp->activeWindow(), w.window) << c.name;
    }
}

TEST_F(MenuFlow, ExitKeyRunsItsSlotWhileNoMenuIsOpen) {
    press(F2);
    EXPECT_EQ(rec.calls, Calls{"exit"});
    EXPECT_TRUE(visibleMenus().empty());
}

TEST_F(MenuFlow, ExitKeyAndExitItemBoundToQuitEndTheLoop) {
    w.softKey->setClickedSlot(ZSoftKey::RIGHT, qApp, SLOT(quit()));
    press(F2);
    EXPECT_TRUE(QEventLoop::quitRequested());
    OffscreenApp::clearQuit();
    ASSERT_FALSE(QEventLoop::quitRequested());

    w.menus.options->disconnectItem(6, rec.spy("exit"), nullptr);
    ASSERT_TRUE(w.menus.options->connectItem(6, qApp, SLOT(quit())));
    pressAll({F1, Up, Enter});
    EXPECT_TRUE(QEventLoop::quitRequested());
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(MenuFlow, HideTextReplacesTheMenuKeyLabelAfterTheMenuCloses) {
    w.softKey->setText(ZSoftKey::LEFT, "Options");
    w.softKey->setTextForOptMenuHide("Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Options");
    press(F1);
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Chose");
    pressAll({Down, Enter});
    EXPECT_EQ(rec.calls, Calls{"open"});
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
}

TEST_F(MenuFlow, SlotRunningAMessageBoxFindsTheMenusClosed) {
    std::vector<std::string> steps;
    ZMessageDlg* box = nullptr;
    rec.hook = [&](const std::string& name) {
        if (name != "about") return;
        steps.push_back("slot");
        EXPECT_TRUE(visibleMenus().empty());
        EXPECT_EQ(qApp->activeWindow(), w.window);
        box = new ZMessageDlg("Title", "Trivane v0.1", ZMessageDlg::TypeConfirm, 0, w.window,
                              "About", true, 0);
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
    pressAll({F1, Up, Up, Enter});
    EXPECT_EQ(steps, (std::vector<std::string>{"slot", "box up", "box closed 1"}));
    EXPECT_EQ(rec.calls, Calls{"about"});
    EXPECT_EQ(qApp->activeWindow(), w.window);
    EXPECT_FALSE(phone.screen().hasPendingSteps());
}

TEST_F(MenuFlow, DetachedMenuNoLongerOpens) {
    w.softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
    EXPECT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), nullptr);
    press(F1);
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    // Still alive and usable elsewhere: the bar only let go of it.
    w.softKey->setOptMenu(ZSoftKey::RIGHT, w.menus.options);
    pressAll({F2, Down, Enter});
    EXPECT_EQ(rec.calls, Calls{"open"});
}

TEST_F(MenuFlow, DetachingAnOpenMenuClosesIt) {
    pressAll({F1, Enter});
    ASSERT_EQ(visibleMenus().size(), 2u);
    w.softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
}

TEST_F(MenuFlow, MenuKeyWithABindingButNoMenuRunsTheSlot) {
    w.softKey->setClickedSlot(ZSoftKey::LEFT, rec.spy("other"), SignalSpy::Slot);
    press(F1);  // the menu wins while attached
    EXPECT_TRUE(w.menus.options->isVisible());
    press(F2);
    w.softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
    press(F1);
    EXPECT_EQ(rec.calls, Calls{"other"});
}

TEST_F(MenuFlow, DeletedMenusLeaveNothingDangling) {
    // Deleted while attached and closed.
    delete w.menus.options;
    forgetMenus();
    EXPECT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), nullptr);
    press(F1);
    EXPECT_TRUE(visibleMenus().empty());

    // Deleted while open, submenu included: labels come back, input returns
    // to the window.
    MenuPair m = turnPage();
    ASSERT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), m.options);
    pressAll({F1, Enter});
    ASSERT_EQ(visibleMenus().size(), 2u);
    delete m.options;
    forgetMenus();
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(qApp->activeWindow(), w.window);

    // The submenu of an item deleted under it: the item becomes a plain one.
    MenuPair n = turnPage();
    ASSERT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), n.options);
    delete n.formats;
    EXPECT_EQ(n.options->submenu(0), nullptr);
    pressAll({F1, Enter});
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_TRUE(rec.calls.empty());

    // The slot deletes the very menu it was chosen from.
    MenuPair o = turnPage();
    ASSERT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), o.options);
    rec.hook = [&](const std::string&) {
        delete o.options;
        forgetMenus();
    };
    pressAll({F1, Down, Enter});
    EXPECT_EQ(rec.calls, Calls{"open"});
    EXPECT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), nullptr);
}

TEST_F(MenuFlow, WindowDeletedWithItsMenusOpen) {
    pressAll({F1, Enter});
    ASSERT_EQ(visibleMenus().size(), 2u);
    phone.deleteGui();
    w.window = nullptr;
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_EQ(qApp->activeWindow(), nullptr);
    press(F1);  // nobody there to take it
}

// The main window builds a new pair of menus on every page change: detach,
// build, attach; the old pair is released.
TEST_F(MenuFlow, RebuildingMenusOnEveryPageChange) {
    const int baseChildren = static_cast<int>(w.softKey->children().size());
    for (int cycle = 0; cycle < 1000; ++cycle) {
        const MenuPair m = turnPage();
        const bool audio = phone.gui().forTests().tabWidget->currentPageIndex() == 1;
        ASSERT_EQ(w.softKey->getOptMenu(ZSoftKey::LEFT), m.options) << "cycle " << cycle;
        if (cycle % 100 == 0 || cycle % 100 == 1) {
            rec.calls.clear();
            pressAll({F1, Enter, Down, Enter});
            ASSERT_EQ(rec.calls, Calls{audio ? "amr" : "avi"}) << "cycle " << cycle;
            ASSERT_TRUE(visibleMenus().empty());
        }
    }
    phone.app().processEvents();
    EXPECT_EQ(static_cast<int>(w.softKey->children().size()), baseChildren);
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
}

TEST_F(MenuFlow, ClicksDoWhatTheKeysDo) {
    const QRect bar = w.softKey->globalRect();
    const QPoint leftKey(bar.x() + 20, bar.y() + bar.height() / 2);
    const QPoint rightKey(bar.x() + bar.width() - 20, bar.y() + bar.height() / 2);
    ZOptionsMenu* options = w.menus.options;
    ZOptionsMenu* formats = w.menus.formats;

    click(leftKey);
    ASSERT_TRUE(options->isVisible());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Chose");
    click(itemCenter(options, 3));
    EXPECT_EQ(rec.calls, Calls{"save"});
    EXPECT_TRUE(visibleMenus().empty());

    // Encode opens the formats; a format runs its slot.
    rec.calls.clear();
    click(leftKey);
    click(itemCenter(options, 0));
    ASSERT_TRUE(formats->isVisible());
    click(itemCenter(formats, 1));
    EXPECT_EQ(rec.calls, Calls{"avi"});
    EXPECT_TRUE(visibleMenus().empty());

    // A separator does nothing; a press outside every menu closes them all.
    rec.calls.clear();
    click(leftKey);
    click(itemCenter(options, 1));
    EXPECT_TRUE(options->isVisible());
    click(itemCenter(options, 0));
    ASSERT_EQ(visibleMenus().size(), 2u);
    click(QPoint(200, 40));
    EXPECT_TRUE(visibleMenus().empty());
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");

    // With the submenu open, a press on the root menu goes back to it.
    click(leftKey);
    click(itemCenter(options, 0));
    click(itemCenter(options, 6));
    EXPECT_EQ(rec.calls, Calls{"exit"});
    EXPECT_TRUE(visibleMenus().empty());

    // The bar's halves while a menu is open: right closes one level, left
    // chooses the highlighted item.
    rec.calls.clear();
    click(leftKey);
    click(itemCenter(options, 0));
    click(rightKey);
    EXPECT_FALSE(formats->isVisible());
    EXPECT_TRUE(options->isVisible());
    press(Down);
    click(leftKey);
    EXPECT_EQ(rec.calls, Calls{"open"});
    EXPECT_TRUE(visibleMenus().empty());

    // And the right key with no menu open.
    rec.calls.clear();
    click(rightKey);
    EXPECT_EQ(rec.calls, Calls{"exit"});
}
