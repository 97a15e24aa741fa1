#pragma once

#include "QSize.h"
#include "QWidget.h"

// A widget with preferred and least sizes chosen by the test.
class SizedWidget : public QWidget {
public:
    SizedWidget(QWidget* parent, QSize hint, QSize minHint = QSize(-1, -1))
        : QWidget(parent), hint_(hint), minHint_(minHint) {}
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minHint_; }
    void setHint(QSize s) { hint_ = s; }

private:
    QSize hint_;
    QSize minHint_;
};
