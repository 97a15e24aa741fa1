#pragma once

#include <memory>
#include <string>

#include "QImage.h"
#include "Screen.h"

struct SDL_Window;

namespace phonetk {

// The phone screen in a desktop window, with keyboard and mouse input.
//
// The window opens at an integer scale: by default 2, or the largest that
// fits the display's usable area when 2 does not; QWS_SCALE (1 to 4) asks
// for another, within the same limit. It stays hidden until the first frame
// is there. When the window is made another size from outside, the phone is
// scaled to fit and centred (whole multiples where it is larger).
//
// Waiting for input watches the X connection and the wake descriptor
// together, so nothing needs a wake-up message from SDL.
class SdlScreen : public Screen {
public:
    // Opens the window; null with error set when no display can be reached.
    static std::unique_ptr<SdlScreen> open(const QSize& size, QString& error);
    ~SdlScreen() override;

    const char* name() const override { return "sdl"; }
    QSize size() const override { return size_; }
    void present(const QImage& frame, const QRect& dirty) override;
    void waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) override;
    // The window's title: the main window's title (the program's file name
    // until one is set), then " - text" while there is a status text.
    void setTitle(const QString& title) override;
    void setStatusText(const QString& text) override;

    // The scale for QWS_SCALE's value (null or empty: not set) and a phone
    // screen of phone pixels on a display whose usable area is usable. note
    // gets one line when the value was not used as it is, else stays empty.
    static int scaleFor(const char* setting, const QSize& phone, const QSize& usable,
                        std::string& note);
    // Where a phone screen of phone pixels appears in a window of window
    // pixels: scaled to fit, by a whole factor when at least 1, centred.
    static QRect placement(const QSize& phone, const QSize& window);

private:
    SdlScreen(SDL_Window* window, const QSize& size);
    void translate(const void* sdlEvent, std::vector<InputEvent>& out);
    // Draws the whole window from the last frame.
    void repaint();
    bool pump(std::vector<InputEvent>& out);
    void showTitle();

    SDL_Window* window_;
    QSize size_;
    QImage frame_;
    bool shown_ = false;
    QSize windowSize_;
    QRect placed_;
    std::string baseTitle_;
    std::string statusText_;
    int connection_ = -1;  // the X connection's descriptor, -1 when unknown
};

}  // namespace phonetk
