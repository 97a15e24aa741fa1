/*
 * Ties a row's destruction and its content changes back to the list box holding it.
 */
#include "ZListItem.h"

#include "ZListBox.h"

ZListItem::~ZListItem() {
    if ((inserted_ || retired_) && listBox_) listBox_->forgetItem(this);
}

void ZListItem::changed() {
    if (inserted_ && listBox_) listBox_->update();
}
