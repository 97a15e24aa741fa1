/*
 * Fixes the box layout's direction at left to right and leaves sharing, spacing and placing to the
 * base class.
 */
#include "QHBoxLayout.h"

const QMetaObject* QHBoxLayout::staticMetaObject() {
    static const QMetaObject meta("QHBoxLayout", QBoxLayout::staticMetaObject());
    return &meta;
}

QHBoxLayout::QHBoxLayout(QWidget* parent, int margin, int spacing, const char* name)
    : QBoxLayout(parent, LeftToRight, margin, spacing, name) {}

QHBoxLayout::QHBoxLayout(int spacing, const char* name) : QBoxLayout(LeftToRight, spacing, name) {}
