#pragma once

#include "QBoxLayout.h"

// A column: items from top to bottom.
class QVBoxLayout : public QBoxLayout {
    Q_OBJECT
public:
    QVBoxLayout(QWidget* parent, int margin = 0, int spacing = -1, const char* name = nullptr);
    explicit QVBoxLayout(int spacing = -1, const char* name = nullptr);
};
