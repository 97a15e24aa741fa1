#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "Desktop.h"

class PrivateXServer;
struct _XDisplay;  // Xlib's Display

// A private X desktop for window tests: an X server of the test's own (Xvfb,
// one screen of Width x Height) with no window manager, so a window stays
// where and as large as its program puts it and has no frame. Keys and text
// come from xdotool through the server's test extension, as from a keyboard:
// with no window manager the keyboard goes to the window under the pointer,
// and the pointer rests in the middle of the screen, where a window centred
// on it is. Screenshots, the windows of a process (by the _NET_WM_PID its
// toolkit sets), their titles and the close request are read and sent over
// a connection of this session's own.
//
// A test program makes one session and shares it between its tests.
class XSession : public Desktop {
public:
    XSession();
    ~XSession() override;

    // The display's name, ":N" (a client's DISPLAY).
    const std::string& display() const { return display_; }
    // DISPLAY set, SDL_VIDEODRIVER=x11, WAYLAND_DISPLAY removed (no way
    // round to Wayland).
    void enter() const override;

    QImage screenshot() const override;
    // With xdotool.
    bool type(const std::string& text) override;
    bool keys(const std::vector<std::string>& names) override;
    QRect windowRectNow(pid_t pid) const override;
    // _NET_WM_NAME (UTF-8), or WM_NAME where there is none.
    std::string windowTitle(pid_t pid) const override;
    // WM_DELETE_WINDOW, as a window manager's close button sends it.
    bool closeWindow(pid_t pid) override;

private:
    // The mapped top-level window of process pid, 0 when it has none.
    unsigned long windowOf(pid_t pid) const;
    bool xdotool(std::vector<std::string> args) const;

    std::unique_ptr<PrivateXServer> server_;
    std::string display_;
    _XDisplay* connection_ = nullptr;
};
