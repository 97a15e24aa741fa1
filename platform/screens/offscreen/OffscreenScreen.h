#pragma once

#include <deque>
#include <functional>
#include <string>

#include "QImage.h"
#include "Screen.h"

namespace phonetk {

// A screen in memory, for headless runs: frames are kept, not shown, and
// input is injected.
//
// Input is queued with postKey()/postText()/postClick()/postTap()/postDrag(), or as steps with
// whenIdle(): when the application waits for input and none is queued, the
// next step runs (it may post input, or quit). Without steps the screen just
// waits on the wake descriptor, like a window nobody touches.
//
// A script (QWS_OFFSCREEN_SCRIPT) queues one step a line:
//   key NAME     a press and release of a key (KeyNames: "F1", "Enter", "a")
//   text WORDS   one key press per character of the rest of the line
//   click X Y    a left click at phone pixel X,Y
//   tap X Y      a finger touching phone pixel X,Y and lifting again
//   drag X1 Y1 X2 Y2
//                a finger touching X1,Y1, moving to X2,Y2 in steps of at
//                most DragStep pixels and lifting there
//   shot FILE    saves the last frame as a PNG file
//   close        closes the screen, as a window's close button does
// Blank lines and lines starting with # are skipped; a line that cannot be
// run is named on standard error.
class OffscreenScreen : public Screen {
public:
    explicit OffscreenScreen(const QSize& size);

    const char* name() const override { return "offscreen"; }
    QSize size() const override { return size_; }
    void present(const QImage& frame, const QRect& dirty) override;
    void waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) override;

    // A press and a release of one key.
    void postKey(int key, const QString& text = QString());
    // One key press per character, as typing would give.
    void postText(const QString& text);
    void postClick(const QPoint& pos);
    // A finger on a touch screen: touching pos and lifting there.
    void postTap(const QPoint& pos);
    // A finger touching from, moving to to in steps of at most DragStep
    // pixels (each a move of its own) and lifting at to.
    void postDrag(const QPoint& from, const QPoint& to);
    static constexpr int DragStep = 4;
    void whenIdle(std::function<void()> step) { steps_.push_back(std::move(step)); }

    // Reads a script as described above; fails when the file cannot be read.
    Result<> loadScript(const QString& path);

#ifdef PHONETK_TEST_BUILD
    // What tests look at and post directly.
    void post(const InputEvent& e) { queue_.push_back(e); }
    bool hasPendingSteps() const { return !steps_.empty(); }
    void setTitle(const QString& title) override { title_ = title; }
    const QString& title() const { return title_; }
    void setStatusText(const QString& text) override { status_ = text; }
    const QString& statusText() const { return status_; }
    const QImage& frame() const { return frame_; }
    int framesPresented() const { return presented_; }
    QRect lastDirty() const { return lastDirty_; }
    // What the application last said of the text input, and how often.
    void setTextInput(bool on) override {
        textInput_ = on;
        ++textInputChanges_;
    }
    bool textInput() const { return textInput_; }
    int textInputChanges() const { return textInputChanges_; }
    // As though a game pad with buttons of these names were in use.
    void setPadButtonNames(const QString& left, const QString& right) {
        padNames_[LeftSoftKey] = left;
        padNames_[RightSoftKey] = right;
    }
    QString padButtonName(SoftKey key) const override { return padNames_[key]; }
#endif

private:
    bool runScriptLine(const std::string& line);

    QSize size_;
    QImage frame_;
    std::deque<InputEvent> queue_;
    std::deque<std::function<void()>> steps_;
#ifdef PHONETK_TEST_BUILD
    int presented_ = 0;
    QRect lastDirty_;
    QString title_;
    QString status_;
    bool textInput_ = false;
    int textInputChanges_ = 0;
    QString padNames_[2];
#endif
};

}  // namespace phonetk
