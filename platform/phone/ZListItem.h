#pragma once

#include "QRect.h"

class QPainter;
class ZListBox;

// The base of every row of a ZListBox.
//
// A row is made for a list box and shown once it has been inserted into it
// (ZListBox::insertItem); from then on the list box owns it and deletes it
// on clear(), removeItem() and in its own destructor. Deleting an inserted
// row by hand is allowed too: it leaves its list box first.
//
// Rows are plain objects, not QObjects: a list of a hundred thousand rows
// costs one small allocation per row.
class ZListItem {
public:
    explicit ZListItem(ZListBox* listBox = nullptr) : listBox_(listBox) {}
    virtual ~ZListItem();
    ZListItem(const ZListItem&) = delete;
    ZListItem& operator=(const ZListItem&) = delete;

    // The list box the row was made for, or inserted into.
    ZListBox* listBox() const { return listBox_; }
    // True while the row is one of its list box's rows.
    bool isInserted() const { return inserted_; }

    // Draws the row's content into rect (in the list box's coordinates);
    // the list box has painted the background and the highlight already
    // and set the pen to the text colour for the row.
    virtual void paint(QPainter& p, const QRect& rect, bool highlighted) const = 0;

protected:
    // Asks the list box to draw the row again after its content changed.
    void changed();

private:
    friend class ZListBox;
    ZListBox* listBox_;
    bool inserted_ = false;
    // Out of the list, waiting for a notification to end before deletion.
    bool retired_ = false;
};
