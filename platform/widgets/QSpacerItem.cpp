/*
 * Answers a layout's size questions from one preferred size and a policy that makes it a lower
 * bound, an upper bound, both or neither in each direction.
 */
#include "QSpacerItem.h"

#include <algorithm>

QSpacerItem::QSpacerItem(int w, int h, QSizePolicy::SizeType hData, QSizePolicy::SizeType vData)
    : width_(std::max(w, 0)), height_(std::max(h, 0)), policy_(hData, vData) {}

QSize QSpacerItem::sizeHint() const { return {width_, height_}; }

QSize QSpacerItem::minimumSize() const {
    return {policy_.mayShrinkHorizontally() ? 0 : width_,
            policy_.mayShrinkVertically() ? 0 : height_};
}

QSize QSpacerItem::maximumSize() const {
    // With the default Minimum policy a 10 by 20 spacer reports 10 by 20 as its minimum and
    // MaxSize both ways here.
    return {policy_.mayGrowHorizontally() ? MaxSize : width_,
            policy_.mayGrowVertically() ? MaxSize : height_};
}

QSizePolicy::ExpandData QSpacerItem::expanding() const { return policy_.expanding(); }
