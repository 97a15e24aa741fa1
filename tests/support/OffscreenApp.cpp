/*
 * Runs an application on the offscreen display and feeds it input. The input helpers post events
 * to the screen's queue, then run processEvents() so the widgets have handled them before the
 * helper returns. The fixture builds a new application for each test and deletes leftover windows
 * before it.
 */
#include "OffscreenApp.h"

#include <cstdlib>
#include <utility>

#include "InputEvent.h"
#include "QEventLoop.h"
#include "QPointer.h"
#include "QWidget.h"

OffscreenApp::OffscreenApp(const std::string& programPath) : program_(programPath) {
    setenv("QWS_DISPLAY", "offscreen", 1);
    unsetenv("QWS_OFFSCREEN_SCRIPT");
    // Points into program_'s own buffer, so program_ is declared before app_ and outlives it.
    argv_[0] = program_.data();
    app_ = std::make_unique<ZApplication>(argc_, argv_, QApplication::GuiClient);
    clearQuit();
}

OffscreenApp::~OffscreenApp() { reset(); }

void OffscreenApp::reset() {
    if (!app_) return;
    clearQuit();
    app_.reset();
}

void OffscreenApp::clearQuit() {
    if (!QEventLoop::quitRequested()) return;
    // Posted before exec() so that the loop has a call waiting that ends it.
    QEventLoop::postCall([] { QEventLoop::exitLoop(); });
    QEventLoop::exec();
}

void OffscreenApp::press(int key, const QString& text) {
    screen().postKey(key, text);
    app_->processEvents();
}

void OffscreenApp::pressAll(const std::vector<int>& keys) {
    for (int k : keys) press(k);
}

void OffscreenApp::hold(int key, int repeats) {
    screen().post(InputEvent::keyPress(key));
    // Marked as auto-repeat, unlike the first press: repeats 3 gives four presses and one release.
    for (int i = 0; i < repeats; ++i) screen().post(InputEvent::keyPress(key, QString(), true));
    screen().post(InputEvent::keyRelease(key));
    app_->processEvents();
}

void OffscreenApp::type(const QString& text) {
    screen().postText(text);
    app_->processEvents();
}

void OffscreenApp::click(const QPoint& screenPos) {
    screen().postClick(screenPos);
    app_->processEvents();
}

void OffscreenApp::tap(const QPoint& screenPos) {
    screen().postTap(screenPos);
    app_->processEvents();
}

void OffscreenApp::drag(const QPoint& from, const QPoint& to) {
    screen().postDrag(from, to);
    app_->processEvents();
}

void OffscreenApp::touch(InputEvent::Type type, const QPoint& screenPos) {
    screen().post(InputEvent::touch(type, screenPos));
    app_->processEvents();
}

const QImage& OffscreenApp::frame() {
    app_->flush();
    return app_->frame();
}

void OffscreenApp::deleteWindows() {
    // Deleting one window may take others with it.
    std::vector<QPointer<QWidget>> windows(app_->windows().begin(), app_->windows().end());
    // A window deleted along with an earlier one has left its QPointer null, and deleting null
    // does nothing.
    for (QWidget* w : windows) delete w;
}

void OffscreenAppTest::SetUp() { app_ = std::make_unique<OffscreenApp>(); }

void OffscreenAppTest::TearDown() {
    app_->deleteWindows();
    app_.reset();
}
