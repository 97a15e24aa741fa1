#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InputEvent.h"
#include "QImage.h"
#include "QPoint.h"
#include "QString.h"
#include "ZApplication.h"
#include "offscreen/OffscreenScreen.h"

// Tests drive the offscreen screen with input events by their short names.
using phonetk::InputEvent;
using phonetk::OffscreenScreen;

// An application on the offscreen screen. Input is real: keys and clicks go
// into the screen's queue and reach the widgets through the event loop.
// programPath is the program's argv[0] (Trivane finds its folder from it).
class OffscreenApp {
public:
    explicit OffscreenApp(const std::string& programPath = "trivane_tests");
    ~OffscreenApp();
    OffscreenApp(const OffscreenApp&) = delete;
    OffscreenApp& operator=(const OffscreenApp&) = delete;

    ZApplication& app() { return *app_; }
    OffscreenScreen& screen() { return *static_cast<OffscreenScreen*>(app_->screen()); }

    // Posts a key (press and release) and runs one turn, which delivers it.
    void press(int key, const QString& text = QString());
    void pressAll(const std::vector<int>& keys);
    // A held key: one fresh press followed by auto-repeated presses.
    void hold(int key, int repeats);
    void type(const QString& text);
    void click(const QPoint& screenPos);
    // A finger on a touch screen: a tap, and a drag from one place to
    // another in the offscreen screen's steps; each runs one turn.
    void tap(const QPoint& screenPos);
    void drag(const QPoint& from, const QPoint& to);
    // One touch (InputEvent::MousePress, MouseMove or MouseRelease), one turn.
    void touch(InputEvent::Type type, const QPoint& screenPos);
    // Paints what is pending and returns the frame.
    const QImage& frame();

    // Deletes the top-level windows that are still there.
    void deleteWindows();
    // Ends the application before the object goes.
    void reset();

    // After a quit() every loop returns at once until the outer loop is run
    // again; this runs it for one turn so later loops work normally.
    static void clearQuit();

private:
    std::string program_;
    int argc_ = 1;
    char* argv_[2] = {};
    std::unique_ptr<ZApplication> app_;
};

// A test fixture with its own application for every test; windows the test
// leaves behind are deleted before the application.
class OffscreenAppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    OffscreenApp& offscreen() { return *app_; }
    OffscreenScreen& screen() { return app_->screen(); }
    void press(int key) { app_->press(key); }
    void hold(int key, int repeats) { app_->hold(key, repeats); }
    void click(const QPoint& screenPos) { app_->click(screenPos); }
    void tap(const QPoint& screenPos) { app_->tap(screenPos); }
    void drag(const QPoint& from, const QPoint& to) { app_->drag(from, to); }
    void touch(InputEvent::Type type, const QPoint& screenPos) { app_->touch(type, screenPos); }
    const QImage& frame() { return app_->frame(); }

private:
    std::unique_ptr<OffscreenApp> app_;
};
