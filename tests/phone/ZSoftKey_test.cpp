// The soft-key bar's own rules: which presses it takes, slot binding,
// labels, and its life with menus that come and go.
#include "ZSoftKey.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExpectedConnectionFailures.h"
#include "OffscreenApp.h"
#include "PhoneWindow.h"
#include "PixelProbes.h"
#include "QKeyEvent.h"
#include "ZOptionsMenu.h"
#include "ZStyle.h"

namespace {

// The press as the phone window hands it to its bar.
bool taken(ZSoftKey* bar, int key) {
    QKeyEvent e(QEvent::KeyPress, key, 0, 0);
    // Both answers must agree: a bar that returns true but leaves the event ignored, or the
    // reverse, counts as not having taken the press. The event goes straight to the bar, so focus
    // and window routing play no part.
    return bar->event(&e) && e.isAccepted();
}

}  // namespace

// Each row binds something to a fresh bar, sends it one press and compares three results: whether
// the press was taken, what the journal holds, and whether the menu came up. F1 belongs to the
// left key and F2 to the right.
TEST(SoftKey, TakesOnlyPressesItHasSomethingToDoWith) {
    OffscreenApp phone;
    struct Case {
        const char* name;
        std::function<void(ZSoftKey*, SpyJournal*, ZOptionsMenu*)> setUp;
        int key;
        bool taken;
        // What the journal must hold after the press. It is empty for a press that opens a menu as
        // well as for one that is not taken.
        std::vector<std::string> calls;
    } cases[] = {
        {"nothing set", [](ZSoftKey*, SpyJournal*, ZOptionsMenu*) {}, Qt::Key_F1, false, {}},
        {"text only",
         [](ZSoftKey* b, SpyJournal*, ZOptionsMenu*) { b->setText(ZSoftKey::LEFT, "Menu"); },
         Qt::Key_F1,
         false,
         {}},
        {"left slot",
         [](ZSoftKey* b, SpyJournal* r, ZOptionsMenu*) {
             b->setClickedSlot(ZSoftKey::LEFT, r->spy("open"), SignalSpy::Slot);
         },
         Qt::Key_F1,
         true,
         {"open"}},
        {"right slot on F1",
         [](ZSoftKey* b, SpyJournal* r, ZOptionsMenu*) {
             b->setClickedSlot(ZSoftKey::RIGHT, r->spy("open"), SignalSpy::Slot);
         },
         Qt::Key_F1,
         false,
         {}},
        {"right slot",
         [](ZSoftKey* b, SpyJournal* r, ZOptionsMenu*) {
             b->setClickedSlot(ZSoftKey::RIGHT, r->spy("save"), SignalSpy::Slot);
         },
         Qt::Key_F2,
         true,
         {"save"}},
        {"slot without prefix",
         [](ZSoftKey* b, SpyJournal* r, ZOptionsMenu*) {
             b->setClickedSlot(ZSoftKey::RIGHT, r->spy("save"), "record()");
         },
         Qt::Key_F2,
         true,
         {"save"}},
        {"unknown slot",
         [](ZSoftKey* b, SpyJournal* r, ZOptionsMenu*) {
             // The spy has no slot of this name, so the key stays free, and this is the one row
             // that must report a failed connection.
             b->setClickedSlot(ZSoftKey::LEFT, r->spy("open"), SLOT(nothing()));
         },
         Qt::Key_F1,
         false,
         {}},
        {"null receiver",
         [](ZSoftKey* b, SpyJournal*, ZOptionsMenu*) {
             b->setClickedSlot(ZSoftKey::LEFT, nullptr, SLOT(open()));
         },
         Qt::Key_F1,
         false,
         {}},
        {"replaced binding",
         [](ZSoftKey* b, SpyJournal* r, ZOptionsMenu*) {
             b->setClickedSlot(ZSoftKey::LEFT, r->spy("open"), SignalSpy::Slot);
             // The second binding replaces the first instead of joining it: the journal must read
             // {"about"}, not {"open", "about"}.
             b->setClickedSlot(ZSoftKey::LEFT, r->spy("about"), SignalSpy::Slot);
         },
         Qt::Key_F1,
         true,
         {"about"}},
        {"binding removed",
         [](ZSoftKey* b, SpyJournal* r, ZOptionsMenu*) {
             b->setClickedSlot(ZSoftKey::LEFT, r->spy("open"), SignalSpy::Slot);
             b->setClickedSlot(ZSoftKey::LEFT, nullptr, nullptr);
         },
         Qt::Key_F1,
         false,
         {}},
        {"menu",
         [](ZSoftKey* b, SpyJournal*, ZOptionsMenu* m) { b->setOptMenu(ZSoftKey::LEFT, m); },
         Qt::Key_F1,
         true,
         {}},
        {"menu wins over slot",
         [](ZSoftKey* b, SpyJournal* r, ZOptionsMenu* m) {
             // With both on the same key, the press opens the menu and the slot must stay silent,
             // hence the empty list of calls.
             b->setClickedSlot(ZSoftKey::RIGHT, r->spy("open"), SignalSpy::Slot);
             b->setOptMenu(ZSoftKey::RIGHT, m);
         },
         Qt::Key_F2,
         true,
         {}},
        {"other key",
         [](ZSoftKey* b, SpyJournal* r, ZOptionsMenu*) {
             b->setClickedSlot(ZSoftKey::LEFT, r->spy("open"), SignalSpy::Slot);
         },
         Qt::Key_Return,
         false,
         {}},
    };
    for (const auto& c : cases) {
        // Declared before the window, so it is destroyed after it: the bar goes with its parent
        // window while the journal its bindings report to still exists.
        SpyJournal rec;
        QWidget window;
        auto* bar = new ZSoftKey(QString(), &window, &window);
        QRect r;
        // The menu exists in every row, bound or not, so that the visibility check below also
        // shows that an unbound menu stays hidden.
        auto* menu = new ZOptionsMenu(r, bar);
        menu->insertItem("item");
        {
            // Only a slot the receiver does not have is a failure (and said
            // so); a null receiver or slot unbinds the key.
            phonetk::ExpectedConnectionFailures expected;
            c.setUp(bar, &rec, menu);
            EXPECT_EQ(expected.lines().size(), std::string(c.name) == "unknown slot" ? 1u : 0u)
                << c.name;
        }
        // The press is sent inside this check, so it has to come before the two below, which look
        // at its effects.
        EXPECT_EQ(taken(bar, c.key), c.taken) << c.name;
        EXPECT_EQ(rec.calls, c.calls) << c.name;
        // A press that was taken without a call must have opened the menu. "menu" gives true and
        // no calls, so visible; "left slot" gives true and one call, so hidden; "nothing set"
        // gives false, so hidden.
        EXPECT_EQ(menu->isVisible(), c.taken && c.calls.empty()) << c.name;
    }
}

TEST(SoftKey, BindingToAReceiverThatDiedLeavesTheKeyFree) {
    OffscreenApp phone;
    QWidget window;
    auto* bar = new ZSoftKey("keys", &window, &window);
    EXPECT_STREQ(bar->name(), "keys");
    auto rec = std::make_unique<SignalSpy>();
    bar->setClickedSlot(ZSoftKey::LEFT, rec.get(), SignalSpy::Slot);
    // Shows that the binding was in place, so that the false below can only come from the
    // receiver's death.
    EXPECT_TRUE(bar->hasClickedSlot(ZSoftKey::LEFT));
    // Deletes the receiver while it is still bound. Nobody tells the bar, which must notice by
    // itself and not call into the dead object.
    rec.reset();
    EXPECT_FALSE(bar->hasClickedSlot(ZSoftKey::LEFT));
    EXPECT_FALSE(taken(bar, Qt::Key_F1));
}

TEST(SoftKey, ParentDefaultsToTheOwnerAndTheBarFitsTheKeyArea) {
    OffscreenApp phone;
    PhoneWindow w(nullptr);
    // No parent is given, only the owner in the third argument. The bar must become a child of
    // that window, not a window of its own.
    auto* orphan = new ZSoftKey(QString(), nullptr, w.window);
    EXPECT_EQ(orphan->parentWidget(), w.window);
    EXPECT_EQ(orphan->owner(), w.window);
    EXPECT_FALSE(orphan->isTopLevel());
    EXPECT_EQ(w.softKey->geometry(), w.window->softKeyRect());
    EXPECT_EQ(w.softKey->height(), ZStyle::current().pixelMetric(ZStyle::PM_SoftKeyBarHeight));
    // The second bar made above has the same parent and owner, yet being created does not put it
    // in the place of the window's own bar.
    EXPECT_EQ(w.window->getCSTWidget(), w.softKey);
}

TEST(SoftKey, ShowTextsOnlyWhileTheMenuIsUpAndOnlyWhenGiven) {
    OffscreenApp phone;
    SpyJournal rec;
    PhoneWindow w(&rec);
    // Without show texts the labels stay as they are.
    w.softKey->setTextForOptMenuShow(QString(), QString());
    phone.press(Qt::Key_F1);
    // The test stops here if the menu is not up: the closed bar may carry the same labels, so the
    // two checks below would prove nothing.
    ASSERT_TRUE(w.softKey->isMenuShown());
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Menu");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
    phone.press(Qt::Key_F2);
    // A menu opened other than by the key switches the labels as well.
    w.softKey->setTextForOptMenuShow("Select", "Back");
    // The menu is opened and later hidden directly, with no key press, so the labels have to
    // follow the menu's own showing and hiding.
    w.menus.options->popup();
    EXPECT_EQ(w.softKey->text(ZSoftKey::LEFT), "Select");
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Back");
    w.menus.options->hide();
    EXPECT_FALSE(w.softKey->isMenuShown());
    EXPECT_EQ(w.softKey->text(ZSoftKey::RIGHT), "Exit");
}

TEST(SoftKey, LabelsAreDrawnOnTheBar) {
    OffscreenApp phone;
    SpyJournal rec;
    PhoneWindow w(&rec);
    const QRect bar = w.softKey->globalRect();
    // Bright label pixels on the dark bar, in each half.
    const auto whiteIn = [&](int x0, int x1) {
        // Counts afresh from the current frame on each call. Column x1 is left out, so 0 to 120
        // and 120 to 240 share no column, while bottom() is the last row inside the bar and is
        // included.
        int n = 0;
        const QImage& f = phone.frame();
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = x0; x < x1; ++x)
                if (qRed(f.pixel(x, y)) > 200 && qGreen(f.pixel(x, y)) > 200) ++n;
        return n;
    };
    EXPECT_GT(whiteIn(0, 120), 20);
    EXPECT_GT(whiteIn(120, 240), 20);
    w.softKey->setText(ZSoftKey::RIGHT, "");
    // Exactly none, so the bar's background adds nothing to the count and the numbers above come
    // from the label alone.
    EXPECT_EQ(whiteIn(120, 240), 0);
    EXPECT_GT(whiteIn(0, 120), 20);
}

// With a game pad in use, the name of the button behind each key sits in a
// key cap at the bar's outer end, in the style's colours; a key without a
// label gets none, and without a pad the bar is as before.
TEST(SoftKey, PadButtonNamesAreDrawnAsKeyCapsBesideTheLabels) {
    constexpr QRgb Cap = 0xff10e020u, CapText = 0xffe01090u;
    OffscreenApp phone;
    ZStyle style;
    style.setColor(ZStyle::SoftKeyButton, QColor::fromRgba(Cap));
    style.setColor(ZStyle::SoftKeyButtonText, QColor::fromRgba(CapText));
    // The style is handed over before the window is built, as the widgets are to be made under it.
    phone.app().setStyle(style);
    SpyJournal rec;
    PhoneWindow w(&rec);
    const QRect bar = w.softKey->globalRect();
    const QRect leftEnd(bar.x(), bar.y(), 60, bar.height());
    // right() is the last column inside the bar, so starting 59 before it gives 60 columns: 180 to
    // 239 on a bar that ends at 239.
    const QRect rightEnd(bar.right() - 59, bar.y(), 60, bar.height());
    const auto painted = [&](const QRect& r, QRgb colour) {
        // The names are set on the screen object, not on the bar, so the bar is marked for
        // repainting before every count. The test therefore does not tell whether a change of
        // names repaints it unasked.
        w.softKey->update();
        return countColor(phone.frame(), r, colour);
    };
    EXPECT_EQ(painted(bar, Cap), 0) << "no pad";

    phone.screen().setPadButtonNames("Start", "B");
    EXPECT_GT(painted(leftEnd, Cap), 100);
    EXPECT_GT(painted(leftEnd, CapText), 5);
    EXPECT_GT(painted(rightEnd, Cap), 100);
    EXPECT_GT(painted(rightEnd, CapText), 5);
    // A longer name takes a wider cap.
    const int start = painted(leftEnd, Cap);
    phone.screen().setPadButtonNames("Options", "B");
    EXPECT_GT(painted(leftEnd, Cap), start);

    // The right button is still named "B" here, so the cap can only vanish because of the empty
    // label.
    w.softKey->setText(ZSoftKey::RIGHT, "");
    EXPECT_EQ(painted(rightEnd, Cap), 0) << "a key without a label";
    EXPECT_GT(painted(leftEnd, Cap), 100);

    // The left label is still set, so an empty bar must come from the empty names.
    phone.screen().setPadButtonNames("", "");
    EXPECT_EQ(painted(bar, Cap), 0) << "the pad no longer in use";
}

// A bar given a new menu after every detach keeps the old ones as children
// but opens only the newest.
TEST(SoftKey, RebuildingWithoutDeletingKeepsOnlyTheNewestMenuOnTheKey) {
    OffscreenApp phone;
    SpyJournal rec;
    PhoneWindow w{&rec};
    // Taken before the loop, because the window's bar may already have children of its own.
    const int baseChildren = static_cast<int>(w.softKey->children().size());
    for (int cycle = 0; cycle < 200; ++cycle) {
        w.softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
        // The last cycle is 199, which is odd, so the newest pair is built with true.
        const MenuPair m = buildMenus(w.softKey, &rec, cycle % 2 == 1);
        w.softKey->setOptMenu(ZSoftKey::LEFT, m.options);
    }
    // Each cycle leaves two more menus under the bar, the options menu and its submenu: 200 times
    // 2 is 400.
    EXPECT_EQ(static_cast<int>(w.softKey->children().size()), baseChildren + 400);
    phone.pressAll({Qt::Key_F1, Qt::Key_Return});
    // Just the newest options menu and its submenu may be up; the hundreds of older ones must stay
    // hidden.
    ASSERT_EQ(visibleMenus().size(), 2u);
    const ZOptionsMenu* formats = w.softKey->getOptMenu(ZSoftKey::LEFT)->openSubmenu();
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(formats->count(), 2);  // the last build was the audio page's
    EXPECT_EQ(formats->text(0), "AC3");
    phone.press(Qt::Key_Return);
    // The whole journal is compared, so an older menu answering the same Return would show as an
    // extra entry.
    EXPECT_EQ(rec.calls, std::vector<std::string>{"ac3"});
}
