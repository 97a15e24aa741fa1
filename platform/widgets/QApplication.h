#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "InputEvent.h"
#include "QEventLoop.h"
#include "QImage.h"
#include "QObject.h"
#include "QPointer.h"
#include "QRect.h"
#include "QStringList.h"
#include "ZStyle.h"

class QWidget;
namespace phonetk {
class Screen;
class TouchGestures;
}  // namespace phonetk

// The GUI application: the screen, the stack of windows, painting and input.
//
// There is one per process, reachable as qApp. It opens the screen that
// QWS_DISPLAY names. When none can be opened, the application has no screen
// and has failed(): every loop quits (a loop entered later returns at once),
// windows can still be made and shown (nothing is drawn), and exec() prints
// one line saying why and what to do and returns 1 without running the
// loop. When the screen stops showing frames later (Screen::failure()), it
// prints the reason in one line, every loop quits, and exec() returns 1.
//
// Each turn of the event loop it paints what was marked with update() into
// one frame, hands the frame to the screen, then waits for input and turns it
// into events: keys for the focus widget of the topmost shown window, mouse
// presses for the widget under the pointer. Touches (InputEvent::Touch) become
// taps, a press and a release from QMouseEvent::FromTouch for the widget under
// the finger, and drags, QScrollEvents for the widget that scrolls (see
// TouchGestures). Filters installed on the application see every event first. Before it waits, it
// tells the screen whether the focus widget of the active window takes text (QWidget::takesText),
// when that has changed since it last said so.
class QApplication : public QObject, private QEventLoop::Driver {
    Q_OBJECT
public:
    // Its signals, for connect() in the typed form.
    static constexpr QSignal<"aboutToQuit()"> aboutToQuitSignal{};

    enum Type { Tty = 0, GuiClient = 1, GuiServer = 2 };

    // The size of the phone screen the application opens.
    static constexpr int PhoneScreenWidth = ZStyle::ScreenWidth;
    static constexpr int PhoneScreenHeight = ZStyle::ScreenHeight;

    // The type is kept for the classic API; every application is a GUI client.
    QApplication(int& argc, char** argv, Type type = GuiClient);
    // On a screen the caller opened (a test's screen that fails on purpose).
    QApplication(int& argc, char** argv, std::unique_ptr<phonetk::Screen> screen);
    ~QApplication() override;

    int argc() const { return argc_; }
    char** argv() const { return argv_; }

    // The loop: exec() runs until quit() and returns quit's code; 1 once the
    // screen failed (see above).
    int exec();
    void enter_loop();
    void exit_loop();
    void quit();
    void exit(int code);
    void processEvents();
    int loopLevel() const;

    void setMainWidget(QWidget* w) { mainWidget_ = w; }
    QWidget* mainWidget() const { return mainWidget_; }
    // The topmost shown window: it takes the input.
    QWidget* activeWindow() const;
    QWidget* focusWidget() const;
    const std::vector<QWidget*>& windows() const { return windows_; }

    // Null when no screen could be opened.
    phonetk::Screen* screen() const { return screen_.get(); }
    // True once the screen could not be opened or stopped showing frames.
    bool failed() const { return !screen_ || screenFailed_; }
    QSize screenSize() const;
#ifdef PHONETK_TEST_BUILD
    // The frame as last painted.
    const QImage& frame() const { return frame_; }
#endif
    // Paints what is marked now, without waiting for the loop.
    void flush();

    // The sizes, colours and fonts the widgets draw with. A new style
    // repaints the screen; sizes reach a widget when it is laid out next,
    // so a style is best set before the windows are built.
    const ZStyle& style() const { return style_; }
    void setStyle(const ZStyle& style);

    // Delivers an event to a receiver: application filters, the receiver's
    // filters, then the receiver; key and mouse events the receiver ignores
    // travel on to its parent widgets. True when someone took it.
    static bool sendEvent(QObject* receiver, QEvent* e);
    // Turns one piece of screen input into events.
    void deliver(const phonetk::InputEvent& input);

    // A child program is about to use the terminal: the screen steps aside
    // for the lifetime of this object. A screen that shares the terminal is
    // then neither painted nor read until the pause ends.
    class ScreenPause {
    public:
        ScreenPause();
        ~ScreenPause();
        ScreenPause(const ScreenPause&) = delete;
        ScreenPause& operator=(const ScreenPause&) = delete;
    };

    // While the thread is busy (a child program runs: QEventLoop::busyTurn),
    // keys and clicks are read and dropped. For the lifetime of this object
    // the window given here is the exception: when it is the active window it
    // gets them (a key it does not take is dropped all the same, never kept
    // for later). Its handlers run inside the busy turn: they may note what
    // the user asked for (set a flag, stop the child) but must not run a loop
    // of their own. The previous such window, if any, comes back afterwards.
    class InputWhileBusy {
    public:
        explicit InputWhileBusy(QWidget* window);
        ~InputWhileBusy();
        InputWhileBusy(const InputWhileBusy&) = delete;
        InputWhileBusy& operator=(const InputWhileBusy&) = delete;

    private:
        QPointer<QWidget> previous_;
    };

    // True while a ScreenPause has given the terminal to a child program
    // (only a screen drawn in the terminal gives it away).
    bool terminalGivenAway() const;

#ifdef PHONETK_TEST_BUILD
    // Runs fn once, right after an application has handed its first frame
    // to the screen (the next application made, or the one running when it
    // has shown nothing yet). A start-up measurement installs one.
    static void whenFirstFramePresented(std::function<void()> fn);
#endif

    // Signal: "aboutToQuit()", when exec() returns.

    // Called by windows.
    void addWindow(QWidget* w);
    void removeWindow(QWidget* w);
    void raiseWindow(QWidget* w);
    void markDirty(const QRect& screenRect);

private:
    friend class phonetk::TouchGestures;
    void processTurn(int timeoutMs) override;
    void processBusyTurn() override;
    void start();
    void paint();
    // Quits when the screen can no longer show frames.
    void checkScreen();
    // Tells the screen whether a widget that takes text has the focus, when
    // that changed since it was last told.
    void updateTextInput();
    // Prints why the screen failed in one line, once.
    void reportFailure(const QString& why);
    QWidget* widgetAt(QWidget* window, const QPoint& globalPos) const;

    int& argc_;
    char** argv_;
    std::unique_ptr<phonetk::Screen> screen_;
    QImage frame_;
    QRect dirty_;
    std::vector<QWidget*> windows_;            // bottom to top
    std::deque<phonetk::InputEvent> pending_;  // input read but not yet delivered
    QWidget* mainWidget_ = nullptr;
    int pauses_ = 0;                                 // ScreenPause objects alive
    QPointer<QWidget> busyInput_;                    // the window of the newest InputWhileBusy
    std::unique_ptr<phonetk::TouchGestures> touch_;  // the finger on a touch screen
#ifdef PHONETK_TEST_BUILD
    bool framePresented_ = false;
#endif
    bool screenFailed_ = false;
    int textInput_ = -1;  // what the screen was last told: 0, 1, or -1 before that
    ZStyle style_;
    QString startFailure_;  // why no screen could be opened
    // The loop's state while this application lives (made last, ended first).
    QEventLoop::State loopState_{this};
};

extern QApplication* qApp;
