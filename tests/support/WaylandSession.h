#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "Desktop.h"
#include "TempDir.h"

// A private headless Wayland desktop for window tests: sway on its headless
// backend with one output of Width x Height at scale 1, no bar, no window
// borders, every window floating (so it keeps the size it asks for and is
// centred), and a virtual keyboard on the seat from start to end, so that
// windows get keyboard focus and keys typed later reach them.
//
// sway refuses to run as root; run by root, the compositor runs as nobody in
// a runtime folder made for it, and this process (root) connects through the
// socket's absolute path. Screenshots with grim, keys and text with wtype,
// window commands with swaymsg: all three speak wlroots protocols, which is
// why this is sway and not weston.
//
// Starting takes a fraction of a second; a test program makes one session
// and shares it between its tests.
class WaylandSession : public Desktop {
public:
    // Verbose: the compositor's log also holds its debugging messages
    // (sway -d), among them one for each text input a client enables or
    // disables ("Enabling text input ...", "Disabling text input ..."): all
    // there is to see of a client asking for the on-screen keyboard, as no
    // input method runs here.
    enum class Log { Quiet, Verbose };

    explicit WaylandSession(Log log = Log::Quiet);
    ~WaylandSession() override;

    // The Wayland socket, an absolute path (a client's WAYLAND_DISPLAY).
    const std::string& display() const { return display_; }
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR set, SDL_VIDEODRIVER=wayland,
    // DISPLAY removed (no way round to X11).
    void enter() const override;

    // The whole output as grim shows it (Width x Height), or a null image.
    QImage screenshot() const override;
    // With wtype.
    bool type(const std::string& text) override;
    bool keys(const std::vector<std::string>& names) override;
    // Runs a sway command ("[pid=42] resize set 300 300"); false when sway
    // says it failed.
    bool command(const std::string& swayCommand) const;
    QRect windowRectNow(pid_t pid) const override;
    std::string windowTitle(pid_t pid) const override;
    // The compositor's "kill" of the window: a close request.
    bool closeWindow(pid_t pid) override;

private:
    bool start();
    // Gives the seat a keyboard that stays (see the .cpp).
    bool holdKeyboard();
    // The keyboards on the seat now.
    int keyboards() const;
    void stop();
    // Runs argv with this session's environment; its standard output in
    // *out; true when it exits with status 0.
    bool run(const std::vector<std::string>& argv, std::string* out = nullptr) const;
    std::vector<std::string> clientEnvironment() const;

    TempDir runtime_{"trivane-wayland"};  // the compositor's XDG_RUNTIME_DIR
    std::string display_;
    std::string swaySocket_;
    pid_t compositor_ = -1;
    pid_t keyboard_ = -1;
    bool verbose_ = false;
};
