#pragma once

#include <deque>
#include <functional>
#include <string>

#include "QImage.h"
#include "Screen.h"

namespace phonetk {

// A screen in memory: the frame is kept in an image, input is injected.
//
// Tests post input with postKey()/postText()/postClick(), or queue steps with
// whenIdle(): when the application waits for input and none is queued, the
// next step runs (it may post input, look at frame(), or quit). Without steps
// the screen just waits on the wake descriptor, like a window nobody touches.
//
// For the real program, QWS_OFFSCREEN_SCRIPT may name a file of commands run
// one per idle moment: "key F1", "key Enter", "key a", "text some words",
// "click X Y", "shot FILE.png", "close"; blank lines and lines starting with #
// are skipped.
class OffscreenScreen : public Screen {
public:
    explicit OffscreenScreen(const QSize& size);

    const char* name() const override { return "offscreen"; }
    QSize size() const override { return size_; }
    void present(const QImage& frame, const QRect& dirty) override;
    void waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) override;

    // Kept for tests to read (title(), statusText()).
    void setTitle(const QString& title) override { title_ = title; }
    const QString& title() const { return title_; }
    void setStatusText(const QString& text) override { status_ = text; }
    const QString& statusText() const { return status_; }

    void post(const InputEvent& e) { queue_.push_back(e); }
    // A press and a release of one key.
    void postKey(int key, const QString& text = QString());
    // One key press per character, as typing would give.
    void postText(const QString& text);
    void postClick(const QPoint& pos);
    void whenIdle(std::function<void()> step) { steps_.push_back(std::move(step)); }
    bool hasPendingSteps() const { return !steps_.empty(); }

    const QImage& frame() const { return frame_; }
    int framesPresented() const { return presented_; }
    QRect lastDirty() const { return lastDirty_; }

    // Reads commands as described above; false when the file cannot be read
    // (error says why).
    bool loadScript(const QString& path, QString& error);

private:
    bool runScriptLine(const std::string& line);

    QSize size_;
    QImage frame_;
    std::deque<InputEvent> queue_;
    std::deque<std::function<void()>> steps_;
    int presented_ = 0;
    QRect lastDirty_;
    QString title_;
    QString status_;
};

}  // namespace phonetk
