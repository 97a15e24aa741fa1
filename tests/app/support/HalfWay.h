#pragma once

#include <functional>

#include "QObject.h"

class QEvent;

// An application's event filter that sees the paints of the progress view
// and, the first time it shows at least 5 % done, runs act() (on this
// thread, inside the wait for the converter: act may only post input, as a
// user pressing a key or touching the screen then would).
class HalfWay : public QObject {
public:
    std::function<void()> act;
    bool acted = false;

    bool eventFilter(QObject* o, QEvent* e) override;
};
