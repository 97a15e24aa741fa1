#pragma once

#include <termios.h>

#include <chrono>
#include <memory>

#include "Screen.h"
#include "terminal/CellGrid.h"
#include "terminal/TerminalInputDecoder.h"
#include "terminal/TerminalRenderer.h"

namespace phonetk {

// The phone screen in a text terminal: 30x20 character cells, one per 8x16
// pixels, centred, with a line of key hints below when there is room.
//
// Opening it installs the CellFontEngine for the whole process, so every
// widget lays its text out on the cell grid; present() reads the characters
// back from the frame (see CellGrid) and rewrites the cells that changed.
//
// The terminal runs in raw mode (no echo, no line editing; Ctrl-C still
// interrupts) on the alternate screen with the cursor hidden and mouse
// reports on. Ctrl-L draws everything again (after another program wrote to
// the terminal). Everything is undone when the screen is destroyed, while a
// child program runs (suspend()/resume()), at exit(), and on a crash signal
// before the signal takes its course.
class TerminalScreen : public Screen {
public:
    // Fails when standard input and output are not both a terminal.
    static Result<std::unique_ptr<TerminalScreen>> open(const QSize& size);
    ~TerminalScreen() override;

    const char* name() const override { return "terminal"; }
    bool sharesTerminal() const override { return true; }
    QSize size() const override { return size_; }
    void present(const QImage& frame, const QRect& dirty) override;
    void waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) override;
    void suspend() override;
    void resume() override;
    // Only while suspended; at once otherwise. Ctrl-C counts as a key here.
    void holdUntilKey(const QString& message) override;
    // On the line under the phone screen, while the terminal is the screen's.
    void setStatusText(const QString& text) override;

private:
    explicit TerminalScreen(const QSize& size);
    void enter();
    void leave();
    void readSize();
    void draw();
    void hungUp(std::vector<InputEvent>& out);

    QSize size_;
    CellGrid grid_;
    TerminalRenderer renderer_;
    TerminalInputDecoder decoder_;
    bool active_ = false;
    bool inputClosed_ = false;
    std::chrono::steady_clock::time_point pendingSince_;
};

}  // namespace phonetk
