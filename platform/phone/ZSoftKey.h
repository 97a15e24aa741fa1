#pragma once

#include "QPointer.h"
#include "QString.h"
#include "QWidget.h"

class QPainter;
class ZOptionsMenu;

// The soft-key bar along the bottom of a phone window: the labels of the two
// keys under the screen, the left one (F1) and the right one (F2).
//
// A key either opens an options menu (setOptMenu) or emits its clicked
// signal, "leftClicked()" or "rightClicked()", to which setClickedSlot()
// connects one slot; a menu, when there is one, wins. While a menu opened
// this way is up, the keys read the texts given to setTextForOptMenuShow();
// when it closes the left key takes the text given to
// setTextForOptMenuHide(). The bar follows its menus through their signals
// and guarded pointers, so menus may be detached, replaced and deleted at any
// time.
//
// Input: F1 and F2 presses arrive in keyPressEvent() (the phone window hands
// them over); a key with neither a menu nor a slot leaves the press ignored.
// A mouse press or a tap on a touch screen on the left or the right half of
// the bar acts as that key.
//
// With a game pad in use, the bar shows beside each label the name printed
// on the pad's button behind the key (Screen::padButtonName: "Start", "B"),
// in a key cap at the bar's outer end; a key without a label shows none.
class ZSoftKey : public QWidget {
    Q_OBJECT
public:
    // Its signals, for connect() in the typed form.
    static constexpr QSignal<"leftClicked()"> leftClickedSignal{};
    static constexpr QSignal<"rightClicked()"> rightClickedSignal{};

    enum KEY_IDX { LEFT = 0, RIGHT = 1 };
    // Kept for callers of the classic interface: every priority draws alike.
    enum TEXT_PRIORITY { PRIORITY_LOW = 0, PRIORITY_MEDIUM = 1, PRIORITY_HIGH = 2 };

    // name: the object name (a null string for none). parent: the widget the
    // bar lives in; null takes owner. owner: the window whose keys these are.
    ZSoftKey(const QString& name, QWidget* parent, QWidget* owner);
    ~ZSoftKey() override;

    QWidget* owner() const;

    void setText(KEY_IDX key, const QString& text, TEXT_PRIORITY priority = PRIORITY_LOW);
    // The label shown now (the menu texts while a menu is up).
    QString text(KEY_IDX key) const;

    // A press of the key invokes slot ("1name()" or SLOT(name())) on
    // receiver, replacing an earlier binding of that key. A null receiver or
    // slot, or a slot the receiver does not have, leaves the key unbound.
    void setClickedSlot(KEY_IDX key, QObject* receiver, const char* slot);
    bool hasClickedSlot(KEY_IDX key) const;

    // The key opens menu instead of emitting its signal; null detaches. A
    // detached menu that is open is closed.
    void setOptMenu(KEY_IDX key, ZOptionsMenu* menu);
    // The menu the key opens, or null (also after the menu was deleted).
    ZOptionsMenu* getOptMenu(KEY_IDX key) const;
    // True while a menu opened by one of the keys is shown.
    bool isMenuShown() const;

    void setTextForOptMenuShow(const QString& left, const QString& right);
    void setTextForOptMenuHide(const QString& left);

    // Does what a press of the key does; true when the key had something to do.
    bool click(KEY_IDX key);

    QSize sizeHint() const override;

    // Draws a soft-key bar with two labels in r (also used by message boxes).
    static void paintKeyBar(QPainter& p, const QRect& r, const QString& left, const QString& right);

    // Signals: "leftClicked()", "rightClicked()".

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

    // Slots (protected): "menuAboutToShow()", "menuHidden()", connected to
    // the attached menus' "aboutToShow()" and "hidden()".
    void menuAboutToShow();
    void menuHidden();

private:
    struct Key {
        QString text;
        TEXT_PRIORITY priority = PRIORITY_LOW;
        QPointer<ZOptionsMenu> menu;
        QPointer<QObject> receiver;  // set while the key's slot is connected
    };

    ZOptionsMenu* liveMenu(int key) const;
    void unhookMenu(ZOptionsMenu* menu);
    const char* clickedSignal(KEY_IDX key) const;

    Key keys_[2];
    QPointer<QWidget> owner_;
    QString showText_[2];
    QString hideText_;
};
