#pragma once

#include "QPointer.h"
#include "QString.h"
#include "QWidget.h"

class ZCharacterPicker;

// A one-line text field on a ruled row: what the user types appears at the
// cursor, and the text scrolls sideways to keep the cursor in sight.
//
// Keys: printable characters (QKeyEvent::text()) are inserted at the cursor;
// Backspace and Delete remove the character before / after it; Left and
// Right move it, Home and End jump to the ends. Select (Return, Enter) opens
// the character picker (ZCharacterPicker), through which a keypad, a game
// pad or a finger enters any character. A key that has nothing to do (Left
// at the start, Right at the end, Backspace at the start, Delete at the end)
// and every other key — Up, Down, the soft keys — is ignored so that it
// travels on to the window. A mouse press gives the field the focus and puts
// the cursor at the nearest character gap; a tap on a touch screen does the
// same and opens the character picker (a finger has no keys to type with).
//
// The field takes text (QWidget::takesText): while it has the focus, the
// screen runs its text input (on Wayland, the on-screen keyboard).
//
// The look is set with three values (their defaults come from the style):
//   setCellMargin(px)       blank space left and right of the text
//                           (PM_EditCellMargin, 3 in the phone look)
//   setBaselineRatio(r)     where the text's baseline sits in the row, as a
//                           fraction of the row height from its top
//                           (PM_EditBaselinePercent, 0.75 in the phone look);
//                           the text is always kept inside the row
//   setRowHeight(px)        height of the ruled row (PM_EditRowHeight, 22 in
//                           the phone look); a row taller than the field is
//                           cut to the field's height
//
// Signal: "textChanged()" whenever the text changes. Slots: "clear()",
// "openCharacterPicker()".
class ZMultiLineEdit : public QWidget {
    Q_OBJECT
public:
    // Its signals, for connect() in the typed form.
    static constexpr QSignal<"textChanged()"> textChangedSignal{};

    // underline: draw the rule under the row (else a frame around the field).
    // rows: how many rows tall the field asks to be in layouts; it edits one
    // line whatever the value.
    ZMultiLineEdit(QWidget* parent, bool underline = true, int rows = 1,
                   const char* name = nullptr);

    QString text() const { return text_; }
    // Replaces the text, puts the cursor at its end and clears the edited flag.
    void setText(const QString& text);
    void clear() { setText(QString()); }

    // True once the user has changed the text (since setText/setEdited(false)).
    bool edited() const { return edited_; }
    void setEdited(bool edited) { edited_ = edited; }

    int cursorPosition() const { return cursor_; }
    void setCursorPosition(int position);

    // Edits as the user makes them (typing, the picker): each sets the edited
    // flag and emits textChanged(), as a typed key does. insert() puts text
    // at the cursor and the cursor after it (control characters are not
    // taken: false). backspace() and del() remove the character before / at
    // the cursor; false when there is none.
    bool insert(const QString& text);
    bool backspace();
    bool del();

    // Opens the character picker for this field, over the lower part of the
    // screen; it edits this field's text at its cursor until it is closed.
    // The same picker, with its page and highlight, comes back each time.
    // A field that is not on the screen opens nothing.
    void openCharacterPicker();
    // The field's picker, once opened (it may be closed again), else null.
    ZCharacterPicker* characterPicker() const { return picker_; }

    void setCellMargin(int px);
    int cellMargin() const { return margin_; }
    void setBaselineRatio(double ratio);
    double baselineRatio() const { return baselineRatio_; }
    void setRowHeight(int px);
    int rowHeight() const { return rowHeight_; }

    // The row inside the widget, and where the text's first character starts
    // (negative when scrolled), in widget coordinates.
    QRect rowRect() const;
    int textOrigin() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QEvent* e) override;
    void focusOutEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    double defaultBaselineRatio() const;
    int baselineY() const;
    int cursorX() const;  // in text coordinates (from the first character)
    void ensureCursorVisible();
    void changed();

    QString text_;
    int cursor_ = 0;
    int scroll_ = 0;
    bool edited_ = false;
    bool underline_;
    int rows_;
    int margin_;
    double baselineRatio_;
    int rowHeight_;
    QPointer<ZCharacterPicker> picker_;
};
