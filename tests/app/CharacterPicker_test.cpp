// A name entered without a keyboard, through the real save dialog: Select on
// the name field opens the character picker, which is then driven by the
// arrows, Select and the soft keys (a game pad), or by taps on its cells (a
// finger); Accept stores exactly the name entered. A keyboard typing while
// the picker is open still writes the name.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Phone.h"
#include "QApplication.h"
#include "WidgetSearch.h"
#include "ZCharacterPicker.h"
#include "ZFileBrowser.h"
#include "ZMultiLineEdit.h"

namespace {

using Cell = ZCharacterPicker::Cell;

const std::vector<int> menuSaveAs{Qt::Key_F1, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return};

// Keys by short names: U D L R (the arrows), S (select), F1 and F2 (the
// soft keys), separated by blanks.
std::vector<int> padKeys(const std::string& names) {
    std::vector<int> keys;
    std::istringstream in(names);
    for (std::string k; in >> k;) {
        if (k == "U") keys.push_back(Qt::Key_Up);
        if (k == "D") keys.push_back(Qt::Key_Down);
        if (k == "L") keys.push_back(Qt::Key_Left);
        if (k == "R") keys.push_back(Qt::Key_Right);
        if (k == "S") keys.push_back(Qt::Key_Return);
        if (k == "F1") keys.push_back(Qt::Key_F1);
        if (k == "F2") keys.push_back(Qt::Key_F2);
    }
    return keys;
}

ZCharacterPicker* activePicker(Phone& phone) {
    QWidget* w = phone.app().activeWindow();
    return w && w->inherits("ZCharacterPicker") ? static_cast<ZCharacterPicker*>(w) : nullptr;
}

// What the user does with a finger: a tap on a page, on a character of the
// page shown, or on an action.
struct Tap {
    Cell::Kind kind;
    int index;                        // the page or the action
    const char* character = nullptr;  // UTF-8, for a character
};
Tap page(int p) { return {Cell::Tab, p}; }
Tap action(int a) { return {Cell::ActionKey, a}; }
Tap character(const char* c) { return {Cell::Character, 0, c}; }

}  // namespace

TEST(CharacterPicker, NamesEnteredWithTheArrowsSelectAndTheSoftKeysAreStoredExactly) {
    // The picker opens on "a" of the lower-case page; its pages are
    // abc ABC 123 àé ÀÉ (two columns each), ten columns of characters, and
    // the actions ◀ ▶ Space(3) Delete(3) Done(2) under them.
    struct Case {
        const char* what;
        const char* keys;  // after Select on the name field
        const char* name;  // UTF-8
    } cases[] = {
        {"an upper-case and an accented letter, a space, a digit, a symbol; "
         "the right soft key deletes, the left one is Done",
         "U R D D R S"             // N
         " U U R R D R R R S"      // é
         " U U L L S"              // the Space action
         " D L D R R R R R S"      // 9
         " D R S"                  // -
         " U U L L D D D R R R S"  // x
         " F2 R S F1",             // x deleted, y, Done
         "N\xC3\xA9 9-y"},
        {"round the pages' ends, a short row's last letter, the cursor and delete "
         "actions, the Done action",
         "U L L D D D D S"       // ß
         " U U U U R D D D L S"  // Ü
         " U U U L L D D L S"    // (
         " U L L L S"            // 0
         " D R R R R S"          // )
         " D D L L S R R R S"    // ◀, then Delete: the 0 goes
         " L S"                  // Space
         " R R S",               // Done
         "\xC3\x9F\xC3\x9C( )"},
        {"the right soft key goes back once nothing is left; the picker comes back as it was; "
         "select on a page",
         "S F2 F2"           // a, deleted, back in the field
         " S U R S S R R S"  // open again on a: ABC, A, C
         " F1",
         "AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Phone phone;
        std::string stored;
        phone.keys(menuSaveAs)
            .keys({Qt::Key_Return})  // Select on the name field
            .then([&] { EXPECT_NE(activePicker(phone), nullptr); })
            .keys(padKeys(c.keys))
            .then([&] {
                EXPECT_EQ(phone.activeWindowClass(), "ZFileSaveDialog");
                ZMultiLineEdit* field = findField(phone.app().activeWindow());
                ASSERT_NE(field, nullptr);
                EXPECT_TRUE(field->hasFocus());
                EXPECT_EQ(field->text().utf8(), c.name);
            })
            .keys({Qt::Key_F1})  // Accept
            .then([&] { stored = phone.activeWindowText(); })
            .keys({Qt::Key_Return});
        ASSERT_EQ(phone.run(), 0);
        EXPECT_EQ(stored, std::string("//") + c.name);
        EXPECT_EQ(std::string(phone.gui().forTests().outputFile.latin1()),
                  std::string("//") + c.name);
    }
}

TEST(CharacterPicker, NamesEnteredByTapsOnTheCellsAreStoredExactly) {
    using P = ZCharacterPicker;
    struct Case {
        const char* name;
        std::vector<Tap> taps;
    } cases[] = {
        {"N\xC3\xA9 9-y",
         {page(P::UpperCase), character("N"), page(P::AccentedLowerCase), character("\xC3\xA9"),
          action(P::Space), page(P::Symbols), character("9"), character("-"), page(P::LowerCase),
          character("x"), action(P::Delete), character("y"), action(P::Done)}},
        {"\xC3\x9F\xC3\x9C( )",
         {page(P::AccentedLowerCase), character("\xC3\x9F"), page(P::AccentedUpperCase),
          character("\xC3\x9C"), page(P::Symbols), character("("), character("0"), character(")"),
          action(P::CursorLeft), action(P::Delete), action(P::Space), action(P::CursorRight),
          action(P::Done)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phone phone;
        std::string stored;
        phone.keys(menuSaveAs).keys({Qt::Key_Return});
        for (const Tap& t : c.taps) {
            phone.then([&phone, t] {
                ZCharacterPicker* picker = activePicker(phone);
                ASSERT_NE(picker, nullptr);
                Cell cell{t.kind, t.index};
                if (t.character)
                    cell.index = ZCharacterPicker::pageCharacters(picker->page())
                                     .find(QString::fromUtf8(t.character).at(0));
                const QRect r = picker->cellRect(cell);
                ASSERT_FALSE(r.isEmpty()) << (t.character ? t.character : "") << t.index;
                phone.screen().postClick(picker->mapToGlobal(r.center()));
            });
        }
        phone
            .then([&] {
                EXPECT_EQ(phone.activeWindowClass(), "ZFileSaveDialog");
                // Accept, by a tap on its label.
                phone.screen().postClick(QPoint(20, ZStyle::ScreenHeight - 8));
            })
            .then([&] {
                stored = phone.activeWindowText();
                phone.screen().postClick(QPoint(20, ZStyle::ScreenHeight - 8));  // OK
            });
        ASSERT_EQ(phone.run(), 0);
        EXPECT_EQ(stored, std::string("//") + c.name);
        EXPECT_EQ(std::string(phone.gui().forTests().outputFile.latin1()),
                  std::string("//") + c.name);
    }
}

TEST(CharacterPicker, AKeyboardTypesIntoTheNameWhileThePickerIsOpen) {
    Phone phone;
    ZCharacterPicker* picker = nullptr;
    bool textInputWithPicker = true;
    phone.keys(menuSaveAs)
        .then([&] { EXPECT_TRUE(phone.screen().textInput()) << "the name field has the focus"; })
        .type("clip")
        .keys({Qt::Key_Return})
        .then([&] {
            picker = activePicker(phone);
            ASSERT_NE(picker, nullptr);
            textInputWithPicker = phone.screen().textInput();
        })
        .type(" \xC3\xA9t\xC3\xA9")  // typed on a keyboard
        .keys({Qt::Key_Return})      // the picker's a
        .keys({Qt::Key_Backspace, Qt::Key_Backspace})
        .type(".mp4")
        .then([&] {
            EXPECT_EQ(phone.app().activeWindow(), picker) << "typing leaves it open";
            EXPECT_EQ(picker->current(), (Cell{Cell::Character, 0}));
        })
        .keys({Qt::Key_F1, Qt::Key_F1})  // Done, Accept
        .keys({Qt::Key_Return});
    ASSERT_EQ(phone.run(), 0);
    EXPECT_FALSE(textInputWithPicker) << "the picker is no text field of its own";
    EXPECT_EQ(std::string(phone.gui().forTests().outputFile.latin1()), "//clip \xC3\xA9t.mp4");
}

TEST(CharacterPicker, TheListKeepsItsSelectAndRejectDiscardsWhatThePickerEntered) {
    Phone phone;
    phone.box().write("media/x", "");
    const std::string media = std::filesystem::canonical(phone.box().path()).string() + "/media";
    std::string message;
    phone.keys(menuSaveAs)
        .keys({Qt::Key_Return, Qt::Key_Return, Qt::Key_F1})  // "a" entered, Done
        .keys({Qt::Key_Down})                                // the list
        .walkTo(media)                                       // Select chooses its rows
        .then([&] {
            EXPECT_EQ(phone.activeWindowClass(), "ZFileSaveDialog");
            EXPECT_EQ(phone.activeBrowser()->basePath.utf8(), media);
            EXPECT_EQ(findField(phone.app().activeWindow())->text(), "a");
        })
        .keys({Qt::Key_F2})  // Reject
        .then([&] { message = phone.activeWindowText(); })
        .keys({Qt::Key_Return});
    ASSERT_EQ(phone.run(), 0);
    EXPECT_EQ(message, "Instruction: Rejected");
    EXPECT_TRUE(phone.gui().forTests().outputFile.isEmpty());
}
