#pragma once

#include <vector>

#include "QDialog.h"
#include "QPixmap.h"
#include "QString.h"

// A message box: a framed box across the bottom of the screen, over the
// window below, with a title strip, the text (word-wrapped; a word too long
// for a line, such as a path, is broken after a "/" where it can be, else
// between characters), an optional icon to the left of the text, and its own
// soft-key strip at the bottom where the phone's soft keys are.
//
// The box grows with its text up to the screen below the window's title
// bar. Text longer than that shows from its first line, with a slim bar at
// the right edge telling which part is in view; Up and Down scroll it a line
// at a time, down to its last line.
//
// Run it with exec(); it returns when the user closes it:
//
//   type          keys shown        F1 / Return / Enter   F2            Escape
//   TypeOK        "OK"  "Cancel"    Accepted              Rejected      Rejected
//   TypeYesNo     "Yes" "No"        Accepted              Rejected      Rejected
//   TypeConfirm   "OK"              Accepted              Accepted      Rejected
//
// A mouse press on the left or right half of the key strip acts as F1 or F2,
// and so does a tap on a touch screen. A tap anywhere else on a TypeConfirm
// box (one key, nothing to decide) closes it as its OK does; on the other
// types only the keys answer. A vertical drag on a box whose text does not
// fit scrolls the text with the finger, a line for every line's height it
// moves; a drag answers nothing.
class ZMessageDlg : public QDialog {
    Q_OBJECT
public:
    enum MessageDlgType { TypeOK = 0, TypeYesNo = 1, TypeConfirm = 2 };

    // timeout: seconds after which the box would close by itself; 0 waits for
    // the user. This toolkit has no timers, so every box waits for the user.
    ZMessageDlg(const QString& title, const QString& text, MessageDlgType type, int timeout,
                QWidget* parent, const char* name = nullptr, bool modal = true, WFlags f = 0);

    QString title() const { return title_; }
    QString text() const { return text_; }
    MessageDlgType type() const { return type_; }
    int timeout() const { return timeout_; }

    void setTitle(const QString& title);
    void setText(const QString& text);
    // Drawn left of the text, scaled down to the style's PM_MessageMaxIconSize when larger. A null
    // pixmap removes the icon.
    void setIcon(const QPixmap& icon);
    QPixmap icon() const { return icon_; }

    // The labels of the key strip (empty for a key the type does not use).
    QString leftKeyText() const;
    QString rightKeyText() const;

    void show() override;
    QSize sizeHint() const override;

    // The text as wrapped to the box's width, the first line in view and how
    // many lines fit.
    std::vector<QString> wrappedLines() const;
    int lineCount() const;
    int firstVisibleLine() const { return firstLine_; }
    int visibleLineCount() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void scrollEvent(QScrollEvent* e) override;

private:
    void pressKey(bool left);
    QSize iconSize() const;
    QRect textArea(int boxWidth) const;
    // Height the text may take in the box as placed.
    int textRoom() const;
    void place();

    QString title_;
    QString text_;
    MessageDlgType type_;
    int timeout_;
    QPixmap icon_;
    int firstLine_ = 0;
    int dragRest_ = 0;  // pixels a drag moved that no line has followed yet
};
