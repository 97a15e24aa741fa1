#pragma once

struct SDL_Window;

// Counts the X client messages that reach windows of this process while
// installed (SDL passes every X event on as a window-system event first).
// Without a window manager nobody else sends them.
class XMessages {
public:
    XMessages();
    ~XMessages();
    int count() const { return count_; }
    // The X window id behind an SDL window, 0 when not on X11.
    static unsigned long xWindow(SDL_Window* window);

private:
    static int onEvent(void* self, void* event);
    int count_ = 0;
};
