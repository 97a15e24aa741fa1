#pragma once

#include "QLayoutItem.h"
#include "QObject.h"

// The base of the layouts. A layout built with a parent widget manages that
// widget's whole area (its top-level layout); one built without is nested
// into another layout with addLayout(); it then belongs to that layout and
// goes with it. A nested layout deleted on its own leaves its parent layout.
class QLayout : public QObject, public QLayoutItem {
    Q_OBJECT
public:
    // -1 spacing: the default, the margin's value (or, with no margin, the
    // style's PM_LayoutSpacing).
    QLayout(QWidget* parent, int margin = 0, int spacing = -1, const char* name = nullptr);
    explicit QLayout(int spacing = -1, const char* name = nullptr);
    ~QLayout() override;

    virtual void addItem(QLayoutItem* item) = 0;

    // The items, in order, for layouts that keep a list of them. takeAt()
    // removes one and hands it to the caller (null for a bad index).
    virtual int count() const { return 0; }
    virtual QLayoutItem* itemAt(int /*index*/) const { return nullptr; }
    virtual QLayoutItem* takeAt(int /*index*/) { return nullptr; }
    // Takes item out of this layout, if it is there; the caller owns it.
    void removeItem(QLayoutItem* item);

    int margin() const { return margin_; }
    int spacing() const;
    void setMargin(int margin);
    void setSpacing(int spacing);

    // The widget whose area this layout (or the layout it is nested in) manages.
    QWidget* mainWidget() const;
    QLayout* parentLayout() const { return parentLayout_; }
    void setParentLayout(QLayout* l) { parentLayout_ = l; }

    QRect geometry() const override { return rect_; }
    void setGeometry(const QRect& r) override { rect_ = r; }
    QLayout* layout() override { return this; }

    // Something inside changed: lay out again when the widget next can.
    void invalidate();

private:
    QWidget* widget_ = nullptr;
    QLayout* parentLayout_ = nullptr;
    int margin_ = 0;
    int spacing_ = -1;
    QRect rect_;
};
