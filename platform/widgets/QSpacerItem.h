#pragma once

#include "QLayoutItem.h"

// Blank space in a layout: a preferred size and, per direction, a size
// policy that says whether the space may shrink below it (to nothing), grow
// beyond it, or claim extra room before other items (Expanding).
//
// A spacer is an empty item: a box layout puts no spacing next to it, so
// the spacer's own size is all the room it makes.
class QSpacerItem : public QLayoutItem {
public:
    QSpacerItem(int w, int h, QSizePolicy::SizeType hData = QSizePolicy::Minimum,
                QSizePolicy::SizeType vData = QSizePolicy::Minimum);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    QSizePolicy::ExpandData expanding() const override;
    void setGeometry(const QRect& r) override { rect_ = r; }
    QRect geometry() const override { return rect_; }
    bool isEmpty() const override { return true; }

    QSizePolicy sizePolicy() const { return policy_; }

private:
    int width_;
    int height_;
    QSizePolicy policy_;
    QRect rect_;
};
