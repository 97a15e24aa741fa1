#pragma once

#include "QLayoutItem.h"
#include "QObject.h"

// The base of the layouts. A layout built with a parent widget manages that
// widget's whole area (its top-level layout); one built without is nested
// into another layout with addLayout().
class QLayout : public QObject, public QLayoutItem {
    Q_OBJECT
public:
    // -1 spacing: the default, the margin's value (or 6 with no margin).
    QLayout(QWidget* parent, int margin = 0, int spacing = -1, const char* name = nullptr);
    explicit QLayout(int spacing = -1, const char* name = nullptr);
    ~QLayout() override;

    virtual void addItem(QLayoutItem* item) = 0;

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

    // Lays the managed widget's area out again.
    void activate();
    // Something inside changed: lay out again when the widget next can.
    void invalidate();

private:
    QWidget* widget_ = nullptr;
    QLayout* parentLayout_ = nullptr;
    int margin_ = 0;
    int spacing_ = -1;
    QRect rect_;
};
