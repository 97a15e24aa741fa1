#pragma once

#include <memory>
#include <vector>

#include "InputEvent.h"
#include "QRect.h"
#include "QSize.h"
#include "QString.h"
#include "Result.h"

class QImage;

namespace phonetk {

// Where the phone screen appears and where its input comes from. The
// application paints a frame of size() pixels and hands it over with
// present(); it asks for input with waitForInput(). A screen knows nothing of
// widgets.
class Screen {
public:
    virtual ~Screen() = default;

    virtual const char* name() const = 0;
    // The phone screen's size in pixels (240x320).
    virtual QSize size() const = 0;
    // Shows frame; only dirty (in frame pixels) changed since the last call.
    virtual void present(const QImage& frame, const QRect& dirty) = 0;
    // Waits until input arrives, wakeFd becomes readable, or timeoutMs passes
    // (-1: no limit), and appends what arrived to out.
    virtual void waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) = 0;

    // A child program is about to use the terminal / is done with it.
    virtual void suspend() {}
    virtual void resume() {}
    // True for a screen drawn in the terminal the child programs use: while
    // suspended it must be neither painted nor read.
    virtual bool sharesTerminal() const { return false; }
    // While suspended: shows message and waits until a key is pressed, so
    // the user can read what the child program printed. Screens that never
    // give the terminal away return at once.
    virtual void holdUntilKey(const QString& message) { (void)message; }

    // The name of the program's window, where the screen has one (a desktop
    // window's title); the status text below is shown after it.
    virtual void setTitle(const QString& title) { (void)title; }

    // One short line about work in progress, shown outside the phone screen
    // (a window's title, the line under the phone in a terminal); empty
    // removes it. The phone screen's content is not touched.
    virtual void setStatusText(const QString& text) { (void)text; }

    // Whether a field that takes typed text has the focus (true) or none
    // has (false); the application says so whenever that changes. A screen
    // whose text input costs something while nobody types (an on-screen
    // keyboard over the window) runs it only while on; typed characters
    // arrive either way.
    virtual void setTextInput(bool on) { (void)on; }

    // Shows the phone screen full screen (true) or in a window (false), where
    // the screen has the choice (a desktop window); the others ignore it.
    virtual void setFullScreen(bool on) { (void)on; }

    // Game pads, where the screen reads them (a window does; see the README
    // for the buttons). Which face button confirms: the south one (A on an
    // Xbox pad) or the east one; the other is the right soft key. When the
    // soft-key bar shows the pad's button names: Auto while a pad is
    // connected and made the last input, Always while one is connected,
    // Never.
    struct PadSettings {
        enum Confirm { South, East };
        enum Names { Auto, Always, Never };
        Confirm confirm = South;
        Names names = Auto;
    };
    virtual void setPadSettings(const PadSettings& settings) { (void)settings; }
    // Reads the settings' words: "south" or "east"; "auto", "yes" or "no"
    // (letter case ignored). False when value is none of them.
    static bool readPadConfirm(const QString& value, PadSettings::Confirm& confirm);
    static bool readPadNames(const QString& value, PadSettings::Names& names);

    // The soft keys under the phone screen (F1 and F2).
    enum SoftKey { LeftSoftKey, RightSoftKey };
    // The name printed on the pad button that acts as the soft key ("Start",
    // "B", "Options", "○"), for the soft-key bar to show beside the key's
    // text; empty when it should show none (no pad, or the settings say not
    // now). When this changes the screen reports an Expose, so the bar is
    // drawn again.
    virtual QString padButtonName(SoftKey key) const {
        (void)key;
        return QString();
    }

    // Why the screen can no longer show frames (a window whose pictures the
    // display server stopped taking); empty while it can. The application
    // ends with it.
    const QString& failure() const { return failure_; }

    // Picks a screen (see ScreenChoice): from QWS_DISPLAY ("sdl", "kmsdrm",
    // "terminal", "offscreen"; unset: a window when a display server
    // answers, else the graphics card on a console without a desktop, else
    // the terminal when standard input and output are one). When one cannot
    // be opened and another can serve, one line on standard error says so.
    // QWS_FULLSCREEN=1 opens a window full screen. Fails with a one-line
    // explanation when no screen can be opened.
    static Result<std::unique_ptr<Screen>> create(const QSize& size);

    // Reads an on/off setting: 1, yes, true, on or 0, no, false, off (letter
    // case ignored). False when value is none of them.
    static bool readSwitch(const QString& value, bool& on);

protected:
    // Records why the screen stopped working (the first reason counts).
    void fail(const QString& why) {
        if (failure_.isEmpty()) failure_ = why;
    }

private:
    QString failure_;
};

}  // namespace phonetk
