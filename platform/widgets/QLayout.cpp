/*
 * Links a layout to the widget it manages or to the layout it is nested in. A margin or spacing
 * change climbs to the main widget, whose relayout() then hands the geometry back down.
 */
#include "QLayout.h"

#include "QWidget.h"
#include "ZStyle.h"

const QMetaObject* QLayout::staticMetaObject() {
    static const QMetaObject meta("QLayout", QObject::staticMetaObject());
    return &meta;
}

QLayout::QLayout(QWidget* parent, int margin, int spacing, const char* name)
    : QObject(parent, name), widget_(parent), margin_(margin), spacing_(spacing) {
    if (parent) parent->setLayout(this);
}

QLayout::QLayout(int spacing, const char* name) : QObject(nullptr, name), spacing_(spacing) {}

QLayout::~QLayout() {
    // The widget is cleared only if it still points here, as another layout may have taken this
    // one's place.
    if (widget_ && widget_->layout() == this) widget_->setLayout(nullptr);
    if (parentLayout_) parentLayout_->removeItem(this);
}

void QLayout::removeItem(QLayoutItem* item) {
    for (int i = 0; i < count(); ++i) {
        if (itemAt(i) == item) {
            takeAt(i);
            return;
        }
    }
}

int QLayout::spacing() const {
    // Zero is a real spacing; only a negative value falls through to the parent layout, then the
    // margin, then the style.
    if (spacing_ >= 0) return spacing_;
    if (parentLayout_) return parentLayout_->spacing();
    return margin_ > 0 ? margin_ : ZStyle::current().pixelMetric(ZStyle::PM_LayoutSpacing);
}

void QLayout::setMargin(int margin) {
    margin_ = margin;
    invalidate();
}

void QLayout::setSpacing(int spacing) {
    spacing_ = spacing;
    invalidate();
}

QWidget* QLayout::mainWidget() const {
    if (widget_) return widget_;
    return parentLayout_ ? parentLayout_->mainWidget() : nullptr;
}

void QLayout::invalidate() {
    if (QWidget* w = mainWidget()) w->relayout();
}
