#pragma once

#include "QEvent.h"
#include "QString.h"

// A key press or release. key() is a Qt::Key code (letters as their upper-case
// code, e.g. 'A'); text() is what the key types, empty for keys that type nothing.
class QKeyEvent : public QEvent {
public:
    QKeyEvent(Type type, int key, int ascii, int state, const QString& text = QString(),
              bool autoRepeat = false)
        : QEvent(type),
          key_(key),
          ascii_(ascii),
          state_(state),
          text_(text),
          autoRepeat_(autoRepeat) {}

    int key() const { return key_; }
    int ascii() const { return ascii_; }
    int state() const { return state_; }
    const QString& text() const { return text_; }
    bool isAutoRepeat() const { return autoRepeat_; }

private:
    int key_;
    int ascii_;
    int state_;
    QString text_;
    bool autoRepeat_;
};
