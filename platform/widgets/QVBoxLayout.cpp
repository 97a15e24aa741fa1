/*
 * Fixes the direction to TopToBottom in both constructors and leaves all the arranging to
 * QBoxLayout.
 */
#include "QVBoxLayout.h"

const QMetaObject* QVBoxLayout::staticMetaObject() {
    static const QMetaObject meta("QVBoxLayout", QBoxLayout::staticMetaObject());
    return &meta;
}

QVBoxLayout::QVBoxLayout(QWidget* parent, int margin, int spacing, const char* name)
    : QBoxLayout(parent, TopToBottom, margin, spacing, name) {}

QVBoxLayout::QVBoxLayout(int spacing, const char* name) : QBoxLayout(TopToBottom, spacing, name) {}
