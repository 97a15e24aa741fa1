/*
 * Drives an X server of its own over two routes: input goes through xdotool processes, while
 * pictures, window look-ups and close requests use the one Xlib connection. The constructor goes
 * from tools to server to connection to pointer and stops at the first failure, leaving the reason
 * in unavailable_. Rectangle, title and close request start from windowOf, which gives 0 without a
 * connection, so they return before touching it.
 */
#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "PrivateXServer.h"
#include "XRootPicture.h"

namespace {

// A property of window as 8-bit text (of the type given), empty when it has
// none.
std::string textProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts 32-bit units, so 1 << 16 asks for at most 262144 bytes; a longer value is
    // cut there, as after is not looked at.
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && actual == type && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

}  // namespace

XSession::XSession() {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!onPath(tool)) {
            unavailable_ = std::string(tool) + " is not installed";
            missingTools_ = true;
            return;
        }
    }
    const std::string screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
    server_ = std::make_unique<PrivateXServer>(screen.c_str());
    if (!server_->ready()) {
        unavailable_ = "Xvfb did not start";
        return;
    }
    display_ = server_->display();
    connection_ = XOpenDisplay(display_.c_str());
    if (!connection_) {
        unavailable_ = "cannot connect to the X server at " + display_;
        return;
    }
    // Where the keyboard's window is to be found.
    if (!xdotool({"mousemove", std::to_string(Width / 2), std::to_string(Height / 2)}))
        unavailable_ = "xdotool cannot move the pointer: " + log();
}

XSession::~XSession() {
    // This body runs before the members are destroyed, so the connection closes while the server
    // still lives.
    if (connection_) XCloseDisplay(connection_);
}

void XSession::enter() const {
    change(
        {{"DISPLAY", display_.c_str()}, {"SDL_VIDEODRIVER", "x11"}, {"WAYLAND_DISPLAY", nullptr}});
}

bool XSession::xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return run(args, environmentWithout({"DISPLAY=", "WAYLAND_DISPLAY="}, {"DISPLAY=" + display_}));
}

QImage XSession::screenshot() const {
    if (!connection_) return QImage();
    XSync(connection_, False);
    return xRootPicture(connection_);
}

bool XSession::type(const std::string& text) {
    // The "--" ends the options, so text that begins with a dash is typed too.
    return xdotool({"type", "--delay", "20", "--", text});
}

bool XSession::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"key", "--delay", "20"};
    args.insert(args.end(), names.begin(), names.end());
    return xdotool(args);
}

// With no window manager to wrap them in frames, the programs' windows are direct children of the
// root. They are listed bottom to top, so of several viewable windows of one process the lowest is
// found.
unsigned long XSession::windowOf(pid_t pid) const {
    if (!connection_) return 0;
    const Atom pidAtom = XInternAtom(connection_, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // Xlib hands out format 32 items as longs, whatever the size of a long, hence the cast to
        // unsigned long below.
        if (XGetWindowProperty(connection_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &n, &after, &data) == Success &&
            data && format == 32 && n == 1 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes a;
            if (XGetWindowAttributes(connection_, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
        }
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

QRect XSession::windowRectNow(pid_t pid) const {
    const Window window = windowOf(pid);
    XWindowAttributes a;
    if (!window || !XGetWindowAttributes(connection_, window, &a)) return QRect();
    // A child of the root: its place is on the screen.
    return QRect(a.x, a.y, a.width, a.height);
}

std::string XSession::windowTitle(pid_t pid) const {
    const Window window = windowOf(pid);
    if (!window) return std::string();
    const std::string title =
        textProperty(connection_, window, XInternAtom(connection_, "_NET_WM_NAME", False),
                     XInternAtom(connection_, "UTF8_STRING", False));
    // An empty _NET_WM_NAME counts as a missing one.
    return title.empty() ? textProperty(connection_, window, XA_WM_NAME, XA_STRING) : title;
}

bool XSession::closeWindow(pid_t pid) {
    const Window window = windowOf(pid);
    if (!window) return false;
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] =
        static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // True means that the request was sent, not that the window has closed: its program decides
    // that. The sync below keeps the event from waiting in Xlib's output buffer.
    const bool sent = XSendEvent(connection_, window, False, NoEventMask, &close) != 0;
    XSync(connection_, False);
    return sent;
}
