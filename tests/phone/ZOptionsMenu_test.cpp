// The options menu on its own: items by index and id, icon copies, slot
// binding, placement, disabled items and signals.
#include "ZOptionsMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectedConnectionFailures.h"
#include "OffscreenApp.h"
#include "PhoneWindow.h"
#include "QPainter.h"
#include "ZMainWidget.h"
#include "ZStyle.h"

namespace {

// Counts the menu's signals.
class MenuWatcher : public QObject {
    Q_OBJECT
public:
    // Holds one entry per signal in the order of arrival, across all five slots, so comparing the
    // whole vector catches a signal that is extra, absent or out of order.
    std::vector<std::string> events;
    // Connected to aboutToShow() and recorded under that signal's name, not under the slot's own.
    void shown() { events.push_back("aboutToShow"); }
    void aboutToHide() { events.push_back("aboutToHide"); }
    void hidden() { events.push_back("hidden"); }
    void activated(int id) { events.push_back("activated " + std::to_string(id)); }
    void highlighted(int id) { events.push_back("highlighted " + std::to_string(id)); }
};

// The table is written by hand: connect() finds slots by these strings, so "1shown()" needs the
// entry "shown()". A new slot needs a line here as well, and its argument list must be spelled as
// in the connect() call.
const QMetaObject* MenuWatcher::staticMetaObject() {
    // A function-local static is built on the first call, and later calls return the same address.
    static const QMetaObject meta(
        "MenuWatcher", QObject::staticMetaObject(),
        {
            QMetaObject::slot<"shown()">(&MenuWatcher::shown, QMetaData::Public),
            QMetaObject::slot<"aboutToHide()">(&MenuWatcher::aboutToHide, QMetaData::Public),
            QMetaObject::slot<"hidden()">(&MenuWatcher::hidden, QMetaData::Public),
            QMetaObject::slot<"activated(int)">(&MenuWatcher::activated, QMetaData::Public),
            QMetaObject::slot<"highlighted(int)">(&MenuWatcher::highlighted, QMetaData::Public),
        });
    return &meta;
}

// Flattens the menu into one vector so that order, labels and kinds are compared at once.
// Separators become "--", so do not give a test item that label.
std::vector<std::string> texts(const ZOptionsMenu& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.count(); ++i) out.push_back(m.isSeparator(i) ? "--" : m.text(i).latin1());
    return out;
}

QPixmap solid(QRgb color) {
    QPixmap p(20, 20);
    p.fill(QColor::fromRgba(color));
    return p;
}

class OptionsMenu : public ::testing::Test {
protected:
    // The order of the members matters. The application object is built before the menu, which is
    // a widget, and destroyed after it; the journal and the rectangle likewise outlive the menu.
    OffscreenApp phone;
    SpyJournal rec;
    QRect area;
    ZOptionsMenu menu{area, nullptr};
};

}  // namespace

TEST_F(OptionsMenu, ItemsAreInsertedByIndexAndFoundById) {
    // Index -1 appends, and so does 5, which gives b, d. Then a at index 0 gives a, b, d, and the
    // separator at index 2 gives a, b, --, d. The last two insertions name no index and go to the
    // end.
    menu.insertItem("b", nullptr, nullptr, true, 10, -1);
    menu.insertItem("d", nullptr, nullptr, true, 11, 5);  // past the end: appended
    menu.insertItem("a", nullptr, nullptr, true, 12, 0);
    menu.insertSeparator(13, 2);
    const int autoId = menu.insertItem("e");
    const int autoSep = menu.insertSeparator();
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"a", "b", "--", "d", "e", "--"}));
    EXPECT_EQ(menu.idAt(0), 12);
    EXPECT_EQ(menu.idAt(2), 13);
    EXPECT_EQ(menu.indexOf(11), 3);
    // Picked ids collide with none given or picked.
    EXPECT_LT(autoId, -1);
    // Staying below -1 also keeps a picked id apart from the -1 that idAt() and indexOf() return
    // when they find nothing.
    EXPECT_LT(autoSep, -1);
    EXPECT_NE(autoId, autoSep);
    EXPECT_EQ(menu.indexOf(autoId), 4);
    // Out of range.
    EXPECT_TRUE(menu.text(6).isNull());
    EXPECT_TRUE(menu.text(-1).isNull());
    EXPECT_FALSE(menu.isSeparator(9));
    EXPECT_EQ(menu.submenu(9), nullptr);
    EXPECT_EQ(menu.idAt(9), -1);
    EXPECT_EQ(menu.indexOf(99), -1);

    // The argument is an id, not an index: 13 is the separator at index 2.
    menu.removeItem(13);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"a", "b", "d", "e", "--"}));
    menu.clear();
    EXPECT_EQ(menu.count(), 0);
}

TEST_F(OptionsMenu, EachItemKeepsItsOwnCopyOfTheIcon) {
    // One pixmap reloaded for every item, as the main window does.
    QPixmap pixmap = solid(0xffff0000);
    menu.insertItem("red", nullptr, &pixmap, true, 0, 0);
    {
        // The inner scope ends the painter before the pixmap is handed to the menu again.
        QPainter p(&pixmap);  // changes this pixmap's own pixels in place
        p.fillRect(QRect(0, 0, 20, 20), QColor(0, 0, 255));
    }
    menu.insertItem("blue", nullptr, &pixmap, true, 1, 1);
    pixmap.load("/no/such/icon.png");  // a failed load leaves it null
    menu.insertItem("none", nullptr, &pixmap, true, 2, 2);
    // By now the shared pixmap has been painted blue and then emptied, so red here shows that the
    // first item depends on neither change.
    EXPECT_EQ(menu.pixmap(0).image().pixel(10, 10), 0xffff0000u);
    EXPECT_EQ(menu.pixmap(1).image().pixel(10, 10), 0xff0000ffu);
    EXPECT_TRUE(menu.pixmap(2).isNull());
}

TEST_F(OptionsMenu, ConnectItemNeedsAnItemAndARealSlot) {
    menu.insertItem("a", nullptr, nullptr, true, 0, 0);
    menu.insertSeparator(1, 1);
    menu.insertItem("b", nullptr, nullptr, true, 2, 2);
    {
        // Each refusal is reported with what was asked and why.
        phonetk::ExpectedConnectionFailures expected;
        // The text in said is searched for as a part of the reported line, so a row spells out
        // only what matters for its case. The rows cover an unknown id, a separator, a slot the
        // receiver lacks, a null receiver and a null member.
        const struct {
            int id;
            QObject* receiver;
            const char* member;
            const char* said;
        } refused[] = {
            {7, rec.spy("open"), SignalSpy::Slot,
             "ZOptionsMenu \"\" item 7 to SignalSpy \"\" slot record(): no such item"},
            {1, rec.spy("open"), SignalSpy::Slot,
             "item 1 to SignalSpy \"\" slot record(): the item is a separator"},
            {0, rec.spy("open"), SLOT(noSuchSlot()),
             "ZOptionsMenuItemSignal \"item 0 a\" signal activated() to SignalSpy \"\" slot "
             "noSuchSlot(): unknown slot"},
            {0, nullptr, SLOT(record()), "to no object slot record(): no receiver"},
            {0, rec.spy("open"), nullptr,
             "signal activated() to SignalSpy \"\" nothing: no member"},
        };
        for (const auto& r : refused) {
            // Remembering the count ties each refusal to exactly one new line.
            const size_t before = expected.lines().size();
            EXPECT_FALSE(menu.connectItem(r.id, r.receiver, r.member)) << r.said;
            // This has to be an ASSERT, because back() below needs a line to exist, and without a
            // new one it would show the previous row's text.
            ASSERT_EQ(expected.lines().size(), before + 1) << r.said;
            EXPECT_NE(expected.lines().back().find(r.said), std::string::npos)
                << expected.lines().back();
        }
    }
    EXPECT_TRUE(menu.connectItem(0, rec.spy("open"), "record()"));  // the "1" may be left out
    EXPECT_TRUE(menu.connectItem(2, rec.spy("save"), SignalSpy::Slot));
    EXPECT_TRUE(menu.connectItem(2, rec.spy("about"), "1record()"));  // a second slot on one item

    // Return picks the first item and closes the menu, so it has to be popped up again. Down then
    // skips the separator and reaches id 2, whose two slots run in the order they were connected.
    menu.popup();
    phone.press(Qt::Key_Return);
    menu.popup();
    phone.pressAll({Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"open", "save", "about"}));

    // Only the named receiver is taken off the item; the "about" slot on the same item stays
    // connected.
    EXPECT_TRUE(menu.disconnectItem(2, rec.spy("save"), SignalSpy::Slot));
    rec.calls.clear();
    menu.popup();
    phone.pressAll({Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"about"}));
}

TEST_F(OptionsMenu, ItemsOfDeletedReceiversDoNothing) {
    // A plain pointer, so that the receiver can be deleted while the item is still bound to it.
    // Return must then close the menu as usual without calling into the deleted object.
    auto* gone = new SignalSpy;
    menu.insertItem("a", nullptr, nullptr, true, 0, 0);
    ASSERT_TRUE(menu.connectItem(0, gone, SignalSpy::Slot));
    delete gone;
    menu.popup();
    phone.press(Qt::Key_Return);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(OptionsMenu, PlacementOfRootAndSubmenu) {
    QRect subArea;
    ZOptionsMenu sub(subArea, nullptr);
    sub.insertItem("MP4");
    sub.insertItem("AVI");
    sub.insertItem("3GP");
    // The same submenu hangs on the first and the last item, so its placement can be checked both
    // with room below it and without.
    menu.insertItem("Encode", &sub);
    menu.insertItem("Middle");
    menu.insertItem("Again", &sub);
    const QSize screen = qApp->screenSize();
    const int barTop = screen.height() - ZStyle::current().pixelMetric(ZStyle::PM_SoftKeyBarHeight);

    menu.popup();
    const QRect root = menu.geometry();
    EXPECT_EQ(root.left(), 0);
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row below
    // it, which is where the bar begins.
    EXPECT_EQ(root.bottom() + 1, barTop);
    EXPECT_EQ(root.size(), menu.sizeHint());

    phone.press(Qt::Key_Right);
    ASSERT_TRUE(sub.isVisible());
    EXPECT_EQ(menu.openSubmenu(), &sub);
    EXPECT_EQ(sub.parentMenu(), &menu);
    QRect s = sub.geometry();
    // Beside its item, overlapping the parent a little, inside the screen,
    // its first item level with the item that opened it.
    EXPECT_GT(s.left(), root.left());
    EXPECT_LT(s.left(), root.right());
    EXPECT_LE(s.right(), screen.width() - 1);
    // itemRect() is relative to its own menu, so both corners are mapped to the screen before they
    // are compared.
    EXPECT_EQ(sub.mapToGlobal(sub.itemRect(0).topLeft()).y(),
              menu.mapToGlobal(menu.itemRect(0).topLeft()).y());

    // Opened from the last item it would hang below the bar: pushed up.
    phone.pressAll({Qt::Key_Left, Qt::Key_Up, Qt::Key_Right});
    // Left went back to the root menu, Up wrapped from item 0 to item 2, and Right opened the
    // submenu from there.
    ASSERT_TRUE(sub.isVisible());
    s = sub.geometry();
    EXPECT_EQ(s.bottom() + 1, barTop);
    EXPECT_LT(sub.mapToGlobal(sub.itemRect(0).topLeft()).y(),
              menu.mapToGlobal(menu.itemRect(2).topLeft()).y());

    // A given rectangle is where the root menu goes: its bottom-left corner.
    QRect custom(10, 40, 200, 150);
    // The rectangle's last row is 40 + 150 - 1 = 189. The menu stands on that row and grows
    // upwards from it.
    ZOptionsMenu placed(custom, nullptr);
    placed.insertItem("x");
    placed.popup();
    EXPECT_EQ(placed.geometry().left(), 10);
    EXPECT_EQ(placed.geometry().bottom(), custom.bottom());
}

TEST_F(OptionsMenu, ItemSpacingMakesEveryItemTaller) {
    menu.insertItem("a");
    menu.insertSeparator();
    menu.insertItem("b");
    // Measured with two items and one separator: 8 more pixels of spacing must add 16 to the menu
    // and 8 to each item.
    const int before = menu.sizeHint().height();
    const int itemBefore = menu.itemRect(0).height();
    menu.setItemSpacing(menu.itemSpacing() + 8);
    EXPECT_EQ(menu.sizeHint().height(), before + 2 * 8);  // the separator keeps its height
    EXPECT_EQ(menu.itemRect(0).height(), itemBefore + 8);
    // Icons make room for themselves.
    QPixmap icon = solid(0xff00ff00);
    // The icon belongs to the last item, yet the check below measures item 0, which has none: rows
    // without an icon must be tall enough for one too.
    menu.insertItem("c", nullptr, &icon);
    EXPECT_GE(menu.itemRect(0).height(),
              ZStyle::current().pixelMetric(ZStyle::PM_MenuIconSize) + menu.itemSpacing());
}

TEST_F(OptionsMenu, DisabledItemsAndSeparatorsAreSkipped) {
    menu.insertItem("off", nullptr, nullptr, false, 0, 0);
    menu.insertItem("one", nullptr, nullptr, true, 1, 1);
    menu.insertSeparator(2, 2);
    menu.insertItem("two", nullptr, nullptr, true, 3, 3);
    // A disabled item can still be bound, and the slot waits until the item is enabled.
    menu.connectItem(0, rec.spy("other"), SignalSpy::Slot);
    menu.connectItem(1, rec.spy("open"), SignalSpy::Slot);
    menu.connectItem(3, rec.spy("save"), SignalSpy::Slot);
    menu.popup();
    // Items 1 and 3 are the only ones to stop at. Down goes from 1 over the separator to 3, then
    // wraps past the disabled item 0 to 1, and Up goes back the same way to 3.
    EXPECT_EQ(menu.currentItem(), 1);
    phone.press(Qt::Key_Down);
    EXPECT_EQ(menu.currentItem(), 3);
    phone.press(Qt::Key_Down);
    EXPECT_EQ(menu.currentItem(), 1);
    phone.press(Qt::Key_Up);
    EXPECT_EQ(menu.currentItem(), 3);
    // A click on the disabled item does nothing.
    phone.click(itemCenter(&menu, 0));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(rec.calls.empty());
    // Enabling works while the menu is open: the same click that was ignored now reaches the slot.
    menu.setItemEnabled(0, true);
    EXPECT_TRUE(menu.isItemEnabled(0));
    phone.click(itemCenter(&menu, 0));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"other"}));

    // A menu with nothing to choose does not open.
    QRect r;
    ZOptionsMenu empty(r, nullptr);
    empty.popup();
    EXPECT_FALSE(empty.isVisible());
    empty.insertSeparator();
    // The menu now has two entries but still none that can be chosen, which counts the same as
    // being empty.
    empty.insertItem("off", nullptr, nullptr, false);
    empty.popup();
    EXPECT_FALSE(empty.isVisible());
}

TEST_F(OptionsMenu, SignalsTellTheStoryOfAChoice) {
    QRect r;
    ZOptionsMenu sub(r, nullptr);
    sub.insertItem("MP4", nullptr, nullptr, true, 40, 0);
    menu.insertItem("Encode", &sub, nullptr, true, 30, 0);
    menu.insertItem("Open", nullptr, nullptr, true, 31, 1);
    MenuWatcher root, child;
    for (auto [m, w] : {std::pair{&menu, &root}, std::pair{&sub, &child}}) {
        // The leading 2 marks a signal and 1 a slot, as the SIGNAL and SLOT macros would write
        // them.
        ASSERT_TRUE(QObject::connect(m, "2aboutToShow()", w, "1shown()"));
        ASSERT_TRUE(QObject::connect(m, "2aboutToHide()", w, "1aboutToHide()"));
        ASSERT_TRUE(QObject::connect(m, "2hidden()", w, "1hidden()"));
        ASSERT_TRUE(QObject::connect(m, "2activated(int)", w, "1activated(int)"));
        ASSERT_TRUE(QObject::connect(m, "2highlighted(int)", w, "1highlighted(int)"));
    }
    menu.popup();
    // Down and Up move to id 31 and back to 30, the first Return opens the submenu, and the second
    // picks MP4 in it.
    phone.pressAll({Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Return});
    // The item that is current on opening is not announced as highlighted. The root also reports
    // no activated, since the choice belongs to the submenu that holds the item.
    EXPECT_EQ(root.events, (std::vector<std::string>{"aboutToShow", "highlighted 31",
                                                     "highlighted 30", "aboutToHide", "hidden"}));
    // The submenu goes first, then the root; the choice is reported after.
    EXPECT_EQ(child.events,
              (std::vector<std::string>{"aboutToShow", "aboutToHide", "hidden", "activated 40"}));
}

TEST_F(OptionsMenu, SubmenuCannotOpenInsideItself) {
    QRect r;
    ZOptionsMenu a(r, nullptr);
    ZOptionsMenu b(r, nullptr);
    // The two menus point at each other, so following submenus without a check would go round in a
    // circle.
    a.insertItem("to b", &b);
    b.insertItem("to a", &a);
    a.insertItem("self", &a);  // ignored as a submenu
    EXPECT_EQ(a.submenu(1), nullptr);
    a.popup();
    phone.press(Qt::Key_Right);
    ASSERT_TRUE(b.isVisible());
    phone.press(Qt::Key_Right);  // a is already open below b
    // The second Right was refused: still only a and b are up, and b keeps the keyboard.
    EXPECT_EQ(visibleMenus().size(), 2u);
    EXPECT_EQ(qApp->activeWindow(), &b);
    // Escape closes only the innermost menu and makes its parent active again.
    phone.press(Qt::Key_Escape);
    EXPECT_EQ(qApp->activeWindow(), &a);
}
