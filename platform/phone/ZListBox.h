#pragma once

#include <cstddef>
#include <vector>

#include "QString.h"
#include "QWidget.h"
#include "ZListBoxItem.h"
#include "ZSkinService.h"

class ZListItem;
class ZListBoxItem;

// The phone's list: rows of equal height, one of them highlighted, moved
// through with the navigation keys.
//
// Rows (ZListItem, usually ZListBoxItem) are inserted by position and owned
// by the list box. Appending is cheap and only the rows in view are drawn,
// so lists of a hundred thousand rows stay quick.
//
// Keys, when the list has the focus:
//   Up / Down            move the highlight one row; emit highlighted(int).
//                        With no row highlighted, either one highlights the
//                        top row in view (row 0 after clear()). The
//                        highlight stops at the first and last rows; it
//                        does not wrap.
//   Prior / Next         move the highlight a page up or down.
//   Home / End           highlight the first / last row.
//   Return / Enter       emit selected(int) for the highlighted row (nothing
//                        when no row is highlighted, nor for a key held
//                        down, so that a held select key does not walk on
//                        and on).
// Every other key is ignored and so travels on to the parent: Left and
// Right reach a ZNavTabWidget around the list, the soft keys the window.
//
// Mouse: a press on a row gives the list the focus, highlights the row
// (highlighted(int), when it was not highlighted already) and then emits
// clicked(ZListBoxItem*). A click does not emit selected(int): one action
// of the user gives one "choose this row" notification, selected for the
// select key and clicked for the pointer.
//
// Touch: a tap on a row (QMouseEvent::FromTouch) is the select key on that
// row: it gives the list the focus, highlights the row (highlighted(int))
// and emits selected(int), not clicked, so that one tap chooses, as a touch
// user expects (the main window opens the row's dialog, the directory
// browser enters the folder or picks the file). A vertical drag scrolls the
// rows with the finger, a row for every row height it moves (the nearest
// whole number of rows), within the first and last rows; it moves neither
// the highlight nor the focus and chooses nothing. A list whose rows all
// fit ignores drags (they go on to its parent).
//
// After clear() no row is highlighted until the user moves; the first Down
// then highlights row 0 and emits highlighted(0). Inserting or removing
// rows keeps the highlight on the same row; when the highlighted row itself
// goes, no row is highlighted. None of this emits a signal.
//
// Rows may be replaced from inside the list's own notifications: a slot of
// selected(int) or clicked(ZListBoxItem*) may clear() the list and insert
// new rows. Rows removed while a notification is running stay allocated
// (out of the list) until it has finished, so the item pointer given to
// clicked() stays readable by every slot; the list itself never touches a
// row again after a notification unless the row is still in the list.
//
// Keyed rows: a subclass that holds its own rows' data compactly may insert
// rows as bare keys (insertKeyedRows). Such a row costs no row object until
// it is drawn or asked for (listItem, item, a click); then the list
// asks makeItem(key) for it once and keeps it like any inserted row. To
// every user of the list a keyed row is an ordinary row.
class ZListBox : public QWidget {
    Q_OBJECT
public:
    // Its signals, for connect() in the typed form.
    static constexpr QSignal<"highlighted(int)", int> highlightedSignal{};
    static constexpr QSignal<"selected(int)", int> selectedSignal{};
    static constexpr QSignal<"clicked(ZListBoxItem*)", ZListBoxItem*> clickedSignal{};

    ZListBox(const QString& itemType, QWidget* parent, unsigned int flags = 0,
             ZSkinService::WidgetClsID clsId = ZSkinService::clsListBox);
    ~ZListBox() override;

    // The item type the list was made for (rows bring their own).
    const QString& itemType() const { return itemType_; }
    unsigned int listFlags() const { return flags_; }
    ZSkinService::WidgetClsID skinClass() const { return skin_; }

    // Inserts a row before position index; -1 or an index past the end
    // appends. The list takes ownership. A null row, or one already in a
    // list, is ignored. autoHighlighted is accepted for compatibility: an
    // insertion never moves the highlight to the new row.
    void insertItem(const ZListItem* item, int index = -1, bool autoHighlighted = true);
    // Removes the row at index and deletes it.
    void removeItem(int index);
    // Deletes every row; no row is highlighted afterwards and the view
    // returns to the top.
    void clear();

    int count() const { return static_cast<int>(items_.size()); }
    // The row at index as a ZListBoxItem; null when out of range or of
    // another kind.
    ZListBoxItem* item(int index) const;
    // The row at index, whatever its kind; null when out of range.
    ZListItem* listItem(int index) const;
    // Position of a row in this list, or -1.
    int index(const ZListItem* item) const;

    // The highlighted row, -1 for none.
    int currentItem() const { return current_; }
    // Highlights a row, scrolls it into view and emits highlighted(int)
    // when the highlight moved. -1 removes the highlight; other indexes out
    // of range are ignored.
    void setCurrentItem(int index);

    // The view: the first row shown, how many rows fit wholly, and where a
    // row is drawn (an empty rectangle when it is out of view).
    int topItem() const { return top_; }
    void setTopItem(int index);
    int numItemsVisible() const;
    QRect itemRect(int index) const;
    // Scrolls as little as needed to show the highlighted row wholly.
    void ensureCurrentVisible();

    QSize sizeHint() const override;

    // Signals.
    void highlighted(int index);
    void selected(int index);
    void clicked(ZListBoxItem* item);

protected:
    // The key of a row inserted by insertKeyedRows, for rows inserted as
    // objects NoKey.
    static constexpr size_t NoKey = static_cast<size_t>(-1);
    // Inserts n rows before position index (-1 or past the end appends),
    // with the keys firstKey, firstKey + 1, ... in that order.
    void insertKeyedRows(int index, size_t firstKey, size_t n);
    size_t rowKey(int index) const;
    // Builds the row object of a keyed row, not inserted anywhere; the list
    // takes it over. Null when there is none (the row then draws empty and
    // listItem gives null). It must not change the list's rows.
    virtual ZListItem* makeItem(size_t key);

    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void scrollEvent(QScrollEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QEvent* e) override;
    void focusOutEvent(QEvent* e) override;

private:
    int itemHeight() const;
    friend class ZListItem;
    class Notifying;

    // A row: its object, or (still null) only its key.
    struct Row {
        ZListItem* item;
        size_t key;
    };
    // The row object at index, built now for a keyed row; index in range.
    ZListItem* rowAt(int index) const;

    // Called by a row that is deleted while still in the list.
    void forgetItem(ZListItem* item);
    // Takes the row at index out of the list, fixing highlight and view.
    ZListItem* detach(int index);
    // Deletes a row now, or once the running notification has finished.
    void dispose(ZListItem* item);
    void moveHighlight(int index);
    void clampTop();
    bool showsIndicator() const;

    QString itemType_;
    unsigned int flags_;
    ZSkinService::WidgetClsID skin_;
    mutable std::vector<Row> items_;
    // Rows taken out during a notification, deleted when it ends.
    std::vector<ZListItem*> removed_;
    int notifying_ = 0;
    int current_ = -1;
    int top_ = 0;
    int dragRest_ = 0;  // pixels a drag moved that no row has followed yet
};
