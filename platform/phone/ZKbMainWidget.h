#pragma once

#include "ZMainWidget.h"

// The keypad version of the phone window. Keys no widget inside took end up
// here: the two soft keys (F1 left, F2 right) go to the soft-key bar, and Up
// and Down move the focus between the window's widgets.
class ZKbMainWidget : public ZMainWidget {
    Q_OBJECT
public:
    ZKbMainWidget(ZHeader::HEADER_TYPE header, QWidget* parent = nullptr,
                  const char* name = nullptr, WFlags f = 0);

    bool eventFilter(QObject* watched, QEvent* e) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
