// The character picker on its own, over a phone window with an edit field:
// where the arrows lead at the edges of its grid, that every cell is within
// their reach, taps, the soft keys, a keyboard while it is open, and its
// layout taken from the style.
#include "ZCharacterPicker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OffscreenApp.h"
#include "PhoneWindow.h"
#include "QApplication.h"
#include "SignalSpy.h"
#include "ZMultiLineEdit.h"
#include "ZStyle.h"

namespace {

using Cell = ZCharacterPicker::Cell;
using Picker = ZCharacterPicker;

// Short makers for the three kinds of cell. The index of a character cell is its position in the
// string of the page shown, so the same ch(1) is 'b' on the lower-case page and 'B' on the
// upper-case one.
Cell ch(int i) { return {Cell::Character, i}; }
Cell tab(int page) { return {Cell::Tab, page}; }
Cell act(int action) { return {Cell::ActionKey, action}; }

// Gives a failed comparison readable text, such as "character 25". The names are looked up by the
// value of the kind, so their order has to match the order of Cell::Kind.
std::string describe(const Cell& c) {
    const char* kinds[] = {"tab", "character", "action", "none"};
    return std::string(kinds[c.kind]) + " " + std::to_string(c.index);
}

// The order of the members matters. The application comes first, so it exists before any widget
// and is destroyed last, and the journal comes before the window that holds a pointer to it.
class Picking : public ::testing::Test {
protected:
    OffscreenApp phone;
    SpyJournal rec;
    PhoneWindow w{&rec};
    ZMultiLineEdit* edit = nullptr;
    Picker* picker = nullptr;

    // The picker is reached through the field and not built here: the field has none until
    // openCharacterPicker() makes it. The field is shown and focused first, because a field out of
    // sight opens nothing.
    void SetUp() override {
        edit = new ZMultiLineEdit(w.content, true, 1, "ZMultiLineEdit");
        edit->setGeometry(QRect(4, 20, 200, 22));
        edit->show();
        edit->setFocus();
        edit->openCharacterPicker();
        picker = edit->characterPicker();
        ASSERT_NE(picker, nullptr);
    }

    // The page has to be set before the cell, since a character's index only has meaning on its
    // page: ch(30) exists on the accented lower-case page but not among the 26 letters of the
    // first. Setting the cell also starts the column afresh from that cell.
    void start(int page, const Cell& cell) {
        picker->setPage(page);
        picker->setCurrent(cell);
    }
    void press(int key) { phone.press(key); }
    // A press and a release at points of the picker.
    void tap(const QPoint& down, const QPoint& up) {
        // Both events are posted to the screen in global coordinates and not handed to the picker,
        // so the application decides who gets them. A point outside the picker can therefore be
        // pressed as well, and two different points make a slide.
        phone.screen().post(
            InputEvent::mouse(InputEvent::MousePress, picker->mapToGlobal(down), Qt::LeftButton));
        phone.screen().post(
            InputEvent::mouse(InputEvent::MouseRelease, picker->mapToGlobal(up), Qt::LeftButton));
        // Nothing is delivered until here; without this call the checks after a tap would see the
        // state from before it.
        phone.app().processEvents();
    }
    void tap(const QPoint& at) { tap(at, at); }
    // The rectangle is the one on the page shown now, so the page has to be set before a character
    // is tapped.
    void tap(const Cell& c) { tap(picker->cellRect(c).center()); }
};

}  // namespace

TEST_F(Picking, OpensOnTheFirstLetterOverTheBottomOfTheScreen) {
    EXPECT_EQ(picker->page(), Picker::LowerCase);
    EXPECT_EQ(picker->current(), ch(0));
    EXPECT_EQ(phone.app().activeWindow(), picker);
    const QRect g = picker->geometry();
    const int cellHeight = ZStyle::current().pixelMetric(ZStyle::PM_PickerCellHeight);
    // QRect's bottom() is the last row inside the rectangle, y + height - 1, hence the -1 here and
    // for the soft key bar below.
    EXPECT_EQ(g.bottom(), ZStyle::ScreenHeight - 1);
    EXPECT_EQ(g.width(), ZStyle::ScreenWidth);
    EXPECT_EQ(g.y() % cellHeight, 0) << "rows on whole cells of the screen";
    EXPECT_GT(g.y(), 0) << "the window underneath stays in sight above it";
    // The bar's rectangle is in the picker's own coordinates, so it is compared with the picker's
    // height and not with the screen's.
    EXPECT_EQ(picker->softKeyBarRect().bottom(), g.height() - 1);
}

TEST_F(Picking, ArrowsAtTheEdgesOfTheGrid) {
    // abc: a..j, k..t, u..z; the actions: ◀ ▶ Space(3) Delete(3) Done(2).
    struct Case {
        // With ten columns, the actions cover column 0, column 1, columns 2 to 4, 5 to 7, and 8 to
        // 9. Moving up or down keeps a remembered column: from 'h' in column 7 the way down is
        // 'r', then 'z' because the last row ends at column 5, then Delete, which covers column 7.
        const char* what;
        int page;
        // A start on a wide cell counts as its first column: up from Space, which begins at column
        // 2, gives ch(22), the third cell of the row that begins at 20.
        Cell from;
        // The keys are pressed one after another with no reset between them, so a longer list
        // shows what the picker remembers from one step to the next.
        std::vector<int> keys;
        Cell to;
        // Only moves along the row of pages change the page. They also take the column of the page
        // they reach: two steps right from accented lower case go round to the first page at
        // column 0, so up from there is CursorLeft and not a cell further right.
        int pageAfter;
    } cases[] = {
        {"left from the first column goes round",
         Picker::LowerCase,
         ch(0),
         {Qt::Key_Left},
         ch(9),
         Picker::LowerCase},
        {"right from the last column goes round",
         Picker::LowerCase,
         ch(9),
         {Qt::Key_Right},
         ch(0),
         Picker::LowerCase},
        {"right at the end of a short row goes to its start",
         Picker::LowerCase,
         ch(25),
         {Qt::Key_Right},
         ch(20),
         Picker::LowerCase},
        {"left at the start of a short row goes to its end",
         Picker::LowerCase,
         ch(20),
         {Qt::Key_Left},
         ch(25),
         Picker::LowerCase},
        {"up from the top row lands on the page shown",
         Picker::LowerCase,
         ch(3),
         {Qt::Key_Up},
         tab(Picker::LowerCase),
         Picker::LowerCase},
        {"and down again keeps the column",
         Picker::LowerCase,
         ch(3),
         {Qt::Key_Up, Qt::Key_Down},
         ch(3),
         Picker::LowerCase},
        {"up from the pages goes round to the actions",
         Picker::LowerCase,
         ch(3),
         {Qt::Key_Up, Qt::Key_Up},
         act(Picker::Space),
         Picker::LowerCase},
        {"down from the actions goes round to the pages",
         Picker::LowerCase,
         act(Picker::Done),
         {Qt::Key_Down},
         tab(Picker::LowerCase),
         Picker::LowerCase},
        {"down past a short row takes its last cell",
         Picker::LowerCase,
         ch(7),
         {Qt::Key_Down, Qt::Key_Down},
         ch(25),
         Picker::LowerCase},
        {"the column is kept through it to the actions",
         Picker::LowerCase,
         ch(7),
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
         act(Picker::Delete),
         Picker::LowerCase},
        {"and back up to the column it came from",
         Picker::LowerCase,
         ch(7),
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up},
         ch(17),
         Picker::LowerCase},
        {"up from the actions to the last row",
         Picker::LowerCase,
         act(Picker::Space),
         {Qt::Key_Up},
         ch(22),
         Picker::LowerCase},
        {"right from the last action goes round",
         Picker::LowerCase,
         act(Picker::Done),
         {Qt::Key_Right},
         act(Picker::CursorLeft),
         Picker::LowerCase},
        {"left from the first action goes round",
         Picker::LowerCase,
         act(Picker::CursorLeft),
         {Qt::Key_Left},
         act(Picker::Done),
         Picker::LowerCase},
        {"right on the pages shows the next page",
         Picker::LowerCase,
         tab(Picker::LowerCase),
         {Qt::Key_Right},
         tab(Picker::UpperCase),
         Picker::UpperCase},
        {"left from the first page goes round to the last",
         Picker::LowerCase,
         tab(Picker::LowerCase),
         {Qt::Key_Left},
         tab(Picker::AccentedUpperCase),
         Picker::AccentedUpperCase},
        {"the longest page reaches the actions from its fourth row",
         Picker::AccentedLowerCase,
         ch(30),
         {Qt::Key_Down},
         act(Picker::CursorLeft),
         Picker::AccentedLowerCase},
        {"up from the actions on the longest page",
         Picker::AccentedLowerCase,
         act(Picker::CursorRight),
         {Qt::Key_Up},
         ch(31),
         Picker::AccentedLowerCase},
        {"from a longer page round to a shorter one",
         Picker::AccentedLowerCase,
         tab(Picker::AccentedLowerCase),
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Up},
         act(Picker::CursorLeft),
         Picker::LowerCase},
        {"select on a page goes to its first character",
         Picker::Symbols,
         tab(Picker::Symbols),
         {Qt::Key_Return},
         ch(0),
         Picker::Symbols},
    };
    for (const Case& c : cases) {
        // Each case sets its own page and cell, so none depends on where the one before it ended.
        start(c.page, c.from);
        for (int k : c.keys) press(k);
        EXPECT_EQ(describe(picker->current()), describe(c.to)) << c.what;
        EXPECT_EQ(picker->page(), c.pageAfter) << c.what;
    }
    // Holds because the one Return in the table is pressed on a page cell, which moves the
    // highlight into the grid and enters nothing.
    EXPECT_TRUE(edit->text().isEmpty()) << "moving types nothing";
    EXPECT_TRUE(picker->isVisible());
}

TEST_F(Picking, EveryCellOfEveryPageIsWithinReachOfTheArrows) {
    // Every (page, cell) the arrows lead to from the first letter, each
    // place tried with each arrow.
    using Place = std::pair<int, std::pair<int, int>>;  // page, kind, index
    // The page belongs to the place because the same cell index occurs on several pages. Pairs of
    // plain integers are used because they already have the ordering that std::set needs.
    const auto placeOf = [&] {
        return Place{picker->page(), {picker->current().kind, picker->current().index}};
    };
    // The first letter goes into both the set of places seen and the list of places still to try;
    // with an empty list the search would end at once.
    std::set<Place> seen{placeOf()};
    std::vector<Place> todo{placeOf()};
    // The search ends because a place joins the list only when it is first seen, and the pages and
    // cells are finite in number.
    while (!todo.empty()) {
        const Place p = todo.back();
        todo.pop_back();
        for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
            // The place is restored before each arrow, since the arrow before has moved the
            // highlight and perhaps changed the page. It also clears any column remembered from an
            // earlier path, so a place is judged by itself.
            start(p.first, {static_cast<Cell::Kind>(p.second.first), p.second.second});
            press(key);
            // The second member of the result of insert() is true only for a place not seen
            // before, which keeps loops in the grid from being walked again.
            if (seen.insert(placeOf()).second) todo.push_back(placeOf());
        }
    }
    std::set<Place> all;
    for (int page = 0; page < Picker::PageCount; ++page) {
        // A page contributes only its own tab, because landing on a tab shows that tab's page. The
        // highlight on one tab with another page shown is not a place the arrows can lead to.
        all.insert({page, {Cell::Tab, page}});
        for (int i = 0; i < Picker::pageCharacters(page).length(); ++i)
            all.insert({page, {Cell::Character, i}});
        for (int a = 0; a < Picker::ActionCount; ++a) all.insert({page, {Cell::ActionKey, a}});
    }
    // Equality checks both directions: no cell is left out of reach, and no arrow leads to a place
    // outside the grid, such as an empty spot past a short row.
    EXPECT_EQ(seen, all);
}

TEST_F(Picking, PagesHoldTheLettersDigitsAndPunctuationOfFileNames) {
    EXPECT_EQ(Picker::pageCharacters(Picker::LowerCase), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(Picker::pageCharacters(Picker::UpperCase), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString symbols = Picker::pageCharacters(Picker::Symbols);
    // Each string holds a single character, so *c is the whole of it, while c itself is printed
    // when the check fails.
    for (const char* c : {"0", "9", "-", "_", ".", "(", ")"}) EXPECT_GE(symbols.find(*c), 0) << c;
    EXPECT_LT(symbols.find(u'/'), 0) << "never the path separator";
    // Latin-1's letters, U+00C0..U+00FF but the multiplication and division
    // signs, each once.
    const QString accented = Picker::pageCharacters(Picker::AccentedLowerCase) +
                             Picker::pageCharacters(Picker::AccentedUpperCase);
    std::set<char16_t> letters;
    for (int i = 0; i < accented.length(); ++i) letters.insert(accented.at(i));
    // A set drops duplicates, so equal sizes mean that no letter occurs twice, neither within a
    // page nor across the two.
    EXPECT_EQ(letters.size(), static_cast<size_t>(accented.length()));
    std::set<char16_t> latin1;
    // The range has 64 codes, and leaving out two gives 62 letters. They fall into 32 lower-case
    // and 30 upper-case cells, which is why the one page needs a fourth row of ten and the other
    // fills three exactly.
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7) latin1.insert(c);
    EXPECT_EQ(letters, latin1);
}

TEST_F(Picking, SelectAndTheSoftKeysEditTheFieldAtItsCursor) {
    SignalSpy changed(edit, ZMultiLineEdit::textChangedSignal);
    edit->setText("xy");
    // The flag is cleared after the text is set, so that the later check can only be met by what
    // the picker enters.
    edit->setEdited(false);
    edit->setCursorPosition(1);
    // Drops whatever the preparation above has signalled; the counts below start from zero.
    changed.clear();
    start(Picker::UpperCase, ch(1));  // B
    press(Qt::Key_Return);
    EXPECT_EQ(edit->text(), "xBy");
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_TRUE(edit->edited());
    EXPECT_EQ(changed.count(), 1);
    struct Step {
        // The steps build on each other: each starts from the text and cursor the one before it
        // left. The first starts from "xBy" with the cursor at 2. Deletion takes the character
        // before the cursor, so at 1 it removes the 'x', and a second one at 0 changes nothing.
        Cell cell;
        const char* text;
        int cursor;
    } steps[] = {
        {act(Picker::Space), "xB y", 3},      {act(Picker::CursorLeft), "xB y", 2},
        {act(Picker::CursorLeft), "xB y", 1}, {act(Picker::Delete), "B y", 0},
        {act(Picker::Delete), "B y", 0},      {act(Picker::CursorRight), "B y", 1},
        {act(Picker::CursorRight), "B y", 2}, {act(Picker::CursorRight), "B y", 3},
        {act(Picker::CursorRight), "B y", 3},
    };
    for (const Step& s : steps) {
        // The page stays at upper case, since the actions are there on each page.
        picker->setCurrent(s.cell);
        press(Qt::Key_Return);
        EXPECT_EQ(edit->text(), s.text) << describe(s.cell);
        EXPECT_EQ(edit->cursorPosition(), s.cursor) << describe(s.cell);
    }
    // Cursor moves and the deletion at the start of the text signal nothing, so of the ten presses
    // of Return only three count.
    EXPECT_EQ(changed.count(), 3) << "B, the space, one deletion";

    // The right soft key deletes, then, with nothing before the cursor, goes back.
    EXPECT_EQ(picker->rightKeyText(), "Delete");
    // The cursor stands at 3, after the 'y', so the key removes that letter.
    press(Qt::Key_F2);
    EXPECT_EQ(edit->text(), "B ");
    edit->setCursorPosition(0);
    // The caption follows the field's cursor even when the program moves it, and the key does what
    // the caption says.
    EXPECT_EQ(picker->rightKeyText(), "Back");
    press(Qt::Key_F2);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(edit->text(), "B ");
    // Done (the cell, the left soft key) and Escape close it as well.
    for (int key : {int(Qt::Key_F1), int(Qt::Key_Escape), 0}) {
        // Opening again shows the same picker object, so the pointer taken in SetUp() stays good.
        edit->openCharacterPicker();
        ASSERT_TRUE(picker->isVisible());
        if (key) {
            press(key);
        } else {
            picker->setCurrent(act(Picker::Done));
            press(Qt::Key_Return);
        }
        EXPECT_FALSE(picker->isVisible()) << key;
        EXPECT_EQ(phone.app().activeWindow(), w.window);
    }
    EXPECT_EQ(edit->text(), "B ");
    EXPECT_TRUE(rec.calls.empty()) << "no key reached the window below";
}

TEST_F(Picking, AKeyboardTypesIntoTheFieldWhileItIsOpen) {
    edit->setText("ab");
    edit->setCursorPosition(1);
    phone.type(QString::fromUtf8("x\xC3\xA9"));
    // The literal is split because a hexadecimal escape takes as many hex digits as follow it, and
    // 'b' is one: unsplit, \xA9b would be read as a single escape.
    EXPECT_EQ(edit->text(), QString::fromUtf8("ax\xC3\xA9"
                                              "b"));
    // One press removes the whole accented letter, although it was two bytes in UTF-8: the field
    // counts characters.
    press(Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "axb");
    press(Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "ax");
    // Home and End move the field's cursor and not the highlight, as the places of the two
    // brackets show.
    press(Qt::Key_Home);
    phone.type("<");
    press(Qt::Key_End);
    phone.type(">");
    EXPECT_EQ(edit->text(), "<ax>");
    EXPECT_EQ(picker->current(), ch(0)) << "typing moves no highlight";
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Picking, TapsUseTheCellUnderTheFinger) {
    // Each cell's middle is that cell, on every page.
    for (int page = 0; page < Picker::PageCount; ++page) {
        // Rectangles and hits are worked out for the page shown, so it has to be set before any
        // cell is asked for.
        picker->setPage(page);
        std::vector<Cell> cells;
        for (int t = 0; t < Picker::PageCount; ++t) cells.push_back(tab(t));
        for (int i = 0; i < Picker::pageCharacters(page).length(); ++i) cells.push_back(ch(i));
        for (int a = 0; a < Picker::ActionCount; ++a) cells.push_back(act(a));
        for (const Cell& c : cells) {
            const QRect r = picker->cellRect(c);
            ASSERT_FALSE(r.isEmpty()) << describe(c);
            // An intersection equal to the cell itself means that the cell lies wholly inside the
            // picker.
            EXPECT_EQ(picker->rect() & r, r) << describe(c);
            EXPECT_TRUE((r & picker->softKeyBarRect()).isEmpty()) << describe(c);
            EXPECT_EQ(picker->cellAt(r.center()), c) << page << " " << describe(c);
            EXPECT_EQ(picker->cellAt(r.topLeft()), c) << page << " " << describe(c);
            // The right and bottom edges belong to the cell, so with the top left corner this
            // catches rectangles that are off by one pixel or overlap at their corners.
            EXPECT_EQ(picker->cellAt(QPoint(r.right(), r.bottom())), c)
                << page << " " << describe(c);
        }
        // Below a page's last letter there is nothing.
        const QRect last = picker->cellRect(ch(Picker::pageCharacters(page).length() - 1));
        // Looks at the last pixel column in the row of the page's last letter. The lower-case page
        // ends with six cells out of ten, so nothing is there; the 30 accented capitals fill their
        // last row, so a letter is.
        EXPECT_EQ(picker->cellAt(QPoint(picker->width() - 1, last.center().y())).kind,
                  page == Picker::AccentedUpperCase ? Cell::Character : Cell::None)
            << page;
    }

    picker->setPage(Picker::LowerCase);
    tap(ch(10));  // k
    EXPECT_EQ(edit->text(), "k");
    // A tap on a character both enters it and moves the highlight to it.
    EXPECT_EQ(picker->current(), ch(10));
    tap(tab(Picker::Symbols));
    EXPECT_EQ(picker->page(), Picker::Symbols);
    EXPECT_EQ(picker->current(), tab(Picker::Symbols)) << "a tapped page keeps the highlight";
    tap(ch(2));
    tap(act(Picker::Space));
    EXPECT_EQ(edit->text(), "k2 ");
    // Slid off to another cell before the release: nothing.
    tap(picker->cellRect(ch(3)).center(), picker->cellRect(ch(4)).center());
    EXPECT_EQ(edit->text(), "k2 ");
    tap(act(Picker::Delete));
    EXPECT_EQ(edit->text(), "k2");
    // The text line puts the cursor; the soft keys are the bar's halves.
    tap(QPoint(1, picker->textLineRect().center().y()));
    // One pixel from the left edge lies before the first letter, so the cursor goes to the start.
    // The next tap relies on this: it makes the right soft key mean Back.
    EXPECT_EQ(edit->cursorPosition(), 0);
    const QRect bar = picker->softKeyBarRect();
    tap(QPoint(bar.right() - 4, bar.center().y()));  // Back: nothing before the cursor
    EXPECT_FALSE(picker->isVisible());
    edit->openCharacterPicker();
    // The cursor is put behind "k2" so that the same half of the bar now deletes.
    edit->setCursorPosition(2);
    tap(QPoint(bar.right() - 4, bar.center().y()));  // Delete
    EXPECT_EQ(edit->text(), "k");
    tap(QPoint(bar.left() + 4, bar.center().y()));  // Done
    EXPECT_FALSE(picker->isVisible());
    // Done as a cell, and a press above the picker, close it too.
    edit->openCharacterPicker();
    tap(act(Picker::Done));
    EXPECT_FALSE(picker->isVisible());
    edit->openCharacterPicker();
    // A negative y lies above the picker's top edge, over the window underneath. The press closes
    // the picker and enters nothing.
    tap(QPoint(10, -10));
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(edit->text(), "k");
}

TEST_F(Picking, ClosesWhenItsFieldIsNoLongerOnTheScreen) {
    w.window->hide();
    // The highlight is still on 'a', so this key would put a letter into a field nobody can see if
    // the picker went on serving it.
    press(Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_TRUE(edit->text().isEmpty());
}

// Does not use the fixture, because the style has to be in place before the window, the field and
// the picker are made.
TEST(CharacterPickerStyle, CellsAndPlaceComeFromTheStyle) {
    OffscreenApp phone;
    ZStyle style;
    style.setPixelMetric(ZStyle::PM_PickerCellWidth, 20);
    style.setPixelMetric(ZStyle::PM_PickerCellHeight, 26);
    phone.app().setStyle(style);
    {
        // The inner block destroys the window and its widgets before the style and the application
        // go.
        SpyJournal rec;
        PhoneWindow w{&rec};
        auto* edit = new ZMultiLineEdit(w.content);
        edit->show();
        edit->setFocus();
        edit->openCharacterPicker();
        Picker* picker = edit->characterPicker();
        EXPECT_EQ(picker->columns(), 12);
        EXPECT_EQ(picker->characterRows(Picker::LowerCase), 3);  // 12, 12, 2
        // The 32 letters fall into rows of 12, 12 and 8, one row fewer than with ten columns.
        EXPECT_EQ(picker->characterRows(Picker::AccentedLowerCase), 3);
        EXPECT_EQ(picker->geometry().y() % 26, 0);
        // Character 13 is in the second row and second column. The characters start at 2 * 26,
        // below the row of pages, and one more row down gives y = 78.
        EXPECT_EQ(picker->cellRect(ch(13)), QRect(20, 2 * 26 + 26, 20, 26));
        // The pages and the actions share the 12 columns: 2, 2, 3, 2, 3 and
        // 1, 1, 4, 3, 3.
        EXPECT_EQ(picker->cellRect(tab(Picker::Symbols)), QRect(4 * 20, 26, 3 * 20, 26));
        // The two cursor keys take a column each, so Space starts at x = 40. The pages start at y
        // = 26 and three rows of letters follow them, which puts the actions at 130.
        EXPECT_EQ(picker->cellRect(act(Picker::Space)), QRect(2 * 20, 5 * 26, 4 * 20, 26));
        EXPECT_EQ(picker->cellRect(act(Picker::Done)).right(), 12 * 20 - 1);
        phone.press(Qt::Key_Down);
        phone.press(Qt::Key_Down);
        // Each step down adds the 12 columns, from 0 to 12 to 24. A picker still laid out in tens
        // would end on 'u'.
        EXPECT_EQ(picker->current(), ch(24)) << "two rows down from 'a': 'y'";
    }
}
