#pragma once

#include <utility>
#include <vector>

#include "QPointer.h"
#include "QRect.h"
#include "QString.h"
#include "QWidget.h"

class ZMultiLineEdit;

// Text entry without a keyboard: a window over the lower part of the screen
// with a grid of characters, moved over with the arrow keys (a keypad, a game
// pad's d-pad) or tapped, that writes into the edit field it belongs to.
//
//   | my clip|                     |  the field's text and its cursor
//   | abc | ABC | 123 | àé  | ÀÉ  |  the pages
//   | a  b  c  d  e  f  g  h  i  j |
//   | k  l  m  n  o  p  q  r  s  t |  the page's characters
//   | u  v  w  x  y  z             |
//   | ◀ | ▶ | Space  | Delete | Done |  actions
//   | Done                  Delete |  the soft keys
//
// Pages: lower-case letters, upper-case letters, digits and the punctuation
// file names use (- _ . ( ) , + & ' ! # @ [ ] = ~), and the accented letters
// of Latin-1 (U+00C0..U+00FF but × and ÷), lower-case and upper-case (ß and
// ÿ, which have no capital there, with the lower-case ones). The actions move
// the field's cursor, type a space, delete the character before the cursor,
// and close the picker.
//
// Keys: the arrows move the highlight from cell to cell; Left and Right go
// round within a row, Up and Down round through the rows and keep to their
// column (a shorter row gives its last cell). On the row of pages the
// highlighted page is the one shown: Up or Down onto that row lands on the
// page shown, Left and Right there show the page before or after it. Select (Return, Enter) uses
// the highlighted cell: inserts its character at the field's cursor, does its action, or, on a
// page, goes to the page's first character. The left soft key (F1) closes the picker ("Done"); the
// right one (F2) deletes the character before the cursor ("Delete") and, with nothing left to
// delete, closes it ("Back"), as a pad's back button does. Escape closes it too. A keyboard still
// types while it is open: printable characters are inserted and Backspace, Delete, Home and End do
// what they do in the field.
//
// Mouse and touch: a press highlights the cell under it and a release on the
// same cell uses it (a page is then shown, the highlight stays on it); the
// soft keys are the halves of the bottom bar; a press on the text line puts
// the cursor there; a press outside the picker closes it.
//
// Every edit goes through the field (ZMultiLineEdit::insert, backspace,
// del, setCursorPosition), so the field's text, cursor, edited flag and
// textChanged() are what typing would have made them. The picker is a
// window of the field's (deleted with it) and is closed, not deleted, so it
// comes back with its page and highlight. Its cells are the style's
// PM_PickerCellWidth x PM_PickerCellHeight, as many columns as the screen is
// wide, centred; its rows start a whole number of cells from the top of the
// screen (on the terminal screen each cell is then whole character cells),
// its soft-key bar along the bottom.
class ZCharacterPicker : public QWidget {
    Q_OBJECT
public:
    enum Page { LowerCase, UpperCase, Symbols, AccentedLowerCase, AccentedUpperCase, PageCount };
    enum Action { CursorLeft, CursorRight, Space, Delete, Done, ActionCount };

    // A cell of the grid: a page's tab, one of the page's characters (by its
    // place on the page), an action.
    struct Cell {
        enum Kind { Tab, Character, ActionKey, None };
        Kind kind = None;
        int index = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    explicit ZCharacterPicker(ZMultiLineEdit* field, const char* name = nullptr);

    ZMultiLineEdit* field() const { return field_; }

    static QString pageLabel(int page);
    static QString pageCharacters(int page);
    static QString actionLabel(int action);

    int page() const { return page_; }
    void setPage(int page);
    // The highlighted cell (it starts on the first character).
    Cell current() const { return current_; }
    void setCurrent(const Cell& cell);

    // Columns of the grid, rows of characters on a page, and where things
    // are, in the picker's coordinates (an empty rectangle for no cell).
    int columns() const;
    int characterRows(int page) const;
    QRect cellRect(const Cell& cell) const;
    QRect textLineRect() const;
    QRect softKeyBarRect() const;
    // The cell at a point of the picker, or a cell of kind None.
    Cell cellAt(const QPoint& pos) const;
    // What the right soft key reads now: "Delete", or "Back" with nothing
    // before the cursor.
    QString rightKeyText() const;

    // Placed over the bottom of the screen.
    void show() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int cellWidth() const;
    int cellHeight() const;
    int gridLeft() const;
    int mostCharacterRows() const;
    // Columns [first, end) a cell covers.
    std::pair<int, int> span(const Cell& cell) const;
    // The rows the arrows walk: the pages, the page's character rows, the
    // actions; the cells of one, left to right.
    int rowCount() const;
    std::vector<Cell> rowCells(int row) const;
    int rowOf(const Cell& cell) const;
    void moveAcross(int step);
    void moveUpDown(int step);
    // Uses a cell; byKey: a Select, not a tap.
    void use(const Cell& cell, bool byKey);
    void deleteOrClose();
    // Where the field's text starts in the text line (negative when
    // scrolled to keep the cursor in sight).
    int textOrigin() const;
    // True (and the picker closed) when its field is gone from the screen.
    bool fieldGone();
    void place();

    QPointer<ZMultiLineEdit> field_;
    int page_ = LowerCase;
    Cell current_{Cell::Character, 0};
    int wantedColumn_ = 0;     // the column Up and Down keep to
    Cell pressed_;             // the cell a press is on, until its release
    int pressedSoftKey_ = -1;  // 0 left, 1 right, while a press is on one
};
