#pragma once

#include "QBoxLayout.h"

// A row: items from left to right.
class QHBoxLayout : public QBoxLayout {
    Q_OBJECT
public:
    QHBoxLayout(QWidget* parent, int margin = 0, int spacing = -1, const char* name = nullptr);
    explicit QHBoxLayout(int spacing = -1, const char* name = nullptr);
};
