#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "QImage.h"
#include "QRect.h"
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
class WaylandSession {
public:
    static constexpr int Width = 640;
    static constexpr int Height = 800;

    // Verbose: the compositor's log also holds its debugging messages
    // (sway -d), among them one for each text input a client enables or
    // disables ("Enabling text input ...", "Disabling text input ..."): all
    // there is to see of a client asking for the on-screen keyboard, as no
    // input method runs here.
    enum class Log { Quiet, Verbose };

    explicit WaylandSession(Log log = Log::Quiet);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Empty when the session is up; otherwise why it is not (a missing
    // program: tests skip with this), or what went wrong starting it.
    const std::string& unavailable() const { return unavailable_; }
    bool missingTools() const { return missingTools_; }
    bool ready() const { return unavailable_.empty(); }

    // The Wayland socket, an absolute path (a client's WAYLAND_DISPLAY).
    const std::string& display() const { return display_; }
    // Makes this process and the programs it starts from now on clients of
    // this session only: WAYLAND_DISPLAY and XDG_RUNTIME_DIR set,
    // SDL_VIDEODRIVER=wayland, DISPLAY removed (no way round to X11).
    void enter() const;
    // Undoes enter(): the four variables as they were before it.
    static void leave();

    // The whole output as grim shows it (Width x Height), or a null image.
    QImage screenshot() const;
    // Types text (UTF-8) with wtype; false when wtype fails.
    bool type(const std::string& text);
    // Presses and releases each key named as in xkbcommon ("Return", "F1",
    // "Down", "BackSpace"), in order.
    bool keys(const std::vector<std::string>& names);
    // Runs a sway command ("[pid=42] resize set 300 300"); false when sway
    // says it failed.
    bool command(const std::string& swayCommand) const;
    // Where the window of process pid is on the output, its content without
    // decorations; empty while it has none (not yet mapped). Waits up to
    // about ten seconds for it to be mapped.
    QRect windowRect(pid_t pid) const;
    // The same without waiting.
    QRect windowRectNow(pid_t pid) const;
    // The title of the window of process pid as the compositor has it.
    std::string windowTitle(pid_t pid) const;
    // The compositor's own messages so far (for failure messages).
    std::string log() const;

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
    // Starts argv with the environment env, as nobody when asked; its
    // standard output to output (nowhere when -1), its errors to the log.
    pid_t spawn(const std::vector<std::string>& argv, std::vector<std::string> env, bool asNobody,
                int output) const;

    TempDir runtime_{"trivane-wayland"};  // the compositor's XDG_RUNTIME_DIR
    TempDir logs_{"trivane-wayland-log"};
    std::string display_;
    std::string swaySocket_;
    std::string unavailable_;
    bool missingTools_ = false;
    pid_t compositor_ = -1;
    pid_t keyboard_ = -1;
    bool verbose_ = false;
};
