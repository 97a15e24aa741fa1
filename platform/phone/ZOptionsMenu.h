#pragma once

#include <memory>
#include <vector>

#include "QPixmap.h"
#include "QPointer.h"
#include "QRect.h"
#include "QString.h"
#include "QWidget.h"
#include "ZSkinService.h"

// An options menu: a popup window of items (an optional icon, PM_MenuIconSize
// pixels square in the style, and a text), separators and submenus, opened
// from a soft key.
//
// The menu is a window of its own (top-level and popup); its parent owns it.
// The root menu appears at the bottom-left of its area, just above the
// soft-key bar; a submenu opens beside the item that opened it, overlapping
// its parent menu a little. While open, the topmost menu takes all input:
//
//   Up / Down          move the highlight (skipping separators and disabled
//                      items, wrapping around at the ends)
//   Return, Enter, F1  choose the highlighted item
//   Right              open the highlighted item's submenu
//   Left               close this level (in a submenu)
//   F2, Escape         close this level
//   mouse press        on an item: choose it; on a menu below: go back to
//                      that menu and choose there; on the soft-key bar under
//                      the menus: the left half chooses, the right half
//                      closes one level; anywhere else: close all menus
//   tap                (touch) the same as a mouse press
//   drag               (touch) scrolls a menu taller than its room, with the
//                      finger, pixel by pixel; it chooses nothing
//
// A menu taller than the room it may take shows what fits, from its top;
// the highlight moved by Up and Down is scrolled into view, and a drag
// scrolls it. A menu that fits ignores drags.
//
// Choosing an item with a submenu opens the submenu. Choosing any other item
// first closes all open menus and then invokes the slots bound to it with
// connectItem() and emits "activated(int)" with its id, so a slot that runs a
// modal dialog finds the menus gone.
//
// Signals: "aboutToShow()" before the menu appears, "aboutToHide()" before it
// goes and "hidden()" once it has gone (the soft key restores its labels on
// it), "activated(int)" with the id of the item chosen, "highlighted(int)"
// with the id of the newly highlighted item.
//
// Items are numbered in two ways: the index is the position in the menu
// (separators included), the id the number given at insertion.
class ZOptionsMenu : public QWidget {
    Q_OBJECT
public:
    // Its signals, for connect() in the typed form.
    static constexpr QSignal<"aboutToShow()"> aboutToShowSignal{};
    static constexpr QSignal<"aboutToHide()"> aboutToHideSignal{};
    static constexpr QSignal<"hidden()"> hiddenSignal{};
    static constexpr QSignal<"activated(int)", int> activatedSignal{};
    static constexpr QSignal<"highlighted(int)", int> highlightedSignal{};

    // rect: where the menu may appear; an empty rectangle means the screen
    // above the soft-key bar. It is read here only. f is added to
    // WType_TopLevel | WType_Popup.
    ZOptionsMenu(QRect& rect, QWidget* parent, const char* name = nullptr, WFlags f = 0,
                 ZSkinService::WidgetClsID cls = ZSkinService::clsOptionsMenu);
    ~ZOptionsMenu() override;

    // Inserts an item at index (-1, or an index past the end: at the end).
    // icon, if given and not null, is copied and drawn at the style's icon
    // size. enabled:
    // a disabled item is drawn grey and cannot be highlighted or chosen.
    // id < 0 picks an unused id. Returns the id.
    int insertItem(const QString& text, ZOptionsMenu* submenu = nullptr,
                   const QPixmap* icon = nullptr, bool enabled = true, int id = -1, int index = -1);
    int insertSeparator(int id = -1, int index = -1);
    void removeItem(int id);
    void clear();

    // Choosing the item with this id invokes member ("1name()" or
    // SLOT(name())) on receiver. False when there is no such item or slot.
    bool connectItem(int id, QObject* receiver, const char* member);
    bool disconnectItem(int id, QObject* receiver, const char* member);

    void setItemEnabled(int id, bool enabled);
    bool isItemEnabled(int id) const;

    // Extra height of every item, shared above and below its content (the
    // style's PM_MenuItemSpacing until set).
    void setItemSpacing(int spacing);
    int itemSpacing() const { return spacing_; }

    int count() const { return static_cast<int>(items_.size()); }
    int idAt(int index) const;
    int indexOf(int id) const;
    // By index; empty/null/false for an index out of range.
    QString text(int index) const;
    bool isSeparator(int index) const;
    // The submenu of the item at index, or null (also once it was deleted).
    ZOptionsMenu* submenu(int index) const;
    QPixmap pixmap(int index) const;

    // The highlighted item's index, or -1.
    int currentItem() const { return current_; }
    void setCurrentItem(int index);

    ZSkinService::WidgetClsID skinClass() const { return cls_; }

    // Opens the menu as a root menu (closing any chain it was part of).
    // Nothing happens when it has no item that can be chosen.
    void popup();
    // Closes this menu and the submenus it opened.
    void hide() override;
    // The submenu this menu has open, or null.
    ZOptionsMenu* openSubmenu() const;
    // The menu that opened this one as a submenu, or null.
    ZOptionsMenu* parentMenu() const;
    // The first menu of the chain this menu belongs to (itself when a root).
    ZOptionsMenu* rootMenu();

    // Where the item at index lies, in menu coordinates (scrolled: out of
    // the menu's area for an item out of view).
    QRect itemRect(int index) const;
    // How far the items are scrolled up, in pixels, and how far they can be.
    int scrollOffset() const { return scroll_; }
    int maximumScrollOffset() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void scrollEvent(QScrollEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Item {
        int id = 0;
        QString text;
        bool separator = false;
        bool enabled = true;
        QPixmap icon;
        QPointer<ZOptionsMenu> submenu;
        QObject* signal = nullptr;  // emits "activated()" for connectItem()
    };

    bool selectable(int index) const;
    int nextSelectable(int from, int step) const;
    void moveHighlight(int step);
    ZOptionsMenu* liveSubmenu(int index) const;
    // Chooses the item at index: opens its submenu or closes all and runs it.
    void chooseItem(int index);
    void openSubmenuAt(int index);
    void showAt(const QRect& geometry);
    void placeAsRoot();
    // Where a menu opens when it was given no rectangle: above the soft-key bar.
    QRect defaultArea() const;
    // Where the texts of the items start.
    int textLeft() const;
    int itemHeight(const Item& item) const;
    int indexAt(const QPoint& pos) const;
    // Where items show: inside the frame.
    QRect itemArea() const;
    void scrollTo(int offset);
    // Scrolls as little as needed to show the item at index wholly.
    void ensureVisible(int index);
    bool hasIcons() const;
    bool hasSubmenus() const;
    int freeId() const;
    void emitHighlighted();

    std::vector<Item> items_;
    QRect area_;
    ZSkinService::WidgetClsID cls_;
    int spacing_;
    int current_ = -1;
    int scroll_ = 0;  // pixels the items are scrolled up
    QPointer<ZOptionsMenu> parentMenu_;
    QPointer<ZOptionsMenu> child_;
};
