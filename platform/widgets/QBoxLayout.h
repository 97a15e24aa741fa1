#pragma once

#include <vector>

#include "QLayout.h"

class QEvent;

// Lines items up in one direction, each in a cell as wide (for a row) or as
// tall (for a column) as the layout decides, and as deep as the layout
// itself less its margins.
//
// How the length is shared out:
//  * Every item gets at least its minimum size and, when there is room, its
//    preferred size (sizeHint()).
//  * Room beyond the preferred sizes goes first to items with a stretch
//    factor, in proportion to it; when none has one (or they are all at
//    their maximum), to the items whose size policy is Expanding in this
//    direction, in equal parts; then to any item that may still grow. Room
//    nobody can take stays empty after the last item.
//  * When there is less room than the preferred sizes need, items shrink
//    towards their minimum in proportion to how far they can; below the sum
//    of the minimums every item gets its minimum and the last ones are cut.
//  * spacing() pixels lie between consecutive items that are not empty; an
//    empty item (a spacer, which is space itself) brings none of its own.
//    margin() pixels lie all round. An explicitly hidden widget takes no
//    room at all, and the layout lays its widget out again when one of its
//    widgets is shown or hidden.
//  * In a column, an item whose height depends on its width (wrapped text)
//    gets the height it needs at the column's width.
//
// Items added are owned by the layout and deleted with it; the widgets they
// stand for are not, as they belong to their parent widget.
class QBoxLayout : public QLayout {
    Q_OBJECT
public:
    enum Direction {
        LeftToRight,
        RightToLeft,
        TopToBottom,
        BottomToTop,
        Down = TopToBottom,
        Up = BottomToTop
    };

    // Manages parent's area.
    QBoxLayout(QWidget* parent, Direction dir, int margin = 0, int spacing = -1,
               const char* name = nullptr);
    // To be nested with addLayout(); -1 spacing: the enclosing layout's.
    explicit QBoxLayout(Direction dir, int spacing = -1, const char* name = nullptr);
    ~QBoxLayout() override;

    Direction direction() const { return dir_; }

    // Takes ownership. A layout item is nested as with addLayout().
    void addItem(QLayoutItem* item) override;
    // stretch: this widget's share of the extra room; alignment: where the
    // widget sits in its cell when it is smaller (Qt::AlignTop ...). A widget
    // already in this layout is not added again.
    void addWidget(QWidget* w, int stretch = 0, int alignment = 0);
    // Nests layout (made without a parent widget) as one item; it becomes
    // this layout's child and takes its spacing unless it has its own. A
    // layout already placed elsewhere, or one that contains this one, is
    // refused.
    void addLayout(QLayout* layout, int stretch = 0);
    // Fixed blank space of size pixels along the direction.
    void addSpacing(int size);
    // Blank space that takes extra room (with stretch as its share).
    void addStretch(int stretch = 0);

    // The same at position index (a negative or too large index appends).
    void insertItem(int index, QLayoutItem* item, int stretch = 0);
    void insertWidget(int index, QWidget* w, int stretch = 0, int alignment = 0);
    void insertLayout(int index, QLayout* layout, int stretch = 0);
    void insertSpacing(int index, int size);
    void insertStretch(int index, int stretch = 0);

    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    QSizePolicy::ExpandData expanding() const override;
    bool isEmpty() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    void setGeometry(const QRect& r) override;

    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Entry {
        QLayoutItem* item;
        int stretch;
    };
    // One item's claim along the direction.
    struct Claim {
        int min = 0;
        int hint = 0;
        int max = 0;
        int stretch = 0;
        bool expanding = false;
        bool ignored = false;  // a hidden widget: no room, no spacing
        int spaceBefore = 0;
    };

    bool horizontal() const { return dir_ == LeftToRight || dir_ == RightToLeft; }
    // The items' sizes of one kind added up along the direction (with the
    // spacing), the largest across, plus the margins.
    QSize summedSize(int Claim::*along, QSize (QLayoutItem::*itemSize)() const) const;
    // The claims along the direction. For a column, width >= 0 is the width
    // the items will get, for those whose height depends on it.
    std::vector<Claim> claims(int width = -1) const;
    // Lengths for the items out of room pixels (spacing already taken off).
    static std::vector<int> share(const std::vector<Claim>& claims, int room);
    int insertionIndex(int index) const;
    void place(const QRect& r);

    Direction dir_;
    std::vector<Entry> items_;
    bool placing_ = false;
    bool placeAgain_ = false;
};
