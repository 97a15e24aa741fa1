#pragma once

#include "QApplication.h"

// The phone application object.
//
// The program's settings file is the ".cfg" file beside the program named
// like it (letter case aside: "./trivane" reads "./Trivane.cfg"). Its entry
// FULLSCREEN in the group SCREEN (yes/no) shows the phone screen full screen
// where the screen is a window, unless QWS_FULLSCREEN says otherwise. The
// group PAD sets up game pads (Screen::PadSettings): CONFIRM (south or east:
// the face button that selects; the other one is the right soft key) and
// BUTTON_NAMES (auto, yes or no: when the soft-key bar shows the pad's
// button names). A value that means nothing is named on standard error and
// ignored.
class ZApplication : public QApplication {
    Q_OBJECT
public:
    // Its signals, for connect() in the typed form.
    static constexpr QSignal<"signalRaise()"> signalRaiseSignal{};
    static constexpr QSignal<"askReturnToIdle(int)", int> askReturnToIdleSignal{};

    ZApplication(int& argc, char** argv, QApplication::Type type = GuiClient);

    // The settings file of the program at path (argv[0]); empty when there
    // is none.
    static QString settingsFile(const QString& program);

    // Makes w the main window and shows it.
    void showMainWidget(QWidget* w);

    // Signals: "signalRaise()" when the application is brought to the front,
    // "askReturnToIdle(int)" when the system asks it to go back to idle.
    void signalRaise();
    void askReturnToIdle(int reason);
};
