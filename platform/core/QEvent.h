#pragma once

// Something that happened, sent to an object. Events start accepted; a
// handler that does not want one calls ignore(), and key and mouse events
// then travel on to the parent widget.
class QEvent {
public:
    enum Type {
        None = 0,
        MouseButtonPress = 2,
        MouseButtonRelease = 3,
        MouseMove = 5,
        KeyPress = 6,
        KeyRelease = 7,
        FocusIn = 8,
        FocusOut = 9,
        Paint = 12,
        Move = 13,
        Resize = 14,
        Show = 17,
        Hide = 18,
        Close = 19,
        Scroll = 205,  // a drag on a touch screen (QScrollEvent)
        User = 1000,
    };

    explicit QEvent(Type type) : type_(type) {}
    virtual ~QEvent() = default;

    Type type() const { return type_; }
    bool isAccepted() const { return accepted_; }
    void accept() { accepted_ = true; }
    void ignore() { accepted_ = false; }

private:
    Type type_;
    bool accepted_ = true;
};
