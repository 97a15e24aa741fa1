#pragma once

#include <memory>

#include "QLayoutItem.h"
#include "QPointer.h"

// A widget as a layout sees it: its preferred, least and largest sizes
// (from sizeHint(), minimumSizeHint(), the limits set on it and its size
// policy), whether it takes space at all (an explicitly hidden widget does
// not), and where it goes.
//
// The item does not own the widget. A widget deleted while its item is still
// in a layout turns the item empty.
class QWidgetItem : public QLayoutItem {
public:
    explicit QWidgetItem(QWidget* w);

    // The size hint, with a missing (negative) extent read as the minimum
    // size hint or 0, kept within the widget's minimum and maximum size.
    QSize sizeHint() const override;
    // The least size: the minimum size set on the widget, else what its
    // policy allows — the minimum size hint when it may shrink, the size
    // hint when it may not.
    QSize minimumSize() const override;
    // The largest size: the maximum size set on the widget, or the size hint
    // in a direction its policy does not let it grow in. In a direction the
    // item is aligned in there is no limit: the widget keeps its own size
    // and the alignment places it in whatever room it gets.
    QSize maximumSize() const override;
    QSizePolicy::ExpandData expanding() const override;
    // Places the widget in r: within its limits, at its preferred size in
    // the aligned directions, placed by the alignment (centred in a
    // direction where the cell is larger than the widget and no alignment
    // is given).
    void setGeometry(const QRect& r) override;
    QRect geometry() const override;
    bool isEmpty() const override;
    QWidget* widget() override { return live(); }

    // Word-wrapped labels need more height when narrower.
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

private:
    QWidget* live() const;

    QPointer<QWidget> wid_;
};
