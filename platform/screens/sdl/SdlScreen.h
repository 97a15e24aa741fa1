#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "QImage.h"
#include "Screen.h"
#include "sdl/WindowCanvas.h"

struct SDL_Window;
struct SDL_Surface;

namespace phonetk {

class GamePads;

// The phone screen in a desktop window, with keyboard, mouse, touch and game
// pad input.
//
// The window opens at an integer scale: by default 2, or the largest that
// fits the display's usable area when 2 does not; QWS_SCALE (1 to 4) asks
// for another, within the same limit. It stays hidden until the first frame
// is there. When the window is made another size from outside, the phone is
// scaled to fit and centred (whole multiples where it is larger). Full
// screen, the phone is as large as fits with a line for the status text
// below it, centred on black.
//
// The pixels reach the display through a WindowCanvas: SDL's window surface
// (X11, kmsdrm) or shared memory of our own (Wayland). Opening checks that
// the canvas works (on X11 a black frame is drawn into the hidden window);
// when a later step fails, the screen keeps the reason in failure() and
// shows nothing more.
//
// Waiting for input watches the display connection and the wake descriptor
// together, so nothing needs a wake-up message from SDL; game pads add their
// device nodes and the descriptors that tell of pads plugged in (GamePads).
// While a pad's direction is held, the wait lasts until its next repeat.
//
// Game pads count only while the window has the input focus, as the keyboard
// does; full screen (a handheld's or a TV box's only window, which may get no
// keyboard focus where there is no keyboard) always.
//
// Mouse buttons and fingers land on the phone pixel under them, through the
// phone's place in the window (scaled and centred, full screen too); a press
// or a touch beside the phone is dropped. Touch: one finger at a time, the
// first one down; the others are ignored until it lifts. It gives a touch
// press, moves while it is down and a release (InputEvent::touch); once down
// on the phone it is followed wherever it goes, its moves and its lift
// outside the phone held to the phone's nearest edge, so a drag that leaves
// the phone still ends. The mouse events SDL makes up from touches are
// dropped (the finger's own events are the ones read), and so are touches
// SDL makes up from the mouse: nothing arrives twice.
class SdlScreen : public Screen {
public:
    struct Options {
        // SDL's video driver: "x11", "wayland", "kmsdrm"; null: the one
        // SDL_VIDEODRIVER names, else Wayland when WAYLAND_DISPLAY is set,
        // else X11.
        const char* driver = nullptr;
        bool fullScreen = false;
        // Makes the canvas instead of the driver's own (tests: a canvas
        // that fails on purpose).
        std::function<Result<std::unique_ptr<WindowCanvas>>(SDL_Window*)> canvas;
        // The folder where game pads' device nodes appear (tests: one of
        // their own).
        std::string padDevices = "/dev/input";
    };

    // Opens the window; fails with a one-line reason when it cannot show
    // anything.
    static Result<std::unique_ptr<SdlScreen>> open(const QSize& size, const Options& options);
    static Result<std::unique_ptr<SdlScreen>> open(const QSize& size) {
        return open(size, Options());
    }
    ~SdlScreen() override;

    const char* name() const override { return "sdl"; }
    QSize size() const override { return size_; }
    void present(const QImage& frame, const QRect& dirty) override;
    void waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) override;
    // The window's title: the main window's title (the program's file name
    // until one is set), then " - text" while there is a status text. Full
    // screen, the status text is the line under the phone.
    void setTitle(const QString& title) override;
    void setStatusText(const QString& text) override;
    void setFullScreen(bool on) override;
    // On Wayland, runs SDL's text input (and with it the compositor's
    // on-screen keyboard) only while on; typed characters arrive either way.
    // Elsewhere the text input is always on.
    void setTextInput(bool on) override;
    void setPadSettings(const PadSettings& settings) override;
    QString padButtonName(SoftKey key) const override;

    // The scale for QWS_SCALE's value (null or empty: not set) and a phone
    // screen of phone pixels on a display whose usable area is usable. note
    // gets one line when the value was not used as it is, else stays empty.
    static int scaleFor(const char* setting, const QSize& phone, const QSize& usable,
                        std::string& note);
    // Where a phone screen of phone pixels appears in a window of window
    // pixels: scaled to fit, by a whole factor when at least 1, centred.
    // statusLine pixels at the bottom and as many at the top stay free.
    static QRect placement(const QSize& phone, const QSize& window, int statusLine = 0);
    // The height of the status line in a full screen window of height
    // pixels, and the size of its letters.
    static int statusLineHeight(int height);

#ifdef PHONETK_TEST_BUILD
    // Runs step when the application waits for input and none has come
    // (not while it is busy), then lets the loop take a turn: tests press a
    // virtual pad's buttons between turns (a virtual joystick exists only in
    // the process that made it). Steps run in order, one a wait.
    void whenIdle(std::function<void()> step) { steps_.push_back(std::move(step)); }
    bool hasPendingSteps() const { return !steps_.empty(); }
    GamePads& padsForTests() { return *pads_; }
    // How often a wait has slept (polled) so far.
    long sleepsForTests() const { return sleeps_; }
#endif

private:
    SdlScreen(SDL_Window* window, const QSize& size, std::unique_ptr<WindowCanvas> canvas);
    void translate(const void* sdlEvent, std::vector<InputEvent>& out);
    // The phone pixel at window point (x, y): false when that is beside
    // the phone, unless clamp, which gives the phone's nearest pixel.
    bool phonePixel(double x, double y, bool clamp, QPoint& out) const;
    // A finger event: touch, move or lift.
    void translateFinger(const void* sdlEvent, std::vector<InputEvent>& out);
    // Draws the whole window from the last frame.
    void repaint();
    // Draws the status line into target (full screen only); the rectangle
    // drawn, empty when there is none.
    QRect drawStatusLine(SDL_Surface* target);
    bool pump(std::vector<InputEvent>& out);
    void showTitle();
    bool fullScreen() const;
    // Full screen or back to the window it was. Without a window manager
    // (a bare X server) nobody would make the window as large as the
    // display: it is made so, borderless, before it is marked full screen.
    void applyFullScreen(bool on);
    // Records a failed step.
    void failed(const Failure& why);
    // Starts or stops SDL's text input as textInput_ says (Wayland).
    void applyTextInput();

    SDL_Window* window_;
    QSize size_;
    std::unique_ptr<WindowCanvas> canvas_;
    QImage frame_;
    bool shown_ = false;
    QSize windowSize_;
    QSize windowedSize_;  // the window's size when not full screen
    QRect placed_;
    std::string baseTitle_;
    std::string statusText_;
    int connection_ = -1;  // the display connection's descriptor, -1 when unknown
    bool wayland_ = false;
    bool keyHeld_ = false;    // on Wayland, SDL repeats a held key itself while pumping
    bool textInput_ = false;  // on Wayland: whether a field that takes text has the focus
    std::unique_ptr<GamePads> pads_;
#ifdef PHONETK_TEST_BUILD
    std::deque<std::function<void()>> steps_;
    long sleeps_ = 0;
#endif
    // The finger that is down on the phone, if any: its device and number,
    // and the phone pixel it was last at.
    bool fingerDown_ = false;
    long long fingerTouch_ = 0;
    long long fingerId_ = 0;
    QPoint fingerAt_;
};

}  // namespace phonetk
