// The one-line edit field: typing and editing keys through a phone window,
// keys it leaves to the window, scrolling, and its look settings.
#include "ZMultiLineEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "PhoneWindow.h"
#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QPointer.h"
#include "ZCharacterPicker.h"
#include "ZOptionsMenu.h"
#include "ZSoftKey.h"

namespace {

// The field starts focused and empty, with no picker made yet. The journal records what the window
// is asked to do, so an empty one means that no key led to such a call.
class EditField : public ::testing::Test {
protected:
    OffscreenApp phone;
    SpyJournal rec;
    PhoneWindow w{&rec};
    ZMultiLineEdit* edit = nullptr;

    void SetUp() override {
        edit = new ZMultiLineEdit(w.content, true, 1, "ZMultiLineEdit");
        edit->setGeometry(QRect(4, 20, 200, 22));
        edit->show();
        edit->setFocus();
    }

    // A key the field would not take, as it travels up.
    bool takes(int key, const QString& text = QString()) {
        // The event goes straight to the field, past the window. Both the result and the accepted
        // flag are needed: a key that fails either one counts as left for the window.
        QKeyEvent e(QEvent::KeyPress, key, 0, 0, text);
        return edit->event(&e) && e.isAccepted();
    }
};

}  // namespace

TEST_F(EditField, TypingAndEditingKeys) {
    struct Case {
        const char* name;
        // Plain characters such as 'X' stand in the same list as key codes; the loop below tells
        // them apart by value.
        std::vector<int> keys;  // after typing "abc"
        const char* text;
        int cursor;
    } cases[] = {
        {"typed", {}, "abc", 3},
        {"backspace", {Qt::Key_Backspace}, "ab", 2},
        {"insert in the middle", {Qt::Key_Left, Qt::Key_Left, 'X'}, "aXbc", 2},
        {"backspace in the middle", {Qt::Key_Left, Qt::Key_Backspace}, "ac", 1},
        {"delete at the cursor", {Qt::Key_Home, Qt::Key_Delete}, "bc", 0},
        {"home then type", {Qt::Key_Home, 'Z'}, "Zabc", 1},
        {"end after home", {Qt::Key_Home, Qt::Key_End, 'Z'}, "abcZ", 4},
        {"right stops at the end", {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right}, "abc", 3},
        {"left stops at the start",
         {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left},
         "abc",
         0},
        {"backspace at the start", {Qt::Key_Home, Qt::Key_Backspace}, "abc", 0},
        {"delete at the end", {Qt::Key_Delete}, "abc", 3},
        {"keys it leaves alone", {Qt::Key_Up, Qt::Key_Down}, "abc", 3},
    };
    for (const auto& c : cases) {
        // Emptying the field and typing again gives each case the same start, "abc" with the
        // cursor at 3.
        edit->setText("");
        phone.type("abc");
        for (int k : c.keys) {
            // Qt's codes for special keys lie above 0xFF, so only a plain character is sent with
            // text. The zero ends the one-letter string; for a special key the narrowed value is
            // not used.
            const char typed[2] = {static_cast<char>(k), 0};
            phone.press(k, k < 0x100 ? QString(typed) : QString());
        }
        EXPECT_EQ(edit->text(), c.text) << c.name;
        EXPECT_EQ(edit->cursorPosition(), c.cursor) << c.name;
    }
    EXPECT_TRUE(edit->edited());
    // Covers the keys that had nothing to do as well, such as Backspace at the start: they travel
    // on, but the window makes no recorded call of them.
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(EditField, TypedTextKeepsBlanksSlashesAndAccents) {
    // A slash is accepted here, although the picker's symbols leave it out: the field itself does
    // not filter file names.
    phone.type(QString::fromUtf8("my clip/\xc3\xa9t\xc3\xa9 2.mp4"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("my clip/\xc3\xa9t\xc3\xa9 2.mp4"));
}

TEST_F(EditField, EditedFlagFollowsTheUserNotTheProgram) {
    edit->setEdited(false);
    edit->setText("preset");
    EXPECT_FALSE(edit->edited());
    // Setting the text puts the cursor behind its last character, which the moves below count
    // from.
    EXPECT_EQ(edit->cursorPosition(), 6);
    phone.press(Qt::Key_Left);
    EXPECT_FALSE(edit->edited()) << "moving the cursor is no edit";
    // After the step left the cursor is at 5, between the second 'e' and the 't', so this removes
    // that 'e' and leaves "prest".
    phone.press(Qt::Key_Backspace);
    EXPECT_TRUE(edit->edited());
    edit->setEdited(false);
    EXPECT_FALSE(edit->edited());
    // Clearing the flag does not undo the edit.
    EXPECT_EQ(edit->text(), "prest");
}

TEST_F(EditField, KeysItDoesNotUseTravelOn) {
    edit->setText("ab");
    struct Case {
        const char* name;
        int key;
        // Where the cursor stands decides whether some keys are taken: Left is used at 1 but
        // passed on at 0, and Right is passed on at 2, the end of "ab".
        int cursor;
        bool taken;
    } cases[] = {
        {"up", Qt::Key_Up, 1, false},
        {"down", Qt::Key_Down, 1, false},
        {"left soft key", Qt::Key_F1, 1, false},
        {"right soft key", Qt::Key_F2, 1, false},
        {"left at the start", Qt::Key_Left, 0, false},
        {"left inside", Qt::Key_Left, 1, true},
        {"right at the end", Qt::Key_Right, 2, false},
        {"right inside", Qt::Key_Right, 1, true},
        {"backspace at the start", Qt::Key_Backspace, 0, false},
        {"delete at the end", Qt::Key_Delete, 2, false},
        {"a control character", 'C', 1, false},
    };
    for (const auto& c : cases) {
        // Restored for each case, since a key that is taken moves the cursor.
        edit->setText("ab");
        edit->setCursorPosition(c.cursor);
        // The text is what counts here: the code is that of a letter, but the character that comes
        // with it is below the blank, so it is not typed.
        const QString text = c.key == 'C' ? QString("\x03") : QString();
        EXPECT_EQ(takes(c.key, text), c.taken) << c.name;
    }
    // Through the window: the soft keys still work while the field has focus.
    phone.press(Qt::Key_F2);
    // Comparing the whole list also shows that the keys sent straight to the field above made no
    // call, and that this one made exactly one.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"exit"}));
    phone.press(Qt::Key_F1);
    EXPECT_TRUE(w.menus.options->isVisible());
}

TEST_F(EditField, SelectOpensTheCharacterPickerForThisField) {
    // The second round opens the picker that the first one made, so it also checks that a closed
    // picker can be used again.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        edit->setText("ab");
        edit->setCursorPosition(1);
        EXPECT_TRUE(takes(key)) << key;
        ZCharacterPicker* picker = edit->characterPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->field(), edit);
        EXPECT_EQ(phone.app().activeWindow(), picker);
        EXPECT_EQ(edit->text(), "ab") << "opening types nothing";
        // What it enters goes in at the field's cursor.
        phone.press(Qt::Key_Return);
        // The highlight is on 'a' and the cursor at 1, between the two letters, so "ab" becomes
        // "aab".
        EXPECT_EQ(edit->text(), "aab");
        phone.press(Qt::Key_F1);  // Done
        EXPECT_FALSE(picker->isVisible());
        EXPECT_EQ(phone.app().activeWindow(), w.window);
        EXPECT_TRUE(edit->hasFocus());
    }
    // One picker per field, kept while the field lives.
    const QPointer<ZCharacterPicker> picker = edit->characterPicker();
    // The QPointer above turns null when its object is destroyed, so the last check of this test
    // can ask for the picker without touching freed memory.
    edit->openCharacterPicker();
    EXPECT_EQ(edit->characterPicker(), picker.data());
    picker->close();
    w.window->hide();  // a field out of sight opens nothing
    edit->openCharacterPicker();
    EXPECT_FALSE(picker->isVisible());
    // The field is deleted by hand while its window lives on, and the member is cleared so that
    // nothing uses it afterwards. The picker has to go with it.
    delete edit;
    edit = nullptr;
    EXPECT_TRUE(picker.isNull());
}

TEST_F(EditField, LongTextScrollsToKeepTheCursorInSight) {
    const QString name = "a-rather-long-file-name-for-the-converted-holiday-video.mp4";
    phone.type(name);
    const QFontMetrics fm(edit->font());
    // The origin is the x at which the text begins and turns negative once the text is scrolled.
    // Adding the width of the characters before the cursor gives the cursor's x within the field.
    const auto cursorOnScreen = [&] {
        return edit->textOrigin() + fm.width(name, edit->cursorPosition());
    };
    // Without this the text might fit, nothing would have to scroll, and the checks below would
    // prove nothing.
    ASSERT_GT(fm.width(name), edit->width());
    EXPECT_LT(edit->textOrigin(), 0);
    EXPECT_GE(cursorOnScreen(), 0);
    // The margin is kept free on the right too, so the cursor is not drawn against the edge.
    EXPECT_LE(cursorOnScreen(), edit->width() - edit->cellMargin());
    phone.press(Qt::Key_Home);
    // At the start of the text the origin is the margin itself, the same as for a text that was
    // never scrolled.
    EXPECT_EQ(edit->textOrigin(), edit->cellMargin());
    for (int i = 0; i < 30; ++i) phone.press(Qt::Key_Right);
    EXPECT_GE(cursorOnScreen(), edit->cellMargin());
    EXPECT_LE(cursorOnScreen(), edit->width() - edit->cellMargin());
    phone.press(Qt::Key_End);
    EXPECT_LE(cursorOnScreen(), edit->width() - edit->cellMargin());
    // Deleting brings the start back once everything fits.
    for (int i = 0; i < name.length() - 5; ++i) phone.press(Qt::Key_Backspace);
    // Five characters are left, "a-rat", and they fit. The origin has to come back by itself, or
    // they would stay out of sight to the left of the field.
    EXPECT_EQ(edit->textOrigin(), edit->cellMargin());
}

TEST_F(EditField, MousePressFocusesAndPlacesTheCursor) {
    edit->setText("abcdef");
    // Focus is taken away so that it can only come back through the click.
    edit->clearFocus();
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
    const QFontMetrics fm(edit->font());
    // The point is one pixel past the width of "abc", so the nearest gap between letters is the
    // one at 3. Working from the origin and the font's own widths keeps this true for another font
    // or margin.
    const QPoint at =
        edit->mapToGlobal(QPoint(edit->textOrigin() + fm.width("abc") + 1, edit->height() / 2));
    phone.click(at);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->cursorPosition(), 3);
    phone.type("X");
    EXPECT_EQ(edit->text(), "abcXdef");
    // This is where click() and tap() differ: both focus the field and place the cursor, but only
    // a tap opens the picker.
    EXPECT_EQ(edit->characterPicker(), nullptr) << "a desktop click opened the picker";
}

TEST_F(EditField, ATapPlacesTheCursorAndOpensTheCharacterPicker) {
    edit->setText("abcdef");
    edit->clearFocus();
    const QFontMetrics fm(edit->font());
    phone.tap(
        edit->mapToGlobal(QPoint(edit->textOrigin() + fm.width("ab") + 1, edit->height() / 2)));
    // The field keeps its focus although the picker is now the active window.
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->cursorPosition(), 2);
    ZCharacterPicker* picker = edit->characterPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(phone.app().activeWindow(), picker);
    // What the picker types goes in at the tapped place.
    phone.tap(
        picker->mapToGlobal(picker->cellRect({ZCharacterPicker::Cell::Character, 23}).center()));
    // Character 23 counted from 'a' is 'x', and it goes in at 2, where the tap put the cursor.
    EXPECT_EQ(edit->text(), "abxcdef");
}

TEST_F(EditField, CursorIsDrawnOnlyWithFocus) {
    edit->setText("");
    // In screen coordinates, as the frame below is the picture of the whole screen.
    const QRect g = edit->globalRect();
    // The frame is fetched anew at each call, so the second count sees the field as painted after
    // it lost its focus.
    const auto darkPixels = [&] {
        const QImage& f = phone.frame();
        int n = 0;
        for (int y = g.top(); y <= g.bottom(); ++y)
            for (int x = g.left(); x <= g.right(); ++x)
                if (qRed(f.pixel(x, y)) < 60) ++n;
        return n;
    };
    EXPECT_GT(darkPixels(), 5);
    edit->clearFocus();
    // The field is empty, so none left means that the dark pixels counted before were the
    // cursor's, and that the field's own background and edge have none.
    EXPECT_EQ(darkPixels(), 0);
}

// The values the save dialog gives: margin 3, baseline at 0.7 of the row,
// row height 22, on a field only as tall as one caption line.
TEST_F(EditField, SaveDialogSettingsKeepTheFieldUsable) {
    const QFontMetrics fm(edit->font());
    // One pixel more than a line of text, which leaves the row height set below no room to take
    // effect in full.
    const int fieldHeight = fm.height() + 1;
    edit->setFixedHeight(fieldHeight);
    edit->setCellMargin(3);
    edit->setBaselineRatio(0.7);
    edit->setSizePolicy(QSizePolicy::fromPacked(455));
    edit->setRowHeight(22);
    EXPECT_EQ(edit->cellMargin(), 3);
    EXPECT_DOUBLE_EQ(edit->baselineRatio(), 0.7);
    EXPECT_EQ(edit->rowHeight(), 22);
    // The hint gives the row height that was asked for, although the field itself is fixed at
    // less.
    EXPECT_EQ(edit->sizeHint().height(), 22);
    EXPECT_EQ(edit->rowRect().height(), fieldHeight);  // cut to the field
    phone.type("clip");
    EXPECT_EQ(edit->text(), "clip");
    // The letters are inked inside the field.
    const QImage& f = phone.frame();
    const QRect g = edit->globalRect();
    int inside = 0;
    for (int y = g.top(); y <= g.bottom(); ++y)
        for (int x = g.left(); x <= g.right(); ++x)
            if (qRed(f.pixel(x, y)) < 100) ++inside;
    EXPECT_GT(inside, 20);
    // Nonsense values are tamed.
    edit->setRowHeight(-5);
    edit->setCellMargin(-1);
    edit->setBaselineRatio(7.5);
    // Values out of range are moved to the nearest usable one and not refused: a row is at least
    // one pixel high, a margin at least 0, and the ratio at most 1, the bottom of the row.
    EXPECT_EQ(edit->rowHeight(), 1);
    EXPECT_EQ(edit->cellMargin(), 0);
    EXPECT_DOUBLE_EQ(edit->baselineRatio(), 1.0);
    // Typing still works with these extreme settings and goes on at the end of "clip", so they
    // change the look and not the text or the cursor.
    phone.type("s");
    EXPECT_EQ(edit->text(), "clips");
}
