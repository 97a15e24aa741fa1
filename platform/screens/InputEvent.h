#pragma once

#include "QPoint.h"
#include "QString.h"
#include "Qt.h"

namespace phonetk {

// One piece of input as a screen reads it, before the application turns it
// into an event for a widget. Key codes are the toolkit's (Qt::Key).
//
// A finger on a touch screen comes as MousePress (it touches), MouseMove (it
// moves while down) and MouseRelease (it lifts), with device Touch, button
// Qt::LeftButton and pos in phone pixels; the application makes taps and
// drags of them. A screen sends one finger at a time. Desktop mice send no
// MouseMove.
struct InputEvent {
    enum Type { KeyPress, KeyRelease, MousePress, MouseRelease, Close, Expose, MouseMove };
    // What made it: a keyboard, a desktop's pointer, a finger on a touch
    // screen, or a game pad whose buttons the screen turned into keys.
    enum Device { Keyboard, Mouse, Touch, Pad };

    Type type = KeyPress;
    int key = 0;   // KeyPress/KeyRelease
    QString text;  // what the key types, if anything
    bool autoRepeat = false;
    int modifiers = 0;  // Qt::ShiftButton etc.
    QPoint pos;         // MousePress/MouseRelease/MouseMove, in screen pixels
    int button = 0;     // Qt::LeftButton etc.
    Device device = Keyboard;

    static InputEvent keyPress(int key, const QString& text = QString(), bool autoRepeat = false) {
        InputEvent e;
        e.type = KeyPress;
        e.key = key;
        e.text = text;
        e.autoRepeat = autoRepeat;
        return e;
    }
    static InputEvent keyRelease(int key) {
        InputEvent e;
        e.type = KeyRelease;
        e.key = key;
        return e;
    }
    static InputEvent mouse(Type type, const QPoint& pos, int button) {
        InputEvent e;
        e.type = type;
        e.pos = pos;
        e.button = button;
        e.device = Mouse;
        return e;
    }
    // A finger touching (MousePress), moving (MouseMove) or lifting
    // (MouseRelease) at pos.
    static InputEvent touch(Type type, const QPoint& pos) {
        InputEvent e = mouse(type, pos, Qt::LeftButton);
        e.device = Touch;
        return e;
    }
    static InputEvent of(Type type) {
        InputEvent e;
        e.type = type;
        return e;
    }
};

}  // namespace phonetk
